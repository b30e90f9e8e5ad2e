/*
 * Builds the shared widgets of the contact and company editors and hangs small event hooks on
 * controls. BuildBindingRows turns a table of TBindingRow into grid lines of caption and control
 * keyed by the row's name. BindRows then hands those same widgets to TEditData, so it must run
 * after BuildBindingRows and with the same rows. Each hook object is created with new and made a
 * child of the widget it watches, so it is destroyed with that widget and needs no deletion.
 * MakeTwoPanelScroll and AskNameParts are separate helpers for the editor's scroll box and the
 * name dialog.
 */
#include "editing/contacts/ContactEditorParts.h"

#include "core/base/TextUtils.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/DefaultStringEdit.h"
#include "framework/edit/EditData.h"
#include "framework/edit/EditWidgets.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// Calls a step on one kind of event of a control; lives as the control's child.
class TEventHook : public QObject {
public:
    // The hook is parented to the control it filters, so destroying the control also destroys the
    // hook and its two functions.
    TEventHook(QWidget* control, std::function<bool(QEvent*)> test, std::function<void()> step)
        : QObject(control), m_test(std::move(test)), m_step(std::move(step)) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (m_test(event))
            m_step();
        // Returning false lets the event go on to the control after the step has run, so the hook
        // only observes and never changes the control's behaviour.
        return false;
    }

private:
    std::function<bool(QEvent*)> m_test;
    std::function<void()> m_step;
};

class TPhoneKeyFilter : public QObject {
public:
    // The key filter is always installed; the textEdited handler is added only when filterInput is
    // true.
    TPhoneKeyFilter(QLineEdit* edit, bool filterInput, bool acceptLetterV)
        : QObject(edit), m_acceptLetterV(acceptLetterV) {
        edit->installEventFilter(this);
        if (!filterInput)
            return;
        // Whatever the user put in by other means than typing goes through the filter.
        connect(edit, &QLineEdit::textEdited, this, [edit](const QString& text) {
            const QString filtered = FilterPhoneChars(text);
            if (filtered == text)
                return;
            // The cursor moves back by the number of characters the filter dropped. For example,
            // if one character is dropped from a 7-character text with the cursor at 7, the cursor
            // goes to 6; qBound keeps it inside the new text when the dropped characters lay after
            // the cursor.
            const int cursor = edit->cursorPosition() - (text.size() - filtered.size());
            // setText does not emit textEdited, so this handler does not call itself again.
            edit->setText(filtered);
            edit->setCursorPosition(qBound(0, cursor, int(filtered.size())));
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto& key = *static_cast<QKeyEvent*>(event);
        // Returning true swallows the key press. A key passes when IsPhoneKeyAccepted takes it, or
        // when it is the lower-case "v" and the flag is set.
        return !IsPhoneKeyAccepted(key) && !(m_acceptLetterV && key.text() == QLatin1String("v"));
    }

private:
    bool m_acceptLetterV;
};

class TWheelHalver : public QObject {
public:
    explicit TWheelHalver(QScrollArea* area) : QObject(area), m_area(area) {
        // Wheel events reach the area's viewport rather than the area, so the filter sits on the
        // viewport.
        area->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel)
            return false;
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        QScrollBar* bar = m_area->verticalScrollBar();
        // A delta of 120 moves the bar by 60, and an upward delta lowers the value. Returning true
        // stops the area's own wheel scrolling, so the content does not scroll twice.
        bar->setValue(bar->value() - delta / 2);
        return true;
    }

private:
    QScrollArea* m_area;
};

QStringList captionsOf(const TBindingRow& row) {
    // A row without a Captions list uses its single Caption as the group's only caption.
    return row.Captions.isEmpty() ? QStringList{row.Caption} : row.Captions;
}

bool isGroup(TBindKind kind) {
    return kind == TBindKind::Group || kind == TBindKind::GroupMemo || kind == TBindKind::GroupLabel;
}

} // namespace

