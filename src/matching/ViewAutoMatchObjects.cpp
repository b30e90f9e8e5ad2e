/*
 * Builds the auto-match window for one estate record. The window has a toolbar, a tab bar of match
 * sources, a grid of matches, and a side panel of process buttons and contact details. The
 * constructor builds these widgets and gives the grid and panel to a TAutoMatchObjectEditor and a
 * TAutoMatchObjectController, which share the window's transaction. The first showEvent runs
 * DoShow, which decides whether the window is read-only and which commands are visible, then
 * queues AfterShow. AfterShow builds and selects the tabs and loads through RefreshAll. Later tab
 * changes reload only the chosen source. Closing stores any pending edit and touches the record if
 * anything changed. RegisterAutoMatchWindow installs the window into the program's form factories.
 */
#include "matching/ViewAutoMatchObjects.h"

#include "core/base/CoreServices.h"
#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/ui/MainServices.h"
#include "core/ui/ProgramLook.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/list/ToolbarItems.h"
#include "matching/AutoMatchObjectController.h"
#include "matching/AutoMatchObjectEditor.h"
#include "matching/AutoMatchObjectGrid.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The help context of the window; when the window is opened from a card, kHelpContextFromCard is
// used instead.
constexpr int kHelpContext = 221;
constexpr int kHelpContextFromCard = 222;

// Starting widths of the grid's columns at 96 pixels per inch; a caption never gets cut.
constexpr int kColumnWidths[kMatchGridColumns] = {
    80,  70,  90,  100, 60,  120, 100, 100, 170, 80,  80,  70,  60,  90,  90,  100, 90,
    70,  90,  70,  220, 130, 160, 110, 110, 160, 120, 60,  130, 130, 110, 110, 130,
};

// Throws when no data module exists. Because the transaction is made from this database in the
// member initialisers, the constructor then fails before any widget is built.
fb::Database& programDatabase() {
    TDM* dm = TDM::instance();
    if (!dm)
        throw EInvalidOperation(QStringLiteral("The match window needs the data module"));
    return dm->Database;
}

// A header no lower than the form's: its captions have room for a second line.
class TMatchGridHeader : public QHeaderView {
public:
    TMatchGridHeader(int minimumHeight, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), m_minimumHeight(minimumHeight) {}
    // Only raises the height the header asks for, never lowers it. At scale 1.5, the minimum is
    // 51, so a default hint of 25 becomes 51.
    QSize sizeHint() const override {
        QSize size = QHeaderView::sizeHint();
        size.setHeight(std::max(size.height(), m_minimumHeight));
        return size;
    }
    // What the caption needs, the sort mark included; also of a hidden column.
    int CaptionWidth(int column) const { return sectionSizeFromContents(column).width(); }

private:
    int m_minimumHeight;
};

