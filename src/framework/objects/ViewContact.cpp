/*
 * Provides the contacts and companies list windows and the company filter dialog. The list-data
 * classes supply a WHERE clause based on the owner selector and a phone search subquery. Both
 * windows set a 500-row limit and get their calculated cells from one shared callback. The
 * contacts window swaps its select by sub-class: 6 groups rows under category nodes, 7 lists all
 * contacts, and 9 lists distinct contacts in categories 1-4. It also keeps each user's expanded
 * group nodes in the user config. The company filter builds its controls from two row tables and
 * refills the business subtypes whenever the ticked types change.
 */
#include "framework/objects/ViewContact.h"

#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ReferenceStrings.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/ui/FormManager.h"
#include "core/ui/Selectors.h"
#include "firebird/DataSet.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/filterform/FilterItemTable.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeView>

#include <array>

namespace {

// The contacts' and companies' calculated cells.
void setCalcCells(TViewForm& form) {
    // The data class is copied into the callback, so the callback holds no pointer to the form.
    const DataClass dataClass = form.GetDataClass();
    form.ViewData()->OnGetCellText = [dataClass](const TFieldRow& row, const QString& fieldName, QString& text) {
        text = GetObjectCalcFieldText(row, fieldName, dataClass, 0);
    };
}

// The user-config section holding one True/False entry per group node id.
const QString kExpandSection = QStringLiteral("CONTACT_EXPAND_STATE");

QString contactSelect(bool distinct, const QString& from) {
    // BORN_DT_SORT is month * 100 + day, so 15 March gives 315 and birthdays sort by calendar day
    // whatever the year. The select uses the :DBUSER_ID and :DATA_CLASS parameters, and DISTINCT
    // is asked for only by the category-joined variant.
    return QStringLiteral("SELECT ") + (distinct ? QStringLiteral("DISTINCT ") : QString()) +
           QStringLiteral("m.*, EXTRACT(month from born_dt) * 100 + EXTRACT(day from born_dt) BORN_DT_SORT, "
                          "om.MARK_COLOR, com.COMMENTS_STR  FROM ") +
           from +
           QStringLiteral(" m LEFT JOIN OBJECT_DETAIL aa ON aa.data_class=11 AND aa.object_id=m.id AND "
                          "aa.type_id=1007 and aa.detail_id=:DBUSER_ID LEFT JOIN V_OBJECT_MARK om ON "
                          "om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID LEFT JOIN "
                          "GET_OBJECT_COMMENTS_STR(:DATA_CLASS, m.ID) com ON 1=1");
}

} // namespace

// --- List data ------------------------------------------------------------------------

void TViewDataContact::GetBaseWhere(QString& text) {
    // The condition depends on the owner selector and the user's rank; an empty condition leaves
    // the list unrestricted.
    const TCurrentUser& user = CurrentUser();
    const QString id = QString::number(user.Id);
    QString condition;
    switch (ViewSelectors().OwnerMode) {
    // Mode 0 leaves bosses unrestricted. A filial boss sees the filial's records, anyone else
    // their own records, and both also see records whose OBJECT_DETAIL row (joined as aa in the
    // select) names them.
    case 0:
        if (!user.IsBoss)
            condition = (user.IsFilialBoss ? QStringLiteral("FILIAL_ID=") + QString::number(user.FilialId)
                                           : QStringLiteral("AGENT_ID=") + id) +
                        QStringLiteral(" OR aa.detail_id=") + id;
        break;
    case 1:
        // Example: user 12, filial 3, no boss flag gives (FILIAL_ID=3 AND (AGENT_ID=12 OR
        // aa.detail_id=12)).
        condition = QStringLiteral("FILIAL_ID=") + QString::number(user.FilialId);
        if (!user.IsBoss && !user.IsFilialBoss)
            condition += QStringLiteral(" AND (AGENT_ID=") + id + QStringLiteral(" OR aa.detail_id=") + id +
                         QStringLiteral(")");
        break;
    case 2:
        condition = QStringLiteral("AGENT_ID=") + id;
        break;
    case 3:
        // Mode 3 shows only records of other agencies.
        condition = QStringLiteral("AGENCY_ID<>") + QString::number(user.AgencyId);
        break;
    default:
        break;
    }
    // The parentheses keep an OR inside the condition from binding with conditions joined after
    // it.
    text = condition.isEmpty() ? QString() : QStringLiteral("(") + condition + QStringLiteral(")");
    // Always true: they make the conditions of the sub-classes differ, so a switch reloads.
    if (SubClass() == 7)
        AppendDelimited(text, QStringLiteral("(1=1)"), QStringLiteral(" and "));
    else if (SubClass() == 9)
        AppendDelimited(text, QStringLiteral("(2=2)"), QStringLiteral(" and "));
}