QHash<QString, TBoundWidgets> BuildBindingRows(QWidget* parent, QGridLayout* grid,
                                                const std::vector<TBindingRow>& rows) {
    QHash<QString, TBoundWidgets> made;
    for (const TBindingRow& row : rows) {
        TBoundWidgets w;
        const QString name = QString::fromLatin1(row.Name);
        const bool group = isGroup(row.Kind);
        // A group with a caption of its own follows another group's choice and has no drop-down.
        if (group && row.Caption.isEmpty()) {
            // The tool button stands in column 0 as the row's caption and shows the first group
            // caption.
            w.Button = new QToolButton(parent);
            w.Button->setObjectName(QStringLiteral("bt") + name);
            w.Button->setText(captionsOf(row).value(0));
            w.Button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            w.Button->setAutoRaise(true);
            w.Caption = w.Button;
        } else if (!row.Caption.isEmpty()) {
            auto* label = new QLabel(row.Caption, parent);
            label->setObjectName(QStringLiteral("la") + name);
            w.Caption = label;
        }
        switch (row.Kind) {
        case TBindKind::Edit:
        case TBindKind::Group:
            w.Control = new QLineEdit(parent);
            break;
        case TBindKind::Memo:
        case TBindKind::GroupMemo: {
            auto* memo = new QPlainTextEdit(parent);
            memo->setTabChangesFocus(true);
            // A memo is between three and six text lines high, plus 10 pixels.
            memo->setMinimumHeight(memo->fontMetrics().lineSpacing() * 3 + 10);
            memo->setMaximumHeight(memo->fontMetrics().lineSpacing() * 6 + 10);
            w.Control = memo;
            break;
        }
        case TBindKind::Date:
            w.Control = new TDateEdit(parent);
            break;
        case TBindKind::Checked:
            w.Control = new TekCheckedComboBox(parent);
            break;
        case TBindKind::GroupLabel: {
            auto* label = new QLabel(parent);
            label->setFrameShape(QFrame::StyledPanel);
            label->setFrameShadow(QFrame::Sunken);
            label->setMinimumHeight(label->fontMetrics().height() + 8);
            w.Control = label;
            break;
        }
        }
        // The switch covers all seven TBindKind values, so Control is set at this point.
        w.Control->setObjectName(QStringLiteral("ed") + name);
        // Each row goes on the line after the grid's current last row, below whatever the grid
        // already holds.
        const int line = grid->rowCount();
        // Memo captions are aligned to the top so they sit beside the memo's first line, not the
        // middle of the taller control.
        if (w.Caption)
            grid->addWidget(w.Caption, line, 0, row.Kind == TBindKind::Memo || row.Kind == TBindKind::GroupMemo
                                                     ? Qt::AlignTop | Qt::AlignLeft
                                                     : Qt::AlignVCenter | Qt::AlignLeft);
        grid->addWidget(w.Control, line, 1);
        // A repeated name replaces the earlier entry, so the last row of that name wins.
        made.insert(name, w);
    }
    return made;
}

void BindRows(TEditData& data, const std::vector<TBindingRow>& rows, const QHash<QString, TBoundWidgets>& widgets,
              const std::function<void(const QString& name, int index)>& onGroupIndexChange) {
    for (const TBindingRow& row : rows) {
        const QString name = QString::fromLatin1(row.Name);
        // A name that was not built yields a TBoundWidgets whose pointers are all null.
        const TBoundWidgets w = widgets.value(name);
        // Messages use MissingCaption when it is set. Otherwise they use Caption with every ":"
        // removed and the result trimmed, so "Фамилия:" becomes "Фамилия".
        const QString caption =
            !row.MissingCaption.isEmpty() ? row.MissingCaption : QString(row.Caption).remove(u':').trimmed();
        switch (row.Kind) {
        case TBindKind::Edit:
        case TBindKind::Date:
            // Only the first column is bound; an empty Fields list gives an empty column name.
            data.AddField(w.Control, row.Fields.value(0), caption, {}, true, row.Flags);
            break;
        case TBindKind::Memo:
            data.AddField(w.Control, row.Fields.value(0), caption, {}, true, row.Flags);
            break;
        case TBindKind::Checked:
            // Only checked rows pass their fill procedure to the binding.
            data.AddField(w.Control, row.Fields.value(0), caption, row.Fill, true, row.Flags);
            break;
        case TBindKind::Group:
        case TBindKind::GroupMemo:
        case TBindKind::GroupLabel: {
            std::function<void(int)> changed;
            // The wrapper is built only when a callback was given, so AddFieldGroup otherwise gets
            // an empty function. The name is captured by value so the wrapper outlives this loop.
            if (onGroupIndexChange)
                changed = [onGroupIndexChange, name](int index) { onGroupIndexChange(name, index); };
            // The caption widget is passed only when it is the drop-down button; a group captioned
            // by a plain label passes null.
            data.AddFieldGroup(w.Control, w.Button ? w.Caption : nullptr, w.Button, row.IndexField,
                               captionsOf(row).value(0), row.Fields, captionsOf(row), changed, true, row.Flags);
            break;
        }
        }
    }
}

