// The main window's creation, start-up, window size and exit.
#include "core/ui/MainWindow.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/FormatSettings.h"
#include "core/base/ObjectLink.h"
#include "core/base/StartPhases.h"
#include "core/base/SyncServices.h"
#include "core/data/Backup.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/ProgramVersion.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "core/ui/ControlUtils.h"
#include "core/ui/FormManager.h"
#include "core/ui/LoginDialog.h"
#include "core/ui/MainServices.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/Navigator.h"
#include "core/ui/Selectors.h"
#include "platform/MessageBox.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QLayout>
#include <QStatusBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

const QString kWindowSizeSection = QStringLiteral("MAIN_WINDOW_SIZE");

QString dateTimeText(const QDateTime& dt) {
    const TFormatSettings& f = SystemFormatSettings();
    return dt.toString(f.shortDateFormat + u' ' + f.longTimeFormat);
}

} // namespace

TfmDorvantaMain::TfmDorvantaMain(const QStringList& arguments, const QString& executablePath) {
    setObjectName(QStringLiteral("fmDorvantaMain"));
    setWindowTitle(QStringLiteral("Дорванта"));
    // What the buttons selected at first stand for.
    ViewSelectors() = TViewSelectors();

    const QStringList params = arguments.mid(1);
    ParseLoginParams(params, m_autoLogin, m_autoPassword);
    if (!params.isEmpty() && TDVLinkParser::IsLink(params.first()))
        m_link = params.first();

    TProgramSettings& ps = ProgramSettings();
    ps.setProgramFile(executablePath);
    m_tempFolder = ps.ProgramFolder + QStringLiteral("Temp/");
    // Whatever a previous run left in the temporary folder goes.
    DeleteFilesOlderThan(m_tempFolder);
    QDir().mkpath(m_tempFolder);

    SetErrorLogFolder(ps.ProgramFolder);
    QFile::remove(WebLogFileName());
    // A relative database name in the ini file is one in the program folder.
    if (!QDir::setCurrent(ps.ProgramFolder))
        WriteErrorLog(QStringLiteral("Ошибка смены текущего каталога Error code (%1)").arg(errno), nullptr,
                      true);

    try {
        RegisterLinkHandler(executablePath);
    } catch (...) {
        // A program that cannot register its links still starts.
    }
}

