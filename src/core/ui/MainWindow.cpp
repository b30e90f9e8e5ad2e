// The main window's layout, actions, selectors, timers and message handlers.
#include "core/ui/MainWindow.h"

#include "core/base/ErrorLog.h"
#include "core/base/ObjectLink.h"
#include "core/data/Backup.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/ProgramVersion.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "core/ui/FormManager.h"
#include "core/ui/MainServices.h"
#include "core/ui/Navigator.h"
#include "core/ui/ProgramLook.h"
#include "core/ui/Selectors.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The help file of the installation, in the program's folder.
constexpr char kHelpFileName[] = "Dorvanta.chm";

// Rows of 20 pixels, the count column right-aligned.
class NavigatorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the height is fixed at 20 pixels. The width is still the one the base delegate
    // computes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(20);
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == 1)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
};

// The panel gets its vertical layout here, and makeRadio and makeSectionButton append to
// panel->layout(). They therefore need a panel made by this function.
QWidget* makePanel(QWidget* parent, const char* name) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    return panel;
}

QRadioButton* makeRadio(QWidget* panel, const char* name, const QString& caption) {
    auto* radio = new QRadioButton(caption, panel);
    radio->setObjectName(QLatin1String(name));
    panel->layout()->addWidget(radio);
    return radio;
}

// A section button stands for its action: a click runs it, and it is enabled and shown with it.
QPushButton* makeSectionButton(QWidget* panel, QButtonGroup* group, const char* name, const QString& caption,
                               QAction* action) {
    // The buttons are checkable and sit in an exclusive group, so the acView handlers mark the
    // current section by checking one button.
    auto* button = new QPushButton(caption, panel);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(true);
    button->setToolTip(action->text());
    group->addButton(button);
    panel->layout()->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // The button copies the action's icon, enabled and visible state, once right away and again on
    // every change signal. An icon that is set later, as showEvent does, or a change made by
    // EnableActionsByRights, therefore reaches the button too.
    auto follow = [button, action] {
        button->setIcon(action->icon());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    QObject::connect(action, &QAction::changed, button, follow);
    follow();
    return button;
}

// InstantPopup makes a single click on the group's button open its menu directly.
QToolButton* addMenuButton(QToolBar* bar, QAction* action) {
    bar->addAction(action);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    if (button)
        button->setPopupMode(QToolButton::InstantPopup);
    ReleaseButtonAfterMenu(button);
    return button;
}

} // namespace

// Option names are matched without regard to case, and each takes the next parameter as its value.
// The ++i skips that value, so a value is never read as an option, and a later occurrence
// overwrites an earlier one. For example, ["-LOGIN","user1","-password"] gives the login "user1"
// and an empty password, because value() past the end returns an empty string.
void ParseLoginParams(const QStringList& params, QString& login, QString& password) {
    login.clear();
    password.clear();
    for (qsizetype i = 0; i < params.size(); ++i) {
        const QString p = params[i].toLower();
        if (p == u"-login") {
            login = params.value(++i);
        } else if (p == u"-password") {
            password = params.value(++i);
        }
    }
}

QAction* TfmDorvantaMain::makeAction(const char* name, const QString& caption, int picture) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    // The picture is only recorded here. showEvent applies it on the first show.
    m_pendingPictures.append({action, picture});
    return action;
}

// The theme's pictures are looked up when the window first shows: none of them is seen before,
// and finding them takes a good part of the window's making, which the login dialog would wait for.
void TfmDorvantaMain::showEvent(QShowEvent* event) {
    if (!m_picturesLoaded) {
        m_picturesLoaded = true;
        // std::exchange empties the pending list while it is walked, and m_picturesLoaded keeps
        // this block from running a second time.
        for (const auto& [action, picture] : std::exchange(m_pendingPictures, {}))
            SetCommandPicture(action, picture);
        // Unless a background task has put its own picture there already.
        if (BGProgressIcon->pixmap().isNull())
            BGProgressIcon->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16));
    }
    QMainWindow::showEvent(event);
}

