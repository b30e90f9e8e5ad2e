/*
 * Builds the legal-aspects editing frames for estate objects and demands, plus a demand frame for
 * attached files and web links. Each constructor creates Qt widgets and lays them out line by line
 * with the shared grid helpers. BindFields then hands a list of TFrameField rows to
 * BindFrameFields, tying each control, group heading or detail list to a dataset column.
 * TAgreementBlock is a reusable group of widgets owned by its frame as a QObject child; it
 * supplies its own rows, captions and enable rules, which TfrObjectLaw and TfrDemandLaw merge into
 * theirs. UpdateControls recomputes enabled and visible state from the current combo ids, and
 * TfrObjectLaw::BeforePost merges the auction date and time boxes into one column before saving.
 */
#include "editing/frames/LawFrames.h"

#include "core/base/ReferenceIds.h"
#include "core/data/ReferenceStrings.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EstateEditor.h"
#include "editing/base/ScrollNavigator.h"
#include "editing/details/ObjectFiles.h"
#include "editing/details/ObjectLawDocs.h"
#include "editing/details/ObjectWebLinks.h"
#include "editing/frames/FrameBindings.h"
#include "framework/edit/ControlEvents.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {


// Names the widget and, when a width is given, sets its minimum width scaled by the parent's scale
// factor; for example width 200 at scale 1.5 gives 300. A width of 0 or less leaves the minimum
// width alone. The parent must already be set, because the scale is read from it. The widget is
// returned with its own type so that calls can be chained.
template <class W> W* named(W* widget, const char* name, int width = 0) {
    widget->setObjectName(QLatin1String(name));
    if (width > 0)
        widget->setMinimumWidth(int(width * ScaleOf(widget->parentWidget())));
    return widget;
}

// Combo box with a default scaled minimum width of 200, which callers narrow or widen per field.
QComboBox* newLawCombo(QWidget* parent, const char* name, int width = 200) {
    return named(new QComboBox(parent), name, width);
}

// Line edit with a default scaled minimum width of 250.
QLineEdit* newLawEdit(QWidget* parent, const char* name, int width = 250) {
    return named(new QLineEdit(parent), name, width);
}

QPlainTextEdit* newMemo(QWidget* parent, const char* name) {
    auto* memo = named(new QPlainTextEdit(parent), name, 300);
    memo->setFixedHeight(int(48 * ScaleOf(parent)));
    return memo;
}

// Flat list view for file lists: no root decoration and a height fixed at 72 scaled pixels, with a
// minimum width of 250.
QTreeView* newFileTree(QWidget* parent, const char* name) {
    auto* tree = named(new QTreeView(parent), name, 250);
    tree->setRootIsDecorated(false);
    tree->setFixedHeight(int(72 * ScaleOf(parent)));
    return tree;
}

// No width is passed, so the button keeps its natural size.
QPushButton* newLawButton(const QString& caption, QWidget* parent, const char* name) {
    return named(new QPushButton(caption, parent), name);
}

TDateEdit* newDate(QWidget* parent, const char* name) {
    return named(new TDateEdit(parent), name);
}

// Selected reference id of a combo as the edit data knows it; every enable rule below compares
// this id with refid constants.
qint64 comboId(TEditDataEstate& data, QWidget* box) {
    return data.GetComboId(box);
}

bool isOneOf(qint64 id, qint64 a, qint64 b) {
    return id == a || id == b;
}

} // namespace

// Creates the caption and four deal-kind check boxes, writes them through the out pointers, and
// lays them out in two rows. All five out pointers must be valid, because they are written before
// AddGridLine reads them back.
void AddDealKindLine(QWidget* frame, const QString& caption, QLabel** label, QCheckBox** rent, QCheckBox** subrent,
                     QCheckBox** rentBuy, QCheckBox** sale) {
    *label = NewCaption(caption, frame, "laDeal");
    *rent = named(new QCheckBox(QStringLiteral("Аренда"), frame), "ckdeal_rent");
    *subrent = named(new QCheckBox(QStringLiteral("Субаренда"), frame), "ckdeal_subrent");
    *rentBuy = named(new QCheckBox(QStringLiteral("Аренда с правом выкупа"), frame), "ckdeal_rent_buy");
    *sale = named(new QCheckBox(QStringLiteral("Купля-продажа"), frame), "ckdeal_sale");
    // The nullptr leaves the caption column empty on the second row, so the last two check boxes
    // line up under the first two.
    AddGridLine(frame, {{*label, *rent, *subrent}, {nullptr, *rentBuy, *sale}});
}

// Lays out an optional heading row, then a row holding the caption, the list and a column of
// buttons. Either the heading or the caption may be null, and the button list may be empty. The
// buttons are reparented into their own column widget.
TPanel* AddListLine(QWidget* frame, QLabel* heading, QLabel* caption, QWidget* list, const QList<QWidget*>& buttons) {
    auto* column = new QWidget(frame);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    for (QWidget* b : buttons) {
        b->setParent(column);
        stack->addWidget(b);
    }
    // The stretch below the buttons keeps them packed at the top of the column, however tall the
    // list is.
    stack->addStretch(1);
    // Top alignment keeps the caption beside the list's first row instead of centring it against
    // the list's height.
    if (caption)
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The returned panel is the frame line built here, so callers can keep it, though the callers
    // in this file do not.
    TPanel* line = heading ? AddGridLine(frame, {{heading}, {caption, list, column}})
                           : AddGridLine(frame, {{caption, list, column}});
    // The heading is re-added spanning one row and three columns, so it stretches over the
    // caption, list and button columns. This only happens when the line's layout is a QGridLayout;
    // otherwise the heading stays in its single cell.
    if (heading)
        if (auto* grid = qobject_cast<QGridLayout*>(line->layout())) {
            grid->removeWidget(heading);
            grid->addWidget(heading, 0, 0, 1, 3);
        }
    return line;
}

// --- TAgreementBlock -------------------------------------------------------------------------------

