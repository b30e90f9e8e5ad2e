/*
 * Implements the edit window shared by estate offers and demands. It builds a note label, a
 * navigator tree beside a scrolling area of collapsible groups, and a contact panel with client
 * and auto-match toolbars. It routes the edit data's events (lookups, new id, load, validate,
 * check, new record, post, save, cancel) to the kind's hooks and to every frame. The sale, rent
 * and archive boxes are kept consistent by DealBoxClicked under the TGuard re-entry flag, greyed
 * from stored amounts on archived records, and stamped into ACTIVE_NOT and the activity dates by
 * StampRecord before posting. Window and splitter sizes are read from, and written back to, the
 * user's config section, writing only what changed.
 */
#include "editing/estate/EditFormEstate.h"

#include "core/base/CoreServices.h"
#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/NewRecordDefaults.h"
#include "core/data/References.h"
#include "core/ui/ControlUtils.h"
#include "core/ui/FormManager.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/ProgramLook.h"
#include "editing/base/EditFrame.h"
#include "editing/details/DBImageViewList.h"
#include "editing/details/ObjectPhoto.h"
#include "editing/base/EditingServices.h"
#include "editing/base/RightsDialogs.h"
#include "editing/base/ScrollNavigator.h"
#include "editing/contacts/ChoiceRecord.h"
#include "editing/contacts/NewContact.h"
#include "editing/estate/AmountInWords.h"
#include "editing/estate/ObjectContacts.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/edit/ControlEvents.h"
#include "framework/edit/ControlGroupManager.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Config section under which LoadWindowSize reads, and SaveWindowSize writes, the window's size
// parameters.
const QString kSection = QStringLiteral("ESTATE_WINDOW_SIZE");

// May return null; every caller here checks before use.
TDM* dataModule() {
    return TDM::instance();
}

// An amount of no deal: none, or 0 as the database keeps an amount never given.
bool amountEmpty(const TEditDataSet& ds, const char* name) {
    const int i = ds.FieldIndex(QLatin1String(name));
    // A field absent from the data set (index below 0) also counts as empty, so a class without
    // that amount never greys its box. Example: PRICE_FULL_MAX holding 0.0 counts as empty, and
    // 1500000 does not.
    return i < 0 || ds.IsEmpty() || ds.IsNull(i) || ds.AsFloat(i) == 0;
}

// A tool button of a toolbar whose menu opens at once.
QMenu* addMenuButton(QToolBar* bar, QWidget* owner, const QString& caption, int picture, const char* name,
                     QAction** action) {
    // The menu is parented to the window rather than the toolbar, so it lives as long as the
    // window.
    auto* menu = new QMenu(owner);
    QAction* a = bar->addAction(caption);
    a->setObjectName(QLatin1String(name));
    SetCommandPicture(a, picture);
    a->setMenu(menu);
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
        // InstantPopup opens the menu on any click of the button, not just on its arrow.
        button->setPopupMode(QToolButton::InstantPopup);
        ReleaseButtonAfterMenu(button);
    }
    // action is optional; pass nullptr when the caller does not need the toolbar action.
    if (action)
        *action = a;
    return menu;
}

QAction* addMenuItem(QMenu* menu, const QString& caption, int picture, const char* name,
                     const std::function<void()>& handler) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    SetCommandPicture(a, picture);
    // The handler is copied into the lambda, and the menu is the connection's context, so the
    // connection ends with the menu.
    QObject::connect(a, &QAction::triggered, menu, [handler] { handler(); });
    return a;
}

double numberOf(const QWidget* edit) {
    if (auto* spin = qobject_cast<const TSpinEdit*>(edit))
        return spin->Value();
    // Spaces are stripped so a grouped entry such as "1 500 000" parses; text the default locale
    // cannot read gives 0.
    if (auto* line = qobject_cast<const QLineEdit*>(edit))
        return QLocale().toDouble(line->text().remove(u' '));
    // Widgets of any other type count as 0, which CheckPrice treats as no price.
    return 0;
}

// Returns the text as typed, spaces included, for quoting back to the user.
QString textOf(const QWidget* edit) {
    if (auto* spin = qobject_cast<const TSpinEdit*>(edit))
        return spin->Text();
    if (auto* line = qobject_cast<const QLineEdit*>(edit))
        return line->text();
    return QString();
}

// Lets a nested click rule run once only: the boxes it changes fire their own rules.
class TGuard {
public:
    // Remembers the flag's previous value and sets it for the guard's scope.
    explicit TGuard(bool& flag) : m_flag(flag), m_was(flag) { flag = true; }
    // Restores rather than clears, so an inner guard leaves an outer one still active; the
    // destructor also runs when an exception unwinds.
    ~TGuard() { m_flag = m_was; }
    // True means an outer guard was already active, so the caller is nested and should not run its
    // logic again.
    bool WasSet() const { return m_was; }

private:
    bool& m_flag;
    bool m_was;
};

} // namespace

// Offer classes pass 1 to the base, and all other classes pass 2.
TEditFormEstate::TEditFormEstate(TFormManager* manager, bool takeOverMode, quint8 sourceByte, qint64 id,
                                 qint64 cloneSourceId, DataClass dataClass, const TRecordSource& source)
    : TEditFormObject(manager, QStringLiteral("ESTATE"), takeOverMode, sourceByte, id, cloneSourceId,
                      quint8(IsOfferDataClass(dataClass) ? 1 : 2), dataClass, source, EditDataOf<TEditDataEstate>()) {
    // The design size 1000×700 scaled; ShowStep widens the window only while its width still
    // equals this value, which tells a fresh window from one LoadWindowSize resized.
    resize(int(1000 * ScaleFactor()), int(700 * ScaleFactor()));
}

TEditFormEstate::~TEditFormEstate() {
    // The lists go before the grids they draw on.
    m_clients.reset();
    m_matchCounts.reset();
    // The edit data's pointer to the group manager is cleared before m_groupManager, a member, is
    // destroyed with the window.
    if (TEditDataEstate* data = EstateEditData())
        data->SetGroupManager(nullptr);
}

// Valid because the constructor supplies EditDataOf<TEditDataEstate>.
TEditDataEstate* TEditFormEstate::EstateEditData() const {
    return static_cast<TEditDataEstate*>(EditData());
}

// --- Interface ------------------------------------------------------------------------------

void TEditFormEstate::BuildInterface() {
    // SetupNavigator creates tbContact and tbAutoMatch, so it must run before the two toolbar
    // setups. SetupGroups runs last and must still precede any binding.
    TEditFormObject::BuildInterface();
    SetupNavigator();
    SetupClientToolbar();
    SetupAutoMatchToolbar();
    SetupGroups();
}

void TEditFormEstate::BuildActions() {
    TEditFormObject::BuildActions();
    // Clone errors show through CloneWithReport rather than silently.
    AddToolbarItem(1, QStringLiteral("Клонировать"), 17, [this] { CloneWithReport(); })
        ->setObjectName(QStringLiteral("acClone"));
    const DataClass dc = GetDataClass();
    // Offers get "Снять предложение" and demands "Снять заявку", with a different picture for
    // commerce offers.
    if (IsOffer())
        WithdrawAction = AddToolbarItem(2, QStringLiteral("Снять предложение"), dc == DC_COMMERCE ? 12 : 4,
                                        [this] { WithdrawOffer(); }, 80, 65);
    else
        WithdrawAction =
            AddToolbarItem(2, QStringLiteral("Снять заявку"), 7, [this] { WithdrawDemand(); }, 60, 65);
    // The object name acWithdraw is what DealRules addresses to disable withdrawal when no deal is
    // ticked.
    WithdrawAction->setObjectName(QStringLiteral("acWithdraw"));
    if (dc == DC_FLAT) {
        // Inserted before the last toolbar item, and only for flat offers.
        BuildingSchemeAct = AddToolbarItem(int(Toolbar()->actions().size()) - 1, QStringLiteral("Схема здания"), 41,
                                           [this] { BuildingSchemeAction(); }, 50, 65);
        BuildingSchemeAct->setObjectName(QStringLiteral("acBuildingScheme"));
    }
}

