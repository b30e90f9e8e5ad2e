#pragma once

#include "core/base/DataClasses.h"

#include <QDateTime>
#include <QMainWindow>
#include <QRect>
#include <QStringList>

#include <memory>
#include <utility>

class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QToolBar;
class QTreeWidget;
class QWidget;
class TDM;
class TDataClassNavigator;
class TFormManager;
class TPublicLevelList;
class TReferenceList;
class TSyncManagerBase;

// Walks the parameters (without the program's own name): "-login" and "-password" (any
// letter case) take the next parameter as their value; everything else is ignored.
void ParseLoginParams(const QStringList& params, QString& login, QString& password);

// The main window: the program's home, with the section buttons, the selectors and the
// navigator on the left, the menus, the global commands and the search box above the
// central panel that holds the current list view. It carries the program's start-up and
// exit.
class TfmDorvantaMain : public QMainWindow {
    Q_OBJECT
public:
    // The command line with the program's name first; the executable's path gives the
    // program folder and the ini file.
    explicit TfmDorvantaMain(const QStringList& arguments, const QString& executablePath);
    ~TfmDorvantaMain() override;

    // The first showing: version, ini file, database and its damage check, login, update
    // check, the window's parts, shell objects and the start routine. False when the program is to end (the
    // user has been told why, where there is something to tell).
    bool Start();

    // --- Steps of the start-up, in the order Start runs them -----------------------------
    // The program's version, the ini file, the data module and its database.
    bool OpenDataModule();
    // The repeated part from the settings to the login; false: the program ends.
    bool PrepareDatabase();
    // The server address changed since the last run: the stored reference books are marked
    // to be replaced by the next load (not on the first run), and the new address is kept.
    void ApplyServerChange();
    void CreateShellObjects();
    // The start routine; false when the reference books cannot be loaded.
    bool StartRoutine();
    // The warning when the computer's clock is more than 10 minutes behind the newest edit.
    void CheckClock(const QDateTime& now);
    // The last steps, run once the window is on screen.
    void LastStartSteps();

    void RestoreWindowSize();
    void SaveWindowSize();
    // Without a stored size: the design's size, grown to show the toolbars and the current
    // list whole, within the screen (maximized on a screen too small for that).
    void FitFirstSize();

    // --- Actions, selectors, timers ------------------------------------------------------
    void EnableActionsByRights();
    void StartSyncTimers();
    void StopSyncTimers();
    // Until the synchronisation manager's queue is empty: each worker waited for, then the
    // events processed that let the manager finish its task and start the next.
    void WaitForSync();
    // 0 no list view; 1 commercial, 2 living (4 for either with multi-listing), 3 contacts,
    // 5 private adverts.
    int CurrentViewKind() const;
    void RefreshNavigator();
    // Opens the record of an object link through the window manager; a link that does not
    // parse is logged.
    void OpenObjectLink(const QString& text);
    // What a second start of the program hands over: the window comes to the front and an
    // object link among it is opened.
    void HandOver(const QString& text);
    void LoadExcelTemplateMenu();

    bool StartupDone() const { return m_startupDone; }
    bool TimersStarted() const { return m_timersStarted; }
    TDM* DataModule() const { return m_dm.get(); }
    QList<QTimer*> SyncTimerList() const { return m_syncTimers; }
    TSyncManagerBase* SyncManager() const { return m_syncManager.get(); }

    // Components, named as the window manager and the list views know them.
    QWidget* pnNavButtons = nullptr;
    QPushButton* btContact = nullptr;
    QPushButton* btCommerce = nullptr;
    QPushButton* btLiving = nullptr;
    QPushButton* btOwn = nullptr;
    QWidget* pnOwnerSelector = nullptr;
    QRadioButton* rbMy = nullptr;
    QRadioButton* rbAgency = nullptr;
    QRadioButton* rbFilial = nullptr;
    QRadioButton* rbInside = nullptr;
    QLabel* pnSectionName = nullptr;
    QTreeWidget* tvDCNavigator = nullptr;
    QWidget* pnAdvertTypeSelector = nullptr;
    QRadioButton* rbOwner = nullptr;
    QRadioButton* rbMakler = nullptr;
    QRadioButton* rbOwnAgency = nullptr;
    QWidget* pnProcessedSelector = nullptr;
    QRadioButton* rbProcessed = nullptr;
    QRadioButton* rbNotProcessed = nullptr;
    QRadioButton* rbArchive = nullptr;
    QWidget* dockTop = nullptr;
    QToolBar* tbObjectManage = nullptr;
    QToolBar* tbMenu = nullptr;
    QToolBar* tbGlobal = nullptr;
    QToolBar* tbSearch = nullptr;
    QLineEdit* edSearch = nullptr;
    QWidget* pnMain = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* laRecordCount = nullptr;
    QLabel* BGProgressIcon = nullptr;
    QMenu* miPrintExcelTemplate = nullptr;