void TViewDataContact::GetExtraSearchSelect(const QString&, QString& text) {
    // Finds contacts whose own phone matches, and also contacts linked in any of company_1_id to
    // company_5_id to a company whose phone matches.
    text = QStringLiteral("SELECT DISTINCT pr.object_id FROM OBJECT_PHONE_RAW pr WHERE pr.DATA_CLASS=11 AND "
                          "pr.phone containing :PHONE\r\n"
                          "UNION SELECT DISTINCT c.id FROM OBJECT_PHONE_RAW pr JOIN CONTACT c ON "
                          "c.company_1_id=pr.object_id or c.company_2_id=pr.object_id or c.company_3_id=pr.object_id "
                          "or c.company_4_id=pr.object_id or c.company_5_id=pr.object_id "
                          "WHERE pr.data_class=13 and pr.phone containing :PHONE");
}

void TViewDataCompany::GetBaseWhere(QString& text) {
    const TCurrentUser& user = CurrentUser();
    // Mode 1 limits to the filial, mode 2 to the user's own records, and every other mode clears
    // the condition.
    switch (ViewSelectors().OwnerMode) {
    case 1:
        text = QStringLiteral("FILIAL_ID=") + QString::number(user.FilialId);
        break;
    case 2:
        text = QStringLiteral("AGENT_ID=") + QString::number(user.Id);
        break;
    default:
        text.clear();
        break;
    }
}

void TViewDataCompany::GetExtraSearchSelect(const QString&, QString& text) {
    text = QStringLiteral("SELECT DISTINCT pr.object_id FROM OBJECT_PHONE_RAW pr WHERE pr.DATA_CLASS=13 AND "
                          "pr.phone containing :PHONE");
    // Adds one UNION branch per company slot 1 to 5, so a company is found through a contact phone
    // whatever slot links them.
    for (int n = 1; n <= 5; ++n)
        text += QStringLiteral("\r\nUNION SELECT DISTINCT c.company_%1_id object_id FROM OBJECT_PHONE_RAW pr "
                               "JOIN CONTACT c ON c.id=pr.object_id WHERE pr.data_class=11 and pr.phone "
                               "containing :PHONE")
                    .arg(n);
}

// --- Contacts window ------------------------------------------------------------------

TfmViewContact::TfmViewContact(TFormManager* ownerList, QWidget* owner, QToolBar* mergeTarget, QLabel* countLabel,
                               QLineEdit* searchBox)
    : TViewFormObject(ownerList, owner, DC_CONTACT, SubClassSelect(9), mergeTarget, countLabel, {}, searchBox,
                      [](TViewForm& form) -> std::unique_ptr<TViewData> {
                          // The view data is bound to this form's grid and query, and its class
                          // supplies the contact WHERE clause and the phone search.
                          return std::make_unique<TViewDataContact>(&form, form.CountLabel(), DC_CONTACT,
                                                                    form.DataGrid(), *form.DataQuery());
                      }),
      m_select(SubClassSelect(9)) {
    setObjectName(QStringLiteral("fmViewContact"));
    setWindowTitle(QStringLiteral("Клиенты"));
    // Group captions: ids above 0 get the category prefix, id 0 keeps its bare name, and all are
    // ordered by the caption column.
    m_groupQuery = std::make_unique<fb::DataSet>(
        TDM::instance()->DBTransaction,
        QStringLiteral("SELECT ID, 'Категория ' || NAME AS NAME FROM REFERENCE_LOCAL WHERE TYPE_ID=2001 AND ID>0\r\n"
                       "UNION SELECT ID, NAME FROM REFERENCE_LOCAL WHERE TYPE_ID=2001 AND ID=0 ORDER BY 2"));
    ViewData()->SetRowLimit(500);
    setCalcCells(*this);
    // Each fill rebuilds the nodes, so the saved expanded state is applied again afterwards.
    ViewData()->OnAfterFill = [this] { restoreExpandState(); };
    // User expand and collapse actions are saved as they happen.
    connect(DataGrid(), &QTreeView::expanded, this, [this](const QModelIndex& i) { storeExpandState(i, true); });
    connect(DataGrid(), &QTreeView::collapsed, this, [this](const QModelIndex& i) { storeExpandState(i, false); });
}

TfmViewContact::~TfmViewContact() {
    // The group dataset member is destroyed before the base class parts, so the view data must
    // stop pointing at it first.
    ViewData()->GroupDataSet = nullptr;
}