// The body stacks the note label above ContactSplitter. That splitter holds NavigatorSplitter
// (navigator tree | data scroll area) on the left and the contact panel on the right.
void TEditFormEstate::SetupNavigator() {
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    laNote = new QLabel(Body());
    laNote->setObjectName(QStringLiteral("laNote"));
    laNote->setWordWrap(true);
    laNote->setContentsMargins(6, 2, 6, 2);
    laNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(laNote);

    ContactSplitter = new QSplitter(Qt::Horizontal, Body());
    ContactSplitter->setObjectName(QStringLiteral("ContactSplitter"));
    ContactSplitter->setChildrenCollapsible(false);
    NavigatorSplitter = new QSplitter(Qt::Horizontal, ContactSplitter);
    NavigatorSplitter->setObjectName(QStringLiteral("NavigatorSplitter"));
    NavigatorSplitter->setChildrenCollapsible(false);

    Navigator = new QTreeWidget(NavigatorSplitter);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    Navigator->setHeaderHidden(true);
    Navigator->setRootIsDecorated(true);
    Navigator->setMinimumWidth(int(120 * ScaleFactor()));

    DataScroll = new QScrollArea(NavigatorSplitter);
    DataScroll->setObjectName(QStringLiteral("DataScroll"));
    DataScroll->setWidgetResizable(true);
    DataScroll->setFrameShape(QFrame::NoFrame);
    m_dataContent = new QWidget;
    m_dataContent->setObjectName(QStringLiteral("DataContent"));
    m_dataLayout = new QVBoxLayout(m_dataContent);
    m_dataLayout->setContentsMargins(4, 4, 4, 4);
    m_dataLayout->setSpacing(0);
    // The trailing stretch keeps groups packed at the top; AddGroup inserts before it at count() -
    // 1.
    m_dataLayout->addStretch(1);
    DataScroll->setWidget(m_dataContent);
    NavigatorSplitter->setStretchFactor(0, 0);
    NavigatorSplitter->setStretchFactor(1, 1);

    ContactPanel = new QWidget(ContactSplitter);
    ContactPanel->setObjectName(QStringLiteral("ContactPanel"));
    ContactPanel->setMinimumWidth(int(180 * ScaleFactor()));
    auto* contacts = new QVBoxLayout(ContactPanel);
    contacts->setContentsMargins(0, 0, 0, 0);
    contacts->setSpacing(2);
    tbContact = new QToolBar(ContactPanel);
    tbContact->setObjectName(QStringLiteral("tbContact"));
    tbContact->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    gdContacts = new QTreeView(ContactPanel);
    gdContacts->setObjectName(QStringLiteral("gdContacts"));
    tbAutoMatch = new QToolBar(ContactPanel);
    tbAutoMatch->setObjectName(QStringLiteral("tbAutoMatch"));
    tbAutoMatch->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    gdMatchObjects = new QTreeView(ContactPanel);
    gdMatchObjects->setObjectName(QStringLiteral("gdMatchObjects"));
    contacts->addWidget(tbContact);
    contacts->addWidget(gdContacts, 1);
    contacts->addWidget(tbAutoMatch);
    contacts->addWidget(gdMatchObjects);
    ContactSplitter->setStretchFactor(0, 1);
    ContactSplitter->setStretchFactor(1, 0);
    // Initial widths of 190 for the navigator and 560 for the data area, scaled; LoadWindowSize
    // may replace them with stored values.
    NavigatorSplitter->setSizes({int(190 * ScaleFactor()), int(560 * ScaleFactor())});
    ContactSplitter->setSizes({int(750 * ScaleFactor()), int(250 * ScaleFactor())});
    layout->addWidget(ContactSplitter, 1);

    // Selecting a group box in the navigator passes collapsed as true for a disabled box and false
    // for an enabled one.
    m_navigator = new TScrollNavigator(
        Navigator, [this](QWidget* box) { ExpandGroup(box, !box->isEnabled()); }, this, DataScroll);
    // A splitter dragged and let go keeps its place for the next window.
    for (QSplitter* splitter : {NavigatorSplitter, ContactSplitter})
        for (int i = 1; i < splitter->count(); ++i)
            splitter->handle(i)->installEventFilter(this);
}

void TEditFormEstate::SetupClientToolbar() {
    QMenu* menu = addMenuButton(tbContact, this, QStringLiteral("Клиенты"), 16, "acClients", nullptr);
    addMenuItem(menu, QStringLiteral("Добавить из списка"), 14, "acAddClientFromList", [this] { AddClientFromList(); });
    addMenuItem(menu, QStringLiteral("Создать нового"), 20, "acCreateNewClient", [this] { CreateNewClient(); });
    addMenuItem(menu, QStringLiteral("Изменить статус"), 29, "acChangeClientStatus", [this] { ChangeClientStatus(); });
    addMenuItem(menu, QStringLiteral("Удалить"), 15, "acRemoveClient", [this] { RemoveClient(); });
}

void TEditFormEstate::SetupAutoMatchToolbar() {
    // Demands get a single button, which also serves as AutoMatchMenuAction; offers get a menu to
    // switch matching on or off, check matches and open the auto-match view.
    if (!IsOffer()) {
        GoToAutoMatchAction = tbAutoMatch->addAction(QStringLiteral("Автопоиск"));
        GoToAutoMatchAction->setObjectName(QStringLiteral("acGoToAutoMatch"));
        SetCommandPicture(GoToAutoMatchAction, 44);
        connect(GoToAutoMatchAction, &QAction::triggered, this, [this] { GoToAutoMatch(); });
        AutoMatchMenuAction = GoToAutoMatchAction;
        return;
    }
    QMenu* menu = addMenuButton(tbAutoMatch, this, QStringLiteral("Автопоиск"), 44, "acAutoMatch", &AutoMatchMenuAction);
    AutoMatchOnAction = addMenuItem(menu, QStringLiteral("Включить"), 45, "acAutoMatchOn", [this] { AutoMatchOn(); });
    AutoMatchOffAction = addMenuItem(menu, QStringLiteral("Отключить"), 46, "acAutoMatchOff", [this] { AutoMatchOff(); });
    CheckMatchesAction =
        addMenuItem(menu, QStringLiteral("Проверить совпадения"), 47, "acCheckMatches", [this] { CheckMatches(); });
    GoToAutoMatchAction =
        addMenuItem(menu, QStringLiteral("Перейти в автопоиск"), 44, "acGoToAutoMatch", [this] { GoToAutoMatch(); });
}

void TEditFormEstate::SetupGroups() {
    // A collapse button's click walks up to its QGroupBox and toggles that group; a button outside
    // any group box does nothing.
    m_groupManager = std::make_unique<TControlGroupManager>(
        CollapseImages(),
        [this](QToolButton* button) {
            if (QGroupBox* box = FindParentOfClass<QGroupBox>(button))
                ToggleGroup(box);
        },
        this);
    // Before any field is bound, so that every binding joins the line of its panel.
    EstateEditData()->SetGroupManager(m_groupManager.get());
}

