/*
 * Widget helpers for the forms: finding a top parent, focusing a control through the tab pages
 * that hold it, and making named labels and buttons. Further helpers strip characters that Win1251
 * rejects while the user types, and keep windows on a screen. The window functions take the client
 * area from geometry(), add the margins from WindowFrameMargins to get the outer frame, and clamp
 * that frame with frameOnArea. They then set the client area back.
 */
#include "core/ui/ControlUtils.h"

#include "platform/Win1251.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include <cmath>

QWidget* GetTopParent(QWidget* control) {
    if (!control)
        return nullptr;
    while (control->parentWidget())
        control = control->parentWidget();
    return control;
}

namespace {

// The tab widget whose page this widget is, or null.
QTabWidget* tabWidgetOfPage(QWidget* w) {
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    if (!stack)
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
}

} // namespace

bool FocusControlWithPages(QWidget* control) {
    if (!control)
        return true;
    // Parents are handled first, from the top down, so outer tab widgets switch pages before inner
    // ones, and a hidden or disabled ancestor stops the chain before any focus is set.
    if (control->parentWidget() && !FocusControlWithPages(control->parentWidget()))
        return false;
    // A widget on a page that is not the current one is hidden by its tab widget, not
    // by the program: only a widget hidden on purpose stops the chain.
    if (QTabWidget* tabs = tabWidgetOfPage(control)) {
        const int index = tabs->indexOf(control);
        if (!tabs->isTabVisible(index) || !tabs->isTabEnabled(index) || !control->isEnabled())
            return false;
        // A page only gets its tab made current; the control further down the recursion takes the
        // focus.
        tabs->setCurrentIndex(index);
        return true;
    }
    if (control->isHidden() || !control->isEnabled())
        return false;
    control->setFocus();
    return true;
}

QLabel* NamedLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    return l;
}

QPushButton* NamedButton(QWidget* parent, const char* name, const char* utf8Text) {
    auto* b = new QPushButton(QString::fromUtf8(utf8Text), parent);
    b->setObjectName(QLatin1String(name));
    // Not auto-default, so the button does not become the dialog's Enter button just because it
    // gets focus.
    b->setAutoDefault(false);
    return b;
}

namespace {

// The property marks a widget already guarded, so calling DropUnfitCharsAsTyped again on the same
// tree connects no second handler.
const char* const kUnfitGuard = "dvDropsUnfitChars";

// Line and paragraph breaks of a document stand for the line ends the column takes; an object
// (a picture) is not text.
bool fitsDocument(QChar c) {
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar::ObjectReplacementCharacter ||
           Win1251::fitsColumn(c);
}

void guardLineEdit(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        // textEdited fires only for user edits, so the setText below does not run this handler
        // again.
        if (Win1251::fitsColumn(text))
            return;
        const int caret = edit->cursorPosition();
        const QString kept = Win1251::dropUnfit(text);
        // Example: text "abXc" with X unfit and the caret at 3. The kept text is "abc", and "abX"
        // keeps 2 characters, so the caret lands at 2, where X was.
        const int keptBeforeCaret = int(Win1251::dropUnfit(text.left(caret)).size());
        edit->setText(kept);
        edit->setCursorPosition(keptBeforeCaret);
    });
}

void guardDocument(QObject* edit, QTextDocument* doc) {
    QObject::connect(doc, &QTextDocument::contentsChanged, edit, [doc] {
        // toRawText keeps the paragraph, line and object characters that fitsDocument lets
        // through.
        const QString text = doc->toRawText();
        QList<int> unfit;
        for (int i = 0; i < text.size(); ++i)
            if (!fitsDocument(text.at(i)))
                unfit << i;
        if (unfit.isEmpty())
            return;
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        // Removing from the last index back keeps the earlier indexes valid. The one edit block
        // makes the removal a single undo step. The removal fires contentsChanged again, and that
        // second run finds nothing to drop.
        for (auto it = unfit.crbegin(); it != unfit.crend(); ++it) {
            cursor.setPosition(*it);
            cursor.setPosition(*it + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        cursor.endEditBlock();
    });
}

} // namespace

void DropUnfitCharsAsTyped(QWidget* root) {
    if (!root)
        return;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        auto* line = qobject_cast<QLineEdit*>(w);
        auto* plain = qobject_cast<QPlainTextEdit*>(w);
        auto* rich = qobject_cast<QTextEdit*>(w);
        // QPlainTextEdit does not derive from QTextEdit, so all three casts are needed; other
        // widgets are skipped.
        if ((!line && !plain && !rich) || w->property(kUnfitGuard).isValid())
            continue;
        w->setProperty(kUnfitGuard, true);
        if (line)
            guardLineEdit(line);
        else if (plain)
            guardDocument(plain, plain->document());
        else
            guardDocument(rich, rich->document());
    }
}