TfmDorvantaMain::~TfmDorvantaMain() {
    if (m_saveSizeTimer)
        m_saveSizeTimer->stop();
    StopSyncTimers();
    // A task still running is cancelled and waited for before what it could touch goes.
    m_syncManager.reset();
    m_navigator.reset();
    m_formManager.reset();
    m_references.reset();
    m_publicLevels.reset();
    m_syncManager.reset();
    DeleteFilesOlderThan(m_tempFolder);
    // The lists shown in the window hold datasets and transactions of the data module: they go
    // before it, not after it with the rest of the widget tree.
    while (QWidget* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    m_dm.reset();
    FreePlaceholderPictures();
}

void TfmDorvantaMain::terminate() {
    m_terminating = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// --- First showing ----------------------------------------------------------------------

bool TfmDorvantaMain::Start() {
    if (!OpenDataModule())
        return false;
    MarkStartPhase("database open");
    if (!PrepareDatabase())
        return false;
    // The program is ending and the updater has been started.
    if (CheckForUpdateAndRun(this))
        return false;
    // Nothing of the window is seen before the login: made after it, the window's parts (the
    // first widgets' style work, the toolbars' pictures) do not keep the login dialog waiting.
    buildWindow();
    LoadPlaceholderPictures();
    CreateShellObjects();
    return StartRoutine();
}

bool TfmDorvantaMain::OpenDataModule() {
    if (!LoadProgramVersion()) {
        ShowSystemMessageBox(this, QStringLiteral("Ошибка вычисления версии программы"),
                             QStringLiteral("Ошибка"), MsgIcon::Error);
        return false;
    }
    if (!ProgramSettings().LoadIni()) {
        ShowSystemMessageBox(this, QStringLiteral("Ошибка при загрузке файла инициализации"),
                             QStringLiteral("Ошибка"), MsgIcon::Error);
        return false;
    }
    // A program package the updater began and did not finish leaves files of two versions
    // here: nothing runs on them until the updater has made the folder one version again.
    if (!ProgramSettings().UnfinishedAppPackage().isEmpty()) {
        StartUpdaterAndQuit(m_autoLogin, m_autoPassword);
        return false;
    }
    m_dm = std::make_unique<TDM>();
    m_dm->setConnectParams(ProgramSettings());
    m_dm->deleteOwnMessageHook = ShowDeleteOwnMessage;
    // The data module has told the user why.
    return m_dm->OpenDatabase();
}

bool TfmDorvantaMain::PrepareDatabase() {
    TProgramSettings& ps = ProgramSettings();
    bool restored = false;
    for (;;) {
        QString storedBackup;
        if (!m_dm->LoadStartConfig(storedBackup)) {
            // The database is attached but cannot be read (a character set the engine lacks,
            // rights): the engine's reason is the only thing that helps whoever sets it up.
            ShowSystemMessageBox(this,
                                 QStringLiteral("При открытии базы данных произошла ошибка:\r\n") + m_dm->LastError(),
                                 QStringLiteral("Ошибка"), MsgIcon::Error);
            return false;
        }
        if (!ps.LoadDevIni()) {
            ShowErrorMessage(this);
            return false;
        }
        // A backup left to restore, or a database without the program's code, is damaged.
        const QString pending = m_dm->GetLastDbBackupFile(storedBackup);
        if (pending.isEmpty() && !ps.AppCode.isEmpty())
            break;
        // The restore just made left its file recorded: restoring again would not help.
        if (restored && !pending.isEmpty())
            return false;
        ShowSystemMessageBox(
            this, QStringLiteral("База данных повреждена, необходимо восстановить ее из резервной копии."),
            QStringLiteral("Ошибка"), MsgIcon::Error);
        if (!RestoreDatabase(pending))
            return false;
        restored = true;
    }
    ApplyServerChange();
    MarkStartPhase("settings read");

    const bool loggedIn = ShowLoginDialog(*m_dm, m_autoLogin, m_autoPassword);
    // The command line's password served this login only.
    m_autoPassword.clear();
    return loggedIn;
}

void TfmDorvantaMain::ApplyServerChange() {
    TProgramSettings& ps = ProgramSettings();
    if (ps.LastUrl == ps.ServerBaseUrl)
        return;
    // Books of another server do not fit this one; a first run has none to lose. They stay
    // until the new server's replace them: a list cannot work without its field catalogue.
    const bool replace = !ps.LastUrl.isEmpty();
    ps.LastUrl = ps.ServerBaseUrl;
    try {
        if (replace)
            m_dm->SetConfig(QStringLiteral("COMMON"), kReplaceReferencesParam, QStringLiteral("True"));
        m_dm->SetConfig(QStringLiteral("COMMON"), QStringLiteral("LAST_URL"), ps.ServerBaseUrl);
    } catch (const std::exception& e) {
        WriteErrorLog(QString(), &e, true);
    }
}

void TfmDorvantaMain::CreateShellObjects() {
    m_navigator = std::make_unique<TDataClassNavigator>(pnMain, pnSectionName, tvDCNavigator);
    m_formManager =
        std::make_unique<TFormManager>(this, edSearch, laRecordCount, m_navigator.get(), tbObjectManage);
    m_references = std::make_unique<TReferenceList>(m_dm->DBUpdateTransaction);
    TReferenceList::setInstance(m_references.get());
    m_publicLevels = std::make_unique<TPublicLevelList>(m_dm->DBUpdateTransaction);
    TPublicLevelList::setInstance(m_publicLevels.get());
    if (MainServices().CreateSyncManager)
        m_syncManager = MainServices().CreateSyncManager(ProgramSettings().ConnectionString);
}

bool TfmDorvantaMain::StartRoutine() {
    const TMainServices& s = MainServices();
    m_formManager->UpdateCommentsAction();
    m_dm->StartObjectCounts();
    if (!m_referencesLoaded && !ServerUnreachable && s.RunLoadReferences)
        s.RunLoadReferences(this);

    m_dm->LoadAgency();
    m_dm->LoadAgencyConfig();
    m_dm->LoadSettings();
    m_dm->LoadUserConfig();
    rbInside->setText(TProgramSettings::MultiListingCaption);
    EnableActionsByRights();

    if (!m_dm->ReloadReferences()) {
        ShowErrorMessage(this);
        return false;
    }
    m_referencesLoaded = true;

    // Backups of more than a week ago, and whatever the updater left in sub-folders.
    DeleteFilesOlderThan(ProgramSettings().BackupFolder, QDate::currentDate().addDays(-7).startOfDay());
    LoadExcelTemplateMenu();
    if (!ServerUnreachable && s.RunLinkUsersAndCommands && !s.RunLinkUsersAndCommands(this))
        ShowErrorMessage(this);
    if (CurrentUser().LocalAccess)
        m_dm->DeleteUnsavedRecords();
    RestoreWindowSize();

    m_startupDone = true;
    ViewSelectors().ProcessedMode = 1;
    rbProcessed->setChecked(true);
    if (CurrentUser().LocalAccess) {
        switch (UserSettings().Section) {
        case SECTION_COMMERCE:
            btCommerce->click();
            break;
        case SECTION_CONTACTS:
            btContact->click();
            break;
        case SECTION_LIVING:
            btLiving->click();
            break;
        case kNoStartSection:
            // Never chosen: the first section the user may see, as the panel orders them.
            for (QPushButton* button : {btContact, btCommerce, btLiving, btOwn})
                if (button->isEnabled() && !button->isHidden()) {
                    button->click();
                    break;
                }
            break;
        default: // 0, 254 and anything else open nothing
            break;
        }
    }
    CheckClock(QDateTime::currentDateTime());
    QMetaObject::invokeMethod(this, &TfmDorvantaMain::LastStartSteps, Qt::QueuedConnection);
    return true;
}

void TfmDorvantaMain::CheckClock(const QDateTime& now) {
    const QDateTime lastEdit = m_dm->GetLastEditDate();
    if (!lastEdit.isValid() || now.addSecs(10 * 60) >= lastEdit)
        return;
    ShowSystemMessageBox(
        this,
        QStringLiteral("Дата/время, установленные на компьютере (") + dateTimeText(now) +
            QStringLiteral(") меньше даты/времени последнего редактирования обьектов (") +
            dateTimeText(lastEdit) +
            QStringLiteral(
                ").\r\nРекомендуется привести системные дату/время в соответствие с реальным временем, "
                "иначе обновление данных может проходить неверно!"),
        QStringLiteral("Внимание"), MsgIcon::Warning);
}

void TfmDorvantaMain::LastStartSteps() {
    // Shown, the window holds the first list's buttons and quick filter: now it knows its size.
    if (!m_sizeStored)
        FitFirstSize();
    const TMainServices& s = MainServices();
    const TCurrentUser& u = CurrentUser();
    if (u.LocalAccess) {
        StartSyncTimers();
        if (UserSettings().ShowCheckExposition && s.ShowCheckExposition)
            s.ShowCheckExposition(this, 1);
        if (s.ShowRentEndNotices)
            s.ShowRentEndNotices(this);
        if (s.ShowAgreementEndNotices)
            s.ShowAgreementEndNotices(this);
    } else if (u.IsAdmin) {
        if (ShowSystemMessageBox(
                this,
                QStringLiteral("Вы не прикреплены к этому компьютеру.\r\nВ данный момент у вас есть только "
                               "возможность управлять прикреплением пользователей через меню "
                               "Сервис/Пользователи.\r\nПерейти к списку пользователей?"),
                QStringLiteral("Перейти к списку пользователей?"), MsgIcon::Question,
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            acViewDBUserExecute();
    }
    rebuildPbx();
    if (TDVLinkParser::IsLink(m_link))
        OpenObjectLink(m_link);
    for (const QString& link : std::exchange(m_handedLinks, {}))
        OpenObjectLink(link);
    ServerUnreachable = false;
}

// --- Window size --------------------------------------------------------------------------

void TfmDorvantaMain::RestoreWindowSize() {
    // The place is the window's own, without the frame that the window manager adds round it:
    // what is stored comes back exactly whatever the frame.
    int left = geometry().x(), top = geometry().y(), w = width(), h = height();
    bool maximized = false;
    bool sized = false;
    m_dm->run(m_dm->DBUpdateTransaction, false,
              QStringLiteral(
                  "select param, val from DBUSER_CONFIG where dbuser_id=:DBUSER_ID and SECTION=:SECTION"),
              false, [&](fb::Query& q) {
                  q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
                  q.setParam(QStringLiteral("SECTION"), kWindowSizeSection);
                  q.open();
                  while (q.next()) {
                      const QString param = q.field(0).asString().toUpper();
                      const QString value = q.field(1).asString();
                      bool ok = false;
                      const int n = value.trimmed().toInt(&ok);
                      if (param == u"MAXIMIZED")
                          maximized = value == u"1";
                      else if (!ok)
                          continue; // not a number: the current value stays
                      else if (param == u"WIDTH")
                          w = n, sized = true;
                      else if (param == u"HEIGHT")
                          h = n, sized = true;
                      else if (param == u"LEFT")
                          left = n;
                      else if (param == u"TOP")
                          top = n;
                  }
                  return true;
              });
    // A size larger than this screen (a screen of another computer) is ignored; a place partly
    // off it is moved onto it, title bar and all.
    const QRect area = this->screen() ? this->screen()->availableGeometry() : QRect();
    const QMargins frame = WindowFrameMargins(this);
    if (sized && w > 0 && h > 0 && w + frame.left() + frame.right() <= area.width() &&
        h + frame.top() + frame.bottom() <= area.height()) {
        setGeometry(left, top, w, h);
        if (!area.contains(geometry()))
            KeepWindowOnScreen(this);
        m_sizeStored = true;
    }
    if (maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    m_lastSavedRect = normalGeometry().isValid() ? normalGeometry() : geometry();
    m_lastSavedMaximized = maximized;
}

void TfmDorvantaMain::FitFirstSize() {
    QScreen* screen = this->screen();
    if (!screen)
        return;
    const double scale = logicalDpiX() / 96.0;
    // The design's size, but the toolbars and the list's quick filter whole: the window grows
    // by what the narrowest of them lacks (a toolbar its full length, a form its layout's
    // minimum; the quick filter covers its panel outside the panel's layout).
    auto lackingWidth = [this] {
        // The toolbars share their rows: what they lack adds up.
        int bars = 0, forms = 0;
        for (QWidget* w : findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow())
                continue;
            if (qobject_cast<QToolBar*>(w))
                bars += std::max(0, w->sizeHint().width() - w->width());
            else if (w->layout())
                forms = std::max(forms, w->layout()->minimumSize().width() - w->width());
        }
        return std::max(bars, forms);
    };
    // Two toolbars of one row may both lack room: grow until none does.
    int width = this->width();
    for (int round = 0; round < 4; ++round) {
        const int lacking = lackingWidth();
        if (lacking <= 0)
            break;
        width += lacking;
        resize(width, height());
        if (QLayout* l = layout())
            l->activate();
    }
    const QSize needed = QSize(width, minimumSizeHint().height()).expandedTo(minimumSizeHint());
    const QSize design(int(std::lround(792 * scale)), int(std::lround(569 * scale)) + StatusBar->sizeHint().height());
    // Room for the window's frame and title.
    const QMargins margins = WindowFrameMargins(this);
    const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QRect available = screen->availableGeometry().adjusted(0, 0, -frame.width(), -frame.height());
    if (needed.width() > available.width() || needed.height() > available.height()) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const QSize fitted = design.expandedTo(needed).boundedTo(available.size());
    // Centred on the screen, frame and all.
    QRect outer(QPoint(), fitted + frame);
    outer.moveCenter(screen->availableGeometry().center());
    setGeometry(outer.marginsRemoved(margins));
}

void TfmDorvantaMain::SaveWindowSize() {
    if (!m_startupDone || !m_dm)
        return;
    const bool maximized = isMaximized();
    // A maximized window writes only its state: the rectangle it compares with is the last one.
    const QRect r = maximized ? m_lastSavedRect : geometry();
    if (r == m_lastSavedRect && maximized == m_lastSavedMaximized)
        return;
    QStringList sections, params, values;
    auto add = [&](const char* param, int value, int saved) {
        if (value == saved)
            return;
        sections << kWindowSizeSection;
        params << QLatin1String(param);
        values << QString::number(value);
    };
    if (maximized == m_lastSavedMaximized) {
        add("WIDTH", r.width(), m_lastSavedRect.width());
        add("HEIGHT", r.height(), m_lastSavedRect.height());
        add("LEFT", r.x(), m_lastSavedRect.x());
        add("TOP", r.y(), m_lastSavedRect.y());
    } else {
        // The size kept for the restored window stays as it was.
        sections << kWindowSizeSection;
        params << QStringLiteral("MAXIMIZED");
        values << (maximized ? QStringLiteral("1") : QStringLiteral("0"));
    }
    m_dm->WriteUserConfigValues(m_dm->DBUpdateTransaction, CurrentUser().Id, sections, params, values);
    m_lastSavedRect = r;
    m_lastSavedMaximized = maximized;
}

void TfmDorvantaMain::windowPositionChanged() {
    if (m_startupDone)
        m_saveSizeTimer->start();
}

void TfmDorvantaMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    windowPositionChanged();
}

void TfmDorvantaMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    windowPositionChanged();
}

void TfmDorvantaMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        windowPositionChanged();
}

// --- Exit ---------------------------------------------------------------------------------

void TfmDorvantaMain::closeEvent(QCloseEvent* event) {
    // The program ends on its own (for an update): nothing is asked.
    if (m_terminating) {
        event->accept();
        return;
    }
    if (m_formManager && !m_formManager->CloseAll()) {
        // A window refused: everything stays as it is, the timers included.
        event->ignore();
        return;
    }
    const TMainServices& s = MainServices();
    StopSyncTimers();
    if (s.CancelLoadOwnAdverts)
        s.CancelLoadOwnAdverts();
    if (s.CancelLoadMultilisting)
        s.CancelLoadMultilisting();

    if (m_dm && CurrentUser().Id != 0) {
        if (CurrentUser().LocalAccess && s.HasUnpublishedChanges &&
            s.HasUnpublishedChanges(m_dm->DBTransaction, CurrentUser().Id) &&
            ShowSystemMessageBox(
                this,
                QStringLiteral("Измененные данные не опубликованы и не доступны вашим коллегам и "
                               "клиентам.\r\nОбновить данные?"),
                QStringLiteral("Обновить данные?"), MsgIcon::Question,
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
            m_syncManager) {
            m_syncManager->AddTask(stUploadAll, true, {});
            m_syncManager->ShowProgress(this, svWindow);
            m_syncManager->Start();
            WaitForSync();
        }
        if (s.ClearChangeRights) {
            try {
                fb::Transaction tr(m_dm->Database);
                s.ClearChangeRights(tr, CurrentUser().Id);
                if (tr.isActive())
                    tr.commit();
            } catch (const std::exception& e) {
                WriteErrorLog(QString(), &e, true);
            }
        }
    }
    event->accept();
}