TPanel* TEditFormEstate::AddGroup(const QString& boxName, const QString& title) {
    // Group panel > group box > content panel > lines: the shape the group manager reads.
    auto* panel = new TPanel(m_dataContent);
    // The two-character prefix is replaced: "gbFloor" gives the outer panel "pnFloor" and the
    // content panel "pcFloor".
    panel->setObjectName(QStringLiteral("pn") + boxName.mid(2));
    // Tab order follows the group's position among the groups added so far.
    panel->SetTabOrder(int(m_groupBoxes.size()));
    auto* box = new QGroupBox(title, panel);
    box->setObjectName(boxName);
    auto* content = new TPanel(box, TPanel::TAlign::None);
    content->setObjectName(QStringLiteral("pc") + boxName.mid(2));
    QFont header = font();
    header.setPointSize(10);
    // The content starts below the box's title: a 10-point font's height plus 14 scaled pixels.
    const int top = QFontMetrics(header).height() + int(14 * ScaleFactor());
    const int width = int(560 * ScaleFactor());
    // Geometry here is only a starting size for an empty group; the group manager arranges the
    // real heights later.
    box->setGeometry(0, 0, width, top + 6);
    content->setGeometry(6, top, width - 12, 0);
    panel->setFixedHeight(box->height() + 8);
    m_dataLayout->insertWidget(m_dataLayout->count() - 1, panel);
    m_groupBoxes << box;
    // Callers put the group's lines into the returned content panel, not into the box itself.
    return content;
}

void TEditFormEstate::FindDealBoxes() {
    // Any of these may be null. Demand rows define no ckActive_Not, and kinds without
    // edSQUARE_HOUSE leave m_totalArea null.
    ckActive_Sale = findChild<QCheckBox*>(QStringLiteral("ckActive_Sale"));
    ckActive_Rent = findChild<QCheckBox*>(QStringLiteral("ckActive_Rent"));
    ckActive_Not = findChild<QCheckBox*>(QStringLiteral("ckActive_Not"));
    m_totalArea = findChild<TSpinEdit*>(QStringLiteral("edSQUARE_HOUSE"));
    // The window's handlers, which the bindings take over and call after their own.
    for (QCheckBox* box : {ckActive_Sale, ckActive_Rent, ckActive_Not})
        if (box)
            SetControlHandler(box, TControlEventKind::Click, [this, box](QObject*) { DealBoxClicked(box); });
}

// --- Creation and the edit data's events -----------------------------------------------------

void TEditFormEstate::FormCreate() {
    // CreateKindForm must run first so the deal boxes exist when FindDealBoxes looks them up.
    CreateKindForm();
    FindDealBoxes();
    const DataClass dc = GetDataClass();
    m_clients = std::make_unique<TViewObjectContacts>(gdContacts, Mode(), ObjectId(), dc, UpdateTransaction());
    // The match-count grid exists only when the service supplies a factory; otherwise its view is
    // hidden.
    if (const auto& make = EditingServices().CreateMatchCountGrid)
        m_matchCounts = make(gdMatchObjects, ObjectId(), dc, UpdateTransaction());
    gdMatchObjects->setVisible(m_matchCounts != nullptr);
    // Installed last, so each event handler finds the client list and grid already made.
    InstallEditDataEvents();
}

void TEditFormEstate::InstallEditDataEvents() {
    TEditDataEstate& data = *EstateEditData();
    // The kind's hook runs before the frames' hooks.
    data.OnAfterLookups = [this] {
        KindAfterLookups();
        for (TEditFrame* f : m_frames)
            f->AfterLookups();
    };
    // A new id reaches every frame, the match grid and the client list, so their later saves use
    // the record's id.
    data.OnNewId = [this] {
        const qint64 id = EditData()->RecordId;
        for (TEditFrame* f : m_frames)
            f->SetObjectId(id);
        if (m_matchCounts)
            m_matchCounts->SetObjectId(id);
        if (m_clients)
            m_clients->SetObjectId(id);
    };
    data.OnAfterLoad = [this] { return AfterLoad(); };
    // The record counts as modified if any frame is, or if the client list has unsaved changes.
    data.OnIsModified = [this] {
        for (TEditFrame* f : m_frames)
            if (f->IsModified())
                return true;
        return m_clients && m_clients->ClientsModified();
    };
    data.OnModifiedCleared = [this] {
        for (TEditFrame* f : m_frames)
            f->ClearModified();
        if (m_clients)
            m_clients->SetClientsModified(false);
    };
    // Offers need one of sale, rent or archive. Demands need none here, because StampRecord
    // archives a demand that has no deal.
    data.OnValidate = [this] {
        if (IsOffer() && !checked(ckActive_Sale) && !checked(ckActive_Rent) && !checked(ckActive_Not)) {
            ShowSystemMessageBox(this, QStringLiteral("Необходимо заполнить Тип предложения"),
                                 QStringLiteral("Внимание"), MsgIcon::Warning);
            if (ckActive_Sale)
                ckActive_Sale->setFocus();
            return false;
        }
        return ValidateFrames(publishToMultiListing());
    };
    // The order matters: the kind's check, then the archive question, then the frame values.
    // Answering No to the archive question restores the deals and stops the save before any value
    // checks.
    data.OnAfterCheck = [this] {
        if (!KindAfterCheck())
            return false;
        if (!(IsOffer() ? ConfirmOfferArchive() : ConfirmDemandArchive()))
            return false;
        return CheckFrameValues();
    };
    data.OnNewRecord = [this](bool noId) { return NewRecord(noId); };
    data.OnBeforePost = [this] { return BeforePost(); };
    // Clients are saved only after the record itself has posted, and only when changed.
    data.OnAfterPost = [this] {
        if (!m_clients || !m_clients->ClientsModified())
            return true;
        return m_clients->SaveClients();
    };
    data.OnAfterSave = [this] {
        for (TEditFrame* f : m_frames)
            f->AfterSave();
    };
    data.OnCancel = [this] {
        for (TEditFrame* f : m_frames)
            f->AfterCancel();
    };
}

void TEditFormEstate::FormShow() {
    // Frames already bound through BindFrame are skipped so none binds its fields twice.
    BindKindFields();
    for (TEditFrame* f : m_frames)
        if (!m_boundFrames.contains(f))
            f->BindFields();
    FillNavigator();
}

// Lets a kind bind a frame at an earlier moment; null and repeats are ignored.
void TEditFormEstate::BindFrame(TEditFrame* frame) {
    if (!frame || m_boundFrames.contains(frame))
        return;
    m_boundFrames << frame;
    frame->BindFields();
}

void TEditFormEstate::FillNavigator() {
    // A group box holding a frame lets that frame add its own navigator nodes; any other box
    // becomes one node. With several frames in one box, the last one found adds the nodes.
    for (QWidget* box : m_groupBoxes) {
        TEditFrame* frame = nullptr;
        for (TEditFrame* f : m_frames)
            if (box->isAncestorOf(f))
                frame = f;
        if (frame)
            frame->AddNavigatorNodes();
        else
            m_navigator->AddGroup(box);
    }
}