namespace {

QMargins frameOf(const QWidget* window) {
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

} // namespace

QMargins WindowFrameMargins(const QWidget* window) {
    // A window's own frame is used only while it is visible and Qt knows its frame.
    if (window->isVisible() && !frameOf(window).isNull())
        return frameOf(window);
    // Otherwise the margins are borrowed from another visible framed top-level window.
    if (!window->windowFlags().testFlag(Qt::FramelessWindowHint))
        for (const QWidget* other : QApplication::topLevelWidgets())
            if (other != window && other->isVisible() && !other->windowFlags().testFlag(Qt::FramelessWindowHint) &&
                !frameOf(other).isNull())
                return frameOf(other);
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    // Example: at 144 logical dpi the scale is 1.5, giving 6 on the left, right and bottom and 48
    // on top.
    const double scale = window->logicalDpiY() / 96.0;
    const int side = int(std::lround(4 * scale));
    return QMargins(side, int(std::lround(32 * scale)), side, side);
}

namespace {

// The frame moved onto the area, whole where it fits; the left and top ends, where the title bar
// starts, win over the right and bottom ones.
QRect frameOnArea(QRect outer, const QRect& area) {
    // Right then left, bottom then top, so a frame larger than the area keeps its left and top on
    // it. Example: area x 0..999 and a frame 100 wide at x 950 moves to 900..999.
    if (outer.right() > area.right())
        outer.moveRight(area.right());
    if (outer.left() < area.left())
        outer.moveLeft(area.left());
    if (outer.bottom() > area.bottom())
        outer.moveBottom(area.bottom());
    if (outer.top() < area.top())
        outer.moveTop(area.top());
    return outer;
}

// The screen that holds most of the frame, else the window's own.
QScreen* screenOf(const QWidget* window, const QRect& outer) {
    QScreen* best = nullptr;
    qint64 most = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry() & outer;
        // The product is taken in 64 bits; the largest common area wins, and a tie keeps the
        // earlier screen.
        const qint64 size = qint64(common.width()) * common.height();
        if (!common.isEmpty() && size > most) {
            most = size;
            best = screen;
        }
    }
    return best ? best : window->screen();
}

} // namespace

bool KeepWindowOnScreen(QWidget* window) {
    if (!window || window->isMaximized() || window->isFullScreen())
        return false;
    QScreen* screen = window->screen();
    if (!screen)
        return false;
    const QRect area = screen->availableGeometry();
    const QMargins frame = WindowFrameMargins(window);
    QRect client = window->geometry();
    // The size is capped at the area less the frame but never set below minimumSize, so a window
    // with a larger minimum still overhangs. The framed rectangle is then clamped, and the frame
    // is removed again.
    const QSize most = area.size().shrunkBy(frame);
    const QSize size = client.size().boundedTo(most).expandedTo(window->minimumSize());
    client.setSize(size);
    client = frameOnArea(client.marginsAdded(frame), area).marginsRemoved(frame);
    // True only when the geometry actually changed.
    if (client == window->geometry())
        return false;
    window->setGeometry(client);
    return true;
}

bool MoveWindowOnScreen(QWidget* window) {
    if (!window || window->isMaximized() || window->isFullScreen())
        return false;
    const QMargins frame = WindowFrameMargins(window);
    const QRect outer = window->geometry().marginsAdded(frame);
    // Unlike KeepWindowOnScreen, this uses the screen holding most of the frame and keeps the
    // size.
    QScreen* screen = screenOf(window, outer);
    if (!screen)
        return false;
    const QPoint shift = frameOnArea(outer, screen->availableGeometry()).topLeft() - outer.topLeft();
    if (shift.isNull())
        return false;
    MoveWindowArea(window, window->geometry().topLeft() + shift);
    return true;
}

void MoveWindowArea(QWidget* window, QPoint topLeft) {
    // Not move(), which places the frame's corner: a window not yet framed by the window manager
    // has no frame Qt knows of, and its area would land where its frame was meant to. Not
    // resized either: a window never sized takes its own size when it is shown.
    const bool sized = window->testAttribute(Qt::WA_Resized);
    window->setGeometry(QRect(topLeft, window->size()));
    // The attribute that setGeometry sets is restored, so a window never sized still takes its own
    // size when shown.
    window->setAttribute(Qt::WA_Resized, sized);
}

bool KeepTitleBarOnScreen(QWidget* window) {
    if (!window || window->isMaximized() || window->isFullScreen() || !window->screen())
        return false;
    const QRect area = window->screen()->availableGeometry();
    const QMargins frame = WindowFrameMargins(window);
    const QRect client = window->geometry();
    const QRect outer = client.marginsAdded(frame);
    // Only a left or top overhang is corrected, bringing back the title bar; right and bottom
    // overhangs stay. Example: frame top at -20 with area top 0 gives shift (0, 20).
    const QPoint shift(std::max(0, area.left() - outer.left()), std::max(0, area.top() - outer.top()));
    if (shift.isNull())
        return false;
    // move() places the frame corner, which pos() reports, so both shift by the same offset.
    window->move(window->pos() + shift);
    return true;
}
