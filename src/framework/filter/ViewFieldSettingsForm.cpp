/*
 * A dialog for building a column template. The left grid lists every column the user may have for
 * the data class, and the right grid lists the template's columns in order. Adding a column hides
 * its row on the left and appends it on the right, so a field shows in one grid at a time. Data is
 * loaded on the first show, and templates are picked in the combo box. OK stores the right grid's
 * field ids through one procedure in UpdateTransaction, which the destructor rolls back if still
 * active.
 */
#include "framework/filter/ViewFieldSettingsForm.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "firebird/Error.h"
#include "firebird/Query.h"
#include "framework/filter/EditFieldSettingForm.h"
#include "framework/filter/GuardedRun.h"
#include "framework/filter/ViewFieldOptions.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Item data roles: left rows keep the field id and the setting values on column 0, so a row can be
// copied to the right grid without a query.
enum Role { IdRole = Qt::UserRole + 1, DefaultCaptionRole, CaptionRole, WidthRole, BgRole, FgRole };

const QString kCurrent = QStringLiteral("Текущий");
const QString kDefault = QStringLiteral("По умолчанию");
const QString kNewTemplate = QStringLiteral("Новый шаблон");

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QTreeView* makeGrid(QWidget* parent, const char* name, QStandardItemModel* model) {
    auto* g = new QTreeView(parent);
    g->setObjectName(QLatin1String(name));
    g->setRootIsDecorated(false);
    g->setUniformRowHeights(true);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setModel(model);
    return g;
}

// A column's own colours on its cells (-1 leaves the grid's).
void paintCell(QStandardItem* item, int bgColor, int fgColor) {
    // A null QVariant clears a colour left by an earlier fill, so a refreshed row falls back to
    // the grid's colours.
    item->setData(bgColor == -1 ? QVariant() : QVariant(StoredColorToQColor(bgColor)), Qt::BackgroundRole);
    item->setData(fgColor == -1 ? QVariant() : QVariant(StoredColorToQColor(fgColor)), Qt::ForegroundRole);
}

} // namespace

