/*
 * A dialog that edits one template block: its caption, the caption's font and colours, and, for
 * block type 1, conditions for selecting into and excluding from the block on two tab pages. Open
 * builds a transaction and an editable record over EXCEL_BLOCK joined to its section, and wires
 * the TEditDataExcel callbacks for load, new record, before post and after post. It also creates
 * the condition storage and filter list on that same transaction. The rows come from kConditions,
 * filtered by the section's data class and by whether the location is a city. ShowBlockEditor runs
 * the dialog and returns the block id once it is accepted.
 */
#include "exchange/template/EditExcelBlock.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/ReferenceIds.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "core/data/ReferenceStrings.h"
#include "exchange/template/EditDataExcel.h"
#include "exchange/template/ExcelTemplateTrees.h"
#include "exchange/template/FontParams.h"
#include "firebird/DataSet.h"
#include "firebird/Transaction.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filter/ViewFieldOptions.h"
#include "framework/filterform/FilterEdit.h"
#include "framework/filterform/FilterItemTable.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Brings the section's DATA_CLASS with the block, so the set of conditions can depend on it.
const char* const kSelect = "SELECT B.*, S.DATA_CLASS FROM EXCEL_BLOCK B\n"
                            "JOIN EXCEL_SECTION S ON S.ID=B.SECTION_ID\n"
                            "WHERE B.ID=:ID;";

// Where a condition applies besides the sheet's kind.
enum class TWhere { Anywhere, City, Region };

// One bit per data class, so class values must stay below 32 for the shift to be defined.
constexpr unsigned kindBit(DataClass dataClass) {
    return 1u << dataClass;
}

// The bits of every offer data class, computed at compile time.
constexpr unsigned kAllKinds = [] {
    unsigned bits = 0;
    for (const DataClass c : kOfferDataClasses)
        bits |= kindBit(c);
    return bits;
}();

// Fill sources take the data class; only offer types use it.
TFilterFill offerTypes(int dataClass) {
    return TReferenceStrings::DealKindsFill(dataClass);
}
TFilterFill purposes(int) {
    return TReferenceStrings::FillPurposes;
}
TFilterFill subregions(int) {
    return TReferenceStrings::FillSubregions;
}
// One fill function per reference kind, so the table can hold plain function pointers.
template <int Kind>
TFilterFill book(int) {
    return TReferenceStrings::Generic(Kind);
}

// One condition of a block: the sheet kinds and location it serves and its filter item.
struct TBlockCondition {
    // Bit mask of data classes, tested with 1 << dataClass.
    unsigned Kinds;
    TWhere Where;
    TFilterControlKind Control;
    const char* Name;
    // Name of a second control, as for the "to" spin edit of a range; empty otherwise.
    const char* Name2;
    const char16_t* Caption;
    const char* Field;
    // Filter value kind copied into the row.
    quint8 Kind;
    // nullptr for controls without a list.
    TFilterFill (*Fill)(int dataClass);
    const char16_t* Prompt = u"";
    const char16_t* Prompt2 = u"";
    // Places the control on the previous control's line.
    bool SameLine = false;
};

