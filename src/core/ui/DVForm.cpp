#include "core/ui/DVForm.h"

#include "core/data/CurrentUser.h"
#include "core/ui/FormManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QKeyEvent>

#include <cmath>

namespace {

double screenScale(const QWidget* w) {
    return w->logicalDpiX() / 96.0;
}

} // namespace

// --- TDVForm -------------------------------------------------------------------------

TDVForm::TDVForm(TFormManager* ownerList, DataClass dataClass, QWidget* owner)
    : QWidget(owner, Qt::Window), m_ownerList(ownerList), m_dataClass(dataClass),
      m_scaleFactor(screenScale(this)) {
    const int formHeight = QFontInfo(font()).pixelSize();
    const int menuHeight = QFontInfo(QApplication::font("QMenu")).pixelSize();
    m_fontRatio = formHeight > 0 ? std::abs(menuHeight) / double(formHeight) : 1.0;
}

TDVForm::~TDVForm() {
    leaveOwnerList();
}

void TDVForm::leaveOwnerList() {
    if (m_ownerList)
        m_ownerList->Remove(this);
    m_ownerList = nullptr;
}

bool TDVForm::event(QEvent* e) {
    // Escape closes a window of its own, as its close button does (a list in the main
    // window's panel is no window).
    if (e->type() == QEvent::KeyPress && isWindow() && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
        close();
        return true;
    }
    if (e->type() != QEvent::Close)
        return QWidget::event(e);
    // Freed on close unless a handler of the window decides otherwise.
    setAttribute(Qt::WA_DeleteOnClose, true);
    const bool handled = QWidget::event(e);
    if (e->isAccepted())
        leaveOwnerList();
    return handled;
}

void TDVForm::LoadWindowSize() {
    TDM* dm = TDM::instance();
    if (m_windowSizeKey.isEmpty() || !dm)
        return;
    TWindowSize size;
    if (dm->LoadWindowSize(dm->DBTransaction, CurrentUser().Id, m_windowSizeKey, size)) {
        // The size the window has before the load is its designed one.
        if (size.Width <= 0)
            size.Width = width();
        if (size.Height <= 0)
            size.Height = height();
        if (size.Maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
        else
            resize(size.Width, size.Height);
    } else {
        size = TWindowSize{width(), height(), isMaximized()};
    }
    m_lastSize = size;
    m_sizeLoaded = true;
}

void TDVForm::SaveWindowSize() {
    TDM* dm = TDM::instance();
    if (m_windowSizeKey.isEmpty() || !m_sizeLoaded || !dm)
        return;
    // A maximized window keeps its normal size as last stored.
    const TWindowSize current = isMaximized() ? TWindowSize{m_lastSize.Width, m_lastSize.Height, true}
                                              : TWindowSize{width(), height(), false};
    dm->SaveWindowSize(dm->DBUpdateTransaction, m_windowSizeKey, current, m_lastSize);
    m_lastSize = current;
}

// --- TParentedForm -------------------------------------------------------------------

TParentedForm::TParentedForm(QWidget* owner)
    : QDialog(owner ? owner->window() : nullptr), m_scaleFactor(screenScale(this)) {}

int TParentedForm::ScaleValue(int n) const {
    return int(std::lround(n * m_scaleFactor));
}
