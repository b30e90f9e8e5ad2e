/*
 * Edits a multiple choice of ids kept as a '|'-separated text. TDialogMultiSelectParam turns a
 * read-only line edit into a picker. It stores a fill procedure, refills Ids and Names from it,
 * and on a click opens one of two modal dialogs through the Edit* functions. Those functions copy
 * the current value in, run the dialog and copy the result back only on OK. The two-list dialog
 * works through TDualListParam. The tree dialog has TMultiTreeViewParam fill a hidden full tree
 * and copy its top-level groups, with their children, into up to five visible column trees. That
 * dialog must be filled before FitWidth and SetValue, since both depend on how many columns the
 * distribution used.
 */
#include "framework/choice/MultiSelect.h"

#include "core/base/TextUtils.h"
#include "framework/choice/KeyPreview.h"
#include "platform/Exceptions.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The number of column trees the tree dialog creates, and the most TMultiTreeViewParam accepts.
constexpr int kMaxParts = 5;
// Unscaled pixel sizes: every use passes them through ScaleValue.
constexpr int kPartWidth = 185;
constexpr int kMargin = 7;
// The multi-tree dialog's height and the strip of its buttons at the bottom.
constexpr int kTreeDialogHeight = 450;
constexpr int kButtonStrip = 41;
// What a window manager's title bar takes besides the title: the picture and the buttons.
constexpr int kTitleBarAllowance = 160;

// Enter anywhere presses OK, Escape closes without a result.
void addDialogKeys(QDialog* dialog, QPushButton* ok) {
    // The preview is parented to the dialog and not stored, so it lives as long as the dialog.
    // Returning true consumes the key, so the focused control never sees Enter or Escape. click()
    // goes through OK's clicked signal, so Enter does whatever OK is connected to.
    new Internal::KeyPreview(dialog, [dialog, ok](QKeyEvent* e) {
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ok->click();
            return true;
        case Qt::Key_Escape:
            dialog->reject();
            return true;
        default:
            return false;
        }
    });
}

// With autoDefault off, a focused button does not become the dialog's default, so QDialog itself
// never presses a button on Enter; only the key preview does.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QTreeView* tree(QWidget* parent, const char* name) {
    auto* t = new QTreeView(parent);
    t->setObjectName(QLatin1String(name));
    return t;
}

} // namespace

// --- TMultiTreeViewParam --------------------------------------------------------------------

TMultiTreeViewParam::TMultiTreeViewParam(QTreeView* fullTree, const QList<QTreeView*>& partTrees) {
    // The limit is checked before any TTreeViewParam is attached, so a throw leaves the trees
    // untouched.
    if (partTrees.size() > kMaxParts)
        throw EInvalidArgument(
            QStringLiteral("Недопустимое количество компонентов отображения данных TVirtualStringTree"));
    // The full tree is not tristate, but the parts are: in a part, ticking a group header ticks
    // its children, and the children's ticks set the header.
    m_full = std::make_unique<TTreeViewParam>(fullTree, TTreeCheckKind::CheckBox);
    for (QTreeView* part : partTrees)
        m_parts.push_back(std::make_unique<TTreeViewParam>(part, TTreeCheckKind::CheckBox, true));
}

TMultiTreeViewParam::~TMultiTreeViewParam() = default;

// A null procedure leaves the full tree as it is, but the parts are still redistributed from it.
void TMultiTreeViewParam::Fill(int parentId, quint8 fillParam, const TReferenceStrings::TFillProc& fill) {
    if (fill)
        fill(*m_full, nullptr, parentId, fillParam);
    distribute();
}

void TMultiTreeViewParam::Fill2(int parentId, quint8 fillParam, const QString& text,
                                const TReferenceStrings::TFilterFillProc& fill) {
    if (fill)
        fill(*m_full, nullptr, parentId, fillParam, text);
    distribute();
}

