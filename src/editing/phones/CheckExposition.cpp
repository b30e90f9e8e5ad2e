/*
 * Finds the current user's offers and demands whose last edit is older than the agency's period
 * for their kind, then walks them one at a time in a modal dialog. CheckExpositionSql builds a
 * UNION of one select per data class. The constructor loads its rows into m_items with the user's
 * id as the parameter, and Start shows the first one. Confirm, Deactivate and Skip act on the item
 * at m_index and then call next, which shows the following item or accepts the dialog after the
 * last. When the dialog was started with ask, done stores the start-up choice.
 */
#include "editing/phones/CheckExposition.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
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

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Indexes into an item's values; they follow the order in which the constructor adds the fields to
// m_fields.
enum { fiDataClass, fiId, fiNoteStr, fiEditDt, fiContactStr };

// The agency's settings give every period; these stand in when one is missing.
int defaultDays(DataClass dc) {
    // Classes 1 and 2 fall back to 180 days, 3 and 4 to 90, and every other class to 120; for
    // example, class 7 gets 120.
    return dc <= 2 ? 180 : dc <= 4 ? 90 : 120;
}

} // namespace

QString CheckExpositionSql(const QDate& today, const QMap<QString, int>& days) {
    QStringList selects;
    // Each of the ten data classes gets its own select because each reads its own table and its
    // own GET_<TABLE>_NOTE procedure.
    for (DataClass dc = 1; dc <= 10; ++dc) {
        const QString table = DataClassToTableName(dc);
        const QString n = QString::number(dc);
        // The cut-off is today less the period: with no "<TABLE>_SALE" entry for class 3, a sale
        // record is stale when its edit_dt is before the date 90 days back from today.
        const QString d1 = today.addDays(-days.value(table + QStringLiteral("_SALE"), defaultDays(dc)))
                               .toString(u"yyyy-MM-dd");
        const QString d2 = today.addDays(-days.value(table + QStringLiteral("_RENT"), defaultDays(dc)))
                               .toString(u"yyyy-MM-dd");
        // The dates are the program's own: they may stand in the text.
        selects << QStringLiteral(
                       "SELECT %1 as data_class, m.id, n.note_str, m.edit_dt, cn.contact_str FROM %2 m "
                       "LEFT JOIN GET_%2_NOTE(m.id, :DBUSER_ID) n ON 1=1 LEFT JOIN "
                       "GET_OBJECT_CONTACT_NOTE(%1, m.id, :DBUSER_ID, m.agent_id, m.filial_id, "
                       "m.access_agent_ids) cn ON 1=1 WHERE m.agent_id=:DBUSER_ID and "
                       "((m.active_sale=1 AND m.edit_dt < '%3')  or (m.active_rent=1 AND m.edit_dt < '%4'))")
                       .arg(n, table, d1, d2);
    }
    // All the selects return the same five columns, so they can be joined with UNION, which also
    // drops duplicate rows.
    return selects.join(QStringLiteral("\r\nUNION "));
}

TfmCheckExposition::TfmCheckExposition(QWidget* owner) : TParentedForm(owner) {
    setObjectName(QStringLiteral("fmCheckExposition"));
    setWindowTitle(QStringLiteral("Подтверждение актуальности"));
    setProperty("helpContext", 211);

    auto* layout = new QVBoxLayout(this);
    laCount = NamedLabel(this, "laCount");
    QFont bold = laCount->font();
    bold.setBold(true);
    laCount->setFont(bold);
    laObjectNote = RecordNoteLabel(this, [this] { OpenRecord(); });
    laContact = NamedLabel(this, "laContact");
    laEditDt = NamedLabel(this, "laEditDt");
    ckNotAgain = new QCheckBox(QStringLiteral("Не выводить в дальнейшем это сообщение."), this);
    ckNotAgain->setObjectName(QStringLiteral("ckNotAgain"));
    ckNotAgain->hide();
    layout->addWidget(laCount);
    layout->addWidget(laObjectNote, 1);
    layout->addWidget(laContact);
    layout->addWidget(laEditDt);
    layout->addSpacing(ScaleValue(8));
    layout->addWidget(ckNotAgain);

    auto* buttons = new QHBoxLayout;
    btConfirm = NamedButton(this, "btConfirm", "Подтвердить актуальность");
    btDeactivate = NamedButton(this, "btDeactivate", "Снять предложение");
    btSkip = NamedButton(this, "btSkip", "Пропустить");
    btCancel = NamedButton(this, "btCancel", "Отмена");
    buttons->addWidget(btConfirm);
    buttons->addWidget(btDeactivate);
    buttons->addWidget(btSkip);
    buttons->addStretch(1);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    connect(btConfirm, &QPushButton::clicked, this, &TfmCheckExposition::Confirm);
    connect(btDeactivate, &QPushButton::clicked, this, &TfmCheckExposition::Deactivate);
    connect(btSkip, &QPushButton::clicked, this, &TfmCheckExposition::Skip);
    connect(btCancel, &QPushButton::clicked, this, &TfmCheckExposition::reject);
    setMinimumWidth(ScaleValue(520));

    m_fields.Add(QStringLiteral("DATA_CLASS"), QString(), ekInteger);
    m_fields.Add(QStringLiteral("ID"), QString(), ekInteger);
    m_fields.Add(QStringLiteral("NOTE_STR"), QString(), ekString);
    m_fields.Add(QStringLiteral("EDIT_DT"), QString(), ekDateTime);
    m_fields.Add(QStringLiteral("CONTACT_STR"), QString(), ekString);
    // Any exception while loading leaves an empty list with m_loadFailed set, so
    // ShowCheckExposition never opens the dialog; the error is logged and shown over the owner.
    try {
        TDM* dm = TDM::instance();
        if (!dm)
            throw EInvalidOperation(QStringLiteral("No database"));
        auto provider = CreateFIBItemListProvider(
            &dm->DBUpdateTransaction, &m_fields, &m_items, {}, {}, {}, {}, {}, {}, {}, false, {}, {}, {},
            CheckExpositionSql(RemindersToday(), AgencySettings().ExpositionDays));
        TekFIBItemListProvider* p = provider.get();
        // The user id is bound just before the query runs, and every select of the union filters
        // on agent_id=:DBUSER_ID.
        p->BeforeLoad = [p] { p->SetParamInt64(QStringLiteral("DBUSER_ID"), CurrentUser().Id); };
        p->Load();
    } catch (const std::exception& e) {
        m_items.Clear();
        m_loadFailed = true;
        WriteErrorLog(e);
        ShowErrorMessage(owner);
    }
}

