// Records made from private adverts (OBJECT_FROM_OWN) and the adverts kept here.
#include "core/data/Data.h"

#include "core/base/DataClasses.h"
#include "core/base/ServerLink.h"
#include "core/data/DataInternal.h"
#include "platform/MessageBox.h"

using namespace DataInternal;

namespace {

// Answers of the question about a record whose source advert was removed.
constexpr int kKeep = 1;
constexpr int kWithdraw = 2;

// The question asked while the removed-advert dialog is not plugged in.
int askWithMessageBox(TDM& dm, QWidget* owner, int dataClass, qint64 id) {
    // The class kind decides the wording of the question: kind 1 speaks of an object (an offer),
    // every other kind of a request, and the noun in the closing line follows the same choice.
    const bool offer = GetDataClassKind(DataClass(dataClass)) == 1;
    QString text =
        QStringLiteral("Объявление, из которого ") +
        (offer ? QStringLiteral("был создан этот объект") : QStringLiteral("была создана эта заявка")) +
        QStringLiteral(" убрано оператором из базы данных частных объявлений.");
    try {
        // GetObjectNote takes its table from RecordTable, which throws for a class code outside
        // 1..255 or one with no table; that failure is logged below and the question is asked
        // without the note.
        const QString note = dm.GetObjectNote(dataClass, id);
        if (!note.isEmpty())
            text = note + QStringLiteral("\r\n\r\n") + text;
    } catch (const std::exception& e) {
        WriteErrorLog(e); // the question still makes sense without the record's note
    }
    const QString noun = offer ? QStringLiteral("предложение") : QStringLiteral("заявку");
    text += QStringLiteral("\r\n\r\n«Да» — Подтвердить ") + noun + QStringLiteral(", «Нет» — Снять ") + noun +
            u'.';
    // Yes maps to kKeep and No to kWithdraw; Cancel, or closing the box, gives 3, which
    // ProcessObjectsFromOwn treats as a request to stop asking.
    switch (ShowSystemMessageBox(owner, text, QStringLiteral("Информация"), MsgIcon::Question,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return kKeep;
    case QMessageBox::No:
        return kWithdraw;
    default:
        return 3;
    }
}

} // namespace

// The row is written with DATA_CLASS and OBJECT_ID 0, DELETE_TYPE 0 and PROCESSED 1.
// ProcessObjectsFromOwn only picks rows with processed=0 and delete_type 1 or 2, so a row added
// here never comes up there.
void TDM::AddObjectFromOwn(qint64 ownId) {
    write(QStringLiteral(
              "insert into OBJECT_FROM_OWN (AGENCY_ID, AGENT_ID, DATA_CLASS, OBJECT_ID, OWN_ID, DELETE_TYPE, "
              "PROCESSED, LOCAL_CHANGE_TYPE) values (:AGENCY_ID, :AGENT_ID, 0, 0, :OWN_ID, 0, 1, "
              ":LOCAL_CHANGE_TYPE)"),
          false, [&](fb::Query& q) {
              q.setParam(QStringLiteral("AGENCY_ID"), CurrentUser().AgencyId);
              q.setParam(QStringLiteral("AGENT_ID"), CurrentUser().Id);
              q.setParam(QStringLiteral("OWN_ID"), ownId);
              q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), kLocalInserted);
              q.execute();
              return true;
          });
}

void TDM::DeleteOwn() {
    write(QStringLiteral("EXECUTE PROCEDURE DELETE_OWN"), false, [](fb::Query& q) {
        q.execute();
        return true;
    });
}

// ids is comma-separated text. If it cannot be parsed, the error is logged and no row changes. An
// empty list returns before any statement is built, so the IN list is never empty.
void TDM::MarkObjectsFromOwnProcessed(const QString& ids) {
    // The ids go into the statement as numbers only.
    TIdList list(false);
    try {
        list.SetCommaText(ids);
    } catch (const Exception& e) {
        WriteErrorLog(e);
        return;
    }
    if (list.isEmpty())
        return;
    // EDIT_DT moves one second past its stored value instead of being set to the current time.
    write(u"UPDATE OBJECT_FROM_OWN SET PROCESSED=1, EDIT_DT=dateadd(1 second to EDIT_DT), "
          "LOCAL_CHANGE_TYPE=:LOCAL_CHANGE_TYPE WHERE ID IN ("_qs +
              list.GetCommaText() + u')',
          false, [](fb::Query& q) {
              q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), kLocalChanged);
              q.execute();
              return true;
          });
}

// The loop asks one question per unprocessed row whose record is still active and belongs to the
// current user. Each answer is recorded in processed unless the user stops. Rows not reached keep
// processed=0, so they are asked again on a later call.
void TDM::ProcessObjectsFromOwn(QWidget* mainWindow, fb::Transaction& tr) {
    try {
        QStringList processed;
        {
            fb::Query q(tr, QStringLiteral(
                                "SELECT ofo.id, ofo.data_class, ofo.object_id, ofo.delete_type FROM "
                                "OBJECT_FROM_OWN ofo JOIN V_CHECK_OBJECT o ON o.data_class=ofo.data_class "
                                "and o.ID=ofo.object_id and o.active_not=0 and o.agent_id=:DBUSER_ID WHERE "
                                "ofo.delete_type in (1,2) and ofo.processed=0"));
            q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
            q.open();
            // For example, three rows answered Yes, No and Cancel: the first record is kept, the
            // second is deactivated, and the loop breaks on the third. processed then holds two
            // ids, and only those two are marked and uploaded.
            while (q.next()) {
                const int dataClass = q.field(QStringLiteral("DATA_CLASS")).asInt();
                const qint64 objectId = q.field(QStringLiteral("OBJECT_ID")).asInt64();
                const int deleteType = q.field(QStringLiteral("DELETE_TYPE")).asInt();
                // A plugged-in deleteOwnMessageHook also receives the row's delete type; the
                // message box fallback does not use it.
                const int answer = deleteOwnMessageHook
                                       ? deleteOwnMessageHook(mainWindow, dataClass, deleteType, objectId)
                                       : askWithMessageBox(*this, mainWindow, dataClass, objectId);
                // The withdrawal is not committed here; it waits for the commit made when the rows
                // are marked processed.
                if (answer == kWithdraw)
                    DeactivateObject(dataClass, false, objectId);
                else if (answer != kKeep)
                    break;
                processed << QString::number(q.field(QStringLiteral("ID")).asInt64());
            }
            q.close();
        }
        // tr is committed only after the query is closed, and before the rows are marked
        // processed.
        tr.commit();
        if (processed.isEmpty())
            return;
        // Its commit also commits the withdrawals made above.
        MarkObjectsFromOwnProcessed(processed.join(u','));
        // The server receives the same ids separated by the character 0x02 instead of commas.
        ServerLink().UploadObjectsFromOwn(processed.join(QChar(0x02)));
    } catch (const std::exception& e) {
        // Every std::exception ends here in the web log and is not rethrown, so the caller cannot
        // tell that the run failed.
        WriteWebLog(QString(), &e, true);
    }
}