bool TEditFormEstate::ShowStep() {
    // The data area stays hidden while the record loads and is laid out, and it is shown again
    // even when an exception propagates.
    DataScroll->setVisible(false);
    bool ok = false;
    try {
        ok = TEditFormObject::ShowStep();
        if (ok) {
            DataScroll->verticalScrollBar()->setValue(0);
            // Order: arrange the groups, measure the width, mark the default fields, then expand
            // every group. The expansion schedules another width fit.
            m_groupManager->Arrange();
            fitDataWidth();
            ApplyDefaultFields();
            ExpandAllGroups(true);
        }
    } catch (...) {
        DataScroll->setVisible(true);
        throw;
    }
    DataScroll->setVisible(true);
    if (!ok)
        return false;
    // Forces the layout now so the deferred widening below measures real widths.
    m_dataLayout->invalidate();
    m_dataLayout->activate();
    // Opened at its design width, the window grows within the screen until the navigator shows
    // the groups' names whole and the data area needs no sideways scrolling; a width the user
    // left stays, and this one is not stored as his.
    QTimer::singleShot(0, this, [this] {
        // Only a fresh, non-maximised window at its design width is widened; a width restored from
        // config is left alone.
        if (isMaximized() || width() != int(1000 * ScaleFactor()))
            return;
        // The navigator needs its widest item plus frame, scroll bar and 8 scaled pixels.
        const int navigatorNeeds = static_cast<QAbstractItemView*>(Navigator)->sizeHintForColumn(0) +
                                   2 * Navigator->frameWidth() + Navigator->verticalScrollBar()->sizeHint().width() +
                                   int(8 * ScaleFactor());
        const int navigatorExtra = std::max(0, navigatorNeeds - Navigator->width());
        const int dataExtra = std::max(0, m_dataContent->minimumWidth() - DataScroll->viewport()->width());
        const QRect screen = this->screen()->availableGeometry();
        const QMargins frame = WindowFrameMargins(this);
        // Example: width 1000, navigator short by 40, data short by 60, screen 1920 wide with
        // 8-pixel frame sides, gives 1100.
        const int wanted =
            std::min(width() + navigatorExtra + dataExtra, screen.width() - frame.left() - frame.right());
        if (wanted <= width())
            return;
        // Recording the new width as the stored baseline keeps SaveWindowSize from writing it as
        // the user's choice.
        m_width = wanted;
        resize(wanted, height());
        const QList<int> sizes = NavigatorSplitter->sizes();
        // The navigator may grow only as far as the splitter leaves the data area its minimum
        // width.
        const int navigator = std::min(Navigator->width() + navigatorExtra,
                                       std::max(0, sizes.value(0) + sizes.value(1) - m_dataContent->minimumWidth()));
        if (navigator > Navigator->width()) {
            NavigatorSplitter->setSizes({navigator, sizes.value(0) + sizes.value(1) - navigator});
            // Set only when no width was loaded, so a later drag is still compared with this
            // automatic width.
            if (m_navigatorWidth < 0)
                m_navigatorWidth = navigator;
        }
        // Widened where it was placed, it may now cross the screen's edge.
        MoveWindowOnScreen(this);
    });
    TDM* dm = dataModule();
    // Offers read their switch from the database, and without a data module it is off; demands
    // always count as switched on.
    AutoMatchSwitch = IsOffer() ? dm && dm->GetAutoMatchSwitch(UpdateTransaction(), GetDataClass(), ObjectId()) : true;
    UpdateAutoMatchActions();
    DataScroll->setFocus();
    return true;
}

void TEditFormEstate::fitDataWidth() {
    // A narrow window scrolls the data area sideways rather than squeeze a line's controls.
    int need = 0;
    // Only top-aligned panels with a layout count as lines; each needs its left offset plus its
    // layout's minimum width.
    for (TPanel* line : m_dataContent->findChildren<TPanel*>()) {
        if (line->Align() != TPanel::TAlign::Top || !line->layout())
            continue;
        const int left = line->mapTo(m_dataContent, QPoint()).x();
        need = std::max(need, left + line->layout()->minimumSize().width());
    }
    const QMargins margins = m_dataLayout->contentsMargins();
    // Example: a line at x=20 whose layout needs 500 gives need 520; adding the right margin 4 and
    // 12 scaled pixels makes the minimum width 536.
    m_dataContent->setMinimumWidth(need + margins.right() + int(12 * ScaleFactor()));
}

void TEditFormEstate::ApplyDefaultFields() {
    try {
        // The procedure returns one pipe-separated list of field names for the class and the
        // user's agency; no row leaves every control as it was.
        fb::Query q(UpdateTransaction(),
                    QStringLiteral("SELECT FIELD_NAMES FROM GET_DEFAULT_EDIT_FIELDS(:DATA_CLASS, :AGENCY_ID);"));
        q.setParam(QStringLiteral("DATA_CLASS"), int(GetDataClass()));
        q.setParam(QStringLiteral("AGENCY_ID"), CurrentUser().AgencyId);
        q.open();
        if (!q.next())
            return;
        // Empty parts are skipped, so a stray "||" or a trailing "|" adds no empty name.
        const QStringList names = q.field(0).asString().split(u'|', Qt::SkipEmptyParts);
        for (int i = 0; i < EditData()->Count(); ++i)
            if (TDVControl* c = EditData()->GetControl(i); names.contains(c->FieldName))
                c->AlwaysVisible = true;
    } catch (const std::exception& e) {
        // A failure is only logged; the window opens without the default fields.
        WriteErrorLog(e);
    }
}