void TfmDorvantaMain::buildActions() {
    acViewCommerce = makeAction("acViewCommerce", QStringLiteral("Коммерческая недвижимость"), PicCommerce);
    acViewLiving = makeAction("acViewLiving", QStringLiteral("Жилая недвижимость"), PicLiving);
    acViewContact = makeAction("acViewContact", QStringLiteral("Контакты"), PicContacts);
    acViewOwn = makeAction("acViewOwn", QStringLiteral("Частные объявления"), PicAdverts);
    acPublishWeb = makeAction("acPublishWeb", QStringLiteral("Обновить данные"), PicPublishWeb);
    acCheckExposition = makeAction("acCheckExposition", QStringLiteral("Подтверждение актуальности"), PicCheckExposition);
    acImport = makeAction("acImport", QStringLiteral("Импорт данных"), PicImport);
    acViewExcelTemplate = makeAction("acViewExcelTemplate", QStringLiteral("Настройка шаблонов"), PicExcelTemplates);
    acConfig = makeAction("acConfig", QStringLiteral("Настройки"), PicConfig);
    acObjectPublishManager = makeAction("acObjectPublishManager", QStringLiteral("Контроль  публикации"), PicPublishManager);
    acViewDBUser = makeAction("acViewDBUser", QStringLiteral("Пользователи"), PicUsers);
    acDBBackup = makeAction("acDBBackup", QStringLiteral("Создать резервную копию БД"), PicBackup);
    acDBRestore = makeAction("acDBRestore", QStringLiteral("Восстановить БД из резервной копии..."), PicRestore);
    acHelpContent = makeAction("acHelpContent", QStringLiteral("Содержание"), PicHelp);
    acHelpIndex = makeAction("acHelpIndex", QStringLiteral("Указатель"), PicHelpIndex);
    acViewObjectComment = makeAction("acViewObjectComment", QStringLiteral("Сообщения"), PicMessages);
    // The messages action starts disabled. EnableActionsByRights does not include it in what it
    // enables.
    acViewObjectComment->setEnabled(false);
    acPrintTableSelected = makeAction("acPrintTableSelected", QStringLiteral("Выделенные строки"), PicPrintTable);
    acPrintTable = makeAction("acPrintTable", QStringLiteral("Текущая таблица"), PicPrintTable);
    acSearchPhone = makeAction("acSearchPhone", QStringLiteral("Проверить телефон"), PicSearchPhone);

    // Menu groups: their actions are the menus' own.
    auto group = [this](QAction*& action, const char* name, const QString& caption, int picture = -1) {
        auto* menu = new QMenu(caption, this);
        action = menu->menuAction();
        action->setObjectName(QLatin1String(name));
        m_pendingPictures.append({action, picture});
        return menu;
    };
    QMenu* data = group(acData, "acData", QStringLiteral("Данные"), PicData);
    data->addAction(acPublishWeb);
    data->addAction(acCheckExposition);
    data->addAction(acImport);
    QMenu* newspaper = group(acNewspaper, "acNewspaper", QStringLiteral("Экспорт в газету"));
    // The template submenu is kept as a member because LoadExcelTemplateMenu clears and refills
    // it.
    miPrintExcelTemplate =
        group(acPrintExcelTemplate, "acPrintExcelTemplate", QStringLiteral("Все данные по шаблону"));
    miPrintExcelTemplate->setObjectName(QStringLiteral("miPrintExcelTemplate"));
    newspaper->addMenu(miPrintExcelTemplate);
    newspaper->addAction(acViewExcelTemplate);
    data->addMenu(newspaper);

    QMenu* service = group(acService, "acService", QStringLiteral("Сервис"), PicService);
    service->addAction(acConfig);
    service->addAction(acObjectPublishManager);
    service->addAction(acViewDBUser);
    QMenu* backup = group(acBackup, "acBackup", QStringLiteral("Резервное копирование"));
    backup->addAction(acDBBackup);
    backup->addAction(acDBRestore);
    service->addMenu(backup);

    QMenu* help = group(acHelpMenu, "acHelpMenu", QStringLiteral("Справка"), PicHelp);
    help->addAction(acHelpContent);
    help->addAction(acHelpIndex);

    QMenu* excel = group(acExcel, "acExcel", QStringLiteral("Excel"), PicExcel);
    excel->addAction(acPrintTableSelected);
    excel->addAction(acPrintTable);

    connect(acViewCommerce, &QAction::triggered, this, &TfmDorvantaMain::acViewCommerceExecute);
    connect(acViewLiving, &QAction::triggered, this, &TfmDorvantaMain::acViewLivingExecute);
    connect(acViewContact, &QAction::triggered, this, &TfmDorvantaMain::acViewContactExecute);
    connect(acViewOwn, &QAction::triggered, this, &TfmDorvantaMain::acViewOwnExecute);
    connect(acPublishWeb, &QAction::triggered, this, &TfmDorvantaMain::acPublishWebExecute);
    connect(acCheckExposition, &QAction::triggered, this, &TfmDorvantaMain::acCheckExpositionExecute);
    connect(acImport, &QAction::triggered, this, &TfmDorvantaMain::acImportExecute);
    connect(acViewExcelTemplate, &QAction::triggered, this, &TfmDorvantaMain::acViewExcelTemplateExecute);
    // Both table exports share one handler, which differs only in whether just the selected rows
    // are exported.
    connect(acPrintTableSelected, &QAction::triggered, this, [this] { acPrintTableExecute(true); });
    connect(acPrintTable, &QAction::triggered, this, [this] { acPrintTableExecute(false); });
    connect(acSearchPhone, &QAction::triggered, this, &TfmDorvantaMain::acSearchPhoneExecute);
    connect(acViewObjectComment, &QAction::triggered, this, &TfmDorvantaMain::acViewObjectCommentExecute);
    connect(acConfig, &QAction::triggered, this, &TfmDorvantaMain::acConfigExecute);
    connect(acObjectPublishManager, &QAction::triggered, this,
            &TfmDorvantaMain::acObjectPublishManagerExecute);
    connect(acViewDBUser, &QAction::triggered, this, &TfmDorvantaMain::acViewDBUserExecute);
    connect(acDBBackup, &QAction::triggered, this, &TfmDorvantaMain::acDBBackupExecute);
    connect(acDBRestore, &QAction::triggered, this, &TfmDorvantaMain::acDBRestoreExecute);
    // The desktop's viewer of the help file opens it at its own start page: the contents and
    // the index open the same file.
    connect(acHelpContent, &QAction::triggered, this, &TfmDorvantaMain::acHelpExecute);
    connect(acHelpIndex, &QAction::triggered, this, &TfmDorvantaMain::acHelpExecute);
}