// The conditions in the order of their panels; each becomes one item on either page.
// OFFER_TYPE is read as a plain choice and stored as kind 7, which the export renders itself.
const TBlockCondition kConditions[] = {
    {kAllKinds, TWhere::Anywhere, TFilterControlKind::ComboBox, "cbOfferType", "", u"Тип предложения:", "OFFER_TYPE", 1,
     &offerTypes},
    {kindBit(DC_FLAT), TWhere::Anywhere, TFilterControlKind::SpinEdit, "edRoomFrom", "edRoomTo", u"Количество комнат:",
     "ROOM_COUNT", 5, nullptr, u"от", u"до"},
    {kindBit(DC_FLAT), TWhere::Anywhere, TFilterControlKind::CheckBox, "cbCommunal", "", u"Комнаты в коммуналке", "IN_COMMUNAL",
     1, nullptr, u"", u"", true},
    {kindBit(DC_FLAT), TWhere::Anywhere, TFilterControlKind::CheckTree, "tvType", "", u"Тип:", "FLAT_TYPE_ID", 6, &book<refkind::FlatType>},
    {kindBit(DC_HOUSE), TWhere::Anywhere, TFilterControlKind::CheckTree, "tvType", "", u"Тип:", "HOUSE_TYPE_ID", 6, &book<refkind::HouseType>},
    {kindBit(DC_LAND), TWhere::Anywhere, TFilterControlKind::CheckTree, "tvType", "", u"Тип:", "LAND_TYPE_ID", 6, &book<refkind::PlotType>},
    {kAllKinds, TWhere::Region, TFilterControlKind::CheckTree, "tvSubregion", "", u"Район региона:", "SUBREGION_ID", 6,
     &subregions},
    {kAllKinds, TWhere::City, TFilterControlKind::CheckTree, "tvDistrict", "", u"Район города:", "DISTRICT_ID", 6,
     &book<RefKind::Districts>},
    {kindBit(DC_COMMERCE), TWhere::Anywhere, TFilterControlKind::CheckTree, "tvPurpose", "", u"Назначение:", "PURPOSE_IDS", 6,
     &purposes},
};