    QAction* acViewCommerce = nullptr;
    QAction* acViewLiving = nullptr;
    QAction* acViewContact = nullptr;
    QAction* acViewOwn = nullptr;
    QAction* acData = nullptr;
    QAction* acPublishWeb = nullptr;
    QAction* acCheckExposition = nullptr;
    QAction* acImport = nullptr;
    QAction* acNewspaper = nullptr;
    QAction* acPrintExcelTemplate = nullptr;
    QAction* acViewExcelTemplate = nullptr;
    QAction* acService = nullptr;
    QAction* acConfig = nullptr;
    QAction* acObjectPublishManager = nullptr;
    QAction* acViewDBUser = nullptr;
    QAction* acBackup = nullptr;
    QAction* acDBBackup = nullptr;
    QAction* acDBRestore = nullptr;
    QAction* acHelpMenu = nullptr;
    QAction* acHelpContent = nullptr;
    QAction* acHelpIndex = nullptr;
    QAction* acViewObjectComment = nullptr;
    QAction* acExcel = nullptr;
    QAction* acPrintTableSelected = nullptr;
    QAction* acPrintTable = nullptr;
    QAction* acSearchPhone = nullptr;

public slots:
    void acViewCommerceExecute();
    void acViewLivingExecute();
    void acViewContactExecute();
    void acViewOwnExecute();
    void acPublishWebExecute();
    void acCheckExpositionExecute();
    void acImportExecute();
    void acViewExcelTemplateExecute();
    void acPrintTableExecute(bool selectedOnly);
    void acSearchPhoneExecute();
    void acViewObjectCommentExecute();
    void acConfigExecute();
    void acObjectPublishManagerExecute();
    void acViewDBUserExecute();
    void acDBBackupExecute();
    void acDBRestoreExecute();
    // "Содержание" and "Указатель": the help file beside the program, or why there is none.
    void acHelpExecute();
    void OwnerModeClick();
    void ProcessedModeClick();
    void AdvertTypeClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void buildActions();
    QAction* makeAction(const char* name, const QString& caption, int picture);
    void syncTimerFired(int index);
    void completeFullUpdate(bool startTimers);
    void completeOwnAdverts();
    void completeMultiListing();
    void queueSyncTask(int kind, int viewerKind, bool withCompletion);
    void rebuildPbx();
    void processObjectsFromOwn();
    void showExcelForContacts();
    // Asks the application to end once control is back in its event loop.
    void terminate();
    void windowPositionChanged();

    // Login and password of the command line; the password is dropped once the login used it.
    QString m_autoLogin;
    QString m_autoPassword;
    QString m_link;
    QString m_tempFolder;

    std::unique_ptr<TDM> m_dm;
    // Shell objects, made after the login in this order and freed in this order.
    std::unique_ptr<TDataClassNavigator> m_navigator;
    std::unique_ptr<TFormManager> m_formManager;
    std::unique_ptr<TReferenceList> m_references;
    std::unique_ptr<TPublicLevelList> m_publicLevels;
    std::unique_ptr<TSyncManagerBase> m_syncManager;

    QButtonGroup* m_sectionButtons = nullptr;
    QList<QTimer*> m_syncTimers;
    QList<std::pair<QAction*, int>> m_pendingPictures;
    bool m_picturesLoaded = false;
    QTimer* m_saveSizeTimer = nullptr;
    bool m_referencesLoaded = false;
    bool m_startupDone = false;
    bool m_sizeStored = false;
    // Links handed over by other starts while this one was still starting.
    QStringList m_handedLinks;
    bool m_timersStarted = false;
    bool m_terminating = false;
    QRect m_lastSavedRect;
    bool m_lastSavedMaximized = false;
};