TAgreementBlock::TAgreementBlock(TEditFrameEstate* frame, const QString& heading)
    : QObject(frame), m_frame(frame) {
    // laHeading is created only for a non-empty heading. The check below and the navigator code in
    // TfrObjectLaw rely on this.
    if (!heading.isEmpty()) {
        laHeading = new QLabel(heading, frame);
        QFont bold = laHeading->font();
        bold.setBold(true);
        laHeading->setFont(bold);
    }
    laAgreement_id = NewCaption(QStringLiteral("Договор на услуги агентства:"), frame, "laAgreement_id");
    cbAgreement_id = newLawCombo(frame, "cbAgreement_id");
    if (laHeading) {
        // With a heading, the agreement combo shares a grid with it, and the heading is then
        // re-added spanning both columns. Without a heading, the combo gets a plain edit line.
        TPanel* line = AddGridLine(frame, {{laHeading}, {laAgreement_id, cbAgreement_id}});
        if (auto* grid = qobject_cast<QGridLayout*>(line->layout())) {
            grid->removeWidget(laHeading);
            grid->addWidget(laHeading, 0, 0, 1, 2);
        }
    } else {
        AddEditLine(frame, {laAgreement_id, cbAgreement_id});
    }
    laAgreement_Num = NewCaption(QStringLiteral("Номер договора:"), frame, "laAgreement_Num");
    edAgreement_Num = newLawEdit(frame, "edAgreement_Num", 150);
    AddEditLine(frame, {laAgreement_Num, edAgreement_Num});
    laAGREEMENT_WRITE_DT = NewCaption(QStringLiteral("Дата заключения договора:"), frame, "laAGREEMENT_WRITE_DT");
    dtAGREEMENT_WRITE_DT = newDate(frame, "dtAGREEMENT_WRITE_DT");
    AddEditLine(frame, {laAGREEMENT_WRITE_DT, dtAGREEMENT_WRITE_DT});
    laAgreement_finish_Dt = NewCaption(QStringLiteral("Срок действия договора:"), frame, "laAgreement_finish_Dt");
    laAgreementTo = NewCaption(QStringLiteral("до"), frame, "laAgreementTo");
    dtAgreement_finish_Dt = newDate(frame, "dtAgreement_finish_Dt");
    AddEditLine(frame, {laAgreement_finish_Dt, laAgreementTo, dtAgreement_finish_Dt});
    laDogFiles = NewCaption(QStringLiteral("Файлы договора:"), frame, "laDogFiles");
    gdDogFiles = newFileTree(frame, "gdDogFiles");
    btAddDogFile = newLawButton(QStringLiteral("Добавить"), frame, "btAddDogFile");
    btDeleteDogFile = newLawButton(QStringLiteral("Удалить"), frame, "btDeleteDogFile");
    AddListLine(frame, nullptr, laDogFiles, gdDogFiles, {btAddDogFile, btDeleteDogFile});
    // Exposed so that the owning frame can align these captions together with its own.
    Captions = {laAgreement_id, laAgreement_Num, laAGREEMENT_WRITE_DT, laAgreement_finish_Dt, laDogFiles};

    // The file-list controller is tied to the frame's transaction, object id and data class, and
    // drives the tree with the add and delete buttons.
    auto files = std::make_unique<TObjectFileDVC>(frame->Transaction(), btDeleteDogFile, btAddDogFile, 2,
                                                  frame->ObjectId(), frame->GetDataClass(), gdDogFiles);
    // The raw pointer is taken before the move, because files is empty afterwards. m_files owns
    // the controller and DogFiles only views it.
    DogFiles = files.get();
    m_files = std::move(files);

    // focusChanged fires for every focus change in the application, so the handler filters on the
    // box being left. Tying the connection to this ends it when the block is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old == dtAGREEMENT_WRITE_DT || old == dtAgreement_finish_Dt)
            DateExit(old, now);
    });
}

TAgreementBlock::~TAgreementBlock() = default;

// Builds a fresh list on each call, so each frame can move the rows into its own list.
std::vector<TFrameField> TAgreementBlock::Rows() {
    std::vector<TFrameField> rows;
    // The agreement combo is the only agreement row with a reference list; the dates and the
    // number are plain columns.
    rows.push_back({cbAgreement_id, "AGREEMENT_ID", TReferenceStrings::Generic(refkind::Agreement), CaptionOf(laAgreement_id)});
    rows.push_back({dtAgreement_finish_Dt, "AGREEMENT_FINISH_DT", {}, CaptionOf(laAgreement_finish_Dt), true});
    rows.push_back({edAgreement_Num, "AGREEMENT_NUM", {}, CaptionOf(laAgreement_Num), true});
    rows.push_back({dtAGREEMENT_WRITE_DT, "AGREEMENT_WRITE_DT", {}, CaptionOf(laAGREEMENT_WRITE_DT), true});
    // The file row has no column name; its Detail points at the unique_ptr that owns the file
    // controller, which stays owned by this block.
    TFrameField files{gdDogFiles, QString()};
    files.Detail = &m_files;
    rows.push_back(std::move(files));
    return rows;
}

// Makes the agreement combo's value the switch for the whole block. Only ExclusiveForTerm or
// NonExclusiveForTerm enables the finish date, and that state then enables or disables the number,
// the write date, the captions and the file list. The combo and its own caption are never touched
// here, so the user can always change the agreement type. An empty combo, or any other id,
// disables everything else in the block.
void TAgreementBlock::UpdateControls(TEditDataEstate& data) {
    dtAgreement_finish_Dt->setEnabled(
        isOneOf(comboId(data, cbAgreement_id), refid::ExclusiveForTerm, refid::NonExclusiveForTerm));
    // Reading isEnabled back, rather than reusing the computed value, also makes term false while
    // an ancestor widget is disabled, because Qt reports children of a disabled widget as
    // disabled.
    const bool term = dtAgreement_finish_Dt->isEnabled();
    for (QWidget* w : {static_cast<QWidget*>(edAgreement_Num), static_cast<QWidget*>(dtAGREEMENT_WRITE_DT),
                       static_cast<QWidget*>(laAgreement_Num), static_cast<QWidget*>(laAGREEMENT_WRITE_DT),
                       static_cast<QWidget*>(laAgreement_finish_Dt), static_cast<QWidget*>(laAgreementTo),
                       static_cast<QWidget*>(laDogFiles)})
        w->setEnabled(term);
    // The file controller has its own enable switch, which covers its buttons as well as the tree.
    if (DogFiles)
        DogFiles->SetEnabled(term);
}

// Runs the shared date check with this block's two date boxes.
void TAgreementBlock::DateExit(QWidget* left, QWidget* now) {
    CheckAgreementDates(left, now, dtAGREEMENT_WRITE_DT, dtAgreement_finish_Dt);
}