int TfmCheckExposition::ItemDataClass(int index) const {
    return int(m_items.GetItem(index)->GetValue(fiDataClass)->GetAsInt64());
}

qint64 TfmCheckExposition::ItemId(int index) const {
    return m_items.GetItem(index)->GetValue(fiId)->GetAsInt64();
}

// Resets to the first item, so a repeated Start begins again; with no items nothing is shown.
void TfmCheckExposition::Start(bool ask) {
    m_ask = ask;
    ckNotAgain->setVisible(ask);
    m_index = 0;
    if (Count() > 0)
        showItem();
}

void TfmCheckExposition::showItem() {
    const TekItemInt& item = *m_items.GetItem(m_index);
    laCount->setText(QStringLiteral("Объект/заявка %1 из %2").arg(m_index + 1).arg(Count()));
    // Offer classes get "Снять предложение" (withdraw the offer) and the rest get "Снять заявку"
    // (withdraw the demand).
    btDeactivate->setText(QStringLiteral("Снять ") + (IsOfferDataClass(ItemDataClass(m_index))
                                                          ? QStringLiteral("предложение")
                                                          : QStringLiteral("заявку")));
    laObjectNote->setText(item.GetValue(fiNoteStr)->GetAsString());
    const QString contact = item.GetValue(fiContactStr)->GetAsString();
    // An empty contact leaves the line blank instead of showing a bare "Клиент: " prefix.
    laContact->setText(contact.isEmpty() ? QString() : QStringLiteral("Клиент: ") + contact);
    laEditDt->setText(QStringLiteral("Дата последнего редактирования: ") +
                      DaysToText(item.GetValue(fiEditDt)->GetAsDateTime()));
}

void TfmCheckExposition::next() {
    // Past the last item the dialog is accepted, which goes through done and so through the ask
    // handling.
    ++m_index;
    if (m_index < Count())
        showItem();
    else
        accept();
}

void TfmCheckExposition::Confirm() {
    if (m_index >= Count())
        return;
    TDM* dm = TDM::instance();
    // A failed call is reported, but the walk still moves on, so one failing record does not stop
    // the others.
    if (!dm || !dm->TouchObject(ItemDataClass(m_index), ItemId(m_index)))
        ShowErrorMessage(this);
    next();
}

void TfmCheckExposition::Deactivate() {
    if (m_index >= Count())
        return;
    TDM* dm = TDM::instance();
    // As in Confirm, a failure is reported and the walk continues.
    if (!dm || !dm->DeactivateObject(ItemDataClass(m_index), true, ItemId(m_index)))
        ShowErrorMessage(this);
    next();
}

void TfmCheckExposition::Skip() {
    // Skip changes nothing in the database; it only advances.
    if (m_index < Count())
        next();
}

void TfmCheckExposition::OpenRecord() {
    if (m_index >= Count())
        return;
    if (TFormManager* manager = TFormManager::instance())
        manager->OpenEditForm(this, DataClass(ItemDataClass(m_index)), ItemId(m_index), false);
}

void TfmCheckExposition::done(int result) {
    // Both accept and reject reach done, so the choice is written whether the walk finishes or is
    // cancelled.
    if (m_ask) {
        // Asked once: a second close of the same window writes nothing more.
        m_ask = false;
        // An unticked box keeps the start-up check on: show is the inverse of "Не выводить в
        // дальнейшем" (do not show again).
        const bool show = !ckNotAgain->isChecked();
        // The setting is changed in memory and also written to the user's stored configuration
        // under SHOW_MESSAGE / CHECK_EXPOSITION.
        UserSettings().ShowCheckExposition = show;
        if (TDM* dm = TDM::instance())
            dm->WriteUserConfig(dm->DBUpdateTransaction, CurrentUser().Id, QStringLiteral("SHOW_MESSAGE"),
                                QStringLiteral("CHECK_EXPOSITION"), BoolToSetting(show));
    }
    TParentedForm::done(result);
}

void ShowCheckExposition(QWidget* owner, bool ask) {
    // The form loads in its constructor, so the emptiness test comes before anything is shown.
    TfmCheckExposition form(owner);
    if (form.LoadFailed() || form.Count() == 0)
        return;
    form.Start(ask);
    form.exec();
}
