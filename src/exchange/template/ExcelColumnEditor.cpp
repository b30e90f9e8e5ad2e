/*
 * Edits one TExcelColumn in place. ShowColumn fills the controls from the column and decides which
 * panel and pages apply to its kind: a composite column gets only the separator panel, and other
 * columns get the units, abbreviation, replacement and per-block value pages as they apply. Cell
 * display settings are edited through a working copy, m_cell. OkClick alone writes the controls,
 * lists and m_cell back into the column before accepting, so cancelling leaves the column
 * unchanged. A thousands-of-roubles unit is held in the lists as a negative id and stored as the
 * positive id with a divisor.
 */
#include "exchange/template/ExcelColumnEditor.h"

#include "core/base/ReferenceIds.h"
#include "core/data/CurrentUser.h"
#include "core/data/References.h"
#include "exchange/template/ExcelListTrees.h"
#include "exchange/template/TemplateWidgets.h"
#include "framework/choice/CheckedComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The books of prices whose first unit list offers thousands of roubles: the negative id of
// their rouble entry stands for it and is stored as the rouble with a divisor of 1000.
constexpr int kPriceBook = refkind::PriceCurrency;
constexpr int kPriceBook2 = refkind::RentCurrency;
constexpr qint64 kThousandRoubles = -refid::PriceRouble;
constexpr qint64 kThousandRoubles2 = -refid::RentRouble;
constexpr double kThousand = 1000;

// True only for the two books that carry a thousands entry.
bool hasThousands(int book) {
    return book == kPriceBook || book == kPriceBook2;
}

// A line edit named for lookup, limited to maxLength characters.
QLineEdit* edit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

// Gives the page a vertical layout with a caption label above a tree. The tree takes all spare
// height, and the label is named after the tree with "Label" added.
QTreeView* listTree(QWidget* page, const char* name, const QString& caption) {
    auto* layout = new QVBoxLayout(page);
    auto* l = new QLabel(caption, page);
    l->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    layout->addWidget(l);
    auto* tree = new QTreeView(page);
    tree->setObjectName(QLatin1String(name));
    l->setBuddy(tree);
    layout->addWidget(tree, 1);
    return tree;
}

// The list's item with that id, else its first item when it has any.
void selectId(QComboBox* box, const TIdList& ids, qint64 id) {
    const int index = ids.IndexOf(id);
    // An empty box gets -1, so nothing is shown, and chosenId then gives 0.
    box->setCurrentIndex(index >= 0 ? index : (box->count() > 0 ? 0 : -1));
}

// Maps the current index through the id list. Index -1, or an index past the list's end, gives 0,
// which is stored as no unit.
qint64 chosenId(const QComboBox* box, const TIdList& ids) {
    const int index = box->currentIndex();
    return index >= 0 && index < ids.count() ? ids.GetId(index) : 0;
}

} // namespace