// Returns true only when it has warned the user. It warns when focus leaves either date box for a
// widget in the same window, both dates are valid, and the finish date falls strictly before the
// write date. A finish date one day before the write date warns; equal dates pass. An empty or
// invalid date never warns, and a null date box counts as an invalid date.
bool CheckAgreementDates(QWidget* left, QWidget* now, const TDateEdit* written, const TDateEdit* finish) {
    // Moving between the two dates is no leaving; nor is the window losing the focus.
    if (!left || !now || now == written || now == finish || now->window() != left->window())
        return false;
    const QDate writtenDate = written ? written->Date() : QDate();
    const QDate finishDate = finish ? finish->Date() : QDate();
    if (!writtenDate.isValid() || !finishDate.isValid() || finishDate >= writtenDate)
        return false;
    ShowSystemMessageBox(left->window(),
                         QStringLiteral("Срок действия договора не может быть ранее, чем дата заключения договора"),
                         QStringLiteral("Внимание"), MsgIcon::Warning);
    // Focus goes back to the box being left, so the user stays on the wrong date until it is
    // corrected.
    left->setFocus();
    return true;
}

// --- TfrObjectLaw ----------------------------------------------------------------------------------

TfrObjectLaw::TfrObjectLaw(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction)
    : TEditFrameEstate(panel, id, dataClass, transaction) {
    // The object name is set first, before any child is created.
    setObjectName(QStringLiteral("frObjectLaw"));
    laPROJECT_DECLARATION_LINK =
        NewCaption(QStringLiteral("Ссылка на проектную декларацию:"), this, "laPROJECT_DECLARATION_LINK");
    edPROJECT_DECLARATION_LINK = newLawEdit(this, "edPROJECT_DECLARATION_LINK", 300);
    AddEditLine(this, {laPROJECT_DECLARATION_LINK, edPROJECT_DECLARATION_LINK});
    laREALIZATION_WAY_ID = NewCaption(QStringLiteral("Способ реализации:"), this, "laREALIZATION_WAY_ID");
    cbREALIZATION_WAY_ID = newLawCombo(this, "cbREALIZATION_WAY_ID");
    AddEditLine(this, {laREALIZATION_WAY_ID, cbREALIZATION_WAY_ID});

    // The auction is one line of the group: shown and hidden as a whole.
    auto* auction = new QLabel(QStringLiteral("Аукцион "), this);
    QFont bold = auction->font();
    bold.setBold(true);
    auction->setFont(bold);
    laAUCTION_INITIAL_PRICE = NewCaption(QStringLiteral("Начальная цена:"), this, "laAUCTION_INITIAL_PRICE");
    edAUCTION_INITIAL_PRICE = named(new TSpinEdit(this), "edAUCTION_INITIAL_PRICE", 110);
    cbAUCTION_CURRENCY_ID = newLawCombo(this, "cbAUCTION_CURRENCY_ID", 80);
    auto* laAdvance = NewCaption(QStringLiteral("Сумма задатка:"), this, "laAUCTION_ADVANCE");
    edAUCTION_ADVANCE = named(new TSpinEdit(this), "edAUCTION_ADVANCE", 110);
    laAUCTION_ADVANCE_Currency = NewCaption(QStringLiteral("р."), this, "laAUCTION_ADVANCE_Currency");
    auto* laStep = NewCaption(QStringLiteral("Шаг аукциона:"), this, "laAUCTION_STEP");
    edAUCTION_STEP = named(new TSpinEdit(this), "edAUCTION_STEP", 110);
    laAUCTION_STEP_Currency = NewCaption(QStringLiteral("р."), this, "laAUCTION_STEP_Currency");
    auto* laType = NewCaption(QStringLiteral("Тип аукциона:"), this, "laAUCTION_TYPE");
    edAUCTION_TYPE = newLawEdit(this, "edAUCTION_TYPE", 200);
    auto* laDate = NewCaption(QStringLiteral("Дата проведения:"), this, "laAUCTION_DTTM");
    dtAUCTION_DTTM = newDate(this, "dtAUCTION_DTTM");
    auto* laTime = NewCaption(QStringLiteral("Время проведения:"), this, "laAUCTION_TM");
    tmAUCTION_DTTM = named(new TTimeEdit(this), "tmAUCTION_DTTM", 60);
    auto* laPlace = NewCaption(QStringLiteral("Место проведения:"), this, "laAUCTION_LOCATION");
    edAUCTION_LOCATION = newLawEdit(this, "edAUCTION_LOCATION", 200);
    auto* laStart = NewCaption(QStringLiteral("Дата начала подачи заявок:"), this, "laAUCTION_FILING_START");
    dtAUCTION_FILING_START = newDate(this, "dtAUCTION_FILING_START");
    auto* laFinish = NewCaption(QStringLiteral("Дата окончания подачи заявок:"), this, "laAUCTION_FILING_FINISH");
    dtAUCTION_FILING_FINISH = newDate(this, "dtAUCTION_FILING_FINISH");
    // The ten rows of auction fields share one panel. pnAuction is kept so that UpdateControls can
    // enable or disable all of its children together.
    pnAuction = AddGridLine(this, {{auction},
                                   {laAUCTION_INITIAL_PRICE, edAUCTION_INITIAL_PRICE, cbAUCTION_CURRENCY_ID},
                                   {laAdvance, edAUCTION_ADVANCE, laAUCTION_ADVANCE_Currency},
                                   {laStep, edAUCTION_STEP, laAUCTION_STEP_Currency},
                                   {laType, edAUCTION_TYPE},
                                   {laDate, dtAUCTION_DTTM},
                                   {laTime, tmAUCTION_DTTM},
                                   {laPlace, edAUCTION_LOCATION},
                                   {laStart, dtAUCTION_FILING_START},
                                   {laFinish, dtAUCTION_FILING_FINISH}});
    pnAuction->setObjectName(QStringLiteral("pnAuction"));
    pnAuction->setFrameShape(QFrame::StyledPanel);

    // The agreement block adds its lines at this point in the sequence, between the auction panel
    // and the law heading. Its non-empty heading makes it a navigator subgroup.
    Agreement = new TAgreementBlock(this, QStringLiteral("Договор на услуги агентства (сл) "));

    // AddHeadingLine also stores the heading's group widget in SG_LAW, and that widget becomes a
    // row of its own in BindFields.
    laLaw = AddHeadingLine(this, QStringLiteral("Правовые аспекты "), QStringLiteral("SG_LAW"), &SG_LAW);
    // Creates the caption, stores it through the given pointer, and returns the new line. The
    // control is built in the call's argument, so the member is assigned before the lambda runs.
    auto line = [this](QLabel** label, const QString& caption, const char* labelName, QWidget* control) {
        *label = NewCaption(caption, this, labelName);
        return AddEditLine(this, {*label, control});
    };
    line(&laCADASTRAL_NUMBER, QStringLiteral("Кадастровый номер (сл):"), "laCADASTRAL_NUMBER",
         edCADASTRAL_NUMBER = newLawEdit(this, "edCADASTRAL_NUMBER", 200));
    line(&laCADASTRAL_NUMBER_LAND, QStringLiteral("Кадастровый номер земельного участка (сл):"),
         "laCADASTRAL_NUMBER_LAND", edCADASTRAL_NUMBER_LAND = newLawEdit(this, "edCADASTRAL_NUMBER_LAND", 200));
    line(&laCADASTRAL_NUMBER_HOUSE, QStringLiteral("Кадастровый номер дома (сл):"), "laCADASTRAL_NUMBER_HOUSE",
         edCADASTRAL_NUMBER_HOUSE = newLawEdit(this, "edCADASTRAL_NUMBER_HOUSE", 200));
    AddDealKindLine(this, QStringLiteral("Вид сделки (сл):"), &laDeal, &ckdeal_rent, &ckdeal_subrent, &ckdeal_rent_buy,
                    &ckdeal_sale);
    line(&laowner_type_id, QStringLiteral("Вид собственности на объект (сл):"), "laowner_type_id",
         cbowner_type_id = newLawCombo(this, "cbowner_type_id"));
    line(&laOWNER_PART, QStringLiteral("Доля в общей собственности (сл):"), "laOWNER_PART",
         edOWNER_PART = newLawEdit(this, "edOWNER_PART", 150));
    // The land-status line is kept so that its tab order can be given to the encumbrance line for
    // commerce objects.
    TPanel* groundLine = line(&laground_state_id, QStringLiteral("Статус земельного участка (сл):"),
                              "laground_state_id", cbground_state_id = newLawCombo(this, "cbground_state_id"));
    line(&laGROUND_USE_ALLOW, QStringLiteral("Разрешенный вид использования земельного участка:"),
         "laGROUND_USE_ALLOW", mmGROUND_USE_ALLOW = newMemo(this, "mmGROUND_USE_ALLOW"));
    line(&laGROUND_USE_FACT, QStringLiteral("Фактическое использование земельного участка:"), "laGROUND_USE_FACT",
         mmGROUND_USE_FACT = newMemo(this, "mmGROUND_USE_FACT"));
    line(&laGROUND_RENT_PERIOD, QStringLiteral("Срок аренды земельного участка (сл):"), "laGROUND_RENT_PERIOD",
         edGROUND_RENT_PERIOD = newLawEdit(this, "edGROUND_RENT_PERIOD", 150));
    line(&laREPLANNING_ID, QStringLiteral("Перепланировка (сл):"), "laREPLANNING_ID",
         cbREPLANNING_ID = newLawCombo(this, "cbREPLANNING_ID"));
    line(&laRECONSTRUCTION_ID, QStringLiteral("Реконструкция дома (сл):"), "laRECONSTRUCTION_ID",
         cbRECONSTRUCTION_ID = newLawCombo(this, "cbRECONSTRUCTION_ID"));
    line(&laBUILDING_PERMISSION_ID, QStringLiteral("Наличие разрешения на установку (сл):"),
         "laBUILDING_PERMISSION_ID", cbBUILDING_PERMISSION_ID = newLawCombo(this, "cbBUILDING_PERMISSION_ID"));
    line(&laLAND_CONTRACT_ID, QStringLiteral("Подряд на участок (сл):"), "laLAND_CONTRACT_ID",
         cbLAND_CONTRACT_ID = newLawCombo(this, "cbLAND_CONTRACT_ID"));
    line(&laUSE_LIMITATION, QStringLiteral("Ограничения в использовании (сл):"), "laUSE_LIMITATION",
         mmUSE_LIMITATION = newMemo(this, "mmUSE_LIMITATION"));
    line(&laBUILDING_PERMISSION, QStringLiteral("Разрешение на строительство (сл):"), "laBUILDING_PERMISSION",
         edBUILDING_PERMISSION = newLawEdit(this, "edBUILDING_PERMISSION", 200));
    // The encumbrance line is kept for the same commerce reordering.
    TPanel* burdenLine = line(&laburden_id, QStringLiteral("Наличие обременения (сл):"), "laburden_id",
                              cbburden_id = newLawCombo(this, "cbburden_id"));
    line(&laPENSIONER_REGISTER_ID, QStringLiteral("Прописанные лица пенсионного возраста (сл):"),
         "laPENSIONER_REGISTER_ID", cbPENSIONER_REGISTER_ID = newLawCombo(this, "cbPENSIONER_REGISTER_ID"));
    line(&laCHILD_OWNER_ID, QStringLiteral("Несовершеннолетние собственники:"), "laCHILD_OWNER_ID",
         cbCHILD_OWNER_ID = newLawCombo(this, "cbCHILD_OWNER_ID"));
    // The age ranges have six widgets on one line, so they are built directly rather than through
    // the two-widget lambda.
    laCHILD_OWNER_AGE = NewCaption(QStringLiteral("Возраст детей-собственников:"), this, "laCHILD_OWNER_AGE");
    laCHILD_OWNER_From = NewCaption(QStringLiteral("от"), this, "laCHILD_OWNER_From");
    edCHILD_OWNER_MIN = named(new TSpinEdit(this), "edCHILD_OWNER_MIN", 50);
    laCHILD_OWNER_To = NewCaption(QStringLiteral("до"), this, "laCHILD_OWNER_To");
    edCHILD_OWNER_MAX = named(new TSpinEdit(this), "edCHILD_OWNER_MAX", 50);
    laCHILD_OWNER_Years = NewCaption(QStringLiteral("лет"), this, "laCHILD_OWNER_Years");
    AddEditLine(this, {laCHILD_OWNER_AGE, laCHILD_OWNER_From, edCHILD_OWNER_MIN, laCHILD_OWNER_To, edCHILD_OWNER_MAX,
                       laCHILD_OWNER_Years});
    laCHILD_REGISTER_AGE = NewCaption(QStringLiteral("Возраст прописанных детей:"), this, "laCHILD_REGISTER_AGE");
    laCHILD_REGISTER_From = NewCaption(QStringLiteral("от"), this, "laCHILD_REGISTER_From");
    edCHILD_REGISTER_MIN = named(new TSpinEdit(this), "edCHILD_REGISTER_MIN", 50);
    laCHILD_REGISTER_To = NewCaption(QStringLiteral("до"), this, "laCHILD_REGISTER_To");
    edCHILD_REGISTER_MAX = named(new TSpinEdit(this), "edCHILD_REGISTER_MAX", 50);
    laCHILD_REGISTER_Years = NewCaption(QStringLiteral("лет"), this, "laCHILD_REGISTER_Years");
    AddEditLine(this, {laCHILD_REGISTER_AGE, laCHILD_REGISTER_From, edCHILD_REGISTER_MIN, laCHILD_REGISTER_To,
                       edCHILD_REGISTER_MAX, laCHILD_REGISTER_Years});
    line(&laGUARDIANSHIP_ORDER_ID, QStringLiteral("Распоряжение органов опеки:"), "laGUARDIANSHIP_ORDER_ID",
         cbGUARDIANSHIP_ORDER_ID = newLawCombo(this, "cbGUARDIANSHIP_ORDER_ID"));

    laInsideListing =
        AddHeadingLine(this, QStringLiteral("Мультилистинг "), QStringLiteral("SG_INSIDELISTING"), &SG_INSIDELISTING);
    laOWNED_SINCE_DT = NewCaption(QStringLiteral("Срок владения объектом:"), this, "laOWNED_SINCE_DT");
    dtOWNED_SINCE_DT = newDate(this, "dtOWNED_SINCE_DT");
    // This "c" caption is anonymous and left out of caption alignment; only laOWNED_SINCE_DT is
    // aligned.
    AddEditLine(this, {laOWNED_SINCE_DT, NewCaption(QStringLiteral("c"), this), dtOWNED_SINCE_DT});
    line(&laCADASTRAL_PASSPORT_ID, QStringLiteral("Кадастровый паспорт:"), "laCADASTRAL_PASSPORT_ID",
         cbCADASTRAL_PASSPORT_ID = newLawCombo(this, "cbCADASTRAL_PASSPORT_ID"));
    line(&laCADASTRAL_PASSPORT_TYPE_ID, QStringLiteral("Тип паспорта:"), "laCADASTRAL_PASSPORT_TYPE_ID",
         cbCADASTRAL_PASSPORT_TYPE_ID = newLawCombo(this, "cbCADASTRAL_PASSPORT_TYPE_ID"));
    line(&laTECHNICAL_PASSPORT_ID, QStringLiteral("Технический паспорт:"), "laTECHNICAL_PASSPORT_ID",
         cbTECHNICAL_PASSPORT_ID = newLawCombo(this, "cbTECHNICAL_PASSPORT_ID"));
    // The document heading reuses the bold font copied from the auction caption.
    laObjectLawDocs = new QLabel(QStringLiteral("Документы на объект (сл) "), this);
    laObjectLawDocs->setFont(bold);
    gdObjectLawDocs = named(new QTreeView(this), "gdObjectLawDocs", 420);
    gdObjectLawDocs->setMinimumHeight(int(200 * ScaleOf(this)));
    // A heading with no caption and no buttons: the tree sits under a heading spanning the row,
    // with an empty button column.
    AddListLine(this, laObjectLawDocs, nullptr, gdObjectLawDocs, {});
    laLawDocFiles = new QLabel(QStringLiteral("Файлы документов (сл) "), this);
    laLawDocFiles->setFont(bold);
    gdLawDocFiles = newFileTree(this, "gdLawDocFiles");
    btAddLawDocFile = newLawButton(QStringLiteral("Добавить"), this, "btAddLawDocFile");
    btDeleteLawDocFile = newLawButton(QStringLiteral("Удалить"), this, "btDeleteLawDocFile");
    AddListLine(this, laLawDocFiles, nullptr, gdLawDocFiles, {btAddLawDocFile, btDeleteLawDocFile});
    line(&laLAW_DOCUMENTS, QStringLiteral("Наличие прочих документов:"), "laLAW_DOCUMENTS",
         mmLAW_DOCUMENTS = newMemo(this, "mmLAW_DOCUMENTS"));

    // The agreement captions come first and the frame's own follow; AlignCaptions applies to
    // exactly this list.
    QList<QLabel*> captions = Agreement->Captions;
    captions << laPROJECT_DECLARATION_LINK << laREALIZATION_WAY_ID << laCADASTRAL_NUMBER << laCADASTRAL_NUMBER_LAND
             << laCADASTRAL_NUMBER_HOUSE << laDeal << laowner_type_id << laOWNER_PART << laground_state_id
             << laGROUND_RENT_PERIOD << laREPLANNING_ID << laRECONSTRUCTION_ID << laBUILDING_PERMISSION_ID
             << laLAND_CONTRACT_ID << laBUILDING_PERMISSION << laburden_id << laPENSIONER_REGISTER_ID
             << laCHILD_OWNER_ID << laGUARDIANSHIP_ORDER_ID << laOWNED_SINCE_DT << laCADASTRAL_PASSPORT_ID
             << laCADASTRAL_PASSPORT_TYPE_ID << laTECHNICAL_PASSPORT_ID << laLAW_DOCUMENTS;
    AlignCaptions(captions);

    // Commerce shows the encumbrance in the land status's place; the lines after it move down.
    if (dataClass == DC_COMMERCE) {
        const int place = groundLine->TabOrder();
        for (QObject* child : children())
            if (auto* other = qobject_cast<TPanel*>(child);
                other && other->TabOrder() >= place && other->TabOrder() < burdenLine->TabOrder())
                other->SetTabOrder(other->TabOrder() + 1);
        burdenLine->SetTabOrder(place);
    }

    // The detail controllers are created last, after their trees and buttons exist. BindFields
    // passes them by the address of these owning pointers.
    m_lawDocs = std::make_unique<TObjectLawDocDVC>(this, id, dataClass, gdObjectLawDocs, transaction);
    m_scans = std::make_unique<TObjectFileDVC>(transaction, btDeleteLawDocFile, btAddLawDocFile, 4, id, dataClass,
                                               gdLawDocFiles);
}