bool IsPhoneKeyAccepted(const QKeyEvent& event) {
    const QString text = event.text();
    // Keys that type nothing, and shortcuts (copy, paste, cut ...), are the edit's own business.
    if (text.isEmpty() || (event.modifiers() & Qt::ControlModifier))
        return true;
    // Every typed character must be allowed; a single other character rejects the whole key.
    for (const QChar c : text) {
        if (c.isDigit() || c == u'(' || c == u')' || c == u'-' || c == u'+' || c == u' ')
            continue;
        if (c.category() == QChar::Other_Control) // Enter, Esc, Backspace, Tab, line feed
            continue;
        return false;
    }
    return true;
}

void InstallPhoneEditFilter(QLineEdit* edit) {
    new TPhoneKeyFilter(edit, true, false);
}

void InstallPhoneKeyFilter(QLineEdit* edit, bool acceptLetterV) {
    new TPhoneKeyFilter(edit, false, acceptLetterV);
}

void OnLeaving(QWidget* control, std::function<void()> step) {
    new TEventHook(
        control,
        [](QEvent* e) {
            if (e->type() != QEvent::FocusOut)
                return false;
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
            // A focus loss caused by the window going inactive or a popup opening is not counted
            // as leaving.
            return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        },
        std::move(step));
}

void OnDoubleClick(QWidget* control, std::function<void()> step) {
    new TEventHook(control, [](QEvent* e) { return e->type() == QEvent::MouseButtonDblClick; }, std::move(step));
}

void OnClick(QWidget* control, std::function<void()> step) {
    new TEventHook(
        control,
        [](QEvent* e) {
            // Only the release of the left button counts; presses and other buttons are ignored.
            return e->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
        },
        std::move(step));
}

TTwoPanels MakeTwoPanelScroll(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("DataScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* row = new QHBoxLayout(inner);
    // The panels never shrink below their content: the box scrolls instead.
    row->setSizeConstraint(QLayout::SetMinimumSize);
    auto* left = new QWidget(inner);
    left->setObjectName(QStringLiteral("pnLeft"));
    auto* right = new QWidget(inner);
    right->setObjectName(QStringLiteral("pnRight"));
    // Both panels have stretch 1, so they share the width equally.
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    scroll->setWidget(inner);
    new TWheelHalver(scroll);
    return {scroll, left, right};
}

bool AskNameParts(QWidget* owner, TNameParts& parts, QString& displayName) {
    // The four values keep the order of the field kinds and captions passed below: 0 to 2 are the
    // name parts and 3 is the display name.
    QStringList values{parts.Surname, parts.FirstName, parts.Patronymic, displayName};
    const auto combo = [](TDefaultFieldList& list) { return qobject_cast<QComboBox*>(list.GetItem(3)->Control()); };
    const auto partsOf = [](TDefaultFieldList& list) {
        return TNameParts{list.GetItem(0)->GetValue(), list.GetItem(1)->GetValue(), list.GetItem(2)->GetValue()};
    };
    // The fill rebuilds the offers but keeps the current display name. A non-empty name that is
    // not among the offers is appended and selected; an empty one that is not found leaves nothing
    // selected (index -1).
    const TDefaultFill fill = [&](TDefaultFieldList& list) {
        QComboBox* box = combo(list);
        const QString current = box->currentText();
        box->clear();
        box->addItems(DisplayNameOffers(partsOf(list)));
        int at = box->findText(current);
        if (at < 0 && !current.isEmpty()) {
            box->addItem(current);
            at = box->count() - 1;
        }
        box->setCurrentIndex(at);
    };
    // Only a change in one of the three name parts rebuilds the offers. It then selects the first
    // offer, which replaces a display name the user typed.
    const TDefaultFieldChange change = [&](TDefaultFieldList& list, int index) {
        if (index < 0 || index > 2)
            return;
        QComboBox* box = combo(list);
        box->clear();
        box->addItems(DisplayNameOffers(partsOf(list)));
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    };
    if (!AskFieldValues(owner, QStringLiteral("Имя"), QString(), {}, fill, change, {dfkEdit, dfkEdit, dfkEdit, dfkCombo},
                        values,
                        {QStringLiteral("Фамилия"), QStringLiteral("Имя"), QStringLiteral("Отчество"),
                         QStringLiteral("Показывать как")}))
        return false;
    // The outputs are written, trimmed, only on OK; after a cancel, parts and displayName keep
    // their values.
    parts = {values[0].trimmed(), values[1].trimmed(), values[2].trimmed()};
    displayName = values[3].trimmed();
    return true;
}