// Every part is hidden and emptied first, so each fill starts the columns from scratch. With no
// parts, Used keeps its previous value.
void TMultiTreeViewParam::distribute() {
    for (auto& part : m_parts) {
        part->Tree()->hide();
        part->Clear();
    }
    if (m_parts.empty())
        return;
    // The 1-based number of the part now being filled. It only grows, by at most one per group.
    int index = 1;
    const TTreeViewModel& full = *m_full->Model();
    for (int g = 0; g < full.TopCount(); ++g) {
        const TTreeViewNode* group = full.Top(g);
        TTreeViewParam* part = m_parts[size_t(index - 1)].get();
        // The number of default-height rows the part's viewport can show. The part's geometry is
        // set by the dialog before filling, even while the part is hidden.
        const int rows = part->Tree()->contentsRect().height() / part->Model()->DefaultNodeHeight;
        const int nodes = part->Model()->NodeCount();
        // Moves on when the part already holds nodes, a later part exists and the group would
        // overflow. The double-height header counts as 2. Example: 400 px / 20 = 20 rows, with 12
        // nodes held. A group of 7 children needs 12+7+2 = 21 > 20, so it goes to the next part. A
        // group of 5 needs 19 and stays. An empty part takes any group, however long, and the last
        // part takes all that remain.
        if (nodes > 0 && index < PartCount() && rows < nodes + group->ChildCount() + 2) {
            ++index;
            part = m_parts[size_t(index - 1)].get();
        }
        TTreeViewNode* node = part->AddItem(nullptr, group->Data.Caption, group->Data.Id);
        // The delegate draws this header row twice the default height.
        part->Model()->SetHeightFactor(node, 2);
        for (int i = 0; i < group->ChildCount(); ++i)
            part->AddItem(node, group->Child(i)->Data.Caption, group->Child(i)->Data.Id);
        part->Tree()->expand(part->Model()->IndexOf(node));
    }
    // At least 1 whenever parts exist, even for an empty full tree, so the first column is always
    // shown.
    m_used = index;
    for (int i = 0; i < m_used; ++i)
        m_parts[size_t(i)]->Tree()->show();
}

// Ids come in part order and, within a part, in tree order. A header whose children are all ticked
// is ticked by propagation, so its id appears too.
QString TMultiTreeViewParam::GetValue() const {
    QString out;
    for (int i = 0; i < m_used; ++i)
        AppendDelimited(out, m_parts[size_t(i)]->GetCheckedIds(), QStringLiteral("|"));
    return out;
}

// Every used part gets the whole text. SetCheckedIds ticks only the ids a part holds, so each id
// ends up ticked where it was placed.
void TMultiTreeViewParam::SetValue(const QString& text) {
    for (int i = 0; i < m_used; ++i)
        m_parts[size_t(i)]->SetCheckedIds(text);
}

// --- TfmDualListEdit ------------------------------------------------------------------------