QString TfmViewContact::SubClassSelect(int subClass) {
    switch (subClass) {
    case 6:
        return contactSelect(false, QStringLiteral("V_CONTACT_BY_CATEGORY"));
    case 7:
        return contactSelect(false, QStringLiteral("V_CONTACT"));
    case 9:
        return contactSelect(true, QStringLiteral("V_CONTACT")) +
               QStringLiteral(" JOIN CONTACT_CATEGORY cc ON cc.CONTACT_ID=m.id and cc.category_id in (1,2,3,4)");
    default:
        // An unknown sub-class gives an empty select, which Refresh takes as a reason to keep the
        // current one.
        return {};
    }
}

void TfmViewContact::Refresh(int subClass, bool force) {
    // Sub-class 0 stands for the default 9.
    const int s = subClass == 0 ? 9 : subClass;
    const QString select = SubClassSelect(s);
    // The dataset keeps its rows unless its select changes: the grid still reads them.
    if (!select.isEmpty() && select != m_select) {
        m_select = select;
        // The query is closed before its SQL is replaced.
        DataQuery()->close();
        DataQuery()->setSql(select);
        TViewData* data = ViewData();
        // Only sub-class 6 shows expandable group nodes. Its rows are linked to groups by
        // CATEGORY_ID and captioned from NAME; the other sub-classes drop the grouping.
        DataGrid()->setRootIsDecorated(s == 6);
        if (s == 6) {
            data->GroupDataSet = m_groupQuery.get();
            data->GroupLinkField = QStringLiteral("CATEGORY_ID");
            data->GroupCaptionField = QStringLiteral("NAME");
        } else {
            data->GroupDataSet = nullptr;
        }
        // A new select always forces a reload, even when the caller did not ask for one.
        force = true;
    }
    TViewFormObject::Refresh(s, force);
}

void TfmViewContact::restoreExpandState() {
    TDM* dm = TDM::instance();
    TViewModel* model = ViewData()->Model();
    // setExpanded emits expanded and collapsed; the flag keeps storeExpandState from writing back
    // the values just read.
    m_restoring = true;
    for (const auto& node : model->TopNodes()) {
        // Stops at the first top node that is not a group, so only a leading run of group nodes is
        // restored.
        if (!node->Values.IsGroup)
            break;
        const QString value = dm ? dm->ReadUserConfig(dm->DBUpdateTransaction, CurrentUser().Id, kExpandSection,
                                                      QString::number(node->Values.Id))
                                 : QString();
        // Only a stored "True", in any letter case, expands a node; a missing value or no TDM
        // instance collapses it.
        DataGrid()->setExpanded(model->IndexOf(node.get()), value.compare(u"True", Qt::CaseInsensitive) == 0);
    }
    m_restoring = false;
}

void TfmViewContact::storeExpandState(const QModelIndex& index, bool expanded) {
    const TViewNode* node = ViewData()->Model()->NodeAt(index);
    TDM* dm = TDM::instance();
    // Skipped while restoring, for rows that are not groups, or when there is no database module.
    if (m_restoring || !node || !node->Values.IsGroup || !dm)
        return;
    dm->WriteUserConfig(dm->DBUpdateTransaction, CurrentUser().Id, kExpandSection, QString::number(node->Values.Id),
                        expanded ? QStringLiteral("True") : QStringLiteral("False"));
}

TfmViewContact* CreateViewContact(TFormManager& manager, QWidget* owner, QLabel* countLabel) {
    return new TfmViewContact(&manager, owner, manager.ViewToolbar(), countLabel, manager.SearchBox());
}

// --- Companies window -----------------------------------------------------------------

TfmViewCompany::TfmViewCompany(TFormManager* ownerList, QWidget* owner, QToolBar* mergeTarget, QLabel* countLabel,
                               QLineEdit* searchBox)
    : TViewFormObject(
          ownerList, owner, DC_COMPANY, Select(), mergeTarget, countLabel,
          [](QWidget* o, TFilterValueList& conditions, quint8 dc, quint8 sub, int fillParam) -> std::unique_ptr<QDialog> {
              // The filter dialog factory builds a company filter, narrowing fillParam to quint8.
              return std::make_unique<TfmFilterCompany>(o, &conditions, dc, sub, quint8(fillParam));
          },
          searchBox,
          [](TViewForm& form) -> std::unique_ptr<TViewData> {
              return std::make_unique<TViewDataCompany>(&form, form.CountLabel(), DC_COMPANY, form.DataGrid(),
                                                        *form.DataQuery());
          }) {
    setObjectName(QStringLiteral("fmViewCompany"));
    setWindowTitle(QStringLiteral("Организации"));
    ViewData()->SetRowLimit(500);
    setCalcCells(*this);
}