TfrObjectLaw::~TfrObjectLaw() = default;

void TfrObjectLaw::BindFields() {
    using namespace FrameKinds;
    const DataClass dc = GetDataClass();
    const bool commerce = dc == DC_COMMERCE;
    TEditDataEstate& data = FrameEditData(this);
    // Any change in one of these five combos recomputes every enable rule in UpdateControls, not
    // only the rule that combo drives.
    auto update = [this](QObject*) { UpdateControls(); };
    for (QWidget* box : {cbREALIZATION_WAY_ID, Agreement->cbAgreement_id, cbground_state_id, cbCADASTRAL_PASSPORT_ID,
                         cbCHILD_OWNER_ID})
        SetControlHandler(box, TControlEventKind::Change, update);
    // A currency change copies the currency text into the two currency captions.
    SetControlHandler(cbAUCTION_CURRENCY_ID, TControlEventKind::Change,
                      [this](QObject*) { cbAUCTION_CURRENCY_IDChange(); });
    auto ref = [](int kind) { return TReferenceStrings::Generic(kind); };
    // dwellings groups flats, houses and land. Rows use it as their trailing FrameKinds set.
    const TKindSet dwellings = Flats | Houses | Land;
    // The last member of a row, where given, is a FrameKinds set; rows without one leave it at its
    // default.
    std::vector<TFrameField> rows = {
        {edPROJECT_DECLARATION_LINK, "PROJECT_DECLARATION_LINK", {}, CaptionOf(laPROJECT_DECLARATION_LINK), false, 0,
         false, Flats},
        {cbREALIZATION_WAY_ID, "REALIZATION_WAY_ID", ref(35), CaptionOf(laREALIZATION_WAY_ID), false, 0, true},
        {edAUCTION_INITIAL_PRICE, "AUCTION_INITIAL_PRICE", {}, CaptionOf(laAUCTION_INITIAL_PRICE), true,
         dcfNonNegative},
        {edAUCTION_ADVANCE, "AUCTION_ADVANCE", {}, QStringLiteral("Сумма задатка"), true, dcfNonNegative},
        {edAUCTION_STEP, "AUCTION_STEP", {}, QStringLiteral("Шаг аукциона"), true, dcfNonNegative},
        {cbAUCTION_CURRENCY_ID, "AUCTION_CURRENCY_ID", ref(31), QStringLiteral("Валюта аукциона")},
        {edAUCTION_TYPE, "AUCTION_TYPE", {}, QStringLiteral("Тип аукциона"), true},
        {dtAUCTION_DTTM, "AUCTION_DTTM", {}, QStringLiteral("Дата проведения"), true},
        {tmAUCTION_DTTM, "AUCTION_DTTM", {}, QStringLiteral("Время проведения"), true},
        {edAUCTION_LOCATION, "AUCTION_LOCATION", {}, QStringLiteral("Место проведения"), true},
        {dtAUCTION_FILING_START, "AUCTION_FILING_START", {}, QStringLiteral("Дата начала подачи заявок"), true},
        {dtAUCTION_FILING_FINISH, "AUCTION_FILING_FINISH", {}, QStringLiteral("Дата окончания подачи заявок"), true},
    };
    // The agreement rows are moved in after the auction rows, matching their place on screen.
    for (TFrameField& row : Agreement->Rows())
        rows.push_back(std::move(row));
    // The group widgets SG_LAW and SG_INSIDELISTING come in as rows with empty column names, each
    // placed before the fields under its heading.
    std::vector<TFrameField> law = {
        {SG_LAW, QString()},
        {edCADASTRAL_NUMBER, "CADASTRAL_NUMBER", {}, CaptionOf(laCADASTRAL_NUMBER)},
        {edCADASTRAL_NUMBER_LAND, "CADASTRAL_NUMBER_LAND", {}, CaptionOf(laCADASTRAL_NUMBER_LAND), false, 0, false,
         Houses},
        {edCADASTRAL_NUMBER_HOUSE, "CADASTRAL_NUMBER_HOUSE", {}, CaptionOf(laCADASTRAL_NUMBER_HOUSE), false, 0, false,
         Land},
        {ckdeal_rent, "DEAL_RENT", {}, ckdeal_rent->text(), false, 0, false, Commerce},
        {ckdeal_subrent, "DEAL_SUBRENT", {}, ckdeal_subrent->text(), false, 0, false, Commerce},
        {ckdeal_rent_buy, "DEAL_RENT_BUY", {}, ckdeal_rent_buy->text(), false, 0, false, Commerce},
        {ckdeal_sale, "DEAL_SALE", {}, ckdeal_sale->text(), false, 0, false, Commerce},
        {cbowner_type_id, "OWNER_TYPE_ID", ref(commerce ? 28 : 59), CaptionOf(laowner_type_id)},
        {edOWNER_PART, "OWNER_PART", {}, CaptionOf(laOWNER_PART), false, 0, false, dwellings},
        {cbground_state_id, "GROUND_STATE_ID", ref(commerce ? 29 : 71), CaptionOf(laground_state_id), true, 0, false,
         Commerce | Houses | Garages | Land},
        {mmGROUND_USE_ALLOW, "GROUND_USE_ALLOW", {}, CaptionOf(laGROUND_USE_ALLOW), true, 0, false, Commerce},
        {mmGROUND_USE_FACT, "GROUND_USE_FACT", {}, CaptionOf(laGROUND_USE_FACT), true, 0, false, Commerce},
        {edGROUND_RENT_PERIOD, "GROUND_RENT_PERIOD", {}, CaptionOf(laGROUND_RENT_PERIOD), false, 0, false,
         Houses | Garages | Land},
        {cbREPLANNING_ID, "REPLANNING_ID", ref(61), CaptionOf(laREPLANNING_ID), false, 0, false, Flats},
        {cbRECONSTRUCTION_ID, "RECONSTRUCTION_ID", ref(72), CaptionOf(laRECONSTRUCTION_ID), false, 0, false, Houses},
        {cbBUILDING_PERMISSION_ID, "BUILDING_PERMISSION_ID", ref(91), CaptionOf(laBUILDING_PERMISSION_ID), false, 0,
         false, Garages},
        {cbLAND_CONTRACT_ID, "LAND_CONTRACT_ID", ref(99), CaptionOf(laLAND_CONTRACT_ID), false, 0, false, Land},
        {mmUSE_LIMITATION, "USE_LIMITATION", {}, CaptionOf(laUSE_LIMITATION), false, 0, false, Land},
        {edBUILDING_PERMISSION, "BUILDING_PERMISSION", {}, CaptionOf(laBUILDING_PERMISSION), false, 0, false, Land},
        {cbburden_id, "BURDEN_ID", ref(commerce ? 30 : 60), CaptionOf(laburden_id)},
        {cbPENSIONER_REGISTER_ID, "PENSIONER_REGISTER_ID", ref(101), CaptionOf(laPENSIONER_REGISTER_ID), false, 0,
         false, dwellings},
        {cbCHILD_OWNER_ID, "CHILD_OWNER_ID", ref(118), CaptionOf(laCHILD_OWNER_ID), false, 0, false, dwellings},
        {edCHILD_OWNER_MIN, "CHILD_OWNER_MIN", {}, CaptionOf(laCHILD_OWNER_AGE), true, dcfNonNegative, false, dwellings},
        {edCHILD_OWNER_MAX, "CHILD_OWNER_MAX", {}, CaptionOf(laCHILD_OWNER_AGE), true, dcfNonNegative, false, dwellings},
        {edCHILD_REGISTER_MIN, "CHILD_REGISTER_MIN", {}, CaptionOf(laCHILD_REGISTER_AGE), true, dcfNonNegative, false,
         dwellings},
        {edCHILD_REGISTER_MAX, "CHILD_REGISTER_MAX", {}, CaptionOf(laCHILD_REGISTER_AGE), true, dcfNonNegative, false,
         dwellings},
        {cbGUARDIANSHIP_ORDER_ID, "GUARDIANSHIP_ORDER_ID", ref(119), CaptionOf(laGUARDIANSHIP_ORDER_ID), true, 0, false,
         dwellings},
        {SG_INSIDELISTING, QString()},
        {dtOWNED_SINCE_DT, "OWNED_SINCE_DT", {}, CaptionOf(laOWNED_SINCE_DT), true},
        {cbCADASTRAL_PASSPORT_ID, "CADASTRAL_PASSPORT_ID", ref(115), CaptionOf(laCADASTRAL_PASSPORT_ID)},
        {cbCADASTRAL_PASSPORT_TYPE_ID, "CADASTRAL_PASSPORT_TYPE_ID", ref(116), CaptionOf(laCADASTRAL_PASSPORT_TYPE_ID),
         true},
        {cbTECHNICAL_PASSPORT_ID, "TECHNICAL_PASSPORT_ID", ref(117), CaptionOf(laTECHNICAL_PASSPORT_ID)},
    };
    for (TFrameField& row : law)
        rows.push_back(std::move(row));
    // The detail rows carry a table-like name, and their Detail points at the frame's owning
    // pointer, so ownership stays with the frame.
    TFrameField docs{gdObjectLawDocs, QStringLiteral("OBJ_OBJECT_LAW_DOCS")};
    docs.Detail = &m_lawDocs;
    rows.push_back(std::move(docs));
    TFrameField scans{gdLawDocFiles, QStringLiteral("OBJ_LAW_DOC_FILES")};
    scans.Detail = &m_scans;
    rows.push_back(std::move(scans));
    rows.push_back({mmLAW_DOCUMENTS, "LAW_DOCUMENTS", {}, CaptionOf(laLAW_DOCUMENTS)});
    // Everything is bound in one call, with the frame's scale factor passed along.
    BindFrameFields(data, dc, std::move(rows), ScaleOf(this));
}

