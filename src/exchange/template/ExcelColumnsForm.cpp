/*
 * The sheet columns window reads the sheet's separator and header font from its EXCEL_SECTION row
 * and its columns through TExcelColumns, both on the one transaction opened in Load. It then hands
 * the column list to TExcelColumnTrees, and the arrow, move and double-click signals reach that
 * object's commands directly. The editing buttons open the column editor or create a column in
 * memory, and nothing is written to the database until OK. OK writes the section row, commits,
 * then saves the columns in the sheet tree's order. ShowSheetColumns checks the load before
 * running the window modally.
 */
#include "exchange/template/ExcelColumnsForm.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "exchange/template/ExcelColumnEditor.h"
#include "exchange/template/ExcelColumnTrees.h"
#include "exchange/template/FontParams.h"
#include "exchange/template/TemplateWidgets.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A NULL colour reads as -1, and OK writes that -1 back rather than a NULL.
int colorOf(const fb::Query& q, const QString& name) {
    return q.field(name).isNull() ? -1 : q.field(name).asInt();
}

} // namespace

TfmViewExcelColumns::TfmViewExcelColumns(QWidget* owner, int location, qint64 sectionId)
    : TParentedForm(owner), m_location(location), m_sectionId(sectionId) {
    setObjectName(QStringLiteral("fmViewExcelColumns"));
    setProperty("HelpContext", 204);
    setWindowTitle(QStringLiteral("Настройка колонок"));
    auto* layout = new QVBoxLayout(this);

    auto* output = new QHBoxLayout;
    rbTable = new QRadioButton(QStringLiteral("Выводить в таблице"), this);
    rbTable->setObjectName(QStringLiteral("rbTable"));
    rbLine = new QRadioButton(QStringLiteral("Выводить построчно"), this);
    rbLine->setObjectName(QStringLiteral("rbLine"));
    laSeparator = TemplateLabel(this, "laSeparator", QStringLiteral("Разделитель"));
    edSeparator = new QLineEdit(this);
    edSeparator->setObjectName(QStringLiteral("edSeparator"));
    edSeparator->setMaxLength(10);
    edSeparator->setMaximumWidth(ScaleValue(80));
    laSeparator->setBuddy(edSeparator);
    btHeader = TemplateButton(this, "btHeader", QStringLiteral("Настройка шапки таблицы"));
    output->addWidget(rbTable);
    output->addWidget(rbLine);
    output->addWidget(laSeparator);
    output->addWidget(edSeparator);
    output->addStretch(1);
    output->addWidget(btHeader);
    layout->addLayout(output);

    auto* trees = new QGridLayout;
    trees->addWidget(TemplateLabel(this, "laFields", QStringLiteral("Доступные поля")), 0, 0);
    trees->addWidget(TemplateLabel(this, "laColumns", QStringLiteral("Отображаемые колонки")), 0, 2);
    tvFields = new TExcelFieldTree(this);
    tvFields->setObjectName(QStringLiteral("tvFields"));
    tvFields->setRootIsDecorated(false);
    tvFields->setUniformRowHeights(true);
    trees->addWidget(tvFields, 1, 0);
    auto* commands = new QVBoxLayout;
    btAdd = TemplateButton(this, "btAdd", QStringLiteral("->"));
    btRemove = TemplateButton(this, "btRemove", QStringLiteral("<-"));
    btAddGroup = TemplateButton(this, "btAddGroup", QStringLiteral("Создать составную колонку..."));
    btAddNew = TemplateButton(this, "btAddNew", QStringLiteral("Создать новую колонку..."));
    btEdit = TemplateButton(this, "btEdit", QStringLiteral("Настроить колонку..."));
    btUp = TemplateButton(this, "btUp", QStringLiteral("Вверх"));
    btDown = TemplateButton(this, "btDown", QStringLiteral("Вниз"));
    for (QPushButton* b : {btAdd, btRemove})
        commands->addWidget(b);
    commands->addSpacing(ScaleValue(12));
    for (QPushButton* b : {btAddGroup, btAddNew, btEdit})
        commands->addWidget(b);
    commands->addSpacing(ScaleValue(12));
    for (QPushButton* b : {btUp, btDown})
        commands->addWidget(b);
    commands->addStretch(1);
    trees->addLayout(commands, 1, 1);
    tvColumns = new QTreeView(this);
    tvColumns->setObjectName(QStringLiteral("tvColumns"));
    tvColumns->setRootIsDecorated(true);
    // A double click opens the column editor; a composite keeps its members shown.
    tvColumns->setExpandsOnDoubleClick(false);
    tvColumns->setUniformRowHeights(true);
    trees->addWidget(tvColumns, 1, 2);
    trees->setColumnStretch(0, 1);
    trees->setColumnStretch(2, 1);
    layout->addLayout(trees, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btOK = TemplateButton(this, "btOK", QStringLiteral("OK"));
    btCancel = TemplateButton(this, "btCancel", QStringLiteral("Отмена"));
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    // After a failed load no signal is connected and m_trees is never set; ShowSheetColumns does
    // not run such a window.
    m_failed = !Load();
    if (m_failed)
        return;

    // Only rbLine is connected: the two radio buttons share a parent and are exclusive, so its
    // toggled signal fires on either change.
    connect(rbLine, &QRadioButton::toggled, this, &TfmViewExcelColumns::OutputChanged);
    connect(btHeader, &QPushButton::clicked, this, &TfmViewExcelColumns::EditHeader);
    // Adding, removing and moving go straight to the trees' commands; only editing and creating
    // pass through this window, which calls the column editor.
    connect(btAdd, &QPushButton::clicked, m_trees, &TExcelColumnTrees::AddSelectedField);
    connect(tvFields, &QAbstractItemView::doubleClicked, m_trees, &TExcelColumnTrees::AddSelectedField);
    connect(btRemove, &QPushButton::clicked, m_trees, &TExcelColumnTrees::RemoveCurrent);
    connect(btUp, &QPushButton::clicked, m_trees, &TExcelColumnTrees::MoveUp);
    connect(btDown, &QPushButton::clicked, m_trees, &TExcelColumnTrees::MoveDown);
    connect(btAddGroup, &QPushButton::clicked, this, [this] { NewColumn(0); });
    connect(btAddNew, &QPushButton::clicked, this, [this] { NewColumn(-1); });
    connect(btEdit, &QPushButton::clicked, this, &TfmViewExcelColumns::EditColumn);
    connect(tvColumns, &QAbstractItemView::doubleClicked, this, &TfmViewExcelColumns::EditColumn);
    connect(btOK, &QPushButton::clicked, this, &TfmViewExcelColumns::OkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The designed size is a lower limit; sizeHint wins in any dimension where the content needs
    // more.
    resize(QSize(ScaleValue(609), ScaleValue(465)).expandedTo(sizeHint()));
}

TfmViewExcelColumns::~TfmViewExcelColumns() {
    // The views go before the models they show.
    delete tvFields;
    delete tvColumns;
}

// Any failure reading the section, including no data module or no row for the id, is logged and
// gives false. The transaction stays open for the column load and for the writes and commit in
// OkClick.
bool TfmViewExcelColumns::Load() {
    try {
        TDM* dm = TDM::instance();
        if (!dm)
            throw EInvalidOperation(QStringLiteral("The sheet columns need the data module"));
        m_transaction = std::make_unique<fb::Transaction>(dm->Database);
        fb::Query q(*m_transaction,
                    QStringLiteral("SELECT COLUMN_SEPARATOR, HEADER_FONT_SIZE, HEADER_FONT_STYLE, HEADER_BG_COLOR, "
                                   "HEADER_FG_COLOR FROM EXCEL_SECTION WHERE ID=") +
                        QString::number(m_sectionId));
        q.open();
        if (!q.next())
            throw EInvalidOperation(QStringLiteral("No sheet %1").arg(m_sectionId));
        edSeparator->setText(q.field(QStringLiteral("COLUMN_SEPARATOR")).asString());
        m_headerFont.Size = q.field(QStringLiteral("HEADER_FONT_SIZE")).asInt();
        m_headerFont.Style = q.field(QStringLiteral("HEADER_FONT_STYLE")).asInt();
        m_headerFont.BgColor = colorOf(q, QStringLiteral("HEADER_BG_COLOR"));
        m_headerFont.FgColor = colorOf(q, QStringLiteral("HEADER_FG_COLOR"));
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
    // An empty stored separator means table output, and any other text means line output. OkClick
    // writes an empty separator for table output, so the choice survives a reload.
    const bool line = !edSeparator->text().isEmpty();
    (line ? rbLine : rbTable)->setChecked(true);
    laSeparator->setEnabled(line);
    edSeparator->setEnabled(line);

    // The column list shares the section's transaction, and its Failed flag reports a load error.
    m_columns = std::make_unique<TExcelColumns>(*m_transaction);
    m_columns->Load(false, m_sectionId);
    if (m_columns->Failed)
        return false;
    // The trees come last, once the column list exists, because BindTrees fills both models from
    // it at once.
    m_trees = new TExcelColumnTrees(*m_columns, this);
    m_trees->BindTrees(tvFields, tvColumns);
    return true;
}

// Switching to line output with no separator yet offers ", ". Switching back to table output keeps
// the text, greyed out, until OK clears it.
void TfmViewExcelColumns::OutputChanged() {
    const bool line = rbLine->isChecked();
    laSeparator->setEnabled(line);
    edSeparator->setEnabled(line);
    if (line && edSeparator->text().isEmpty())
        edSeparator->setText(QStringLiteral(", "));
}

void TfmViewExcelColumns::EditHeader() {
    // EditFontParams gets the window's m_headerFont, which OK later writes to the section row.
    EditFontParams(this, m_headerFont);
}

// Nothing opens without a focused column. The tree is repainted only when the editor closes with
// OK, since only then does the column hold new settings.
void TfmViewExcelColumns::EditColumn() {
    if (TExcelColumn* column = m_trees->FocusedColumn())
        if (ShowColumnEditor(this, *column, m_location))
            m_trees->Repaint();
}

// fieldId 0 makes a composite column and -1 a new one. The id comes from the data module, and an
// id of 0, also used when there is no module, ends with the error message before any column
// exists.
void TfmViewExcelColumns::NewColumn(int fieldId) {
    TDM* dm = TDM::instance();
    const qint64 id = dm ? dm->GenExcelTemplateId() : 0;
    if (id == 0) {
        ShowErrorMessage(this);
        return;
    }
    auto column = std::make_unique<TExcelColumn>();
    column->ID = id;
    column->FIELD_ID = fieldId;
    column->CAPTION = fieldId == 0 ? QStringLiteral("Составная колонка") : QStringLiteral("Новая колонка");
    column->DEFAULT_CAPTION = column->CAPTION;
    column->SEPARATOR = QStringLiteral(", ");
    column->WIDTH = 10;
    column->USE_UNIT = false;
    // Selected is set here because the column enters the sheet tree through AddColumn, not through
    // AddSelectedField.
    column->Selected = true;
    // A cancelled editor frees the column.
    if (ShowColumnEditor(this, *column, m_location))
        m_trees->AddColumn(std::move(column));
}

void TfmViewExcelColumns::OkClick() {
    // Validation runs before any write: an empty separator in line output stops with a warning and
    // puts the focus on the field.
    if (edSeparator->isEnabled() && edSeparator->text().isEmpty()) {
        ShowSystemMessageBox(this, QStringLiteral("Необходимо заполнить поле '") + laSeparator->text() + u'\'',
                             QStringLiteral("Внимание"), MsgIcon::Warning);
        edSeparator->setFocus();
        return;
    }
    // Table output stores an empty separator, which is how Load tells it apart from line output.
    if (!edSeparator->isEnabled())
        edSeparator->clear();
    // The section row is written and committed first. A failure is logged and rolled back if the
    // transaction is still active; a failing rollback is ignored so the error message still shows,
    // and the window stays open.
    try {
        fb::Query q(*m_transaction,
                    QStringLiteral("UPDATE EXCEL_SECTION SET EDIT_DT=:EDIT_DT, HEADER_FONT_SIZE=:HEADER_FONT_SIZE, "
                                   "HEADER_FONT_STYLE=:HEADER_FONT_STYLE, HEADER_BG_COLOR=:HEADER_BG_COLOR, "
                                   "HEADER_FG_COLOR=:HEADER_FG_COLOR, COLUMN_SEPARATOR=:COLUMN_SEPARATOR WHERE ID=") +
                        QString::number(m_sectionId));
        // EDIT_DT takes the local time of the click.
        q.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
        q.setParam(QStringLiteral("HEADER_FONT_SIZE"), m_headerFont.Size);
        q.setParam(QStringLiteral("HEADER_FONT_STYLE"), m_headerFont.Style);
        q.setParam(QStringLiteral("HEADER_BG_COLOR"), m_headerFont.BgColor);
        q.setParam(QStringLiteral("HEADER_FG_COLOR"), m_headerFont.FgColor);
        q.setParam(QStringLiteral("COLUMN_SEPARATOR"), edSeparator->text());
        q.execute();
        m_transaction->commit();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        try {
            if (m_transaction->isActive())
                m_transaction->rollback();
        } catch (const std::exception&) {
        }
        ShowErrorMessage(this);
        return;
    }
    // The window stays with its state when the columns fail: OK can be tried again.
    m_columns->Save(m_trees->SheetModel()->Order());
    // The columns are saved after the section commit, in the sheet tree's depth-first order, each
    // composite followed by its members. Failed is checked after Save.
    if (m_columns->Failed) {
        ShowErrorMessage(this);
        return;
    }
    // The window is accepted only after both writes, so ShowSheetColumns returns true only then.
    accept();
}

// The window lives on the stack for one modal run. A failed load is reported here with the error
// message, and the function returns false without showing the window.
bool ShowSheetColumns(QWidget* owner, int location, qint64 sectionId) {
    TfmViewExcelColumns window(owner, location, sectionId);
    if (window.Failed()) {
        ShowErrorMessage(owner);
        return false;
    }
    return window.exec() == QDialog::Accepted;
}