// m_templates works on UpdateTransaction, the same transaction as the dialog's own queries.
TfmViewFieldSettings::TfmViewFieldSettings(QWidget* owner, fb::Database& database, int dataClass, int subClass)
    : TParentedForm(owner), DataClass(dataClass), SubClass(subClass), UpdateTransaction(database),
      m_templates(std::make_unique<TTableTemplates>(UpdateTransaction, quint8(dataClass))) {
    setObjectName(QStringLiteral("fmViewFieldSettings"));
    setWindowTitle(QStringLiteral("Настройка колонок"));
    setProperty("helpContext", 501);

    m_available = new QStandardItemModel(0, 2, this);
    m_available->setHorizontalHeaderLabels({QStringLiteral("Заголовок"), QStringLiteral("Длина")});
    m_shown = new QStandardItemModel(0, 3, this);
    m_shown->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Заголовок"), QStringLiteral("Длина")});
    gdFieldSettings = makeGrid(this, "gdFieldSettings", m_available);
    gdFieldTemplates = makeGrid(this, "gdFieldTemplates", m_shown);
    // Until a grid takes focus, the edit button acts on the left grid.
    m_lastGrid = gdFieldSettings;
    // The form filters both grids' events to track which one had focus last.
    for (QTreeView* g : {gdFieldSettings, gdFieldTemplates})
        g->installEventFilter(this);

    cbTemplate = new QComboBox(this);
    cbTemplate->setObjectName(QStringLiteral("cbTemplate"));
    cbTemplate->setEditable(true);
    // Typed text is not added as an item; OK reads it as the template name.
    cbTemplate->setInsertPolicy(QComboBox::NoInsert);
    cbTemplate->lineEdit()->setMaxLength(50);
    auto* btNew = makeButton(this, "btNew", QStringLiteral("Новый"));
    auto* btAdd = makeButton(this, "btAdd", QStringLiteral("->"));
    auto* btRemove = makeButton(this, "btRemove", QStringLiteral("<-"));
    auto* btEdit = makeButton(this, "btEdit", QStringLiteral("Настроить колонку ..."));
    auto* btOK = makeButton(this, "btOK", QStringLiteral("OK"));
    auto* btCancel = makeButton(this, "btCancel", QStringLiteral("Отмена"));

    auto* top = new QHBoxLayout;
    top->addWidget(cbTemplate, 1);
    top->addWidget(btNew);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(btAdd);
    middle->addWidget(btRemove);
    middle->addStretch();
    auto* grids = new QHBoxLayout;
    grids->addWidget(gdFieldSettings, 1);
    grids->addLayout(middle);
    grids->addWidget(gdFieldTemplates, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btEdit);
    bottom->addStretch();
    bottom->addWidget(btOK);
    bottom->addWidget(btCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(grids, 1);
    main->addLayout(bottom);
    resize(ScaleValue(600), ScaleValue(400));

    // activated fires on the user's choice only, not when showEvent fills the box.
    connect(cbTemplate, qOverload<int>(&QComboBox::activated), this, &TfmViewFieldSettings::TemplateSelected);
    connect(btNew, &QPushButton::clicked, this, &TfmViewFieldSettings::NewClick);
    connect(btAdd, &QPushButton::clicked, this, &TfmViewFieldSettings::AddClick);
    connect(btRemove, &QPushButton::clicked, this, &TfmViewFieldSettings::RemoveClick);
    // A double-click moves a row just as the arrow buttons do.
    connect(gdFieldSettings, &QTreeView::doubleClicked, this, &TfmViewFieldSettings::AddClick);
    connect(gdFieldTemplates, &QTreeView::doubleClicked, this, &TfmViewFieldSettings::RemoveClick);
    connect(btEdit, &QPushButton::clicked, this, &TfmViewFieldSettings::EditClick);
    connect(btOK, &QPushButton::clicked, this, &TfmViewFieldSettings::OkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmViewFieldSettings::~TfmViewFieldSettings() {
    // Work that OK or a column edit did not commit is rolled back.
    if (UpdateTransaction.isActive())
        TDM::rollbackQuietly(UpdateTransaction);
}

bool TfmViewFieldSettings::eventFilter(QObject* watched, QEvent* event) {
    // Only focus-in on the two grids changes m_lastGrid; every event still goes on to the base
    // filter.
    if (event->type() == QEvent::FocusIn && (watched == gdFieldSettings || watched == gdFieldTemplates))
        m_lastGrid = static_cast<QTreeView*>(watched);
    return TParentedForm::eventFilter(watched, event);
}

void TfmViewFieldSettings::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // Loading runs once, on the first show.
    if (m_loaded)
        return;
    m_loaded = true;
    LoadFieldSettings();
    // The right grid is filled after the left one because AppendShown looks up rows there.
    LoadTemplate(kCurrent, SubClass, false);
    m_templates->Load();
    cbTemplate->clear();
    // Index 0 is the current layout with id 0, followed by the loaded entries, the default one
    // with id -1.
    cbTemplate->addItem(kCurrent, 0);
    for (const TTableTemplates::Entry& e : m_templates->Entries())
        cbTemplate->addItem(e.Name, e.Id);
    cbTemplate->setCurrentIndex(0);
    m_templateId = 0;
    // When the template list fails, the message is shown, but the default entry is still there.
    if (m_templates->Failed)
        ShowErrorMessage(this);
    // Both grids show their captions whole, side by side without a sideways scroll.
    int wanted = 0;
    for (QTreeView* grid : {gdFieldSettings, gdFieldTemplates}) {
        // The extra width a grid needs is its columns plus scroll bar and frames, minus its width.
        // For example, 250 + 17 + 2 against a width of 240 adds 29.
        grid->header()->resizeSections(QHeaderView::ResizeToContents);
        int columns = 0;
        for (int c = 0; c < grid->header()->count(); ++c)
            columns += grid->header()->sectionSize(c);
        wanted += std::max(0, columns + grid->verticalScrollBar()->sizeHint().width() + 2 * grid->frameWidth() -
                                  grid->width());
    }
    if (wanted > 0)
        resize(width() + wanted, height());
}

void TfmViewFieldSettings::FillAvailableRow(int row, int id, const QString& defaultCaption, const QString& caption,
                                            int width, int bgColor, int fgColor) {
    // Writes both cells of a row; it serves for new rows and for refreshing a row after an edit.
    auto* name = new QStandardItem(defaultCaption);
    name->setData(id, IdRole);
    name->setData(defaultCaption, DefaultCaptionRole);
    name->setData(caption, CaptionRole);
    name->setData(width, WidthRole);
    name->setData(bgColor, BgRole);
    name->setData(fgColor, FgRole);
    // 0: no width of the user's yet, the list fits the column to its texts.
    auto* w = new QStandardItem(width > 0 ? QString::number(width) : QString());
    paintCell(name, bgColor, fgColor);
    paintCell(w, bgColor, fgColor);
    m_available->setItem(row, 0, name);
    m_available->setItem(row, 1, w);
}

void TfmViewFieldSettings::LoadFieldSettings() {
    // This is a read guard: a failure shows a message and keeps the rows read so far.
    m_available->removeRows(0, m_available->rowCount());
    if (!RunGuarded(UpdateTransaction, false, [&] {
            fb::Query q(UpdateTransaction,
                        QStringLiteral("SELECT VFS.ID, VFS.FIELD_NAME, VFS.DEFAULT_CAPTION, VFS.CAPTION, VFS.WIDTH, "
                                       "VFS.BG_COLOR, VFS.FG_COLOR FROM V_VIEW_FIELD_SETTINGS VFS WHERE "
                                       "VFS.DBUSER_ID=:DBUSER_ID and VFS.DATA_CLASS=:DATA_CLASS and "
                                       "(VFS.APP_CODES IS NULL OR Position(:APP_CODE, VFS.app_codes) > 0)"));
            q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
            q.setParam(QStringLiteral("DATA_CLASS"), DataClass);
            // NULL APP_CODES lets a column into every program; otherwise the program's delimited
            // code must be in the list.
            q.setParam(QStringLiteral("APP_CODE"), DelimitedAppCode());
            q.open();
            while (q.next()) {
                if (!ColumnAllowed(q.value(QStringLiteral("FIELD_NAME")).toString()))
                    continue;
                const QVariant bg = q.value(QStringLiteral("BG_COLOR"));
                const QVariant fg = q.value(QStringLiteral("FG_COLOR"));
                FillAvailableRow(m_available->rowCount(), q.value(QStringLiteral("ID")).toInt(),
                                 q.value(QStringLiteral("DEFAULT_CAPTION")).toString(),
                                 q.value(QStringLiteral("CAPTION")).toString(), q.value(QStringLiteral("WIDTH")).toInt(),
                                 bg.isNull() ? -1 : bg.toInt(), fg.isNull() ? -1 : fg.toInt());
            }
            q.close();
        }))
        ShowErrorMessage(this);
}

int TfmViewFieldSettings::AvailableRow(int fieldId) const {
    // A linear search over the left grid by field id, giving -1 when the field is not there.
    for (int r = 0; r < m_available->rowCount(); ++r)
        if (m_available->item(r, 0)->data(IdRole).toInt() == fieldId)
            return r;
    return -1;
}

void TfmViewFieldSettings::AppendShown(int fieldId) {
    // Ids missing from the left grid, such as filtered contact columns, are skipped.
    const int source = AvailableRow(fieldId);
    if (source < 0)
        return;
    const QStandardItem* from = m_available->item(source, 0);
    const int bg = from->data(BgRole).toInt();
    const int fg = from->data(FgRole).toInt();
    QList<QStandardItem*> row{new QStandardItem, new QStandardItem(from->data(CaptionRole).toString()),
                              new QStandardItem(QString::number(from->data(WidthRole).toInt()))};
    row[0]->setData(fieldId, IdRole);
    for (QStandardItem* item : row)
        paintCell(item, bg, fg);
    m_shown->appendRow(row);
    // The row is hidden, not removed, so RemoveClick can show it again at its place.
    gdFieldSettings->setRowHidden(source, QModelIndex(), true);
    RenumberShown();
}

void TfmViewFieldSettings::RenumberShown() {
    for (int r = 0; r < m_shown->rowCount(); ++r)
        m_shown->item(r, 0)->setText(QString::number(r + 1));
}

void TfmViewFieldSettings::LoadTemplate(const QString& name, int subClass, bool defaults) {
    // Both grids are reset first: the right one is emptied and every left row is shown again.
    m_shown->removeRows(0, m_shown->rowCount());
    for (int r = 0; r < m_available->rowCount(); ++r)
        gdFieldSettings->setRowHidden(r, QModelIndex(), false);
    QList<int> ids;
    // Ids are collected first and appended after the query, so a failure part-way still shows the
    // ids read before it.
    const bool ok = RunGuarded(UpdateTransaction, false, [&] {
        std::unique_ptr<fb::Query> q;
        if (defaults) {
            // Defaults come from the catalogue rows marked TO_VIEW whose sub-class list holds the
            // dialog's sub-class.
            q = std::make_unique<fb::Query>(
                UpdateTransaction,
                QStringLiteral("SELECT ID FIELD_ID, FIELD_NAME FROM REFERENCE_VIEW_FIELD WHERE "
                               "(DATA_CLASS=:DATA_CLASS) and (position(:DATA_SUB_CLASS, data_sub_classes) > 0) and "
                               "(app_codes IS NULL OR position(:APP_CODE, app_codes) > 0) and TO_VIEW=1 "
                               "ORDER BY NPP"));
            // The sub-class is matched as "|n|" using the dialog's SubClass, not the subClass
            // argument.
            q->setParam(QStringLiteral("DATA_SUB_CLASS"), u'|' + QString::number(SubClass) + u'|');
        } else {
            // A named template is matched by name, user, data class and the given sub-class.
            q = std::make_unique<fb::Query>(
                UpdateTransaction,
                QStringLiteral("SELECT VTF.FIELD_ID, VTF.FIELD_NAME, VTF.NPP FROM V_VIEW_TEMPLATE_FIELD VTF WHERE "
                               "(VTF.DATA_CLASS=:DATA_CLASS) AND (VTF.DATA_SUB_CLASS=:DATA_SUB_CLASS) AND "
                               "(VTF.DBUSER_ID=:DBUSER_ID) AND (VTF.NAME=:NAME) and (VTF.APP_CODES IS NULL OR "
                               "POSITION(:APP_CODE, VTF.APP_CODES) > 0) ORDER BY VTF.NPP"));
            q->setParam(QStringLiteral("DATA_SUB_CLASS"), subClass);
            q->setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
            q->setParam(QStringLiteral("NAME"), name);
        }
        q->setParam(QStringLiteral("DATA_CLASS"), DataClass);
        q->setParam(QStringLiteral("APP_CODE"), DelimitedAppCode());
        q->open();
        while (q->next())
            if (ColumnAllowed(q->value(QStringLiteral("FIELD_NAME")).toString()))
                ids << q->value(QStringLiteral("FIELD_ID")).toInt();
        q->close();
    });
    for (int id : ids)
        AppendShown(id);
    if (!ok)
        ShowErrorMessage(this);
}

void TfmViewFieldSettings::TemplateSelected(int index) {
    // The index is -1 when the box has no selection.
    if (index < 0)
        return;
    const int id = cbTemplate->itemData(index).toInt();
    // For the default entry OK sends TEMPLATE_ID 0, as for the current layout.
    m_templateId = id == -1 ? 0 : id;
    // Index 0 loads the current layout in the dialog's sub-class, and other templates load with
    // sub-class 0, as TTableTemplates::Load lists them.
    LoadTemplate(cbTemplate->itemText(index), index == 0 ? SubClass : 0, id == -1);
}

void TfmViewFieldSettings::AddClick() {
    const QModelIndex current = gdFieldSettings->currentIndex();
    // A hidden row is already on the right, so a current index on it is ignored.
    if (!current.isValid() || gdFieldSettings->isRowHidden(current.row(), QModelIndex()))
        return;
    AppendShown(m_available->item(current.row(), 0)->data(IdRole).toInt());
}

void TfmViewFieldSettings::RemoveClick() {
    const QModelIndex current = gdFieldTemplates->currentIndex();
    if (!current.isValid())
        return;
    // The source row is looked up before removing, because the id lives on the removed row.
    const int source = AvailableRow(m_shown->item(current.row(), 0)->data(IdRole).toInt());
    m_shown->removeRow(current.row());
    if (source >= 0)
        gdFieldSettings->setRowHidden(source, QModelIndex(), false);
    RenumberShown();
}

void TfmViewFieldSettings::EditClick() {
    const QModelIndex current = m_lastGrid->currentIndex();
    if (!current.isValid())
        return;
    // Edits the row of the grid that had focus last.
    const QStandardItemModel* model = m_lastGrid == gdFieldSettings ? m_available : m_shown;
    const int id = model->item(current.row(), 0)->data(IdRole).toInt();
    // The column dialog works in the same transaction, and a false result means there is nothing
    // to refresh.
    if (!EditColumnSetting(this, UpdateTransaction, DataClass, id))
        return;
    const bool ok = RunGuarded(UpdateTransaction, true, [&] {
        // The edit is committed first and the row read again; a failed commit is rolled back by
        // the guard.
        UpdateTransaction.commit();
        fb::Query q(UpdateTransaction,
                    QStringLiteral("SELECT RVF.ID, RVF.CAPTION DEFAULT_CAPTION, VFS.CAPTION, VFS.WIDTH, VFS.BG_COLOR, "
                                   "VFS.FG_COLOR FROM REFERENCE_VIEW_FIELD RVF LEFT JOIN VIEW_FIELD_SETTINGS VFS ON "
                                   "VFS.FIELD_ID=RVF.ID AND VFS.DATA_CLASS=RVF.DATA_CLASS WHERE RVF.ID=:ID AND "
                                   "VFS.DBUSER_ID=:DBUSER_ID"));
        q.setParam(QStringLiteral("ID"), id);
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.open();
        const int row = AvailableRow(id);
        // Only a field present on the left is refreshed, and no result row leaves the grid as it
        // was.
        if (q.next() && row >= 0) {
            const QVariant bg = q.value(QStringLiteral("BG_COLOR"));
            const QVariant fg = q.value(QStringLiteral("FG_COLOR"));
            FillAvailableRow(row, id, q.value(QStringLiteral("DEFAULT_CAPTION")).toString(),
                             q.value(QStringLiteral("CAPTION")).toString(), q.value(QStringLiteral("WIDTH")).toInt(),
                             bg.isNull() ? -1 : bg.toInt(), fg.isNull() ? -1 : fg.toInt());
        }
        q.close();
    });
    if (!ok) {
        ShowErrorMessage(this);
        return;
    }
    // The shown grid takes the column's new caption, width and colours.
    for (int r = 0; r < m_shown->rowCount(); ++r) {
        if (m_shown->item(r, 0)->data(IdRole).toInt() != id)
            continue;
        // Right rows copy the caption, width and colours from the refreshed left row.
        const QStandardItem* from = m_available->item(AvailableRow(id), 0);
        m_shown->item(r, 1)->setText(from->data(CaptionRole).toString());
        m_shown->item(r, 2)->setText(QString::number(from->data(WidthRole).toInt()));
        for (int c = 0; c < 3; ++c)
            paintCell(m_shown->item(r, c), from->data(BgRole).toInt(), from->data(FgRole).toInt());
    }
}

QString TfmViewFieldSettings::NewTemplateName() const {
    // The first free name is taken: kNewTemplate, then with 2, 3 and so on appended until no combo
    // item has it.
    QStringList taken;
    for (int i = 0; i < cbTemplate->count(); ++i)
        taken << cbTemplate->itemText(i);
    QString name = kNewTemplate;
    for (int n = 2; taken.contains(name); ++n)
        name = kNewTemplate + u' ' + QString::number(n);
    return name;
}

void TfmViewFieldSettings::NewClick() {
    cbTemplate->setEditText(NewTemplateName());
    // TEMPLATE_ID 0 is then sent on OK, so the id of the template picked before is not passed.
    m_templateId = 0;
}

void TfmViewFieldSettings::OkClick() {
    // The name is cut to the 50-character limit of the edit.
    QString name = cbTemplate->currentText().left(50);
    // A blank name gets a fresh one, and the default's name is stored as the current layout.
    if (name.trimmed().isEmpty())
        name = NewTemplateName();
    if (name == kDefault)
        name = kCurrent;
    QStringList ids;
    for (int r = 0; r < m_shown->rowCount(); ++r)
        ids << QString::number(m_shown->item(r, 0)->data(IdRole).toInt());
    const bool ok = RunGuarded(UpdateTransaction, true, [&] {
        fb::Query q(UpdateTransaction, QStringLiteral("EXECUTE PROCEDURE SET_VIEW_FIELD_TEMPLATE(:TEMPLATE_ID, :NAME, "
                                                      ":DBUSER_ID, :DATA_CLASS, :DATA_SUB_CLASS, :FIELD_IDS)"));
        q.setParam(QStringLiteral("TEMPLATE_ID"), m_templateId);
        q.setParam(QStringLiteral("NAME"), name);
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.setParam(QStringLiteral("DATA_CLASS"), DataClass);
        q.setParam(QStringLiteral("DATA_SUB_CLASS"), SubClass);
        q.setParam(QStringLiteral("FIELD_IDS"), ids.join(u'|'));
        q.execute();
        // The commit is inside the guard, so on failure the dialog stays open and shows a message.
        UpdateTransaction.commit();
    });
    if (ok)
        accept();
    else
        ShowErrorMessage(this);
}

bool ShowViewFieldSettings(QWidget* component, int dataClass, int subClass) {
    TDM* dm = TDM::instance();
    // Without a data module nothing is shown and false is returned.
    if (!dm)
        return false;
    TfmViewFieldSettings dialog(component, dm->Database, dataClass, subClass);
    // Modal; the result is true only when OK stored the template.
    return dialog.exec() == QDialog::Accepted;
}