// Keeps the entries whose mask holds the data class and whose place fits the location: City
// entries only for cities, Region entries only elsewhere, Anywhere entries always. For DC_FLAT in
// a city, the rooms, communal and flat-type entries are kept and the subregion entry is dropped.
std::vector<TFilterItemRow> conditionRows(int dataClass, bool city, bool exclude) {
    std::vector<TFilterItemRow> rows;
    for (const TBlockCondition& c : kConditions) {
        // Classes outside 0..31 get no rows, which also keeps the shift within 32 bits.
        if (dataClass < 0 || dataClass > 31 || !(c.Kinds & (1u << dataClass)))
            continue;
        if ((c.Where == TWhere::City && !city) || (c.Where == TWhere::Region && city))
            continue;
        TFilterItemRow row;
        row.Control = c.Control;
        row.Name = QString::fromLatin1(c.Name);
        row.Name2 = QString::fromLatin1(c.Name2);
        row.Caption = QString::fromUtf16(c.Caption);
        row.Field = QString::fromLatin1(c.Field);
        row.Kind = c.Kind;
        // Both pages get the same rows; only Exclude differs.
        row.Exclude = exclude;
        if (c.Fill)
            row.Fill = c.Fill(dataClass);
        row.Prompt = QString::fromUtf16(c.Prompt);
        row.Prompt2 = QString::fromUtf16(c.Prompt2);
        row.SameLine = c.SameLine;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The check trees share the page's height; their captions stay at their tops.
void stretchTrees(QWidget* page, int minimumHeight) {
    // Expects a grid layout whose column 1 holds, in each row, a layout containing that row's
    // controls; anything else is left as it is.
    auto* grid = qobject_cast<QGridLayout*>(page->layout());
    if (!grid)
        return;
    bool anyTree = false;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QLayoutItem* item = grid->itemAtPosition(r, 1);
        QLayout* line = item ? item->layout() : nullptr;
        bool tree = false;
        for (int i = 0; line && i < line->count(); ++i)
            if (auto* view = qobject_cast<QTreeView*>(line->itemAt(i)->widget())) {
                view->setMinimumHeight(minimumHeight);
                tree = true;
            }
        if (!tree)
            continue;
        anyTree = true;
        grid->setRowStretch(r, 1);
        if (QLayoutItem* label = grid->itemAtPosition(r, 0))
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // Once any tree stretches, rows with nothing in column 1 get no stretch, so the trees take all
    // the spare height.
    if (anyTree)
        for (int r = 0; r < grid->rowCount(); ++r)
            if (!grid->itemAtPosition(r, 1))
                grid->setRowStretch(r, 0);
}

// -1 for a missing field or NULL, which ShowCaptionFont reads as the default colour.
int storedColor(const TEditDataSet& record, const char* name) {
    const int i = record.FieldIndex(QString::fromLatin1(name));
    return i < 0 || record.IsNull(i) ? -1 : int(record.AsInt64(i));
}

int storedInt(const TEditDataSet& record, const char* name, int none) {
    const int i = record.FieldIndex(QString::fromLatin1(name));
    return i < 0 || record.IsNull(i) ? none : int(record.AsInt64(i));
}

} // namespace

// Builds the widgets, then opens the record. For block type 1 it fills the condition lists under
// the location and loads their values. Failures are kept in m_failed rather than raised.
TfmEditExcelBlock::TfmEditExcelBlock(QWidget* owner, qint64 blockId, int blockType, int location, qint64 sectionId)
    : TParentedForm(owner), m_sectionId(sectionId), m_blockType(blockType), m_location(location) {
    setObjectName(QStringLiteral("fmEditExcelBlock"));
    setProperty("HelpContext", 209);
    setWindowTitle(QStringLiteral("Блок"));

    laCaption = new QLabel(QStringLiteral("Заголовок:"), this);
    laCaption->setObjectName(QStringLiteral("laCaption"));
    meCaption = new QPlainTextEdit(this);
    meCaption->setObjectName(QStringLiteral("meCaption"));
    meCaption->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meCaption->setTabChangesFocus(true);
    SetPlainTextMaxLength(meCaption, 255);
    laCaption->setBuddy(meCaption);
    btFont = new QToolButton(this);
    btFont->setObjectName(QStringLiteral("btFont"));
    btFont->setText(QStringLiteral("Аа"));
    btFont->setToolTip(QStringLiteral("Изменить шрифт ..."));
    cbHideCaption = new QCheckBox(QStringLiteral("Скрывать заголовок"), this);
    cbHideCaption->setObjectName(QStringLiteral("cbHideCaption"));
    pcParams = new QTabWidget(this);
    pcParams->setObjectName(QStringLiteral("pcParams"));
    tsInclude = new QWidget;
    tsInclude->setObjectName(QStringLiteral("tsInclude"));
    tsExclude = new QWidget;
    tsExclude->setObjectName(QStringLiteral("tsExclude"));
    pcParams->addTab(tsInclude, QStringLiteral("Параметры отбора в блок"));
    pcParams->addTab(tsExclude, QStringLiteral("Параметры исключения из блока"));
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laCaption);
    auto* caption = new QHBoxLayout;
    caption->addWidget(meCaption, 1);
    caption->addWidget(btFont, 0, Qt::AlignTop);
    layout->addLayout(caption, 1);
    layout->addWidget(cbHideCaption);
    layout->addWidget(pcParams, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    // The caption memo is at least three lines tall.
    meCaption->setMinimumHeight(QFontMetrics(meCaption->font()).lineSpacing() * 3);

    connect(btFont, &QToolButton::clicked, this, &TfmEditExcelBlock::EditFont);
    connect(btOK, &QPushButton::clicked, this, &TfmEditExcelBlock::OkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_failed = !Open(blockId);
    if (!m_failed && m_blockType == 1) {
        // The conditions of both pages: the location is the parent of their lists.
        m_filters->SetParentId(m_location);
        m_filters->Fill();
        // Values reach the controls only when loading the stored conditions succeeded.
        m_params->Load(m_edit->RecordId);
        if (m_params->Failed)
            m_failed = true;
        else
            m_filters->LoadValues();
    }
    if (m_blockType == 1) {
        // Other block types hide the hide-caption box and the conditions and get a shorter window:
        // 449 by 152 before scaling, instead of 449 by 449.
        resize(QSize(ScaleValue(449), ScaleValue(449)).expandedTo(minimumSizeHint()));
    } else {
        cbHideCaption->hide();
        pcParams->hide();
        resize(QSize(ScaleValue(449), ScaleValue(152)).expandedTo(minimumSizeHint()));
    }
}

TfmEditExcelBlock::~TfmEditExcelBlock() {
    // A dialog freed without being closed leaves no new block behind either.
    if (!m_closed && m_edit)
        m_edit->Cancel();
}

qint64 TfmEditExcelBlock::BlockId() const {
    // 0 when no edit binding was created.
    return m_edit ? m_edit->RecordId : 0;
}

bool TfmEditExcelBlock::Open(qint64 blockId) {
    // A missing data module or a database error while building the storage objects is logged and
    // reported as false; the edit binding is made only after these objects exist.
    try {
        TDM* dm = TDM::instance();
        if (!dm)
            throw EInvalidOperation(QStringLiteral("The block editor needs the data module"));
        // The record edits through a new transaction of its own, while the query is made on the
        // data module's DBTransaction.
        m_transaction = std::make_unique<fb::Transaction>(dm->Database);
        m_query = std::make_unique<fb::DataSet>(dm->DBTransaction, QString::fromLatin1(kSelect));
        m_record = std::make_unique<TEditDataSet>(*m_query, *m_transaction, QStringLiteral("EXCEL_BLOCK"),
                                                  QStringList{QStringLiteral("ID")});
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
    m_edit = std::make_unique<TEditDataExcel>(this, *m_record, ::DataClass(0), 0, blockId);
    m_edit->OnAfterLoad = [this] { return AfterLoad(); };
    // The check passes for other block types; for type 1 the filter values must apply.
    m_edit->OnAfterCheck = [this] { return m_blockType != 1 || m_filters->Apply(); };
    m_edit->OnNewRecord = [this](bool) {
        try {
            // Keeps an id already set and otherwise takes a new one from the generator; an id of 0
            // stops the new record.
            const qint64 id = m_edit->RecordId != 0 ? m_edit->RecordId : m_edit->NewExcelId();
            if (id == 0)
                return false;
            m_record->Set(QStringLiteral("ID"), id);
            m_record->Set(QStringLiteral("SECTION_ID"), m_sectionId);
            m_record->Set(QStringLiteral("BLOCK_TYPE"), m_blockType);
            return true;
        } catch (const std::exception& e) {
            WriteErrorLog(e);
            return false;
        }
    };
    m_edit->OnBeforePost = [this] {
        try {
            // Stamps the edit time and writes the font settings as they are, so a colour of -1 is
            // stored as -1, which storedColor reads back as the same default.
            m_record->Set(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
            m_record->Set(QStringLiteral("BG_COLOR"), m_font.BgColor);
            m_record->Set(QStringLiteral("FG_COLOR"), m_font.FgColor);
            m_record->Set(QStringLiteral("FONT_SIZE"), m_font.Size);
            m_record->Set(QStringLiteral("FONT_STYLE"), m_font.Style);
            return true;
        } catch (const std::exception& e) {
            WriteErrorLog(e);
            return false;
        }
    };
    // The conditions go with the block, in its transaction; the save commits both.
    m_edit->OnAfterPost = [this] {
        if (m_blockType != 1)
            return true;
        m_params->Save();
        return !m_params->Failed;
    };

    m_params = std::make_unique<TExcelBlockParams>(*m_transaction);
    m_filters = std::make_unique<TFilterEditList>(this, m_params.get(), 0);
    m_filters->AddEmpty = true;
    // Runs over every value after each apply.
    m_filters->AfterApply = [](TFilterEditList& list) {
        for (int i = 0; i < list.Values->Count(); ++i)
            if (TFilterValue* v = list.Values->GetItem(i); v->FieldName == u"OFFER_TYPE")
                v->Kind = 7;
    };

    // The caption is required and reports itself under the label's text.
    m_edit->AddField(meCaption, QStringLiteral("CAPTION"), laCaption->text(), {}, false, dcfRequired);
    m_edit->AddField(cbHideCaption, QStringLiteral("HIDE_CAPTION"));
    m_edit->Open();
    if (m_edit->Failed)
        return false;
    // Built after the record is opened, since the rows depend on m_dataClass, which AfterLoad sets
    // from DATA_CLASS.
    if (m_blockType == 1)
        BuildConditions();
    return true;
}

bool TfmEditExcelBlock::AfterLoad() {
    try {
        // Missing or NULL fields fall back to no colours (-1), size 10, style 0, data class 0, and
        // the block type given to the constructor.
        m_font.BgColor = storedColor(*m_record, "BG_COLOR");
        m_font.FgColor = storedColor(*m_record, "FG_COLOR");
        m_font.Size = storedInt(*m_record, "FONT_SIZE", 10);
        m_font.Style = storedInt(*m_record, "FONT_STYLE", 0);
        m_dataClass = storedInt(*m_record, "DATA_CLASS", 0);
        m_blockType = storedInt(*m_record, "BLOCK_TYPE", m_blockType);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
    ShowCaptionFont();
    return true;
}

void TfmEditExcelBlock::ShowCaptionFont() {
    QPalette p = meCaption->palette();
    // A colour of -1, or one that StoredColorToQColor returns invalid, falls back to the dialog's
    // own palette colour.
    const QColor bg = m_font.BgColor == -1 ? QColor() : StoredColorToQColor(m_font.BgColor);
    const QColor fg = m_font.FgColor == -1 ? QColor() : StoredColorToQColor(m_font.FgColor);
    p.setColor(QPalette::Base, bg.isValid() ? bg : palette().color(QPalette::Base));
    p.setColor(QPalette::Text, fg.isValid() ? fg : palette().color(QPalette::Text));
    meCaption->setPalette(p);
    // The size stays the memo's own.
    TExcelFont style = m_font;
    style.Size = 0;
    meCaption->setFont(ExcelFontOf(font(), style));
}

void TfmEditExcelBlock::BuildConditions() {
    // A city's location is an entry of the cities book; anything else is taken as a region.
    bool city = false;
    if (TReferenceList* refs = TReferenceList::instance())
        city = refs->GetValueInt(0, RefKind::Cities, m_location, rfID) != 0;
    // Each page builds its own controls from the same rows. The trees become tristate, the items
    // are registered with the shared filter list, and the trees stretch with a minimum of 60
    // pixels before scaling.
    for (QWidget* page : {tsInclude, tsExclude}) {
        const std::vector<TFilterItemRow> rows = conditionRows(m_dataClass, city, page == tsExclude);
        BuildFilterControls(page, rows);
        for (QTreeView* tree : page->findChildren<QTreeView*>())
            MarkTristateTree(tree);
        RegisterFilterItems(*m_filters, page, rows);
        stretchTrees(page, ScaleValue(60));
        if (auto* offer = page->findChild<QComboBox*>(QStringLiteral("cbOfferType")))
            offer->setMaxVisibleItems(20);
    }
}

void TfmEditExcelBlock::EditFont() {
    // The caption is redrawn only when EditFontParams returns true.
    if (EditFontParams(this, m_font))
        ShowCaptionFont();
}

void TfmEditExcelBlock::OkClick() {
    // A failed save shows the error message; a save refused without Failed leaves the dialog open
    // with no message.
    if (m_edit->Save())
        accept();
    else if (m_edit->Failed)
        ShowErrorMessage(this);
}

void TfmEditExcelBlock::done(int result) {
    // Runs on every close, accept or reject; m_closed makes the cancel happen only once and tells
    // the destructor not to repeat it.
    if (!m_closed && m_edit) {
        m_closed = true;
        m_edit->Cancel();
    }
    TParentedForm::done(result);
}

bool ShowBlockEditor(QWidget* owner, qint64& blockId, int blockType, int location, qint64 sectionId) {
    // blockId is read to open the block and written only on acceptance; a failed open or a cancel
    // returns false.
    TfmEditExcelBlock dialog(owner, blockId, blockType, location, sectionId);
    if (dialog.Failed()) {
        ShowErrorMessage(owner);
        return false;
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    blockId = dialog.BlockId();
    return true;
}