TfmDualListEdit::TfmDualListEdit(QWidget* owner) : TParentedForm(owner) {
    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    gdSRC = tree(this, "gdSRC");
    gdRES = tree(this, "gdRES");
    btAdd = button(this, "btAdd", QStringLiteral("->"));
    btDelete = button(this, "btDelete", QStringLiteral("<-"));
    btOK = button(this, "btOK", QStringLiteral("ОК"));
    btCancel = button(this, "btCancel", QStringLiteral("Отмена"));

    // The filter sits above the source list, the move buttons sit in a column between the two
    // lists, and OK and Cancel sit in a row spanning all three columns.
    auto* grid = new QGridLayout(this);
    grid->addWidget(edFilter, 0, 0);
    grid->addWidget(gdSRC, 1, 0);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(btAdd);
    moves->addWidget(btDelete);
    moves->addStretch();
    grid->addLayout(moves, 1, 1);
    grid->addWidget(gdRES, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    grid->addLayout(buttons, 2, 0, 1, 3);
    resize(ScaleValue(560), ScaleValue(400));

    // The parameter object binds the two lists, the move buttons and the filter; the dialog only
    // adds OK and Cancel.
    m_param = std::make_unique<TDualListParam>(gdSRC, gdRES, btAdd, btDelete, edFilter, QString());
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    addDialogKeys(this, btOK);
}

TfmDualListEdit::~TfmDualListEdit() = default;

void TfmDualListEdit::showEvent(QShowEvent* event) {
    edFilter->setFixedHeight(ScaleValue(18));
    TParentedForm::showEvent(event);
}

// --- TfmMultiTreeViewEdit -------------------------------------------------------------------

TfmMultiTreeViewEdit::TfmMultiTreeViewEdit(QWidget* owner) : TParentedForm(owner) {
    // The full tree is never shown; it only holds the data that distribute copies into the parts.
    tvFull = tree(this, "tvFull");
    tvFull->hide();
    const int height = ScaleValue(kTreeDialogHeight);
    QList<QTreeView*> parts;
    // Parts sit side by side, each as tall as the dialog minus the top margin and the button
    // strip. At scale 1, part 3 (i = 2) is at x = 7 + 2*185 = 377, with height 450 - 7 - 41 = 402.
    // All start hidden until distribute shows the used ones.
    for (int i = 0; i < kMaxParts; ++i) {
        QTreeView* part = tree(this, QStringLiteral("tvPart%1").arg(i + 1).toLatin1().constData());
        part->setGeometry(ScaleValue(kMargin) + i * ScaleValue(kPartWidth), ScaleValue(kMargin),
                          ScaleValue(kPartWidth), height - ScaleValue(kMargin) - ScaleValue(kButtonStrip));
        part->hide();
        parts << part;
    }
    tvPart1 = parts[0];
    tvPart2 = parts[1];
    tvPart3 = parts[2];
    tvPart4 = parts[3];
    tvPart5 = parts[4];
    btOK = button(this, "btOK", QStringLiteral("ОК"));
    btCancel = button(this, "btCancel", QStringLiteral("Отмена"));
    // Starts one column wide (14 + 185 = 199 at scale 1). The buttons are in no layout;
    // resizeEvent places them.
    resize(ScaleValue(kMargin * 2) + tvPart1->width(), height);

    m_param = std::make_unique<TMultiTreeViewParam>(tvFull, parts);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    addDialogKeys(this, btOK);
}

TfmMultiTreeViewEdit::~TfmMultiTreeViewEdit() = default;

// Reads windowTitle, so the title must be set first.
void TfmMultiTreeViewEdit::FitWidth() {
    const int used = m_param->Used();
    // One column is narrower than the title with the title bar's picture and buttons: the
    // columns widen so that the title stays whole.
    const int titleNeeds = fontMetrics().horizontalAdvance(windowTitle()) + ScaleValue(kTitleBarAllowance);
    const int columns = std::max(used, 1);
    // A rounded-up share of the title's room per column, but never below the default width. Scale
    // 1, title 300 px: needs 460. With 2 columns, (460 - 14 + 1) / 2 = 223. With 3 columns, (446 +
    // 2) / 3 = 149, so 185 is used.
    const int partWidth =
        std::max(ScaleValue(kPartWidth), (titleNeeds - ScaleValue(kMargin * 2) + columns - 1) / columns);
    const QList<QTreeView*> parts{tvPart1, tvPart2, tvPart3, tvPart4, tvPart5};
    for (int i = 0; i < parts.size(); ++i)
        parts[i]->setGeometry(ScaleValue(kMargin) + i * partWidth, parts[i]->y(), partWidth, parts[i]->height());
    resize(ScaleValue(kMargin * 2) + used * partWidth, height());
}

void TfmMultiTreeViewEdit::resizeEvent(QResizeEvent* event) {
    TParentedForm::resizeEvent(event);
    const QSize size = btCancel->sizeHint();
    // Both buttons take Cancel's size hint and are centred in the bottom strip. Example: height
    // 450, strip 41, button 25 high gives y = 409 + 8 = 417.
    const int y = height() - ScaleValue(kButtonStrip) + (ScaleValue(kButtonStrip) - size.height()) / 2;
    btCancel->setGeometry(width() - ScaleValue(kMargin) - size.width(), y, size.width(), size.height());
    btOK->setGeometry(btCancel->x() - ScaleValue(kMargin) - size.width(), y, size.width(), size.height());
}

// --- modal runs -----------------------------------------------------------------------------

namespace {

// Filling comes before SetSelectedIds so the ids to select exist. Value is untouched unless the
// dialog ends with OK.
bool runDualList(QWidget* owner, const QString& title, QString& value,
                 const std::function<void(TDualListParam&)>& fill) {
    TfmDualListEdit dialog(owner);
    dialog.setWindowTitle(title);
    fill(dialog.Param());
    dialog.Param().SetSelectedIds(value);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.Param().GetSelectedIds();
    return true;
}

// The order matters. Fill distributes the groups. FitWidth needs the resulting column count.
// SetValue ticks only in the used parts.
bool runMultiTree(QWidget* owner, const QString& title, QString& value,
                  const std::function<void(TMultiTreeViewParam&)>& fill) {
    TfmMultiTreeViewEdit dialog(owner);
    dialog.setWindowTitle(title);
    fill(dialog.Param());
    dialog.FitWidth();
    dialog.Param().SetValue(value);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.Param().GetValue();
    return true;
}

} // namespace

// The lambda captures by reference, which holds because it runs inside this call.
bool EditDualList(QWidget* owner, const QString& title, int parentId, QString& value, quint8 fillParam,
                  const TReferenceStrings::TFillProc& fill) {
    return runDualList(owner, title, value,
                       [&](TDualListParam& p) { p.FillFrom(parentId, fillParam, fill); });
}

bool EditDualList2(QWidget* owner, const QString& title, int parentId, QString& value, quint8 fillParam,
                   const QString& fillText, const TReferenceStrings::TFilterFillProc& fill) {
    return runDualList(owner, title, value,
                       [&](TDualListParam& p) { p.FillFromFiltered(parentId, fillParam, fill, fillText); });
}

bool EditMultiTree(QWidget* owner, const QString& title, int parentId, QString& value, quint8 fillParam,
                   const TReferenceStrings::TFillProc& fill) {
    return runMultiTree(owner, title, value,
                        [&](TMultiTreeViewParam& p) { p.Fill(parentId, fillParam, fill); });
}

bool EditMultiTree2(QWidget* owner, const QString& title, int parentId, QString& value, quint8 fillParam,
                    const QString& fillText, const TReferenceStrings::TFilterFillProc& fill) {
    return runMultiTree(owner, title, value,
                        [&](TMultiTreeViewParam& p) { p.Fill2(parentId, fillParam, fillText, fill); });
}

// --- TDialogMultiSelectParam ----------------------------------------------------------------

TDialogMultiSelectParam::TDialogMultiSelectParam(QLineEdit* edit, int style) : m_edit(edit), m_style(style) {
    // Read-only, so the shown text changes only through SetValue. Both the trailing arrow action
    // and a click on the edit lead to Choose.
    edit->setReadOnly(true);
    m_button =
        edit->addAction(edit->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(m_button, &QAction::triggered, this, &TDialogMultiSelectParam::Choose);
    edit->installEventFilter(this);
}

TDialogMultiSelectParam::~TDialogMultiSelectParam() {
    // When the edit is already gone, nothing is detached or deleted here.
    if (!m_edit)
        return;
    m_edit->removeEventFilter(this);
    m_edit->removeAction(m_button);
    delete m_button;
}

bool TDialogMultiSelectParam::eventFilter(QObject* watched, QEvent* event) {
    // Only a left release still inside the edit opens the dialog, so pressing and dragging out
    // cancels.
    if (event->type() == QEvent::MouseButtonRelease && watched == m_edit &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        m_edit->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
        Choose();
    // Never consumes the event; the edit handles it as usual.
    return false;
}

void TDialogMultiSelectParam::SetFillProc(int parentId, quint8 fillParam,
                                          const TReferenceStrings::TFillProc& fill) {
    // Only one of the two procedures stays set; refill and Choose use whichever that is.
    m_fill = fill;
    m_fill2 = nullptr;
    m_parentId = parentId;
    m_fillParam = fillParam;
    m_fillText.clear();
    refill();
}

void TDialogMultiSelectParam::SetFillProc2(int parentId, quint8 fillParam, const QString& fillText,
                                           const TReferenceStrings::TFilterFillProc& fill) {
    m_fill = nullptr;
    m_fill2 = fill;
    m_parentId = parentId;
    m_fillParam = fillParam;
    m_fillText = fillText;
    refill();
}

// The procedure fills Ids directly and the captions into a temporary list. The current value is
// then filtered against the new lists. Example: the value is "3|7" and 7 is no longer offered, so
// it becomes "3" and Modified is set.
void TDialogMultiSelectParam::refill() {
    TStringListTarget names;
    if (m_fill)
        m_fill(names, &Ids, m_parentId, m_fillParam);
    else if (m_fill2)
        m_fill2(names, &Ids, m_parentId, m_fillParam, m_fillText);
    Names = names.Lines;
    const QString before = m_value;
    SetValue(m_value);
    if (m_value != before)
        Modified = true;
}

void TDialogMultiSelectParam::SetValue(const QString& text) {
    TIdList parsed;
    QString comma = text;
    // Commas and pipes are both accepted on input.
    comma.replace(QLatin1Char('|'), QLatin1Char(','));
    try {
        parsed.SetCommaText(comma);
    } catch (const EConvertError&) {
        // The ids before the fault count.
    }
    QStringList ids;
    QStringList names;
    for (const qint64 id : parsed.ids()) {
        const int index = Ids.IndexOf(id);
        // An id that is not offered, or that has no matching name, is dropped silently.
        if (index < 0 || index >= Names.size())
            continue;
        ids << QString::number(id);
        names << TrimBlanks(Names[index]);
    }
    // Always '|'-separated, whatever separator the input used. It is kept even when the edit is
    // gone.
    m_value = ids.join(u'|');
    const QString display = names.join(QStringLiteral(", "));
    m_selectedCount = int(ids.size());
    if (!m_edit)
        return;
    // No names or one name are shown as they are. Two or more show a count, with the names as the
    // hint. Example: "4,9" naming A and B shows "Выбрано (2)" with hint "A, B".
    if (m_selectedCount < 2) {
        m_edit->setText(display);
        m_edit->setToolTip(QString());
    } else {
        m_edit->setText(QStringLiteral("Выбрано (%1)").arg(m_selectedCount));
        m_edit->setToolTip(display);
    }
}

bool TDialogMultiSelectParam::GetEnabled() const {
    return m_edit && m_edit->isEnabled();
}

void TDialogMultiSelectParam::SetEnabled(bool enabled) {
    if (m_edit)
        m_edit->setEnabled(enabled);
}

// Does nothing until a fill procedure is set. Works on a copy, so Cancel leaves the value.
void TDialogMultiSelectParam::Choose() {
    if ((!m_fill && !m_fill2) || !m_edit)
        return;
    QWidget* owner = m_edit->window();
    const QString title = QStringLiteral("Выбор значений");
    QString value = m_value;
    bool ok = false;
    // Any style other than DualList opens the tree dialog.
    if (m_style == DualList)
        ok = m_fill ? EditDualList(owner, title, m_parentId, value, m_fillParam, m_fill)
                    : EditDualList2(owner, title, m_parentId, value, m_fillParam, m_fillText, m_fill2);
    else
        ok = m_fill ? EditMultiTree(owner, title, m_parentId, value, m_fillParam, m_fill)
                    : EditMultiTree2(owner, title, m_parentId, value, m_fillParam, m_fillText, m_fill2);
    if (!ok)
        return;
    // On OK the result is filtered again against Ids and Names. Modified and OnChange follow even
    // when the value is the same as before.
    SetValue(value);
    Modified = true;
    if (OnChange)
        OnChange(m_edit);
}