// Adds one navigator group for this frame, then one subgroup for each heading in screen order.
// Agreement->laHeading is non-null here, because this frame always passes a heading to the block.
void TfrObjectLaw::AddNavigatorNodes() {
    TScrollNavigator* navigator = EstateEditor()->ScrollNavigator();
    QTreeWidgetItem* node = navigator->AddGroup(GroupContainer());
    for (QLabel* heading : {Agreement->laHeading, laLaw, laInsideListing, laObjectLawDocs, laLawDocFiles})
        navigator->AddSubGroup(node, heading);
}

// This frame has nothing extra to load and always reports success.
bool TfrObjectLaw::LoadExtra() {
    return true;
}

void TfrObjectLaw::UpdateControls() {
    TEditDataEstate& data = FrameEditData(this);
    const DataClass dc = GetDataClass();
    if (dc == DC_FLAT) {
        // For flats, the NEW_BUILDING control is looked up by column. A missing or empty control
        // counts as not a new building, which disables the declaration link.
        const TDVControl* newBuilding = data.FindByField(QStringLiteral("NEW_BUILDING"));
        const bool isNew = newBuilding && !newBuilding->IsEmpty();
        edPROJECT_DECLARATION_LINK->setEnabled(isNew);
        data.SetControlVisible(edPROJECT_DECLARATION_LINK, !isNew);
        data.SetControlVisible(cbREALIZATION_WAY_ID, !isNew);
    }
    // The auction and bidding ids are the only ones that enable the auction panel's children; an
    // empty combo disables them all.
    const bool auction = isOneOf(comboId(data, cbREALIZATION_WAY_ID), refid::Auction, refid::Bidding);
    EnableChildControls(pnAuction, auction);
    data.SetControlVisible(edAUCTION_INITIAL_PRICE, !auction);
    // The rent period exists only for houses, garages and land. It is enabled only while the land
    // status is LandRented or LandSubrented; other classes leave it as bound.
    if (dc == DC_HOUSE || dc == DC_GARAGE || dc == DC_LAND) {
        const bool rented = isOneOf(comboId(data, cbground_state_id), refid::LandRented, refid::LandSubrented);
        edGROUND_RENT_PERIOD->setEnabled(rented);
        laGROUND_RENT_PERIOD->setEnabled(rented);
    }
    // The agreement block applies its own rules with the same edit data.
    Agreement->UpdateControls(data);
    // The passport type applies only when the passport combo's id is CadastralPassportExists.
    const bool passport = comboId(data, cbCADASTRAL_PASSPORT_ID) == refid::CadastralPassportExists;
    cbCADASTRAL_PASSPORT_TYPE_ID->setEnabled(passport);
    laCADASTRAL_PASSPORT_TYPE_ID->setEnabled(passport);
    // For flats, houses and land, the age ranges and the guardianship order are enabled only while
    // the minor-owners combo's id is MinorOwnersExist. The second list needs casts because its
    // widgets have different types, which a braced list cannot deduce.
    if (dc == DC_FLAT || dc == DC_HOUSE || dc == DC_LAND) {
        const bool minors = comboId(data, cbCHILD_OWNER_ID) == refid::MinorOwnersExist;
        for (QWidget* w : {laCHILD_OWNER_AGE, laCHILD_OWNER_From, laCHILD_OWNER_To, laCHILD_OWNER_Years,
                           laCHILD_REGISTER_AGE, laCHILD_REGISTER_From, laCHILD_REGISTER_To, laCHILD_REGISTER_Years,
                           laGUARDIANSHIP_ORDER_ID})
            w->setEnabled(minors);
        for (QWidget* w : {static_cast<QWidget*>(edCHILD_OWNER_MIN), static_cast<QWidget*>(edCHILD_OWNER_MAX),
                           static_cast<QWidget*>(edCHILD_REGISTER_MIN), static_cast<QWidget*>(edCHILD_REGISTER_MAX),
                           static_cast<QWidget*>(cbGUARDIANSHIP_ORDER_ID)})
            w->setEnabled(minors);
    }
}