// The hourglass while the window works; back to the default however the work ends.
class WaitCursor {
public:
    // The override cursor is pushed here and popped in the destructor, so an exception cannot
    // leave the hourglass showing.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

TfmViewAutoMatchObjects::TfmViewAutoMatchObjects(TFormManager* manager, DataClass dataClass, bool fromCard,
                                                 qint64 id)
    : TAutoMatchFormBase(manager, dataClass, nullptr), m_objectId(id), m_fromCard(fromCard),
      m_transaction(std::make_unique<fb::Transaction>(programDatabase())) {
    setObjectName(QStringLiteral("fmViewAutoMatchObjects"));
    setWindowTitle(QStringLiteral("Автопоиск"));
    setProperty("HelpContext", fromCard ? kHelpContextFromCard : kHelpContext);
    const double scale = ScaleFactor();
    const auto scaled = [scale](int n) { return int(std::lround(n * scale)); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tbTop = new QToolBar(this);
    tbTop->setObjectName(QStringLiteral("tbTop"));
    tbTop->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbTop->setIconSize(QSize(32, 32));
    layout->addWidget(tbTop);
    // acFields and acInvite also run ExecuteReturn; both are hidden further down.
    acReturn = AddToolbarItem(tbTop, -1, QStringLiteral("Назад в объект"), 48, [this] { ExecuteReturn(); });
    acExcel = AddToolbarItem(tbTop, -1, QStringLiteral("Excel"), 1, [this] { ExecuteExcel(); });
    acUpdate = AddToolbarItem(tbTop, -1, QStringLiteral("Проверить совпадения"), 47, [this] { ExecuteUpdate(); });
    acSwitchOff =
        AddToolbarItem(tbTop, -1, QStringLiteral("Отключить автопоиск"), 46, [this] { ExecuteSwitchOff(); });
    acFields = AddToolbarItem(tbTop, -1, QStringLiteral("Критерии поиска"), 49, [this] { ExecuteReturn(); });
    acInvite = AddToolbarItem(tbTop, -1, QStringLiteral("Пригласить агентство"), 50, [this] { ExecuteReturn(); });
    acComments = AddToolbarItem(tbTop, -1, QStringLiteral("Сообщения"), 6, [this] { ExecuteComments(); });
    // Each action gets its member's name as its object name.
    const std::pair<QAction*, const char*> names[] = {
        {acReturn, "acReturn"}, {acExcel, "acExcel"},   {acUpdate, "acUpdate"},    {acSwitchOff, "acSwitchOff"},
        {acFields, "acFields"}, {acInvite, "acInvite"}, {acComments, "acComments"},
    };
    for (const auto& [action, name] : names)
        action->setObjectName(QLatin1String(name));
    acFields->setVisible(false);
    acInvite->setVisible(false);
    // Excel is shown only when the export service is installed; ExecuteExcel checks for it again.
    acExcel->setVisible(bool(MainServices().ExportItemView));

    tcMatchSources = new QTabBar(this);
    tcMatchSources->setObjectName(QStringLiteral("tcMatchSources"));
    tcMatchSources->setExpanding(false);
    // When the sources do not fit the width, the tab bar shows scroll buttons instead of
    // stretching the window.
    tcMatchSources->setUsesScrollButtons(true);
    tcMatchSources->setDrawBase(false);
    QFont bold = tcMatchSources->font();
    bold.setBold(true);
    tcMatchSources->setFont(bold);
    tcMatchSources->setMinimumHeight(scaled(24));
    layout->addWidget(tcMatchSources);

    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pnMatchPage"));
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(scaled(2), scaled(2), scaled(2), scaled(2));
    row->setSpacing(scaled(2));
    layout->addWidget(page, 1);

    gdMatchObjects = new QTreeView(page);
    gdMatchObjects->setObjectName(QStringLiteral("gdMatchObjects"));
    gdMatchObjects->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(gdMatchObjects, 1);

    pnMatchProcess = new QWidget(page);
    pnMatchProcess->setObjectName(QStringLiteral("pnMatchProcess"));
    pnMatchProcess->setMinimumWidth(scaled(212));
    auto* process = new QVBoxLayout(pnMatchProcess);
    process->setContentsMargins(0, 0, 0, 0);
    process->setSpacing(0);
    row->addWidget(pnMatchProcess);

    pnProcessButtons = new QWidget(pnMatchProcess);
    pnProcessButtons->setObjectName(QStringLiteral("pnProcessButtons"));
    pnProcessButtons->setMinimumHeight(scaled(105));
    auto* buttons = new QVBoxLayout(pnProcessButtons);
    buttons->setContentsMargins(scaled(4), scaled(8), scaled(4), scaled(8));
    buttons->setSpacing(scaled(7));
    const auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, pnProcessButtons);
        b->setObjectName(QLatin1String(name));
        b->setMinimumHeight(scaled(25));
        buttons->addWidget(b);
        return b;
    };
    btInWork = button("btInWork", QStringLiteral("В работу"));
    btNotApplicable = button("btNotApplicable", QStringLiteral("Не подходит"));
    btInSpam = button("btInSpam", QStringLiteral("Спам"));
    process->addWidget(pnProcessButtons);

