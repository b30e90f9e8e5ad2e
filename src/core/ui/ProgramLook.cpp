#include "core/ui/ProgramLook.h"

#include "core/base/DataClasses.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QScrollArea>
#include <QStandardPaths>
#include <QToolButton>
#include <QTranslator>
#include <QWheelEvent>

// Breeze: a full set of coloured action pictures at 16 and 22 pixels, drawn for Qt programs;
// Adwaita ships its action pictures as symbolic ones only.
const QString CommandIconTheme = QStringLiteral("breeze");

namespace {

// Combo boxes and spin edits of a scrolled form take the wheel only when they have the
// focus: a form scrolled past them keeps their values, and the form scrolls on.
class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            // Turning the wheel over a control would otherwise give it the focus first.
            if (auto* w = qobject_cast<QWidget*>(watched); w && isValueControl(w) && w->focusPolicy() == Qt::WheelFocus)
                w->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !isValueControl(w) || w->hasFocus() || !inScrolledForm(w))
            return false;
        // Ignored, the event goes on to the parents: the scroll area scrolls.
        event->ignore();
        return true;
    }

private:
    static bool isValueControl(const QWidget* w) {
        return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
    }
    static bool inScrolledForm(const QWidget* w) {
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (qobject_cast<const QScrollArea*>(p))
                return true;
            if (p->isWindow())
                break;
        }
        return false;
    }
};

const QHash<int, QString>& pictureNames() {
    static const QHash<int, QString> names = {
        // The picture list of the list windows and edit windows.
        {0, QStringLiteral("view-filter")},
        {1, QStringLiteral("x-office-spreadsheet")},
        {2, QStringLiteral("x-office-document")},
        // Taking an offer (4, 12 for commercial ones) or a demand (7) off the market moves it to
        // the archive.
        {4, QStringLiteral("archive-insert")},
        {5, QStringLiteral("document-new")},
        {6, QStringLiteral("mail-message-new")},
        {7, QStringLiteral("archive-insert")},
        {8, QStringLiteral("document-new")},
        {9, QStringLiteral("document-preview")},
        {10, QStringLiteral("view-file-columns")},
        {12, QStringLiteral("archive-insert")},
        {13, QStringLiteral("document-new")},
        {17, QStringLiteral("edit-copy")},
        {18, QStringLiteral("system-switch-user")},
        {20, QStringLiteral("contact-new")},
        {21, QStringLiteral("document-save")},
        {26, QStringLiteral("document-edit")},
        {27, QStringLiteral("network-connect")},
        {28, QStringLiteral("network-disconnect")},
        {30, QStringLiteral("edit-copy")},
        {38, QStringLiteral("mark-location")},
        {39, QStringLiteral("format-fill-color")},
        {40, QStringLiteral("mail-unread-new")},
        {41, QStringLiteral("view-grid")},
        {44, QStringLiteral("edit-find")},
        {45, QStringLiteral("media-playback-start")},
        {46, QStringLiteral("media-playback-stop")},
        {47, QStringLiteral("view-refresh")},
        {48, QStringLiteral("go-previous")},
        {49, QStringLiteral("view-filter")},
        {50, QStringLiteral("mail-invitation")},
        {51, QStringLiteral("go-previous")},
        {52, QStringLiteral("document-open")},
        {53, QStringLiteral("insert-link")},
        {54, QStringLiteral("application-pdf")},
        {55, QStringLiteral("view-presentation")},
        // The main window.
        {PicCommerce, QStringLiteral("view-statistics")},
        {PicLiving, QStringLiteral("go-home")},
        {PicContacts, QStringLiteral("im-user")},
        {PicAdverts, QStringLiteral("view-pim-news")},
        {PicPublishWeb, QStringLiteral("view-refresh")},
        {PicCheckExposition, QStringLiteral("view-calendar-day")},
        {PicImport, QStringLiteral("document-import")},
        {PicExcel, QStringLiteral("x-office-spreadsheet")},
        {PicExcelTemplates, QStringLiteral("document-export")},
        {PicConfig, QStringLiteral("configure")},
        {PicPublishManager, QStringLiteral("view-time-schedule")},
        {PicUsers, QStringLiteral("system-users")},
        {PicBackup, QStringLiteral("document-save-as")},
        {PicRestore, QStringLiteral("edit-undo")},
        {PicHelp, QStringLiteral("help-contents")},
        {PicHelpIndex, QStringLiteral("help-about")},
        {PicMessages, QStringLiteral("mail-receive")},
        {PicPrintTable, QStringLiteral("document-print")},
        {PicSearchPhone, QStringLiteral("call-start")},
        {PicData, QStringLiteral("folder-open")},
        {PicService, QStringLiteral("tools-report-bug")},
        {PicCompanies, QStringLiteral("view-list-details")},
    };
    return names;
}

} // namespace

void SetupProgramLook() {
    // The program speaks Russian on any system: dates, numbers and Qt's own dialogs.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    auto* translator = new QTranslator(qApp);
    if (translator->load(russian, QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    // The icon folders of the system's data folders, whatever the desktop (or none) lists.
    QStringList iconFolders = QIcon::themeSearchPaths();
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory))
        if (!iconFolders.contains(folder))
            iconFolders << folder;
    QIcon::setThemeSearchPaths(iconFolders);
    QIcon::setThemeName(CommandIconTheme);
    qApp->installEventFilter(new WheelGuard(qApp));
}

QString CommandIconName(int picture) {
    return pictureNames().value(picture);
}

QIcon CommandIcon(int picture) {
    const QString name = CommandIconName(picture);
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}

void SetCommandPicture(QAction* action, int picture) {
    action->setProperty("ImageIndex", picture);
    action->setIcon(CommandIcon(picture));
}

void ReleaseButtonAfterMenu(QToolButton* button) {
    if (!button)
        return;
    auto release = [button] {
        button->setDown(false);
        button->setAttribute(Qt::WA_UnderMouse, button->rect().contains(button->mapFromGlobal(QCursor::pos())));
        button->update();
    };
    if (QAction* action = button->defaultAction(); action && action->menu())
        QObject::connect(action->menu(), &QMenu::aboutToHide, button, release, Qt::QueuedConnection);
    else if (QMenu* menu = button->menu())
        QObject::connect(menu, &QMenu::aboutToHide, button, release, Qt::QueuedConnection);
}

int NodePicture(int dataClass) {
    if (dataClass == DC_COMMERCE || dataClass == DC_COMMERCE_DEMAND)
        return PicCommerce;
    if (dataClass >= DC_FLAT && dataClass <= DC_LAND_DEMAND)
        return PicLiving;
    if (dataClass == DC_CONTACT)
        return PicContacts;
    if (dataClass == DC_COMPANY)
        return PicCompanies;
    return PicAdverts;
}