// The trailing WHERE (1=1) is always true and gives the select a WHERE clause to which conditions
// can be joined with and.
QString TfmViewCompany::Select() {
    return QStringLiteral("SELECT m.*, om.MARK_COLOR, com.COMMENTS_STR FROM V_COMPANY m\r\n"
                          "LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and "
                          "om.OBJECT_ID=m.ID\r\n"
                          "LEFT JOIN GET_OBJECT_COMMENTS_STR(:DATA_CLASS, m.ID) com ON 1=1\r\n"
                          "WHERE (1=1)");
}

TfmViewCompany* CreateViewCompany(TFormManager& manager, QWidget* owner, QLabel* countLabel) {
    return new TfmViewCompany(&manager, owner, manager.ViewToolbar(), countLabel, manager.SearchBox());
}

// --- Company filter -------------------------------------------------------------------

namespace {

using K = TFilterControlKind;

// Only the type tree has a fill routine. The subtype tree is filled by refillSubtypes from the
// ticked types.
const std::array<TFilterItemRow, 2> kBusinessRows{{
    {.Control = K::CheckTree, .Name = QStringLiteral("tvBUSINESS_TYPE_IDS"), .Field = QStringLiteral("BUSINESS_TYPE_IDS"),
     .Kind = 6, .Fill = TReferenceStrings::FillBusinessTypes},
    {.Control = K::CheckTree, .Name = QStringLiteral("tvBUSINESS_SUBTYPE_IDS"),
     .Field = QStringLiteral("BUSINESS_SUBTYPE_IDS"), .Kind = 6},
}};

// Each date row is a range: Name holds the lower bound's control and Name2 the upper one's.
const std::array<TFilterItemRow, 2> kHistoryRows{{
    {.Control = K::DateEdit, .Name = QStringLiteral("dtREG_DT_MIN"), .Caption = QStringLiteral("Дата создания:"),
     .Field = QStringLiteral("REG_DT"), .Kind = 5, .Name2 = QStringLiteral("dtREG_DT_MAX")},
    {.Control = K::DateEdit, .Name = QStringLiteral("dtEDIT_DT_MIN"),
     .Caption = QStringLiteral("Дата последнего редактирования:"), .Field = QStringLiteral("EDIT_DT"), .Kind = 5,
     .Name2 = QStringLiteral("dtEDIT_DT_MAX")},
}};

// The line layout of the container's grid that holds the widget.
QBoxLayout* lineOf(QWidget* container, QWidget* widget) {
    // Searches only the box layouts placed directly in the container's grid. Gives nullptr when
    // the container has no grid layout or no line holds the widget.
    auto* grid = qobject_cast<QGridLayout*>(container->layout());
    for (int i = 0; grid && i < grid->count(); ++i)
        if (auto* line = qobject_cast<QBoxLayout*>(grid->itemAt(i)->layout()))
            if (line->indexOf(widget) >= 0)
                return line;
    return nullptr;
}

// "с" before the first date of a range and "по" before the second.
void labelRange(QWidget* container, const QString& first, const QString& second) {
    // Each label goes just before its date control in the same line. A control or line that is not
    // found gets no label.
    for (const auto& [name, text] : {std::pair{first, QStringLiteral("с")}, std::pair{second, QStringLiteral("по")}}) {
        auto* widget = container->findChild<QWidget*>(name);
        if (QBoxLayout* line = widget ? lineOf(container, widget) : nullptr)
            line->insertWidget(line->indexOf(widget), new QLabel(text, container));
    }
}

} // namespace