    pnContactInfo = new QWidget(pnMatchProcess);
    pnContactInfo->setObjectName(QStringLiteral("pnContactInfo"));
    auto* contact = new QVBoxLayout(pnContactInfo);
    contact->setContentsMargins(scaled(4), 0, scaled(4), 0);
    contact->setSpacing(scaled(2));
    lbContactPhones = new QListWidget(pnContactInfo);
    lbContactPhones->setObjectName(QStringLiteral("lbContactPhones"));
    // With NoFrame, frameWidth is 0. So at scale 1 with a 13-pixel font, the height is max(16, 15)
    // × 3 = 48.
    lbContactPhones->setFrameShape(QFrame::NoFrame);
    // Room for three phones before the list scrolls.
    lbContactPhones->setFixedHeight(std::max(scaled(16), lbContactPhones->fontMetrics().height() + 2) * 3 +
                                    2 * lbContactPhones->frameWidth());
    contact->addWidget(lbContactPhones);
    mmContactInfo = new QPlainTextEdit(pnContactInfo);
    mmContactInfo->setObjectName(QStringLiteral("mmContactInfo"));
    mmContactInfo->setFrameShape(QFrame::NoFrame);
    contact->addWidget(mmContactInfo, 1);
    process->addWidget(pnContactInfo, 1);

    // The header is at least 34 scaled pixels high, enough for a two-line caption.
    auto* header = new TMatchGridHeader(scaled(34), gdMatchObjects);
    gdMatchObjects->setHeader(header);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // Sort indicator -1 means no column shows a sort mark at the start.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    gdMatchObjects->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    gdMatchObjects->setUniformRowHeights(true);
    // The rows keep their fixed height: a text wider than its column is one line cut with "…",
    // its whole text the cell's hint, not a second line cut off at the row's bottom.
    gdMatchObjects->setWordWrap(false);
    gdMatchObjects->setTextElideMode(Qt::ElideRight);

    // The editor receives the side panel's widgets. The controller holds the transaction by
    // reference, which is why the destructor resets the controller first.
    m_editor = new TAutoMatchObjectEditor(lbContactPhones, btInSpam, btNotApplicable, btInWork, pnProcessButtons,
                                          mmContactInfo);
    m_controller = std::make_unique<TAutoMatchObjectController>(*m_transaction, this, id, dataClass, m_editor,
                                                                tcMatchSources, gdMatchObjects);


    // Tab changes go to MatchSourcesChange, which ignores them until AfterShow has set m_loaded.
    connect(tcMatchSources, &QTabBar::currentChanged, this, [this] { MatchSourcesChange(); });
    resize(scaled(792), scaled(569));
}

TfmViewAutoMatchObjects::~TfmViewAutoMatchObjects() {
    // The controller lets go of the grid and the panel while they are still there.
    m_controller.reset();
}

// Each load goes through the controller first. Column widths are set only on the first call, so
// widths the user changed later are kept.
void TfmViewAutoMatchObjects::ApplySource() {
    m_controller->ApplySource();
    // Another tab's columns: the grid starts from its first one.
    gdMatchObjects->horizontalScrollBar()->setValue(0);
    // The captions are known once the grid has its first tab.
    if (!m_widthsSet) {
        m_widthsSet = true;
        SetColumnWidths();
    }
}

// Each column gets the larger of its scaled starting width and what its caption needs. For
// example, 80 at scale 1.25 is 100, but a caption needing 112 gets 112.
void TfmViewAutoMatchObjects::SetColumnWidths() {
    const double scale = ScaleFactor();
    const auto* header = static_cast<const TMatchGridHeader*>(gdMatchObjects->header());
    for (int c = 0; c < kMatchGridColumns; ++c)
        gdMatchObjects->setColumnWidth(c, std::max(int(std::lround(kColumnWidths[c] * scale)), header->CaptionWidth(c)));
}