// After a load, the currency captions are set from the loaded combo text, the same as on a change.
void TfrObjectLaw::AfterLoad(TEditDataSet&) {
    cbAUCTION_CURRENCY_IDChange();
}

// Both captions take the combo's current text, replacing the "р." they were built with; an empty
// selection leaves them blank.
void TfrObjectLaw::cbAUCTION_CURRENCY_IDChange() {
    const QString text = cbAUCTION_CURRENCY_ID->currentText();
    laAUCTION_ADVANCE_Currency->setText(text);
    laAUCTION_STEP_Currency->setText(text);
}

// Recomputes the realization-way flags on every call. Both flags are cleared first, so a warning
// added for a new flat does not stay after the flat is no longer new. Only a flat whose
// NEW_BUILDING value is exactly "1" gets dcfWarnIfEmpty back. The method always returns true, so
// this frame never stops a save, and a missing control skips the rule.
bool TfrObjectLaw::Validate(bool, quint8) {
    TEditDataEstate& data = FrameEditData(this);
    TDVControl* way = data.FindByControl(cbREALIZATION_WAY_ID);
    if (!way)
        return true;
    way->Flags &= quint8(~(dcfRequired | dcfWarnIfEmpty));
    const TDVControl* newBuilding = data.FindByField(QStringLiteral("NEW_BUILDING"));
    if (GetDataClass() == DC_FLAT && newBuilding && newBuilding->GetValue() == QLatin1String("1"))
        way->IncludeFlags(dcfWarnIfEmpty);
    return true;
}

