/*
 * A side panel for one match row. It shows the row's contact text and phones, and three buttons
 * set the row's status or result. A double click on a callable phone dials it through the cloud
 * PBX; after a successful call, a dialog asks for status, result and note. Each change to the row
 * is reported through OnRowChanged, and the editor owns no row. The two state lists loaded in the
 * constructor map names to ids in that dialog.
 */
#include "matching/AutoMatchObjectEditor.h"

#include "core/base/ReferenceIds.h"
#include "editing/phones/CloudPbx.h"
#include "framework/choice/DefaultStringEdit.h"
#include "matching/AutoMatchObject.h"
#include "matching/AutoMatchObjectGrid.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The entries of the match state that the buttons and the call dialog set.
constexpr int kStatusInWork = refid::MatchInWork;
constexpr int kStatusCalled = refid::MatchCalled;
constexpr int kStatusNew = refid::MatchNew;

// Button codes for ButtonClicked; any value other than the first two is treated as spam.
enum { btInWork, btNotApplicable, btSpam };

} // namespace

TAutoMatchObjectEditor::TAutoMatchObjectEditor(QListWidget* phones, QPushButton* spam,
                                               QPushButton* notApplicable, QPushButton* inWork,
                                               QWidget* buttonsPanel, QPlainTextEdit* contactMemo)
    : QObject(phones), m_phones(phones), m_spam(spam), m_notApplicable(notApplicable), m_inWork(inWork),
      m_buttonsPanel(buttonsPanel), m_contactMemo(contactMemo) {
    // AskCallResult converts between ids and names by matching positions in these parallel lists.
    LoadMatchStateList(MatchStateBook::Status, m_statusIds, m_statusNames);
    LoadMatchStateList(MatchStateBook::Result, m_resultIds, m_resultNames);
    // The list and the memo lie on the panel's own colour.
    for (QWidget* w : {static_cast<QWidget*>(phones), static_cast<QWidget*>(contactMemo)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        w->setPalette(p);
    }
    contactMemo->setReadOnly(true);
    connect(inWork, &QPushButton::clicked, this, [this] { ButtonClicked(btInWork); });
    connect(notApplicable, &QPushButton::clicked, this, [this] { ButtonClicked(btNotApplicable); });
    connect(spam, &QPushButton::clicked, this, [this] { ButtonClicked(btSpam); });
    connect(phones, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { CallPhone(m_phones->row(item)); });
    // The panel starts empty and disabled until a row is set.
    SetRow(nullptr);
}

bool TAutoMatchObjectEditor::IsCallable(const TPhoneNumber& phone) {
    // Only a number of exactly ten characters can be dialled; any other length is shown but not
    // called.
    return phone.Number().size() == 10;
}

void TAutoMatchObjectEditor::SetEnabled(bool on) {
    m_phones->setEnabled(on);
    m_contactMemo->setEnabled(on);
    // Read-only mode disables only the buttons; the phones stay usable, so calls can still be
    // made.
    for (QPushButton* b : {m_inWork.data(), m_notApplicable.data(), m_spam.data()})
        b->setEnabled(on && !ReadOnly);
}

void TAutoMatchObjectEditor::SetRow(TAutoMatchObject* row) {
    m_row = row;
    // The old row's phones are cleared before the null check, so they never stay on screen.
    m_phones->clear();
    m_phoneList.Clear();
    if (!row) {
        m_contactMemo->clear();
        SetEnabled(false);
        return;
    }
    SetEnabled(true);
    m_contactMemo->setPlainText(row->GetContact());
    m_phoneList.Parse(row->GetPhones());
    const QColor text = m_phones->palette().color(QPalette::WindowText);
    for (int i = 0; i < m_phoneList.Count(); ++i) {
        auto* item = new QListWidgetItem(m_phoneList.Items(i).DisplayText(), m_phones);
        // Callable numbers are blue; the rest use the panel's text colour.
        item->setForeground(IsCallable(m_phoneList.Items(i)) ? QColor(Qt::blue) : text);
    }
}

void TAutoMatchObjectEditor::ShowButtons() {
    m_buttonsPanel->show();
}

void TAutoMatchObjectEditor::HideButtons() {
    m_buttonsPanel->hide();
}

void TAutoMatchObjectEditor::ButtonClicked(int what) {
    // This guard backs up the disabled buttons in case the click still arrives.
    if (!m_row || ReadOnly)
        return;
    switch (what) {
    case btInWork:
        m_row->SetStatus(kStatusInWork);
        break;
    case btNotApplicable:
        // Not applicable and spam set only the result; the status is left unchanged.
        m_row->SetResult(MatchState::ResultNotApplicable);
        break;
    default:
        m_row->SetResult(MatchState::ResultSpam);
        break;
    }
    if (OnRowChanged)
        OnRowChanged(m_row);
}

void TAutoMatchObjectEditor::CallPhone(int line) {
    // A missing row, an index out of range or a number that cannot be called does nothing.
    if (!m_row || line < 0 || line >= m_phoneList.Count() || !IsCallable(m_phoneList.Items(line)))
        return;
    // An injected Pbx takes the place of the shared cloud PBX.
    TCloudPBX* pbx = Pbx ? Pbx : CloudPbx();
    pbx->Call(m_phoneList.Items(line).Number());
    ReportCloudPbxCallResult(pbx, m_phones);
    // The result dialog follows only a call whose state is StateOk, and only when the editor may
    // write.
    if (pbx->GetState() == TCloudPBX::StateOk && !ReadOnly)
        AskCallResult();
}

bool TAutoMatchObjectEditor::AskCallResult() {
    TAutoMatchObject* row = m_row;
    if (!row)
        return false;
    int presetStatus = row->StatusId();
    // Status 0, new or in work are offered as called; for example, a row in work opens with
    // called. Any other status is kept.
    if (presetStatus == 0 || presetStatus == kStatusNew || presetStatus == kStatusInWork)
        presetStatus = kStatusCalled;
    const auto nameOf = [](const TIdList& ids, const QStringList& names, int id) {
        const int i = ids.IndexOf(id);
        // An id missing from the list shows the first name.
        return i < 0 ? names.value(0) : names.value(i);
    };
    QStringList values{nameOf(m_statusIds, m_statusNames, presetStatus),
                       nameOf(m_resultIds, m_resultNames, row->ResultId()), row->Note()};
    const auto fill = [this, &values](TDefaultFieldList& fields) {
        const QStringList* lists[] = {&m_statusNames, &m_resultNames};
        for (int i = 0; i < 2; ++i) {
            auto* combo = qobject_cast<QComboBox*>(fields.GetItem(i)->Control());
            if (!combo)
                continue;
            combo->clear();
            combo->setEditable(false);
            combo->addItems(*lists[i]);
            // A name not in the list selects the first entry instead of none.
            combo->setCurrentIndex(std::max(0, int(lists[i]->indexOf(values.at(i)))));
        }
    };
    const auto validate = [](TfmDefaultStringEdit* dialog, TDefaultFieldList& fields) {
        const QString dash = QStringLiteral("-");
        // The dialog is accepted unless both status and result read "-".
        if (fields.GetItem(0)->GetValue() != dash || fields.GetItem(1)->GetValue() != dash)
            return true;
        // The first letter of 'Cтатус' is a Latin C, as the program always wrote it.
        ShowSystemMessageBox(dialog, QStringLiteral("Необходимо заполнить поле 'Cтатус' или 'Результат'"),
                             QStringLiteral("Внимание"), MsgIcon::Warning);
        return false;
    };
    if (!AskFieldValues(
            m_phones->window(), QStringLiteral("Результаты звонка"), QString(), validate, fill, {},
            {dfkCombo, dfkCombo, dfkEdit}, values,
            {QStringLiteral("Статус"), QStringLiteral("Результат"), QStringLiteral("Комментарий")}))
        return false;
    const auto idOf = [](const TIdList& ids, const QStringList& names, const QString& name) {
        const int i = names.indexOf(name);
        // A name not found, or one with no id at its position, maps to 0.
        return i < 0 || i >= ids.count() ? 0 : int(ids.GetId(i));
    };
    const int status = idOf(m_statusIds, m_statusNames, values.value(0));
    const int result = idOf(m_resultIds, m_resultNames, values.value(1));
    const QString note = values.value(2);
    // When nothing changed, no callback is made, so nothing is stored.
    if (status == row->StatusId() && result == row->ResultId() && note == row->Note())
        return false;
    // All three values are set before the single callback, so they are stored together.
    row->SetStatus(status);
    row->SetResult(result);
    row->SetNote(note);
    if (OnRowChanged)
        OnRowChanged(row);
    return true;
}