void TfmDorvantaMain::buildWindow() {
    setMinimumSize(640, 480);
    // The actions must exist first, because the section buttons read their text and state when
    // they are made.
    buildActions();

    auto* central = new QWidget(this);
    auto* body = new QHBoxLayout(central);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    setCentralWidget(central);

    // The left pane: section buttons, selectors, section caption and navigator.
    auto* left = new QWidget(central);
    left->setObjectName(QStringLiteral("pnLeft"));
    // The design's width, or what the section buttons and selectors need.
    left->setMinimumWidth(225);
    // A fixed horizontal policy keeps the left pane at its width. All extra width goes to the
    // right side, which is added with stretch 1.
    left->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    body->addWidget(left);

    pnNavButtons = makePanel(left, "pnNavButtons");
    m_sectionButtons = new QButtonGroup(this);
    m_sectionButtons->setExclusive(true);
    // Two section buttons show a caption other than their action's text, and each button's tooltip
    // still shows the action's text.
    btContact = makeSectionButton(pnNavButtons, m_sectionButtons, "btContact", QStringLiteral("Клиенты"),
                                  acViewContact);
    btCommerce = makeSectionButton(pnNavButtons, m_sectionButtons, "btCommerce", acViewCommerce->text(),
                                   acViewCommerce);
    btLiving =
        makeSectionButton(pnNavButtons, m_sectionButtons, "btLiving", acViewLiving->text(), acViewLiving);
    btOwn =
        makeSectionButton(pnNavButtons, m_sectionButtons, "btOwn", QStringLiteral("Объявления"), acViewOwn);
    leftLayout->addWidget(pnNavButtons);

    pnOwnerSelector = makePanel(left, "pnOwnerSelector");
    rbMy = makeRadio(pnOwnerSelector, "rbMy", QStringLiteral("Мои данные"));
    rbAgency = makeRadio(pnOwnerSelector, "rbAgency", QStringLiteral("Данные агентства"));
    rbFilial = makeRadio(pnOwnerSelector, "rbFilial", QStringLiteral("Данные филиала"));
    rbInside = makeRadio(pnOwnerSelector, "rbInside", QStringLiteral("Мультилистинг"));
    rbAgency->setChecked(true);
    // Every selector panel starts hidden. The section handlers show the ones that fit the section.
    pnOwnerSelector->hide();
    leftLayout->addWidget(pnOwnerSelector);

    pnAdvertTypeSelector = makePanel(left, "pnAdvertTypeSelector");
    rbOwner = makeRadio(pnAdvertTypeSelector, "rbOwner", QStringLiteral("Собственники"));
    rbMakler = makeRadio(pnAdvertTypeSelector, "rbMakler", QStringLiteral("Посредники"));
    rbOwnAgency = makeRadio(pnAdvertTypeSelector, "rbOwnAgency", QStringLiteral("Агентства"));
    rbOwner->setChecked(true);
    pnAdvertTypeSelector->hide();
    leftLayout->addWidget(pnAdvertTypeSelector);

    pnProcessedSelector = makePanel(left, "pnProcessedSelector");
    rbProcessed = makeRadio(pnProcessedSelector, "rbProcessed", QStringLiteral("Обработанные оператором"));
    rbNotProcessed =
        makeRadio(pnProcessedSelector, "rbNotProcessed", QStringLiteral("Необработанные оператором"));
    rbArchive = makeRadio(pnProcessedSelector, "rbArchive", QStringLiteral("Архив"));
    rbProcessed->setChecked(true);
    pnProcessedSelector->hide();
    leftLayout->addWidget(pnProcessedSelector);

    pnSectionName = new QLabel(left);
    pnSectionName->setObjectName(QStringLiteral("pnSectionName"));
    QFont bold = pnSectionName->font();
    bold.setBold(true);
    pnSectionName->setFont(bold);
    pnSectionName->setContentsMargins(4, 2, 4, 2);
    leftLayout->addWidget(pnSectionName);

    tvDCNavigator = new QTreeWidget(left);
    tvDCNavigator->setObjectName(QStringLiteral("tvDCNavigator"));
    // The navigator has three columns: the name, a count right-aligned by NavigatorDelegate, and a
    // 2-pixel third column.
    tvDCNavigator->setColumnCount(3);
    tvDCNavigator->setHeaderHidden(true);
    tvDCNavigator->header()->setStretchLastSection(false);
    // The counts keep their room beside the names, whatever the scroll bar takes.
    tvDCNavigator->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tvDCNavigator->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tvDCNavigator->setColumnWidth(2, 2);
    tvDCNavigator->setAllColumnsShowFocus(true);
    tvDCNavigator->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvDCNavigator->setRootIsDecorated(true);
    // The horizontal scroll bar is switched off because column 0 stretches to the width instead of
    // scrolling.
    tvDCNavigator->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tvDCNavigator->setItemDelegate(new NavigatorDelegate(tvDCNavigator));
    // Stretch 1 gives the navigator all the height the panels above it leave free.
    leftLayout->addWidget(tvDCNavigator, 1);

    // The right side: the tool dock above the central panel.
    auto* right = new QWidget(central);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    body->addWidget(right, 1);

    dockTop = new QWidget(right);
    dockTop->setObjectName(QStringLiteral("dockTop"));
    auto makeBar = [this](const char* name) {
        auto* bar = new QToolBar(dockTop);
        bar->setObjectName(QLatin1String(name));
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->setIconSize(QSize(16, 16));
        bar->setMovable(false);
        return bar;
    };
    // The menu bar holds only the three menu groups, as instant-popup buttons.
    tbMenu = makeBar("tbMenu");
    addMenuButton(tbMenu, acData);
    addMenuButton(tbMenu, acService);
    addMenuButton(tbMenu, acHelpMenu);
    tbGlobal = makeBar("tbGlobal");
    tbGlobal->addAction(acViewObjectComment);
    tbGlobal->addAction(acPublishWeb);
    addMenuButton(tbGlobal, acExcel);
    tbGlobal->addAction(acSearchPhone);
    // The object-management bar gets no buttons here. It is laid out as the second row below.
    tbObjectManage = makeBar("tbObjectManage");
    tbSearch = makeBar("tbSearch");
    edSearch = new QLineEdit(tbSearch);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setMinimumWidth(160);
    edSearch->setMaxLength(255); // what the search procedures take
    tbSearch->addWidget(edSearch);
    // Two rows of bands, as a dock lays them out when one row is too narrow for all four:
    // the menu and the global commands with the search box at the right edge, then the
    // current list view's toolbar, which has the whole width for the buttons of any list.
    auto* dock = new QVBoxLayout(dockTop);
    dock->setContentsMargins(0, 0, 0, 0);
    dock->setSpacing(0);
    auto* firstRow = new QHBoxLayout;
    firstRow->addWidget(tbMenu);
    firstRow->addWidget(tbGlobal);
    firstRow->addStretch(1);
    firstRow->addWidget(tbSearch);
    auto* secondRow = new QHBoxLayout;
    secondRow->addWidget(tbObjectManage);
    secondRow->addStretch(1);
    dock->addLayout(firstRow);
    dock->addLayout(secondRow);
    rightLayout->addWidget(dockTop);

    pnMain = new QWidget(right);
    pnMain->setObjectName(QStringLiteral("pnMain"));
    auto* mainLayout = new QVBoxLayout(pnMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(pnMain, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    auto* recordsCaption = new QLabel(QStringLiteral("Записей"), StatusBar);
    recordsCaption->setObjectName(QStringLiteral("laRecordCountCaption"));
    laRecordCount = new QLabel(StatusBar);
    laRecordCount->setObjectName(QStringLiteral("laRecordCount"));
    StatusBar->addWidget(recordsCaption);
    StatusBar->addWidget(laRecordCount);
    BGProgressIcon = new QLabel(StatusBar);
    BGProgressIcon->setObjectName(QStringLiteral("BGProgressIcon"));
    StatusBar->addPermanentWidget(BGProgressIcon);
    // The progress icon starts hidden and without a picture. showEvent gives it the default
    // picture only if none has been set by then.
    BGProgressIcon->hide();
    setStatusBar(StatusBar);

    // The four synchronisation timers, in the order of their handlers.
    auto* timers = new QObject(this);
    timers->setObjectName(QStringLiteral("SyncTimers"));
    // The four timers are created without an interval and stay stopped until StartSyncTimers. Each
    // lambda keeps its own index, which selects the interval and the task kind in syncTimerFired.
    for (int i = 0; i < 4; ++i) {
        auto* timer = new QTimer(timers);
        connect(timer, &QTimer::timeout, this, [this, i] { syncTimerFired(i); });
        m_syncTimers.append(timer);
    }

    m_saveSizeTimer = new QTimer(this);
    m_saveSizeTimer->setSingleShot(true);
    // A move or a change of state comes as several events: the size is saved once they settled.
    m_saveSizeTimer->setInterval(200);
    connect(m_saveSizeTimer, &QTimer::timeout, this, &TfmDorvantaMain::SaveWindowSize);

    // The handlers are connected to clicked rather than toggled, so a call to setChecked in code
    // does not run them. That is why acViewContactExecute sets OwnerMode itself and
    // AdvertTypeClick calls ProcessedModeClick directly.
    for (QRadioButton* rb : {rbMy, rbAgency, rbFilial, rbInside})
        connect(rb, &QRadioButton::clicked, this, &TfmDorvantaMain::OwnerModeClick);
    for (QRadioButton* rb : {rbProcessed, rbNotProcessed, rbArchive})
        connect(rb, &QRadioButton::clicked, this, &TfmDorvantaMain::ProcessedModeClick);
    for (QRadioButton* rb : {rbOwner, rbMakler, rbOwnAgency})
        connect(rb, &QRadioButton::clicked, this, &TfmDorvantaMain::AdvertTypeClick);

    // The height adds the status bar's own height to 569.
    resize(792, 569 + StatusBar->sizeHint().height());
}

// --- Sections and selectors ---------------------------------------------------------

void TfmDorvantaMain::acViewCommerceExecute() {
    btCommerce->setChecked(true);
    // The events are processed right after checking the button, so the pressed section button is
    // painted before the selectors change and the section loads.
    QCoreApplication::processEvents();
    pnOwnerSelector->show();
    // The multi-listing choice is shown again because the contacts section hides it.
    rbInside->show();
    pnAdvertTypeSelector->hide();
    pnProcessedSelector->hide();
    acExcel->setVisible(true);
    if (m_navigator)
        m_navigator->ShowSection(SECTION_COMMERCE, false);
}

void TfmDorvantaMain::acViewLivingExecute() {
    btLiving->setChecked(true);
    QCoreApplication::processEvents();
    pnOwnerSelector->show();
    rbInside->show();
    pnAdvertTypeSelector->hide();
    pnProcessedSelector->hide();
    acExcel->setVisible(true);
    if (m_navigator)
        m_navigator->ShowSection(SECTION_LIVING, false);
}

void TfmDorvantaMain::acViewContactExecute() {
    btContact->setChecked(true);
    QCoreApplication::processEvents();
    pnOwnerSelector->show();
    // Contacts have no multi-listing.
    if (rbInside->isChecked()) {
        rbAgency->setChecked(true);
        // OwnerMode is set by hand because the setChecked above does not run OwnerModeClick. 0 is
        // the value that handler gives for the agency choice.
        ViewSelectors().OwnerMode = 0;
    }
    rbInside->hide();
    pnAdvertTypeSelector->hide();
    pnProcessedSelector->hide();
    showExcelForContacts();
    if (m_navigator)
        m_navigator->ShowSection(SECTION_CONTACTS, false);
}

void TfmDorvantaMain::showExcelForContacts() {
    // Excel export appears for contacts only when the agency setting allows exporting contacts.
    acExcel->setVisible(AgencySettings().ExportContact);
}

void TfmDorvantaMain::acViewOwnExecute() {
    const TCurrentUser& u = CurrentUser();
    // These are the same rights EnableActionsByRights uses to enable the action. Without them the
    // method returns before any button or panel changes, so the current section stays.
    if (!(u.OwnAdvertService && u.AllowOwn && u.LocalAccess))
        return;
    btOwn->setChecked(true);
    QCoreApplication::processEvents();
    pnOwnerSelector->hide();
    pnProcessedSelector->show();
    pnAdvertTypeSelector->show();
    acExcel->setVisible(true);
    if (m_navigator)
        m_navigator->ShowSection(SECTION_OWN, false);
    // Objects taken from private adverts are processed after the section is on screen.
    processObjectsFromOwn();
}

void TfmDorvantaMain::processObjectsFromOwn() {
    if (m_dm)
        m_dm->ProcessObjectsFromOwn(this, m_dm->DBUpdateTransaction);
}

void TfmDorvantaMain::OwnerModeClick() {
    // The choices map to modes: rbMy gives 2, rbFilial 1, rbAgency 0, and the remaining
    // multi-listing choice 3. SelectCurrent then reloads the current navigator node with the new
    // mode.
    ViewSelectors().OwnerMode = rbMy->isChecked()       ? 2
                                : rbFilial->isChecked() ? 1
                                : rbAgency->isChecked() ? 0
                                                        : 3;
    if (m_navigator)
        m_navigator->SelectCurrent();
}

void TfmDorvantaMain::ProcessedModeClick() {
    // The choices map to modes: processed gives 1, not processed 0, archive 2.
    ViewSelectors().ProcessedMode = rbProcessed->isChecked() ? 1 : rbNotProcessed->isChecked() ? 0 : 2;
    pnProcessedSelector->setFocus();
    if (m_navigator)
        m_navigator->SelectCurrent();
}

void TfmDorvantaMain::AdvertTypeClick() {
    TViewSelectors& s = ViewSelectors();
    s.AdvertType = rbOwner->isChecked() ? 0 : rbMakler->isChecked() ? 1 : 2;
    // The not-processed and archive choices exist only for owners' adverts, which is type 0.
    rbNotProcessed->setVisible(s.AdvertType == 0);
    rbArchive->setVisible(s.AdvertType == 0);
    // When switching to a non-owner type while mode 0 or 2 is selected, the mode is forced to
    // processed, and ProcessedModeClick does the single refresh. For example, going from archive
    // (2) to intermediaries gives ProcessedMode 1 and one SelectCurrent call, and the early return
    // avoids a second one.
    if (s.AdvertType != 0 && s.ProcessedMode != 1) {
        rbProcessed->setChecked(true);
        ProcessedModeClick(); // its own click refreshes
        return;
    }
    pnAdvertTypeSelector->setFocus();
    if (m_navigator)
        m_navigator->SelectCurrent();
}

// The kind is 0 without a current view. Otherwise commerce gives 1, living 2, contacts 3 and
// private adverts 5, while commerce or living with multi-listing selected give 4.
// acPublishWebExecute and the completion handlers pick their work by this number.
int TfmDorvantaMain::CurrentViewKind() const {
    if (!m_formManager || !m_formManager->CurrentView())
        return 0;
    const bool inside = rbInside->isChecked();
    if (btCommerce->isChecked())
        return inside ? 4 : 1;
    if (btLiving->isChecked())
        return inside ? 4 : 2;
    if (btContact->isChecked())
        return 3;
    if (btOwn->isChecked())
        return 5;
    return 0;
}

void TfmDorvantaMain::RefreshNavigator() {
    if (m_navigator)
        m_navigator->Refresh();
}

void TfmDorvantaMain::EnableActionsByRights() {
    const TCurrentUser& u = CurrentUser();
    const bool local = u.LocalAccess;
    // A user without local access loses the open view, and every data action, selector, the
    // navigator and the search box are disabled. The users window stays available to
    // administrators.
    if (!local && m_formManager)
        m_formManager->CloseCurrentView();
    acViewDBUser->setVisible(u.IsAdmin);
    acObjectPublishManager->setVisible(u.IsAdmin && local);
    for (QAction* a : {acViewContact, acViewCommerce, acViewLiving, acPublishWeb, acCheckExposition, acExcel,
                       acNewspaper, acImport, acSearchPhone})
        a->setEnabled(local);
    for (QRadioButton* rb : {rbMy, rbAgency, rbFilial, rbInside, rbOwner, rbMakler, rbOwnAgency, rbProcessed,
                             rbNotProcessed, rbArchive})
        rb->setEnabled(local);
    tvDCNavigator->setEnabled(local);
    edSearch->setEnabled(local);
    acViewOwn->setEnabled(local && u.OwnAdvertService && u.AllowOwn);
    acViewExcelTemplate->setEnabled(local && u.IsAdmin);
}

// --- Actions ------------------------------------------------------------------------

void TfmDorvantaMain::acPublishWebExecute() {
    // When an update is found and started, the window terminates and no synchronisation is queued.
    if (CheckForUpdateAndRun(this)) {
        terminate();
        return;
    }
    if (m_dm && m_dm->SerialVolumeKeyPending()) {
        // The cause of the login's failed attempt, which the log alone would otherwise know.
        const QString cause = m_dm->SerialVolumeKeyFailure;
        ShowSystemMessageBox(
            this,
            QStringLiteral(
                "Ошибка привязки к новому ключу. Перезапустите программу или обратитесь к разработчку!") +
                (cause.isEmpty() ? QString() : QStringLiteral("\r\n\r\nПричина: ") + cause),
            QStringLiteral("Внимание!"), MsgIcon::Warning);
        return;
    }
    // The users, then the current user and the agency, are reloaded before the rights are applied
    // again, so the actions follow the server's current state.
    if (MainServices().RunLoadUsers)
        MainServices().RunLoadUsers();
    if (m_dm) {
        m_dm->LoadCurrentUser(CurrentUser().Id);
        m_dm->LoadAgency();
    }
    EnableActionsByRights();
    // The reload can reveal that this user is now bound to another computer. Nothing is queued
    // then.
    if (!CurrentUser().LocalAccess) {
        ShowSystemMessageBox(
            this,
            QStringLiteral("Вы прикреплены к другому компьютеру. На данном компьютере работа невозможна!"),
            QStringLiteral("Внимание"), MsgIcon::Warning);
        return;
    }
    // The status-bar icon is hidden because this run's progress shows in a window.
    BGProgressIcon->hide();
    // Private adverts queue their own task and multi-listing its own. Every other kind, 0
    // included, gets the full update.
    switch (CurrentViewKind()) {
    case 5:
        queueSyncTask(stOwnAdverts, svWindow, true);
        break;
    case 4:
        queueSyncTask(stMultiListing, svWindow, true);
        break;
    default:
        queueSyncTask(stFullUpdate, svWindow, true);
        break;
    }
}

// Nothing is queued without a sync manager. Only the full update, agency data, private adverts and
// multi-listing kinds get a completion, so an upload task gets none even when one is asked for.
// Progress goes to a window owned by the main window for svWindow, and to the status bar
// otherwise.
void TfmDorvantaMain::queueSyncTask(int kind, int viewerKind, bool withCompletion) {
    if (!m_syncManager)
        return;
    std::function<void()> completion;
    if (withCompletion) {
        switch (kind) {
        case stFullUpdate:
            completion = [this] { completeFullUpdate(true); };
            break;
        case stAgencyData:
            completion = [this] { completeFullUpdate(false); };
            break;
        case stOwnAdverts:
            completion = [this] { completeOwnAdverts(); };
            break;
        case stMultiListing:
            completion = [this] { completeMultiListing(); };
            break;
        default:
            break;
        }
    }
    m_syncManager->AddTask(kind, true, std::move(completion));
    m_syncManager->ShowProgress(viewerKind == svWindow ? static_cast<QWidget*>(this) : StatusBar, viewerKind);
    m_syncManager->Start();
}

void TfmDorvantaMain::completeFullUpdate(bool startTimers) {
    // The timers start only after a full update, never after an agency-data task, and
    // m_timersStarted makes that happen once.
    if (startTimers && !m_timersStarted)
        StartSyncTimers();
    const int kind = CurrentViewKind();
    // The navigator is refreshed only for commerce, living and contacts. Private adverts and
    // multi-listing are refreshed by their own completions.
    if (kind >= 1 && kind <= 3)
        RefreshNavigator();
    if (m_references) {
        m_references->ReloadPublicLevels();
        m_references->ReloadExcelTemplates();
    }
    if (m_publicLevels)
        m_publicLevels->Load(0);
    LoadExcelTemplateMenu();
    if (m_formManager)
        m_formManager->UpdateCommentsAction();
}

void TfmDorvantaMain::completeOwnAdverts() {
    if (CurrentViewKind() == 5)
        RefreshNavigator();
    // Own objects are processed only when the manager reports the window viewer, which
    // acPublishWebExecute asks for. Timer runs use the status bar and skip this step.
    if (m_syncManager && m_syncManager->GetViewerKind() == svWindow)
        processObjectsFromOwn();
}

void TfmDorvantaMain::completeMultiListing() {
    if (CurrentViewKind() == 4)
        RefreshNavigator();
    if (m_references)
        m_references->ReloadAgencies();
}

void TfmDorvantaMain::acCheckExpositionExecute() {
    if (MainServices().ShowCheckExposition)
        MainServices().ShowCheckExposition(this, 0);
    // The navigator is refreshed after the dialog even when no service is plugged in.
    RefreshNavigator();
}

void TfmDorvantaMain::acImportExecute() {
    if (MainServices().ShowImportWizard)
        MainServices().ShowImportWizard(this);
    RefreshNavigator();
}

void TfmDorvantaMain::acViewExcelTemplateExecute() {
    if (MainServices().ShowExcelTemplates)
        MainServices().ShowExcelTemplates(this);
    // The submenu and the cached templates are reloaded after the templates window, whatever was
    // done in it.
    LoadExcelTemplateMenu();
    if (m_references)
        m_references->ReloadExcelTemplates();
}

void TfmDorvantaMain::LoadExcelTemplateMenu() {
    const TMainServices& s = MainServices();
    if (!s.LoadExcelTemplates || !m_dm)
        return;
    QList<TExcelTemplateEntry> templates;
    // Templates are read before the submenu is cleared, so a failed read leaves the old entries in
    // place.
    try {
        templates = s.LoadExcelTemplates(m_dm->DBTransaction);
    } catch (const std::exception& e) {
        // The submenu stays as it was.
        WriteErrorLog(QString(), &e, true);
        ShowErrorMessage(this);
        return;
    }
    miPrintExcelTemplate->clear();
    for (const TExcelTemplateEntry& t : std::as_const(templates)) {
        QAction* entry = miPrintExcelTemplate->addAction(t.Name);
        entry->setData(t.Id);
        // Each entry captures its template id by value, so it still exports that template after
        // the list it came from is gone.
        connect(entry, &QAction::triggered, this, [this, id = t.Id] {
            if (MainServices().ExportTemplate)
                MainServices().ExportTemplate(this, id);
        });
    }
}

void TfmDorvantaMain::acPrintTableExecute(bool selectedOnly) {
    TViewFormBase* view = m_formManager ? m_formManager->CurrentView() : nullptr;
    if (view && MainServices().ExportGrid)
        MainServices().ExportGrid(this, view, selectedOnly);
}

void TfmDorvantaMain::acSearchPhoneExecute() {
    if (MainServices().ShowSearchPhone)
        MainServices().ShowSearchPhone(this, QString());
}

void TfmDorvantaMain::acViewObjectCommentExecute() {
    if (MainServices().ShowObjectComments)
        MainServices().ShowObjectComments(this, 0, 0);
    if (m_formManager)
        m_formManager->UpdateCommentsAction();
}

void TfmDorvantaMain::acConfigExecute() {
    // The filter setting is read before the dialog so a change can be detected afterwards. A
    // cancelled dialog, or no dialog service, ends here.
    const bool inViewFilter = UserSettings().ShowInViewFilter;
    if (!MainServices().ShowSettingsDialog || !MainServices().ShowSettingsDialog(this))
        return;
    if (CurrentUser().IsAdmin) {
        // Excel stays hidden only when contacts are shown and their export is off, the same rule
        // showExcelForContacts applies.
        acExcel->setVisible(!(btContact->isChecked() && !AgencySettings().ExportContact));
        rebuildPbx();
    }
    // A changed filter setting closes the open view and rebuilds the navigator and the view
    // toolbar so they follow the new setting.
    if (UserSettings().ShowInViewFilter != inViewFilter && m_formManager) {
        m_formManager->CloseCurrentView();
        RefreshNavigator();
        m_formManager->RefreshViewToolbar();
    }
}

void TfmDorvantaMain::acObjectPublishManagerExecute() {
    if (MainServices().ShowPublishManager)
        MainServices().ShowPublishManager(this);
}

void TfmDorvantaMain::acViewDBUserExecute() {
    const TMainServices& s = MainServices();
    // Nothing is reloaded unless the users window reports a change.
    if (!s.ShowUsersWindow || !s.ShowUsersWindow(this))
        return;
    if (s.RunLoadUsers)
        s.RunLoadUsers();
    if (m_dm) {
        m_dm->LoadCurrentUser(CurrentUser().Id);
        m_dm->LoadAgency();
    }
    EnableActionsByRights();
    // The focused navigator row is deselected after the rights change.
    if (QTreeWidgetItem* focused = tvDCNavigator->currentItem())
        focused->setSelected(false);
    // A missing service is not an error. Only a service that reports failure shows the error box.
    if (s.RunLinkUsersAndCommands && !s.RunLinkUsersAndCommands(this))
        ShowErrorMessage(this);
}

void TfmDorvantaMain::acDBBackupExecute() {
    BackupDatabase(false);
    RefreshNavigator();
}

void TfmDorvantaMain::acDBRestoreExecute() {
    // The navigator is refreshed only when the restore reports success.
    if (RestoreDatabase(QString()))
        RefreshNavigator();
}

void TfmDorvantaMain::acHelpExecute() {
    const QString caption = QStringLiteral("Справка");
    // The folder and the file name are joined directly, so ProgramFolder must end with a
    // separator.
    const QString file = ProgramSettings().ProgramFolder + QLatin1String(kHelpFileName);
    // A missing file gets an information box. A file that no program can open gets a warning
    // naming its full native path.
    if (!QFileInfo(file).isFile()) {
        ShowSystemMessageBox(this,
                             QStringLiteral("Справка не установлена: в папке программы нет файла справки ") +
                                 QLatin1String(kHelpFileName) + u'.',
                             caption, MsgIcon::Information);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())))
        ShowSystemMessageBox(this,
                             QStringLiteral("Не удалось открыть справку: на компьютере нет программы для "
                                            "просмотра файла ") +
                                 QDir::toNativeSeparators(file) + u'.',
                             caption, MsgIcon::Warning);
}

