/*
 * Lists the notices of one type whose event date falls no later than the same day next month, for
 * active records owned by the current user, and steps through them in a modal dialog. The
 * constructor loads the rows, and showEvent shows the first record. Prior and Next move m_index,
 * while showItem refreshes the labels and buttons. The first record shown and each record reached
 * through Next has its notice row deleted by deleteShown. ShowRentEndNotices and
 * ShowAgreementEndNotices differ only in notice type and texts.
 */
#include "editing/phones/CheckObjectNotice.h"

#include "core/base/ErrorLog.h"
#include "core/base/FormatSettings.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/ui/ControlUtils.h"
#include "core/ui/FormManager.h"
#include "editing/base/DoubleClick.h"
#include "editing/phones/ReminderClock.h"
#include "framework/itemlist/ItemListProvider.h"
#include "framework/itemlist/ItemValues.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Value indexes; they follow the order of the fields added in the constructor.
enum { nfDataClass, nfObjectId, nfNoteStr, nfEventDt };

// A date that came through the exchange as the zero date-time is none: it reminds of nothing.
QString selectSql() {
    // The active_not=0 test sits in the join, but the WHERE on o.agent_id drops rows whose object
    // did not join, so only notices of the user's active records are kept.
    return QStringLiteral(
               "select m.data_class, m.object_id, m.event_dt, n.note_str from object_notice m left join object o ON "
               "o.data_class=m.data_class and o.object_id=m.object_id and o.active_not=0 left join "
               "get_object_note(m.data_class, m.object_id, :DBUSER_ID) n ON 1=1 where m.notice_type=:NOTICE_TYPE and "
               "m.event_dt <= :EVENT_DT and m.event_dt <> '%1' and o.agent_id=:DBUSER_ID")
        .arg(ZeroDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace

TfmCheckObjectNotice::TfmCheckObjectNotice(QWidget* owner, int noticeType, const QString& caption, int width,
                                           const QString& datePrefix, const QString& message)
    : TParentedForm(owner), m_noticeType(noticeType), m_datePrefix(datePrefix) {
    setObjectName(QStringLiteral("fmCheckObjectNotice"));
    setWindowTitle(caption);
    setProperty("helpContext", 102);

    auto* layout = new QVBoxLayout(this);
    laCount = NamedLabel(this, "laCount");
    laMessage = NamedLabel(this, "laMessage");
    laMessage->setText(message);
    QFont bold = laMessage->font();
    bold.setBold(true);
    laMessage->setFont(bold);
    laObjectNote = RecordNoteLabel(this, [this] { OpenObject(); });
    laRentUntilDt = NamedLabel(this, "laRentUntilDt");
    layout->addWidget(laCount);
    layout->addWidget(laMessage);
    layout->addWidget(laObjectNote, 1);
    layout->addWidget(laRentUntilDt);

    auto* buttons = new QHBoxLayout;
    btPrior = NamedButton(this, "btPrior", "Предыдущий");
    btNext = NamedButton(this, "btNext", "Следующий");
    btClose = NamedButton(this, "btClose", "Закрыть");
    buttons->addWidget(btPrior);
    buttons->addWidget(btNext);
    buttons->addStretch(1);
    buttons->addWidget(btClose);
    layout->addLayout(buttons);
    connect(btPrior, &QPushButton::clicked, this, &TfmCheckObjectNotice::Prior);
    connect(btNext, &QPushButton::clicked, this, &TfmCheckObjectNotice::Next);
    // Escape closes the dialog as "Закрыть" does.
    connect(btClose, &QPushButton::clicked, this, &TfmCheckObjectNotice::reject);
    setMinimumWidth(ScaleValue(460));
    // Both callers below pass 0, which keeps the 460 minimum width.
    if (width > 0)
        resize(ScaleValue(width), height());

    m_fields.Add(QStringLiteral("DATA_CLASS"), QString(), ekInteger);
    m_fields.Add(QStringLiteral("OBJECT_ID"), QString(), ekInteger);
    m_fields.Add(QStringLiteral("NOTE_STR"), QString(), ekString);
    m_fields.Add(QStringLiteral("EVENT_DT"), QString(), ekDateTime);
    try {
        TDM* dm = TDM::instance();
        if (!dm)
            throw EInvalidOperation(QStringLiteral("No database"));
        auto provider =
            CreateFIBItemListProvider(&dm->DBUpdateTransaction, &m_fields, &m_items, {}, {}, {}, {}, {}, {},
                                      {}, false, {}, {}, {}, selectSql());
        TekFIBItemListProvider* p = provider.get();
        // The same day of the next month, from midnight.
        const QDateTime until(RemindersToday().addMonths(1), QTime(0, 0));
        // The three parameters are bound just before the query runs; EVENT_DT is the cut-off
        // above, passed through DateTimeToDays.
        p->BeforeLoad = [p, noticeType, until] {
            p->SetParamInt64(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
            p->SetParamInt64(QStringLiteral("NOTICE_TYPE"), noticeType);
            p->SetParamDateTime(QStringLiteral("EVENT_DT"), DateTimeToDays(until));
        };
        p->Load();
    } catch (const std::exception& e) {
        m_items.Clear();
        m_loadFailed = true;
        WriteErrorLog(e);
        ShowErrorMessage(owner);
    }
}

qint64 TfmCheckObjectNotice::ItemObjectId(int index) const {
    return m_items.GetItem(index)->GetValue(nfObjectId)->GetAsInt64();
}

void TfmCheckObjectNotice::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // showEvent comes each time the window is shown; m_started keeps the first record from being
    // reset and its notice deleted a second time.
    if (m_started || Count() == 0)
        return;
    m_started = true;
    m_index = 0;
    showItem();
    // The first record's notice is deleted as soon as it is displayed, as Next does for each
    // record it moves to.
    deleteShown();
}

void TfmCheckObjectNotice::showItem() {
    const TekItemInt& item = *m_items.GetItem(m_index);
    laCount->setText(QStringLiteral("Объект %1 из %2").arg(m_index + 1).arg(Count()));
    laObjectNote->setText(item.GetValue(nfNoteStr)->GetAsString());
    laRentUntilDt->setText(m_datePrefix + DaysToText(item.GetValue(nfEventDt)->GetAsDateTime()));
    // With 3 items, index 0 disables Prior, index 2 disables Next, and index 1 enables both.
    btPrior->setEnabled(m_index > 0);
    btNext->setEnabled(m_index + 1 < Count());
}

void TfmCheckObjectNotice::deleteShown() {
    const TekItemInt& item = *m_items.GetItem(m_index);
    TDM* dm = TDM::instance();
    // Deletion is keyed by the record's data class, this dialog's notice type and the object id; a
    // failure is only reported.
    if (!dm || !dm->DeleteObjectNotice(int(item.GetValue(nfDataClass)->GetAsInt64()), m_noticeType,
                                       item.GetValue(nfObjectId)->GetAsInt64()))
        ShowErrorMessage(this);
}

void TfmCheckObjectNotice::Prior() {
    // Going back only redisplays; it deletes nothing.
    if (m_index <= 0)
        return;
    --m_index;
    showItem();
}

void TfmCheckObjectNotice::Next() {
    // Guards the same bound that disables the button, so a call at the last item does nothing.
    if (m_index + 1 >= Count())
        return;
    ++m_index;
    showItem();
    deleteShown();
}

void TfmCheckObjectNotice::OpenObject() {
    if (m_index >= Count())
        return;
    const TekItemInt& item = *m_items.GetItem(m_index);
    if (TFormManager* manager = TFormManager::instance())
        manager->OpenEditForm(this, DataClass(item.GetValue(nfDataClass)->GetAsInt64()),
                              item.GetValue(nfObjectId)->GetAsInt64(), false);
}

void ShowObjectNotices(QWidget* owner, int noticeType, const QString& caption, int width,
                       const QString& datePrefix, const QString& message) {
    // Loading happens in the constructor, so the form is never shown when the load failed or found
    // nothing.
    TfmCheckObjectNotice form(owner, noticeType, caption, width, datePrefix, message);
    if (form.LoadFailed() || form.Count() == 0)
        return;
    form.exec();
}

void ShowRentEndNotices(QWidget* owner) {
    // The date prefix is joined directly to the formatted event date under the record description.
    ShowObjectNotices(owner, ntRentEnd, QStringLiteral("Уведомление об окончании срока аренды"), 0,
                      QStringLiteral("В аренде до "),
                      QStringLiteral("Внимание!!! Заканчивается срок аренды по объекту:"));
}

void ShowAgreementEndNotices(QWidget* owner) {
    ShowObjectNotices(owner, ntAgreementEnd,
                      QStringLiteral("Уведомление об окончании срока действия договора"), 0,
                      QStringLiteral("Срок действия договора до "),
                      QStringLiteral("Внимание!!! Заканчивается срок действия договора по объекту:"));
}