TfmEditExcelColumn::TfmEditExcelColumn(QWidget* owner, TExcelColumn& column, int location)
    : TParentedForm(owner), m_column(column), m_location(location), m_replaces(column.IsBoolean) {
    setObjectName(QStringLiteral("fmEditExcelColumn"));
    setProperty("HelpContext", 205);
    setWindowTitle(QStringLiteral("Колонка"));
    auto* layout = new QVBoxLayout(this);

    auto* fields = new QGridLayout;
    laFieldCaption = TemplateLabel(this, "laFieldCaption", QStringLiteral("Поле базы данных:"));
    laField = TemplateLabel(this, "laField", QString());
    QFont bold = laField->font();
    bold.setBold(true);
    laField->setFont(bold);
    laCaption = TemplateLabel(this, "laCaption", QStringLiteral("Заголовок в шапке таблицы:"));
    edCaption = edit(this, "edCaption", 50);
    laPrefix = TemplateLabel(this, "laPrefix", QStringLiteral("Подставлять перед значением символы:"));
    edPrefix = edit(this, "edPrefix", 50);
    laSuffix = TemplateLabel(this, "laSuffix", QStringLiteral("Подставлять после значения символы:"));
    edSuffix = edit(this, "edSuffix", 50);
    laCaption->setBuddy(edCaption);
    laPrefix->setBuddy(edPrefix);
    laSuffix->setBuddy(edSuffix);
    fields->addWidget(laFieldCaption, 0, 0);
    fields->addWidget(laField, 0, 1);
    fields->addWidget(laCaption, 1, 0);
    fields->addWidget(edCaption, 1, 1);
    fields->addWidget(laPrefix, 2, 0);
    fields->addWidget(edPrefix, 2, 1);
    fields->addWidget(laSuffix, 3, 0);
    fields->addWidget(edSuffix, 3, 1);
    fields->setColumnStretch(1, 1);
    layout->addLayout(fields);

    pnSeparator = new QWidget(this);
    pnSeparator->setObjectName(QStringLiteral("pnSeparator"));
    auto* separatorRow = new QHBoxLayout(pnSeparator);
    separatorRow->setContentsMargins(0, 0, 0, 0);
    auto* laSeparator = TemplateLabel(pnSeparator, "laSeparator", QStringLiteral("Разделитель составной колонки:"));
    edSeparator = edit(pnSeparator, "edSeparator", 10);
    laSeparator->setBuddy(edSeparator);
    separatorRow->addWidget(laSeparator);
    separatorRow->addWidget(edSeparator);
    separatorRow->addStretch(1);
    layout->addWidget(pnSeparator);

    pcPages = new QTabWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    tsUnits = new QWidget(pcPages);
    tsUnits->setObjectName(QStringLiteral("tsUnits"));
    auto* units = new QVBoxLayout(tsUnits);
    cbUseUnit = new QCheckBox(QStringLiteral("Подставлять единицы измерения"), tsUnits);
    cbUseUnit->setObjectName(QStringLiteral("cbUseUnit"));
    laUnits = TemplateLabel(tsUnits, "laUnits", QStringLiteral("Показывать значение в:"));
    cbUnit = new QComboBox(tsUnits);
    cbUnit->setObjectName(QStringLiteral("cbUnit"));
    cbUnit2 = new QComboBox(tsUnits);
    cbUnit2->setObjectName(QStringLiteral("cbUnit2"));
    laUnits->setBuddy(cbUnit);
    auto* unitLists = new QHBoxLayout;
    unitLists->addWidget(laUnits);
    unitLists->addWidget(cbUnit);
    unitLists->addWidget(cbUnit2);
    unitLists->addStretch(1);
    units->addWidget(cbUseUnit);
    units->addLayout(unitLists);
    units->addStretch(1);
    pcPages->addTab(tsUnits, QStringLiteral("Единицы измерения"));
    tsSocrs = new QWidget(pcPages);
    tsSocrs->setObjectName(QStringLiteral("tsSocrs"));
    tvSocrs = listTree(tsSocrs, "tvSocrs", QStringLiteral("Сокращения:"));
    pcPages->addTab(tsSocrs, QStringLiteral("Сокращения"));
    tsReplaces = new QWidget(pcPages);
    tsReplaces->setObjectName(QStringLiteral("tsReplaces"));
    tvReplaces = listTree(tsReplaces, "tvReplaces", QStringLiteral("Заменять значения:"));
    pcPages->addTab(tsReplaces, QStringLiteral("Замены"));
    tsBlockValues = new QWidget(pcPages);
    tsBlockValues->setObjectName(QStringLiteral("tsBlockValues"));
    tvBlockValues = listTree(tsBlockValues, "tvBlockValues", QStringLiteral("Значение колонки в зависимости от блока:"));
    pcPages->addTab(tsBlockValues, QStringLiteral("Значение колонки в блоках"));
    layout->addWidget(pcPages, 1);

    auto* buttons = new QHBoxLayout;
    btCellParams = new QPushButton(QStringLiteral("Параметры отображения"), this);
    btCellParams->setObjectName(QStringLiteral("btCellParams"));
    // None of the buttons is auto-default, so Enter does not press whichever button has focus.
    btCellParams->setAutoDefault(false);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setAutoDefault(false);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    buttons->addWidget(btCellParams);
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    connect(btCellParams, &QPushButton::clicked, this, &TfmEditExcelColumn::EditCellSettings);
    connect(btOK, &QPushButton::clicked, this, &TfmEditExcelColumn::OkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Ticking unit substitution hides the conversion lists, and clearing it shows them again.
    connect(cbUseUnit, &QCheckBox::toggled, this, &TfmEditExcelColumn::ShowUnitLists);

    resize(QSize(ScaleValue(505), ScaleValue(561)).expandedTo(sizeHint()));
    // ShowColumn runs after the initial resize because a composite column shrinks the height
    // again.
    ShowColumn();
}

TfmEditExcelColumn::~TfmEditExcelColumn() = default;

void TfmEditExcelColumn::ShowColumn() {
    TExcelColumn& c = m_column;
    laField->setText(c.DEFAULT_CAPTION);
    edCaption->setText(c.CAPTION);
    edPrefix->setText(c.PREFIX);
    edSuffix->setText(c.SUFFIX);
    // m_cell is the working copy edited through EditCellSettings. It reaches the column only in
    // OkClick.
    m_cell = TExcelCellParams{c.WIDTH, c.ALIGN, c.WORD_WRAP, c.Font};

    // Members take their caption and cell settings from their composite column.
    const bool topLevel = c.GROUP_ID == 0;
    for (QWidget* w : {static_cast<QWidget*>(laCaption), static_cast<QWidget*>(edCaption),
                       static_cast<QWidget*>(btCellParams)})
        w->setEnabled(topLevel);

    if (c.IsComposite()) {
        pnSeparator->show();
        pcPages->hide();
        edSeparator->setText(c.SEPARATOR);
        // The dialog ends below the separator panel.
        resize(width(), minimumSizeHint().height());
        return;
    }
    pnSeparator->hide();
    // The units page shows only with a unit, the abbreviation page only with a lookup, and the
    // replacement page for every column except a constant one. The block values page always shows.
    pcPages->setTabVisible(pcPages->indexOf(tsUnits), c.HasUnit());
    pcPages->setTabVisible(pcPages->indexOf(tsSocrs), c.HasLookup());
    pcPages->setTabVisible(pcPages->indexOf(tsReplaces), !c.IsConstant());
    pcPages->setTabVisible(pcPages->indexOf(tsBlockValues), true);

    if (c.IsConstant()) {
        // A constant column's value is typed where the suffix would be.
        laPrefix->hide();
        edPrefix->hide();
        laSuffix->setText(QStringLiteral("Значение колонки по умолчанию:"));
    }

    if (c.HasLookup()) {
        // The agency id is passed as the filter value. Users and filials are matched on rfEXTRA_3
        // and agencies on rfID, so the agency list holds only the current agency.
        const int agency = CurrentUser().AgencyId;
        // Users, filials and agencies: only the current user's agency.
        if (c.LOOKUP_ID == RefKind::Users || c.LOOKUP_ID == RefKind::Filials)
            m_socrs.LoadReferenceWhere(c.LOOKUP_ID, m_location, QString::number(agency), rfEXTRA_3, c.LOOKUP_FIELD);
        else if (c.LOOKUP_ID == RefKind::Agencies)
            m_socrs.LoadReferenceWhere(c.LOOKUP_ID, m_location, QString::number(agency), rfID, c.LOOKUP_FIELD);
        else
            m_socrs.LoadReference(c.LOOKUP_ID, m_location, c.LOOKUP_FIELD);
        // The column's stored abbreviation list is laid over the loaded entries before the tree is
        // bound to them.
        m_socrs.ApplySocrList(c.SocrList());
        m_socrTree = BindSocrTree(tvSocrs, m_socrs);
    } else if (c.HasUnit()) {
        FillUnits();
    }

    if (!c.IsConstant()) {
        // The list is keyed with the caption as shown here, while OkClick reads it back with the
        // edited caption.
        m_replaces.ApplyReplaceList(edCaption->text(), c.REPLACE_LIST);
        m_replaceTree =
            BindReplaceTree(tvReplaces, m_replaces, {QStringLiteral("Значение"), QStringLiteral("Заменять на")});
    }
    m_blockValues.ApplyReplaceList(QString(), c.BLOCK_VALUE_LIST);
    m_blockTree = BindReplaceTree(tvBlockValues, m_blockValues, {QStringLiteral("№ блока"), QStringLiteral("Значение")});
}

void TfmEditExcelColumn::FillUnits() {
    const TExcelColumn& c = m_column;
    // With no reference list, both unit lists stay empty apart from any thousands entry added
    // below.
    const TReferenceList* refs = TReferenceList::instance();
    cbUseUnit->setChecked(c.USE_UNIT);
    if (refs) {
        TComboBoxStrings first(cbUnit);
        refs->Fill(first, &m_unitIds, 0, c.UNIT_REF_ID, 0, rfNAME);
        TComboBoxStrings second(cbUnit2);
        refs->Fill(second, &m_unit2Ids, 0, c.UNIT2_REF_ID, 0, rfNAME);
    }
    // The thousands entry goes first in both the box and m_unitIds, so box indices and ids still
    // line up.
    if (hasThousands(c.UNIT_REF_ID)) {
        cbUnit->insertItem(0, QStringLiteral("тыс.р."));
        m_unitIds.Insert(0, c.UNIT_REF_ID == kPriceBook ? kThousandRoubles : kThousandRoubles2);
    }
    // A stored thousands choice is the unit with a divisor.
    selectId(cbUnit, m_unitIds, c.DIV_BY != 0 ? -c.RECALC_UNIT_ID : c.RECALC_UNIT_ID);
    selectId(cbUnit2, m_unit2Ids, c.RECALC_UNIT2_ID);
    ShowUnitLists();
}

void TfmEditExcelColumn::ShowUnitLists() {
    // The conversion lists show only when units are not substituted, and each list only when its
    // book is set.
    const bool convert = !cbUseUnit->isChecked();
    laUnits->setVisible(convert && m_column.UNIT_REF_ID != 0);
    cbUnit->setVisible(convert && m_column.UNIT_REF_ID != 0);
    cbUnit2->setVisible(convert && m_column.UNIT2_REF_ID != 0);
}

void TfmEditExcelColumn::EditCellSettings() {
    // The cell dialog works on a copy, so cancelling it leaves m_cell as it was.
    TExcelCellParams params = m_cell;
    if (EditCellParams(this, params))
        m_cell = params;
}

void TfmEditExcelColumn::OkClick() {
    TExcelColumn& c = m_column;
    c.CAPTION = edCaption->text();
    c.PREFIX = edPrefix->text();
    c.SUFFIX = edSuffix->text();
    c.WIDTH = m_cell.Width;
    c.ALIGN = m_cell.Align;
    c.WORD_WRAP = m_cell.WordWrap;
    c.Font = m_cell.Font;
    // A composite column stores only its separator besides the common fields; it has no lists to
    // read.
    if (c.IsComposite()) {
        c.SEPARATOR = edSeparator->text();
        accept();
        return;
    }
    if (c.HasLookup()) {
        // EndEdit ends any edit still open in the tree, and must run before the list is read back.
        m_socrTree->EndEdit();
        c.SetSocrList(m_socrs.GetSocrList());
    } else if (c.HasUnit()) {
        c.USE_UNIT = cbUseUnit->isChecked();
        // The divisor is cleared on every OK and set again only for a thousands choice.
        c.DIV_BY = 0;
        if (c.USE_UNIT) {
            c.RECALC_UNIT_ID = 0;
            c.RECALC_UNIT2_ID = 0;
        } else {
            // A book without entries leaves no choice: no target unit.
            c.RECALC_UNIT_ID = c.UNIT_REF_ID != 0 ? chosenId(cbUnit, m_unitIds) : 0;
            // With the price book, a chosen id of -refid::PriceRouble is stored as
            // refid::PriceRouble with a divisor of 1000.
            if (hasThousands(c.UNIT_REF_ID) && c.RECALC_UNIT_ID < 0) {
                c.RECALC_UNIT_ID = -c.RECALC_UNIT_ID;
                c.DIV_BY = kThousand;
            }
            c.RECALC_UNIT2_ID = c.UNIT2_REF_ID != 0 ? chosenId(cbUnit2, m_unit2Ids) : 0;
        }
    }
    if (!c.IsConstant()) {
        m_replaceTree->EndEdit();
        c.REPLACE_LIST = m_replaces.GetReplaceList(edCaption->text());
    }
    // Every column kind except composite stores its per-block values, keyed with an empty caption
    // as in ShowColumn.
    m_blockTree->EndEdit();
    c.BLOCK_VALUE_LIST = m_blockValues.GetReplaceList(QString());
    accept();
}

// True on OK, and the column then holds the edits; on cancel it is untouched.
bool ShowColumnEditor(QWidget* owner, TExcelColumn& column, int location) {
    TfmEditExcelColumn dialog(owner, column, location);
    return dialog.exec() == QDialog::Accepted;
}