// Before loading, AfterShow picks up the stored tab. After loading, a different non-zero source is
// selected directly; 0 keeps the current source.
void TfmViewAutoMatchObjects::ShowSource(int sourceTab) {
    m_sourceToSelect = sourceTab;
    show();
    if (m_loaded && sourceTab != 0 && sourceTab != m_controller->CurrentSource())
        m_controller->SelectSource(sourceTab); // the tab change loads it
}

// Only the first show runs DoShow, so showing the window again after hiding it keeps its state.
void TfmViewAutoMatchObjects::showEvent(QShowEvent* event) {
    TAutoMatchFormBase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    DoShow();
}

void TfmViewAutoMatchObjects::DoShow() {
    const bool offer = IsOfferDataClass(GetDataClass());
    acReturn->setText(offer ? QStringLiteral("Назад в объект") : QStringLiteral("Назад в заявку"));
    SetCommandPicture(acReturn, offer ? 48 : 51);
    QString number = QString::number(m_objectId);
    if (TDM* dm = TDM::instance())
        number = dm->GetObjectNumberText(m_objectId);
    setWindowTitle((offer ? QStringLiteral("Объект ") : QStringLiteral("Заявка ")) + number + QStringLiteral(" - ") +
                   DataClassSectionCaption(GetDataClass()) + QStringLiteral(" - Автопоиск"));

    // Editing stays off when there is no ObjectAllowEdit service or when it throws; the error is
    // then only logged.
    m_allowEdit = false;
    try {
        if (const auto& allowEdit = FormFactories().ObjectAllowEdit)
            m_allowEdit = allowEdit(*m_transaction, GetDataClass(), CurrentUser().Id, m_objectId);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    // A window opened from a card is always read-only.
    m_readOnly = m_fromCard || !m_allowEdit;
    // Checking for matches needs an offer, an editable window, and RunCanMatch. The Messages
    // command is offered only in read-only mode.
    acUpdate->setVisible(offer && !m_readOnly && RunCanMatch());
    acSwitchOff->setVisible(offer && !m_readOnly);
    acComments->setVisible(m_readOnly && bool(MainServices().ShowObjectComments));
    m_controller->ReadOnly = m_readOnly;
    m_editor->ReadOnly = m_readOnly;
    ScaleToolbarItems(tbTop, ScaleFactor());

    // Queued, so the tabs are built and the data is loaded after showEvent has returned.
    QMetaObject::invokeMethod(this, &TfmViewAutoMatchObjects::AfterShow, Qt::QueuedConnection);
}

// True only when the record's agent is the current user, ACTIVE_NOT is 0, and the record's
// auto-match switch is on. A missing row or a failing query answers false, and the failure is
// logged.
bool TfmViewAutoMatchObjects::RunCanMatch() {
    try {
        fb::Query q(*m_transaction, QStringLiteral("SELECT AGENT_ID, ACTIVE_NOT FROM ") +
                                        DataClassToTableName(GetDataClass()) + QStringLiteral(" WHERE ID=:ID"));
        q.setParam(QStringLiteral("ID"), m_objectId);
        q.open();
        if (!q.next() || q.field(QStringLiteral("AGENT_ID")).asInt() != CurrentUser().Id ||
            q.field(QStringLiteral("ACTIVE_NOT")).asInt() != 0)
            return false;
        q.close();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
    TDM* dm = TDM::instance();
    return dm && dm->GetAutoMatchSwitch(*m_transaction, GetDataClass(), m_objectId);
}

void TfmViewAutoMatchObjects::AfterShow() {
    {
        // Building and selecting tabs is no change of the user's.
        const QSignalBlocker blocker(tcMatchSources);
        // Runs with signals blocked, and m_loaded is still false here, so MatchSourcesChange does
        // not load; RefreshAll below loads once.
        m_controller->BuildTabs();
        if (m_sourceToSelect != 0)
            m_controller->SelectSource(m_sourceToSelect);
    }
    m_loaded = true;
    RefreshAll();
}

// Refreshes the data, updates the tabs, then shows the current source. On failure, the error is
// logged and shown, and the grid keeps what it had.
void TfmViewAutoMatchObjects::RefreshAll() {
    const WaitCursor wait;
    try {
        m_controller->Refresh();
        m_controller->UpdateTabs();
        ApplySource();
        gdMatchObjects->setFocus();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
    }
}

void TfmViewAutoMatchObjects::MatchSourcesChange() {
    if (!m_loaded)
        return;
    const WaitCursor wait;
    try {
        m_controller->Refresh();
        ApplySource();
    } catch (const std::exception& e) {
        // Clears the grid so that the new tab does not show rows from the previous source.
        m_controller->ClearGrid();
        WriteErrorLog(e);
        ShowErrorMessage(this);
    }
}

void TfmViewAutoMatchObjects::ExecuteReturn() {
    // Uses the owning manager, or the global one when there is none. The window closes even when
    // neither exists.
    if (TFormManager* manager = OwnerList() ? OwnerList() : TFormManager::instance()) {
        if (m_fromCard)
            manager->OpenCard(this, GetDataClass(), m_objectId);
        else
            manager->OpenEditForm(this, GetDataClass(), m_objectId, false);
    }
    close();
}

void TfmViewAutoMatchObjects::ExecuteExcel() {
    if (const auto& exportView = MainServices().ExportItemView)
        exportView(this, gdMatchObjects, false, true);
}

void TfmViewAutoMatchObjects::ExecuteUpdate() {
    // Stores a pending grid edit before the hook runs. On success, everything is reloaded; on
    // failure, an error message is shown.
    m_controller->EndEdit();
    if (RunAutoMatchHook(this, GetDataClass(), m_objectId))
        RefreshAll();
    else
        ShowErrorMessage(this);
}

void TfmViewAutoMatchObjects::ExecuteSwitchOff() {
    TDM* dm = TDM::instance();
    if (!dm || !dm->SetAutoMatchSwitch(*m_transaction, GetDataClass(), m_objectId, false)) {
        // Nothing was switched off: the user stays where he was.
        ShowErrorMessage(this);
        return;
    }
    ExecuteReturn();
}

void TfmViewAutoMatchObjects::ExecuteComments() {
    if (const auto& show = MainServices().ShowObjectComments)
        show(this, GetDataClass(), m_objectId);
}

void TfmViewAutoMatchObjects::closeEvent(QCloseEvent* event) {
    // An edit in the grid not yet stored is stored now.
    m_controller->EndEdit();
    // Only a change that the controller reports touches the record.
    if (m_controller->Changed()) {
        if (TDM* dm = TDM::instance())
            dm->TouchObject(GetDataClass(), m_objectId);
    }
    TAutoMatchFormBase::closeEvent(event);
}

TAutoMatchFormBase* CreateViewAutoMatchObjects(TFormManager& manager, DataClass dataClass, bool fromCard,
                                               qint64 id) {
    return new TfmViewAutoMatchObjects(&manager, dataClass, fromCard, id);
}

// Copies the current factories and wraps the previous CreateAutoMatch. Classes whose kind is 0 go
// to that earlier factory, or get nullptr when there is none. Every other class gets this window;
// a construction failure is logged, shown over the main window, and returns nullptr.
void RegisterAutoMatchWindow() {
    TFormFactories factories = FormFactories();
    auto others = factories.CreateAutoMatch;
    factories.CreateAutoMatch = [others](TFormManager& manager, DataClass dataClass, bool fromCard,
                                         qint64 id) -> TAutoMatchFormBase* {
        if (GetDataClassKind(dataClass) == 0)
            return others ? others(manager, dataClass, fromCard, id) : nullptr;
        try {
            return CreateViewAutoMatchObjects(manager, dataClass, fromCard, id);
        } catch (const std::exception& e) {
            WriteErrorLog(e);
            ShowErrorMessage(manager.MainWindow());
            return nullptr;
        }
    };
    SetFormFactories(std::move(factories));
}