void TfmDorvantaMain::rebuildPbx() {
    const TProgramSettings& ps = ProgramSettings();
    if (MainServices().CreateCloudPbx)
        MainServices().CreateCloudPbx(ps.ProxyHost, ps.ProxyPort, ps.ProxyUserName, ps.ProxyPassword);
}

// --- Timers ---------------------------------------------------------------------------

void TfmDorvantaMain::StartSyncTimers() {
    // Every timer first fires after LocalChangesTimerInterval, and dvFired is cleared so that
    // first tick switches it to its own interval. For example, timer 0 fires once after
    // LocalChangesTimerInterval and every MlsTimerInterval after that.
    if (m_timersStarted)
        return;
    m_timersStarted = true;
    for (QTimer* timer : std::as_const(m_syncTimers)) {
        timer->setProperty("dvFired", false);
        timer->start(ProgramSettings().LocalChangesTimerInterval);
    }
}

void TfmDorvantaMain::StopSyncTimers() {
    // m_timersStarted stays true here, so a later StartSyncTimers call returns at once.
    for (QTimer* timer : std::as_const(m_syncTimers))
        timer->stop();
}

void TfmDorvantaMain::WaitForSync() {
    if (!m_syncManager)
        return;
    // The loop runs until the manager's queue is empty, waiting for each running worker in turn.
    while (m_syncManager->HasTasks()) {
        m_syncManager->WaitFor();
        if (!m_syncManager->HasTasks())
            break;
        // The finished task leaves the queue at the manager's next tick; a short pause of the
        // event loop serves it (and a progress window) without spinning.
        QEventLoop pause;
        QTimer::singleShot(10, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

// Handlers in the order of the timers: multi-listing, private adverts, agency data, upload.
void TfmDorvantaMain::syncTimerFired(int index) {
    if (!m_syncManager)
        return;
    QTimer* timer = m_syncTimers[index];
    const TProgramSettings& ps = ProgramSettings();
    // The interval is switched only on the first tick of each start, because StartSyncTimers
    // clears the property.
    if (!timer->property("dvFired").toBool()) {
        timer->setProperty("dvFired", true);
        const int intervals[] = {ps.MlsTimerInterval, ps.OwnTimerInterval, ps.MyAgencyTimerInterval,
                                 ps.LocalChangesTimerInterval};
        timer->setInterval(intervals[index]);
    }
    // Both arrays follow the order in which the timers were created. Only the upload task runs
    // without a completion.
    static const int kinds[] = {stMultiListing, stOwnAdverts, stAgencyData, stUploadChanges};
    queueSyncTask(kinds[index], svStatusBar, kinds[index] != stUploadChanges);
}

// --- Object links and the second start --------------------------------------------------

void TfmDorvantaMain::OpenObjectLink(const QString& text) {
    // Text that is not an object link is ignored. A parse error is logged and goes no further, so
    // a bad link never reaches the form manager.
    if (!TDVLinkParser::IsLink(text))
        return;
    try {
        DataClass dataClass = 0;
        qint64 id = 0;
        TDVLinkParser::Parse(text, dataClass, id);
        if (m_formManager)
            m_formManager->OpenEditForm(this, dataClass, id, false);
    } catch (const Exception& e) {
        WriteErrorLog(QStringLiteral("Ошибка при вычислении объекта по ссылке"), &e, true);
    }
}

void TfmDorvantaMain::HandOver(const QString& text) {
    try {
        if (isVisible()) {
            // Only the minimised bit is cleared, so a maximised window comes back maximised.
            if (isMinimized())
                setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            raise();
            activateWindow();
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
            // Still starting (the login): what the user has to answer comes up.
            modal->raise();
            modal->activateWindow();
        }
        // Before the start-up has finished, links are kept in m_handedLinks and any other text is
        // dropped. Afterwards each text goes straight to OpenObjectLink.
        if (m_startupDone)
            OpenObjectLink(text);
        else if (TDVLinkParser::IsLink(text))
            m_handedLinks << text; // opened once the start has finished
    } catch (...) {
        // What another start hands over never disturbs the running program.
    }
}