bool TfrObjectLaw::BeforePost() {
    // Both boxes show the one column: the stored moment is the one's day at the other's time.
    const QDate day = dtAUCTION_DTTM->Date();
    const QTime time = tmAUCTION_DTTM->Time();
    FrameEditData(this).DataSet->Set(QStringLiteral("AUCTION_DTTM"),
                                day.isValid() ? QVariant(QDateTime(day, time.isValid() ? time : QTime(0, 0)))
                                              : QVariant());
    return true;
}

// --- TfrDemandLaw ---------------------------------------------------------------------------------

TfrDemandLaw::TfrDemandLaw(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction)
    : TEditFrameEstate(panel, id, dataClass, transaction) {
    setObjectName(QStringLiteral("frDemandLaw"));
    // An empty heading means no heading label, so the agreement combo sits on a plain edit line
    // and no navigator subgroup is made.
    Agreement = new TAgreementBlock(this, QString());
    AddDealKindLine(this, QStringLiteral("Вид сделки:"), &laDeal, &ckdeal_rent, &ckdeal_subrent, &ckdeal_rent_buy,
                    &ckdeal_sale);
    // The deal caption is aligned with the agreement captions.
    QList<QLabel*> captions = Agreement->Captions;
    captions << laDeal;
    AlignCaptions(captions);
}