TfmFilterCompany::TfmFilterCompany(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 subClass,
                                   quint8 fillParam)
    : TFilterForm(owner, values, dataClass, subClass, fillParam) {
    setObjectName(QStringLiteral("fmFilterCompany"));
    setWindowTitle(QStringLiteral("Фильтр"));
    auto* content = new QVBoxLayout(ScrollContent());
    auto* business = new QGroupBox(QStringLiteral("Вид деятельности "), ScrollContent());
    business->setObjectName(QStringLiteral("gbBusiness"));
    auto* businessLayout = new QVBoxLayout(business);
    businessLayout->addWidget(new QLabel(QStringLiteral("Вид деятельности:"), business));
    auto* trees = new QWidget(business);
    trees->setObjectName(QStringLiteral("pnBusinessTrees"));
    businessLayout->addWidget(trees);
    // The trees are created inside the pnBusinessTrees panel, so they can be found by object name
    // once built.
    BuildFilterControls(trees, kBusinessRows);
    auto* history = new QGroupBox(QStringLiteral("История "), ScrollContent());
    history->setObjectName(QStringLiteral("gbHistory"));
    BuildFilterControls(history, kHistoryRows);
    labelRange(history, QStringLiteral("dtREG_DT_MIN"), QStringLiteral("dtREG_DT_MAX"));
    labelRange(history, QStringLiteral("dtEDIT_DT_MIN"), QStringLiteral("dtEDIT_DT_MAX"));
    content->addWidget(business);
    content->addWidget(history);
    content->addStretch(1);
    // RegisterItems and refillSubtypes rely on both tree pointers.
    tvBUSINESS_TYPE_IDS = trees->findChild<QTreeView*>(QStringLiteral("tvBUSINESS_TYPE_IDS"));
    tvBUSINESS_SUBTYPE_IDS = trees->findChild<QTreeView*>(QStringLiteral("tvBUSINESS_SUBTYPE_IDS"));

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("pnButtons"));
    auto* buttonsLayout = new QHBoxLayout(buttons);
    auto* btOK = new QPushButton(QStringLiteral("ОК"), buttons);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    auto* btClear = new QPushButton(QStringLiteral("Очистить все поля"), buttons);
    btClear->setObjectName(QStringLiteral("btClear"));
    auto* btCancel = new QPushButton(QStringLiteral("Отмена"), buttons);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttonsLayout->addWidget(btClear);
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(btOK);
    buttonsLayout->addWidget(btCancel);
    // The button row goes at the end of the dialog's existing layout.
    layout()->addWidget(buttons);
    // The dialog closes only when Apply succeeds; otherwise it stays open.
    connect(btOK, &QPushButton::clicked, this, [this] {
        if (Apply())
            accept();
    });
    // Clears every item's value without closing the dialog.
    connect(btClear, &QPushButton::clicked, this, [this] { Items().Clear(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(ScaleValue(420), ScaleValue(480));
}

void TfmFilterCompany::RegisterItems() {
    // The type tree's parent is the trees panel, so the business rows are registered against the
    // same container they were built in.
    RegisterFilterItems(Items(), tvBUSINESS_TYPE_IDS->parentWidget(), kBusinessRows, SubClass);
    RegisterFilterItems(Items(), findChild<QGroupBox*>(QStringLiteral("gbHistory")), kHistoryRows, SubClass);
    // The sub-types follow the ticked types at every click.
    if (auto* types = qobject_cast<TTreeViewParam*>(Items().ItemByControl(tvBUSINESS_TYPE_IDS)
                                                        ? Items().ItemByControl(tvBUSINESS_TYPE_IDS)->Control1
                                                        : nullptr))
        connect(types->Model(), &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                    // Empty roles mean any data may have changed, so a refill happens then as well
                    // as on a check-state change.
                    if (roles.isEmpty() || roles.contains(Qt::CheckStateRole))
                        refillSubtypes(false);
                });
}

void TfmFilterCompany::AfterLoad() {
    // Runs after the saved values are loaded, so the subtype tree is filled from the loaded types
    // and then takes its own saved value.
    refillSubtypes(true);
}

void TfmFilterCompany::refillSubtypes(bool loadValue) {
    TFilterEditItem* types = Items().ItemByControl(tvBUSINESS_TYPE_IDS);
    TFilterEditItem* subtypes = Items().ItemByControl(tvBUSINESS_SUBTYPE_IDS);
    auto* typeTree = types ? qobject_cast<TTreeViewParam*>(types->Control1) : nullptr;
    auto* subtypeTree = subtypes ? qobject_cast<TTreeViewParam*>(subtypes->Control1) : nullptr;
    if (!typeTree || !subtypeTree)
        return;
    const QString typeIds = typeTree->GetCheckedIds();
    // On load, with no type ticked, the subtype tree is not refilled.
    if (loadValue && typeIds.isEmpty())
        return;
    // The ticks are read before FillWith repopulates the tree, so that a click keeps the subtypes
    // already chosen, while a load restores the saved value instead.
    const QString ticked = subtypeTree->GetCheckedIds();
    subtypes->FillWith(TReferenceStrings::FillBusinessSubtypes, typeIds, Items().FillParam, Items().ParentId);
    if (loadValue)
        Items().LoadValue(tvBUSINESS_SUBTYPE_IDS);
    else
        subtypeTree->SetCheckedIds(ticked);
}