bool TEditFormEstate::AfterLoad() {
    try {
        const TEditDataSet& ds = DataSet();
        const int activeNot = ds.FieldIndex(QStringLiteral("ACTIVE_NOT"));
        // StoredActiveNot records whether the loaded record was archived. StampRecord compares it
        // when setting dates, and the archive confirmations use it to ask only on a change.
        StoredActiveNot = activeNot >= 0 && !ds.IsEmpty() && !ds.IsNull(activeNot) && ds.AsInt64(activeNot) != 0;
        // Greying applies only to archived records, whose deal boxes are all unticked.
        if (StoredActiveNot)
            UpdateDealGreyStates();
        const int note = ds.FieldIndex(QStringLiteral("NOTE_STR"));
        laNote->setText(note >= 0 && !ds.IsEmpty() ? ds.AsString(note) : QString());
        // The label is hidden when the record has no note, so it takes no space.
        laNote->setVisible(!laNote->text().isEmpty());
        UpdateCaption();
        KindAfterLoad();
        // Each frame is shown, given the data set, and then loads its extras; the first frame that
        // fails aborts the whole load.
        for (TEditFrame* f : m_frames) {
            f->setVisible(true);
            f->AfterLoad(DataSet());
            if (!f->LoadExtra())
                return false;
        }
        if (!m_clients->LoadClients())
            return false;
        if (!LoadKindExtra())
            return false;
        if (!RefreshMatchCounts())
            return false;
        // Runs last so every rule sees the loaded values of the window, frames and clients.
        UpdateControls();
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

bool TEditFormEstate::NewRecord(bool noId) {
    try {
        TDM* dm = dataModule();
        // A new id is generated only when asked for; otherwise the edit data's id is reused. An id
        // of 0 refuses the new record.
        const qint64 id = noId ? (dm ? dm->GenObjectId(GetDataClass()) : 0) : EditData()->RecordId;
        if (id == 0)
            return false;
        TEditDataSet& ds = DataSet();
        const TCurrentUser& user = CurrentUser();
        ds.Set(QStringLiteral("ID"), id);
        // Without a data module the code is just the id as text.
        ds.Set(QStringLiteral("CODE"), dm ? dm->GetObjectNumberText(id) : QString::number(id));
        ds.Set(QStringLiteral("AGENT_ID"), user.Id);
        ds.Set(QStringLiteral("AGENCY_ID"), user.AgencyId);
        ds.Set(QStringLiteral("FILIAL_ID"), user.FilialId);
        ds.Set(QStringLiteral("REG_DT"), QDateTime::currentDateTime());
        // Class defaults are written only for fields the data set has, so a default for a field
        // this class lacks is ignored.
        for (const auto& [field, value] : NewRecordDefaults(GetDataClass()))
            if (ds.FieldIndex(field) >= 0)
                ds.Set(field, value);
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

bool TEditFormEstate::BeforePost() {
    try {
        // Stamping comes first so the kind's and frames' hooks see the final ACTIVE_NOT and dates;
        // any hook returning false stops the post.
        StampRecord();
        if (!KindBeforePost())
            return false;
        for (TEditFrame* f : m_frames)
            if (!f->BeforePost())
                return false;
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

void TEditFormEstate::StampRecord() {
    TEditDataSet& ds = DataSet();
    const QDateTime now = QDateTime::currentDateTime();
    const bool isNew = IsNewRecord();
    ds.Set(QStringLiteral("EDIT_DT"), now);
    // For demands, ACTIVE_NOT follows the deal boxes: neither ticked gives 1. A greyed box does
    // not count as ticked.
    if (!IsOffer())
        ds.Set(QStringLiteral("ACTIVE_NOT"), checked(ckActive_Sale) || checked(ckActive_Rent) ? 0 : 1);
    ds.Set(QStringLiteral("EDIT_AGENT_ID"), CurrentUser().Id);
    if (isNew)
        ds.Set(QStringLiteral("REG_DT"), now);
    const int index = ds.FieldIndex(QStringLiteral("ACTIVE_NOT"));
    const bool activeNot = index >= 0 && !ds.IsNull(index) && ds.AsInt64(index) != 0;
    // Example: a loaded active demand (StoredActiveNot false) withdrawn gives activeNot true, so
    // DEACTIVATE_DT is set to now. Reactivating an archived one sets ACTIVATE_DT and clears
    // DEACTIVATE_DT.
    if (isNew || activeNot != StoredActiveNot) {
        if (activeNot) {
            ds.Set(QStringLiteral("DEACTIVATE_DT"), now);
        } else {
            ds.Set(QStringLiteral("ACTIVATE_DT"), now);
            ds.Set(QStringLiteral("DEACTIVATE_DT"), QVariant());
        }
    }
    // LOCAL_CHANGE_TYPE is 1 for a new record and 2 for an edit.
    ds.Set(QStringLiteral("LOCAL_CHANGE_TYPE"), isNew ? 1 : 2);
    const quint8 source = EditData()->CloneMode;
    if (isNew && source >= 21 && source <= 29) {
        // The advert's link goes up with the record's first upload.
        fb::Query q(UpdateTransaction(),
                    QStringLiteral("UPDATE OBJECT_FROM_OWN SET LOCAL_CHANGE_TYPE=:LOCAL_CHANGE_TYPE WHERE "
                                   "DATA_CLASS=:DATA_CLASS and OBJECT_ID=:OBJECT_ID"));
        q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), 1);
        q.setParam(QStringLiteral("DATA_CLASS"), int(GetDataClass()));
        q.setParam(QStringLiteral("OBJECT_ID"), ObjectId());
        q.execute();
    }
}

bool TEditFormEstate::ValidateFrames(bool publish) {
    // Every frame validates, and the first failure stops; demand windows override this with their
    // own selection.
    for (TEditFrame* f : m_frames)
        if (!f->Validate(publish, dcfWarnIfEmpty))
            return false;
    return true;
}

bool TEditFormEstate::CheckFrameValues() {
    for (TEditFrame* f : m_frames)
        if (!f->CheckValues())
            return false;
    return true;
}

TDrawGrid* TEditFormEstate::AddFirstImagesStrip(TObjectPhotoDVC* photos) {
    // The strip shows this many images in one row.
    constexpr int firstImages = 5;
    auto* body = qobject_cast<QVBoxLayout*>(Body()->layout());
    // Without a vertical body layout or a photo control, nothing is moved and null is returned.
    if (!body || !photos)
        return nullptr;
    auto* pnNote = new QWidget(Body());
    pnNote->setObjectName(QStringLiteral("pnNote"));
    auto* row = new QHBoxLayout(pnNote);
    row->setContentsMargins(0, 0, 0, 0);
    // The note label leaves the body and shares a row with the image grid; the row then goes to
    // the top of the body.
    body->removeWidget(laNote);
    row->addWidget(laNote, 1);
    auto* grid = new TDrawGrid(pnNote);
    grid->setObjectName(QStringLiteral("gdFirstImages"));
    grid->SetCounts(1, firstImages);
    // Sized exactly for five cells plus frame, with both scroll bars off.
    grid->setFixedSize(firstImages * grid->DefaultColumnWidth() + 2 * grid->frameWidth(),
                       grid->DefaultRowHeight() + 2 * grid->frameWidth());
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row->addWidget(grid, 0, Qt::AlignRight | Qt::AlignTop);
    body->insertWidget(0, pnNote);
    // The photo control draws its first images into this grid as well.
    photos->SetMirrorGrid(grid);
    return grid;
}

void TEditFormEstate::RefreshFrames() {
    for (TEditFrame* f : m_frames)
        f->UpdateControls();
}

bool TEditFormEstate::publishToMultiListing() const {
    // Publishing counts only when the PUBLISH_MLS binding holds the value "1"; a kind without that
    // field never publishes.
    const TDVControl* mls = EditData()->FindByField(QStringLiteral("PUBLISH_MLS"));
    return mls && mls->GetValue() == QLatin1String("1");
}

// --- Groups ------------------------------------------------------------------------------------

// Lines a collapsed group hid are measured once they show: the data area widens for them.
void TEditFormEstate::ExpandGroup(QWidget* groupBox, bool collapsed) {
    EstateEditData()->ExpandGroup(groupBox, collapsed);
    refitDataWidth();
}

void TEditFormEstate::ToggleGroup(QWidget* groupBox) {
    EstateEditData()->ToggleGroup(groupBox);
    refitDataWidth();
}

void TEditFormEstate::ExpandAllGroups(bool collapsed) {
    EstateEditData()->ExpandAllGroups(collapsed);
    refitDataWidth();
}

void TEditFormEstate::refitDataWidth() {
    // Once the lines that just showed are laid out.
    QTimer::singleShot(0, this, [this] { fitDataWidth(); });
}

// --- Deal boxes ----------------------------------------------------------------------------------

bool TEditFormEstate::checked(const QCheckBox* box) const {
    // A greyed box shows a deal the archived record had, not one it has.
    return box && box->checkState() == Qt::Checked;
}

void TEditFormEstate::setChecked(QCheckBox* box, bool on) {
    if (!box)
        return;
    // Clearing tristate after setting the state turns a greyed box back into a plain two-state
    // one; a null box is ignored.
    box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    box->setTristate(false);
}

void TEditFormEstate::DealBoxClicked(QCheckBox* box) {
    // A greyed box clicked by the agent becomes a plain one.
    if (box->isTristate() && box->checkState() != Qt::PartiallyChecked)
        box->setTristate(false);
    // A nested call, such as from a box changed by this method or by restoreDeals, returns here
    // and does nothing.
    TGuard guard(m_dealRuleRunning);
    if (guard.WasSet())
        return;
    if (IsOffer()) {
        // For offers, ticking archive remembers the current deals (only if none are remembered
        // yet) and unticks sale and rent. Changing sale or rent ticks archive exactly when neither
        // deal is left. Example: an offer with only sale ticked, sale unticked by the agent, gets
        // archive ticked. Demands only re-run the rules.
        if (box == ckActive_Not) {
            if (checked(ckActive_Not)) {
                if (!SavedSale && !SavedRent) {
                    SavedSale = checked(ckActive_Sale);
                    SavedRent = checked(ckActive_Rent);
                }
                setChecked(ckActive_Sale, false);
                setChecked(ckActive_Rent, false);
            }
        } else {
            setChecked(ckActive_Not, !checked(ckActive_Sale) && !checked(ckActive_Rent));
        }
    }
    UpdateControls();
}

void TEditFormEstate::WithdrawOffer() {
    // The deals are remembered before archiving so that a No to the archive question can restore
    // them.
    SavedSale = checked(ckActive_Sale);
    SavedRent = checked(ckActive_Rent);
    // Ticking it runs its rule: sale and rent go.
    if (ckActive_Not)
        ckActive_Not->setCheckState(Qt::Checked);
    SaveAndReload();
}

void TEditFormEstate::WithdrawDemand() {
    // After unticking both deals, StampRecord writes ACTIVE_NOT 1, and ConfirmDemandArchive asks
    // before the save goes through.
    SavedSale = checked(ckActive_Sale);
    SavedRent = checked(ckActive_Rent);
    setChecked(ckActive_Sale, false);
    setChecked(ckActive_Rent, false);
    SaveAndReload();
}

void TEditFormEstate::restoreDeals() {
    {
        // Under the guard, the restored boxes do not run DealBoxClicked's logic again.
        TGuard guard(m_dealRuleRunning);
        setChecked(ckActive_Sale, SavedSale);
        setChecked(ckActive_Rent, SavedRent);
        if (IsOffer())
            setChecked(ckActive_Not, !SavedSale && !SavedRent);
    }
    // The next tick of "Архив" remembers the deals afresh.
    SavedSale = false;
    SavedRent = false;
    if (ckActive_Sale)
        ckActive_Sale->setFocus();
    UpdateControls();
}

bool TEditFormEstate::ConfirmOfferArchive() {
    // Asks only when an existing record is being newly archived: not new, archive ticked, and not
    // already archived when loaded.
    if (IsNewRecord() || !checked(ckActive_Not) || StoredActiveNot)
        return true;
    if (ShowSystemMessageBox(this, QStringLiteral("Переместить объект в раздел «Архив»?"),
                             QStringLiteral("Снять предложение?"), MsgIcon::Question,
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        return true;
    // Returning false after restoring the deals stops the save, and the window stays open with the
    // deals back.
    restoreDeals();
    return false;
}

bool TEditFormEstate::ConfirmDemandArchive() {
    // The demand form of the same question: only an existing, active demand left with neither deal
    // ticked is asked about.
    if (IsNewRecord() || checked(ckActive_Sale) || checked(ckActive_Rent) || StoredActiveNot)
        return true;
    if (ShowSystemMessageBox(this, QStringLiteral("Переместить заявку в раздел «Архив»?"),
                             QStringLiteral("Снять заявку?"), MsgIcon::Question,
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        return true;
    restoreDeals();
    return false;
}

void TEditFormEstate::UpdateDealGreyStates() {
    // The guard keeps the greying from running the deal-box logic, and the modified marks of the
    // two fields are saved and put back so greying never marks the record as changed.
    TGuard guard(m_dealRuleRunning);
    TDVControl* sale = EditData()->FindByField(QStringLiteral("ACTIVE_SALE"));
    TDVControl* rent = EditData()->FindByField(QStringLiteral("ACTIVE_RENT"));
    const bool saleModified = sale && sale->GetModified();
    const bool rentModified = rent && rent->GetModified();
    // Once a deal is ticked, any greyed box becomes plain and unticked.
    if (checked(ckActive_Sale) || checked(ckActive_Rent)) {
        for (QCheckBox* box : {ckActive_Sale, ckActive_Rent})
            if (box && box->checkState() == Qt::PartiallyChecked)
                setChecked(box, false);
    } else {
        const DataClass dc = GetDataClass();
        const TEditDataSet& ds = DataSet();
        bool saleGrey = false;
        bool rentGrey = false;
        // Offers and commerce demands keep one amount per deal; other demands keep a min and a
        // max. Example: a demand with PRICE_FULL_MAX 5000000 and no rent amounts gets its sale box
        // greyed and its rent box left plain.
        if (dc == DC_COMMERCE || dc == DC_COMMERCE_DEMAND || IsOfferDataClass(dc)) {
            saleGrey = !amountEmpty(ds, "PRICE_FULL");
            rentGrey = !amountEmpty(ds, "RENT_FULL");
        } else {
            saleGrey = !amountEmpty(ds, "PRICE_FULL_MIN") || !amountEmpty(ds, "PRICE_FULL_MAX");
            rentGrey = !amountEmpty(ds, "RENT_FULL_MIN") || !amountEmpty(ds, "RENT_FULL_MAX");
        }
        if (saleGrey && ckActive_Sale)
            ckActive_Sale->setCheckState(Qt::PartiallyChecked);
        if (rentGrey && ckActive_Rent)
            ckActive_Rent->setCheckState(Qt::PartiallyChecked);
    }
    if (sale)
        sale->SetModified(saleModified);
    if (rent)
        rent->SetModified(rentModified);
}

// --- Caption, price and city --------------------------------------------------------------------

void TEditFormEstate::UpdateCaption() {
    QString caption;
    if (IsNewRecord()) {
        caption = IsOffer() ? QStringLiteral("Новый объект") : QStringLiteral("Новая заявка");
    } else {
        const int code = DataSet().FieldIndex(QStringLiteral("CODE"));
        caption = (IsOffer() ? QStringLiteral("Объект ") : QStringLiteral("Заявка ")) +
                  (code >= 0 && !DataSet().IsEmpty() ? DataSet().AsString(code) : QString());
    }
    // Example for a stored record: "Заявка " plus its CODE, then " - " and the class's section
    // caption.
    setWindowTitle(caption + QStringLiteral(" - ") + DataClassSectionCaption(GetDataClass()));
}

bool TEditFormEstate::CheckPrice(QComboBox* currency, QWidget* priceEdit, double max, double min,
                                 QWidget* secondEdit) {
    // Only new records are checked, and only for prices in roubles; an empty price (0) or one
    // within [min, max] passes. Note that max comes before min in the parameters.
    if (!IsNewRecord() || !currency || !priceEdit)
        return true;
    if (EditData()->GetComboId(currency) != refid::PriceRouble)
        return true;
    const double price = numberOf(priceEdit);
    if (price == 0 || (price >= min && price <= max))
        return true;
    QString words;
    try {
        // If the amount cannot be put into words, an error is shown and the save is refused.
        words = AmountInWords(false, price);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
        return false;
    }
    const QString text = QStringLiteral("Вы указали цену ") + textOf(priceEdit) + u' ' + currency->currentText() +
                         QStringLiteral(" (") + words + QStringLiteral(").\r\n") +
                         QStringLiteral("Эта сумма лежит за пределом диапазона корректных цен. Возможно вы "
                                        "ошиблись при вводе.\r\n") +
                         QStringLiteral("Исправить цену?");
    // Yes means "fix it": focus goes to the price, or else to secondEdit, and false is returned.
    // No keeps the price and returns true.
    if (ShowSystemMessageBox(this, text, QStringLiteral("Возможно некорректная цена"), MsgIcon::Question,
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return true;
    if (priceEdit->isEnabled())
        priceEdit->setFocus();
    else if (secondEdit && secondEdit->isEnabled())
        secondEdit->setFocus();
    return false;
}

bool TEditFormEstate::CheckCityReferences(QComboBox* region, QComboBox* city) {
    const TReferenceList* refs = TReferenceList::instance();
    const int regionId = int(EditData()->GetComboId(region));
    const int cityId = int(EditData()->GetComboId(city));
    // Example: region 5 and city 12 whose parent is 5 give key 12. If city 12's parent is another
    // region, the key stays 5. A city chosen with no region gives key 12.
    int key = regionId;
    // A city picked before its region keys the books by itself.
    if (cityId != 0 && refs &&
        (regionId == 0 || refs->GetValueInt(0, RefKind::Cities, cityId, rfPARENT_ID) == regionId))
        key = cityId;
    // Nothing chosen needs only the general books, which are always there.
    if (key != 0 && (!refs || !refs->HasCityReferences(key))) {
        // Declining the download returns false, and SetCity is not called.
        if (ShowSystemMessageBox(
                this,
                QStringLiteral("Для выбранного города/региона в программе отсутствуют справочники. Для продолжения "
                               "ввода информации по объекту требуется загрузка справочников из Интернета.\r\n\r\n"
                               "Загрузить справочники? (требуется подключение к Интернету)"),
                QStringLiteral("Загрузить справочники?"), MsgIcon::Question,
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return false;
        const auto& load = EditingServices().LoadCityReferences;
        TDM* dm = dataModule();
        // Without its books the record could not get the city's streets, districts and complexes:
        // the city is not taken.
        if (!load || !load(this, key) || !dm || !dm->ReloadReferences()) {
            ShowErrorMessage(this);
            return false;
        }
    }
    // The key may be the region's id when no fitting city was chosen.
    EstateEditData()->SetCity(key);
    return true;
}

// --- Saving and matching -----------------------------------------------------------------------

bool TEditFormEstate::IsMatchRelevantChanged() {
    // Without a list of fields every change counts as relevant.
    if (MatchRelevantFields.isEmpty())
        return true;
    for (int i = 0; i < EditData()->Count(); ++i)
        if (TDVControl* c = EditData()->GetControl(i); c->GetModified() && MatchRelevantFields.contains(c->FieldName))
            return true;
    return false;
}

bool TEditFormEstate::Save() {
    // Asked before anything is written: the save clears the marks.
    const bool relevant = AutoMatchSwitch && IsMatchRelevantChanged();
    if (!TEditFormObject::Save())
        return false;
    // Only offers run the matching after a save; for demands the relevance result goes unused
    // here.
    if (IsOffer() && AutoMatchSwitch && relevant)
        RunAutoMatch();
    return true;
}

bool TEditFormEstate::RunAutoMatch() {
    if (!IsOffer())
        return false;
    // A failing hook shows an error; a successful one reloads the match counts, ignoring whether
    // that reload succeeded.
    if (!RunAutoMatchHook(this, GetDataClass(), ObjectId())) {
        ShowErrorMessage(this);
        return false;
    }
    RefreshMatchCounts();
    return true;
}

bool TEditFormEstate::RefreshMatchCounts() {
    // With no grid there is nothing to load, which counts as success.
    if (!m_matchCounts)
        return true;
    if (!m_matchCounts->Load())
        return false;
    m_matchCounts->Show();
    return true;
}

void TEditFormEstate::UpdateAutoMatchActions() {
    if (IsOffer()) {
        // For offers, matching can be changed only by the record's own agent outside foreign mode;
        // the menu items show according to the current switch.
        const bool enabled = RecordAgentId() == CurrentUser().Id && !IsForeignMode();
        if (AutoMatchMenuAction)
            AutoMatchMenuAction->setEnabled(enabled);
        AutoMatchOnAction->setVisible(!AutoMatchSwitch);
        for (QAction* a : {AutoMatchOffAction, CheckMatchesAction, GoToAutoMatchAction})
            a->setVisible(AutoMatchSwitch);
        gdMatchObjects->setEnabled(AutoMatchSwitch && enabled);
    } else {
        // For demands, the single button and the grid are disabled in foreign mode.
        GoToAutoMatchAction->setEnabled(!IsForeignMode());
        gdMatchObjects->setEnabled(GoToAutoMatchAction->isEnabled());
    }
}

void TEditFormEstate::AutoMatchOn() {
    // Unsaved or new records are saved and reloaded first so the switch is written for a stored
    // object id.
    if (EditData()->GetModified() || IsNewRecord()) {
        if (!Save())
            return;
        LoadRecord();
    }
    AutoMatchSwitch = true;
    TDM* dm = dataModule();
    if (dm && dm->SetAutoMatchSwitch(UpdateTransaction(), GetDataClass(), ObjectId(), true)) {
        RunAutoMatch();
    } else {
        ShowErrorMessage(this);
        // When the write fails, the switch is read back so the actions show the state actually
        // stored.
        AutoMatchSwitch = dm && dm->GetAutoMatchSwitch(UpdateTransaction(), GetDataClass(), ObjectId());
    }
    UpdateAutoMatchActions();
}

void TEditFormEstate::AutoMatchOff() {
    AutoMatchSwitch = false;
    if (TDM* dm = dataModule())
        dm->SetAutoMatchSwitch(UpdateTransaction(), GetDataClass(), ObjectId(), false);
    UpdateAutoMatchActions();
}

void TEditFormEstate::CheckMatches() {
    RunAutoMatch();
}

void TEditFormEstate::GoToAutoMatch() {
    // A failed save keeps the window open; otherwise the auto-match view opens and the window
    // closes.
    if ((EditData()->GetModified() || IsNewRecord()) && !Save())
        return;
    if (TFormManager* manager = OwnerList() ? OwnerList() : TFormManager::instance())
        manager->OpenAutoMatch(this, GetDataClass(), ObjectId(), 0);
    close();
}

void TEditFormEstate::CloneWithReport() {
    Clone();
    // Failed is read from the edit data after Clone returns.
    if (EditData()->Failed)
        ShowErrorMessage(this);
}

// --- Clients ---------------------------------------------------------------------------------

void TEditFormEstate::AddClientFromList() {
    QString name;
    const qint64 id = ChooseContact(this, QStringLiteral("Добавить клиента"), name);
    // An id of 0 means the choice was cancelled.
    if (id == 0)
        return;
    // Status 0: the list asks for it.
    m_clients->AddClient(0, QString(), id);
    if (m_clients->Error())
        ShowErrorMessage(this);
}

void TEditFormEstate::CreateNewClient() {
    AddNewContactToObject(0, QString());
}

void TEditFormEstate::AddNewContactToObject(qint64 statusId, const QString& phones) {
    qint64 status = statusId;
    QString statusText;
    // The dialog may change status and statusText, which the client list then receives with the
    // new contact.
    const qint64 id = ShowNewContact(this, Mode(), status, phones, statusText);
    if (id == 0)
        return;
    m_clients->AddClient(int(status), statusText, id);
    if (m_clients->Error())
        ShowErrorMessage(this);
}

void TEditFormEstate::ChangeClientStatus() {
    m_clients->ChangeFocusedClientStatus();
}

void TEditFormEstate::RemoveClient() {
    m_clients->RemoveFocusedClient();
    if (m_clients->Error())
        ShowErrorMessage(this);
}

// --- Rights ----------------------------------------------------------------------------------

void TEditFormEstate::ChangeRight(int receiverId) {
    TDM* dm = dataModule();
    const DataClass dc = GetDataClass();
    const qint64 id = ObjectId();
    TChangeRights changes;
    // The question about attached clients comes only when the object has contacts; with the
    // question switched off, result stays 1 and the contact rights dialog opens directly.
    if (dm && dm->HasObjectContact(UpdateTransaction(), dc, id, true)) {
        int result = 1;
        TUserSettings& settings = UserSettings();
        if (settings.ShowChangeRightObjectContact) {
            const QString accusative = DataClassNameAccusative(dc);
            const QString genitive = DataClassNameGenitive(dc);
            const QString receiver = References().GetValueText(0, RefKind::Users, receiverId, rfNAME);
            const QString text =
                QStringLiteral("Передача прав на ") + accusative + u' ' + dm->GetObjectNumberText(id) +
                QStringLiteral(" пользователю ") + receiver + QStringLiteral(".\r\n\r\n") + QStringLiteral("Внимание! У ") +
                genitive + QStringLiteral(" имеются прикрепленные клиенты. ") +
                QStringLiteral("Вы можете передать права и на этих клиентов вместе с ") +
                DataClassNamePluralInstrumental(dc) +
                QStringLiteral(" или просто открыть клиентскую информацию без передачи прав. ") +
                QStringLiteral("При передаче прав, возможность редактировать информацию по клиенту перейдет к "
                               "другому пользователю. ") +
                QStringLiteral("При открытии информации, права на редактирование не передаются. ") +
                QStringLiteral("Если не передавать права на клиентов и не открывать информацию, то в описании ") +
                genitive + QStringLiteral(" не будет информации по клиентам.");
            bool ticked = false;
            result = ShowMessageDlgCheck(this, text, QStringLiteral("Передача прав на ") + accusative,
                                         {QStringLiteral("Далее"), QString()}, {1, MsgDlgCancel},
                                         MsgIcon::Information, ticked);
            // Ticking the dialog's box switches the question off in the settings and in the user's
            // stored config.
            if (ticked) {
                settings.ShowChangeRightObjectContact = false;
                dm->WriteUserConfig(dm->DBUpdateTransaction, CurrentUser().Id, QStringLiteral("SHOW_MESSAGE"),
                                    QStringLiteral("CHANGE_RIGHT_OBJECT_CONTACT"), QStringLiteral("False"));
            }
        }
        if (result == 1)
            ShowChangeRightObjectContacts(this, UpdateTransaction(), dc, changes, receiverId,
                                          dm->GetObjectContactIds(UpdateTransaction(), dc, id), id);
    }
    // The object's own right is transferred whatever was chosen for its clients, including a
    // cancelled dialog.
    AddChangeRight(changes, dc, 1, id);
    TransferChanges(changes, receiverId);
}

// --- Building scheme -----------------------------------------------------------------------

void TEditFormEstate::BuildingSchemeAction() {
    // Modified records are saved and reloaded first, because the scheme reads the stored values
    // from the data set.
    if (EditData()->GetModified()) {
        if (!Save())
            return;
        LoadRecord();
    }
    ShowBuildingScheme();
}

void TEditFormEstate::ShowBuildingScheme() {
    const TEditDataSet& ds = DataSet();
    auto text = [&ds](const char* name) {
        const int i = ds.FieldIndex(QLatin1String(name));
        return i >= 0 && !ds.IsEmpty() ? ds.AsString(i) : QString();
    };
    auto number = [&text](const char* name) { return text(name).toInt(); };
    const int flatNumber = number("FLAT_NUM");
    const QString floor = text("OBJECT_FLOOR");
    // Without a flat number and a floor other than "0", nothing opens.
    if (flatNumber == 0 || floor.isEmpty() || floor == QLatin1String("0"))
        return;
    const TReferenceList* refs = TReferenceList::instance();
    const int regionId = number("REGION_ID");
    const int cityId = number("CITY_ID");
    const int locationId = number("LOCATION_ID");
    QString location = text("LOCATION_NAME");
    // The locality name comes from the reference list when a locality id is set; otherwise the
    // stored LOCATION_NAME is used, and if that is empty, the city name.
    if (refs && locationId != 0)
        location = refs->GetValueText(regionId, RefKind::Localities, locationId, rfNAME);
    else if (refs && location.isEmpty())
        location = refs->GetValueText(regionId, RefKind::Cities, cityId, rfNAME);
    const int streetId = number("STREET_ID");
    QString street = text("STREET_NAME");
    // A street id takes its name from the reference list over the stored STREET_NAME.
    if (refs && streetId != 0)
        street = refs->GetValueText(cityId, RefKind::Streets, streetId, rfNAME);
    // The house number with its corpus, the number also when only the corpus text holds it.
    const int house = number("BUILDING_NUM");
    int buildingNumber = 0;
    QString corpus;
    // With BUILDING_NUM 0 only the corpus text is split, so a number written there is still found.
    SplitNumberAndText((house > 0 ? QString::number(house) : QString()) + text("CORPUS"), buildingNumber, corpus);
    const TBuildingAddress address = MakeBuildingAddress(regionId, number("SUBREGION_ID"), cityId, locationId,
                                                         location, streetId, street, buildingNumber, corpus);
    if (TFormManager* manager = OwnerList() ? OwnerList() : TFormManager::instance())
        manager->OpenBuildingScheme(this, address, flatNumber, CurrentUser().AgencyId);
}

// --- Layout ----------------------------------------------------------------------------------

void TEditFormEstate::LoadWindowSize() {
    TDM* dm = dataModule();
    // Skipped without a data module or a window-size key; m_layoutLoaded then stays false, so
    // nothing is saved either.
    if (!dm || WindowSizeKey().isEmpty())
        return;
    QHash<QString, QString> values;
    try {
        fb::Query q(dm->DBTransaction,
                    QStringLiteral("select param, val from DBUSER_CONFIG where dbuser_id=:DBUSER_ID and SECTION=:SECTION"));
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.setParam(QStringLiteral("SECTION"), kSection);
        q.open();
        while (q.next())
            values.insert(q.field(0).asString(), q.field(1).asString());
    } catch (const std::exception& e) {
        // Not loaded: nothing is written either.
        WriteErrorLog(e);
        return;
    }
    // Missing, non-numeric or non-positive values give 0, which means "not stored".
    auto number = [&values](const char* param) {
        bool ok = false;
        const int n = values.value(QLatin1String(param)).trimmed().toInt(&ok);
        return ok && n > 0 ? n : 0;
    };
    if (const int w = number("WIDTH"))
        resize(w, height());
    if (const int h = number("HEIGHT"))
        resize(width(), h);
    const int navigator = number("NAVIGATOR_WIDTH");
    const int contact = number("CONTACT_WIDTH");
    if (navigator > 0) {
        QList<int> sizes = NavigatorSplitter->sizes();
        // The splitter total is at least the navigator plus 100 so the data area keeps some width.
        // Example: sizes 190 and 560 with stored navigator 300 give {300, 450}.
        const int total = std::max(sizes.value(0) + sizes.value(1), navigator + 100);
        NavigatorSplitter->setSizes({navigator, total - navigator});
    }
    if (contact > 0) {
        QList<int> sizes = ContactSplitter->sizes();
        // Same rule for the contact panel, which must leave at least 300 to the other side.
        const int total = std::max(sizes.value(0) + sizes.value(1), contact + 300);
        ContactSplitter->setSizes({total - contact, contact});
    }
    const bool maximized = values.value(QStringLiteral("MAXIMIZED")) == QLatin1String("1");
    if (maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // The applied values become the baseline that SaveWindowSize compares against, so opening and
    // closing unchanged writes nothing.
    m_width = width();
    m_height = height();
    m_maximized = maximized;
    // The panels' widths count once the window is laid out; -1: take them then.
    m_navigatorWidth = navigator > 0 ? navigator : -1;
    m_contactWidth = contact > 0 ? contact : -1;
    m_layoutLoaded = true;
}

void TEditFormEstate::SaveWindowSize() {
    TDM* dm = dataModule();
    // Nothing is written until a load has succeeded.
    if (!m_layoutLoaded || !dm || WindowSizeKey().isEmpty())
        return;
    const bool maximized = isMaximized();
    QStringList params;
    QStringList values;
    // A change of maximised state is written alone, so the normal size is not replaced by the
    // maximised one.
    if (maximized != m_maximized) {
        params << QStringLiteral("MAXIMIZED");
        values << (maximized ? QStringLiteral("1") : QStringLiteral("0"));
        m_maximized = maximized;
    } else {
        if (!maximized && width() != m_width) {
            params << QStringLiteral("WIDTH");
            values << QString::number(width());
            m_width = width();
        }
        if (!maximized && height() != m_height) {
            params << QStringLiteral("HEIGHT");
            values << QString::number(height());
            m_height = height();
        }
        // Panel widths are read only from a visible window; a width still at -1 takes the current
        // one as the baseline without writing it.
        if (isVisible()) {
            const int navigator = Navigator->width();
            const int contact = ContactPanel->width();
            if (m_navigatorWidth < 0)
                m_navigatorWidth = navigator;
            if (m_contactWidth < 0)
                m_contactWidth = contact;
            if (navigator != m_navigatorWidth) {
                params << QStringLiteral("NAVIGATOR_WIDTH");
                values << QString::number(navigator);
                m_navigatorWidth = navigator;
            }
            if (contact != m_contactWidth) {
                params << QStringLiteral("CONTACT_WIDTH");
                values << QString::number(contact);
                m_contactWidth = contact;
            }
        }
    }
    if (params.isEmpty())
        return;
    QStringList sections;
    // One section per parameter, since the three lists are written side by side.
    for (int i = 0; i < params.size(); ++i)
        sections << kSection;
    dm->WriteUserConfigValues(dm->DBUpdateTransaction, CurrentUser().Id, sections, params, values);
}

bool TEditFormEstate::eventFilter(QObject* watched, QEvent* event) {
    // Releasing the mouse on a splitter handle stores the new widths; the event then goes on to
    // the base filter, so the drag works as usual.
    if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QSplitterHandle*>(watched))
        SaveWindowSize();
    return TEditFormObject::eventFilter(watched, event);
}