void TfrDemandLaw::BindFields() {
    using namespace FrameKinds;
    // Only the agreement combo triggers UpdateControls here, because the block's rules are the
    // only ones this frame has.
    SetControlHandler(Agreement->cbAgreement_id, TControlEventKind::Change, [this](QObject*) { UpdateControls(); });
    // The agreement rows come first, followed by the four deal check boxes, each tagged Commerce.
    std::vector<TFrameField> rows = Agreement->Rows();
    rows.push_back({ckdeal_rent, "DEAL_RENT", {}, ckdeal_rent->text(), false, 0, false, Commerce});
    rows.push_back({ckdeal_subrent, "DEAL_SUBRENT", {}, ckdeal_subrent->text(), false, 0, false, Commerce});
    rows.push_back({ckdeal_rent_buy, "DEAL_RENT_BUY", {}, ckdeal_rent_buy->text(), false, 0, false, Commerce});
    rows.push_back({ckdeal_sale, "DEAL_SALE", {}, ckdeal_sale->text(), false, 0, false, Commerce});
    BindFrameFields(FrameEditData(this), GetDataClass(), std::move(rows), ScaleOf(this));
}

// Only a group is added, with no subgroups, because this frame's agreement block has no heading.
void TfrDemandLaw::AddNavigatorNodes() {
    EstateEditor()->ScrollNavigator()->AddGroup(GroupContainer());
}

void TfrDemandLaw::UpdateControls() {
    Agreement->UpdateControls(FrameEditData(this));
}

// --- TfrDemandFile --------------------------------------------------------------------------------

TfrDemandFile::TfrDemandFile(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction)
    : TEditFrameEstate(panel, id, dataClass, transaction) {
    setObjectName(QStringLiteral("frDemandFile"));
    // A bold copy of the frame's font is used for both list headings.
    QFont bold = font();
    bold.setBold(true);
    laFiles = new QLabel(QStringLiteral("Прикрепленные файлы (сл) "), this);
    laFiles->setFont(bold);
    gdFiles = newFileTree(this, "gdFiles");
    btAddFile = newLawButton(QStringLiteral("Добавить"), this, "btAddFile");
    btDeleteFile = newLawButton(QStringLiteral("Удалить"), this, "btDeleteFile");
    AddListLine(this, laFiles, nullptr, gdFiles, {btAddFile, btDeleteFile});
    laWebLinks = new QLabel(QStringLiteral("Ссылки (сл) "), this);
    laWebLinks->setFont(bold);
    gdWebLinks = newFileTree(this, "gdWebLinks");
    // The web-link tree is widened to a scaled 400, replacing the 250 set by newFileTree.
    gdWebLinks->setMinimumWidth(int(400 * ScaleOf(this)));
    btAddWebLink = newLawButton(QStringLiteral("Добавить"), this, "btAddWebLink");
    btEditWebLink = newLawButton(QStringLiteral("Изменить"), this, "btEditWebLink");
    btDeleteWebLink = newLawButton(QStringLiteral("Удалить"), this, "btDeleteWebLink");
    AddListLine(this, laWebLinks, nullptr, gdWebLinks, {btAddWebLink, btEditWebLink, btDeleteWebLink});
    // The web-link controller takes its tree first and then the delete, edit and add buttons,
    // unlike the file controller, which takes the transaction first and the tree last.
    m_files = std::make_unique<TObjectFileDVC>(transaction, btDeleteFile, btAddFile, 1, id, dataClass, gdFiles);
    m_links = std::make_unique<TObjectWebLinkDVC>(gdWebLinks, btDeleteWebLink, btEditWebLink, btAddWebLink, 1, id,
                                                  dataClass, transaction);
}

TfrDemandFile::~TfrDemandFile() = default;

// The frame binds only two detail lists and no plain columns; each row's Detail points at the
// frame's owning pointer.
void TfrDemandFile::BindFields() {
    std::vector<TFrameField> rows;
    TFrameField files{gdFiles, QStringLiteral("OBJ_FILES")};
    files.Detail = &m_files;
    rows.push_back(std::move(files));
    TFrameField links{gdWebLinks, QStringLiteral("OBJ_WEBLINKS")};
    links.Detail = &m_links;
    rows.push_back(std::move(links));
    BindFrameFields(FrameEditData(this), GetDataClass(), std::move(rows), ScaleOf(this));
}

// LoadError is reset to false, and the load always reports success.
bool TfrDemandFile::LoadExtra() {
    LoadError = false;
    return true;
}
