// The operations of the synchronisation client: each one complete exchange with the central
// server as the user or the background worker sees it, made of the steps of the engines.

#include "sync/WebEngineCommon.h"
#include "sync/WebTransfer.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"

#include "firebird/Database.h"
#include "firebird/Query.h"

#include <QCoreApplication>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace WebEngine;

namespace {
// Every operation that passes true as the fourth argument of StartProgress gives this caption as
// the third. The operations that pass false give an empty string there instead.
const QString kStop = u"Остановить"_s;
} // namespace

// Keep leaves the log untouched. Otherwise a run that ended with wrOK deletes the log. A cancelled
// run deletes it only under DeleteOnCancel. Every other outcome, including a cancel under any
// other end value, sends the log as a web error log.
void TWebTransfer::endWebLog(WebLogEnd end) {
    if (end == WebLogEnd::Keep)
        return;
    const bool keep =
        m_resultCode == wrOK || (m_resultCode == wrCancelled && end == WebLogEnd::DeleteOnCancel);
    if (keep)
        DeleteWebLog();
    else
        SendErrorLog(LogKindWeb);
}

// Runs the steps in list order. A step with empty text keeps the previous step's progress text.
// After step n succeeds the position becomes n + 1, so after the third step it is 3. The run stops
// at the first step that leaves m_resultCode other than wrOK. A thrown exception ends the run as
// wrOperationError and logs it. The log is then ended, and the result is true only for wrOK.
// m_resultCode is not reset here, so each caller sets it to wrOK first. An empty list only ends
// the log.
bool TWebTransfer::runSteps(const QList<TOperationStep>& steps, WebLogEnd end) {
    try {
        for (qsizetype n = 0; n < steps.size(); ++n) {
            if (!steps[n].Text.isEmpty())
                m_progress.SetText(steps[n].Text);
            steps[n].Run();
            // Steps report failure only through m_resultCode. The failing step's position is not
            // advanced and the later steps never run.
            if (m_resultCode != wrOK)
                break;
            m_progress.SetPosition(1, int(n + 1));
        }
    } catch (const std::exception& e) {
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
    }
    endWebLog(end);
    return m_resultCode == wrOK;
}

void TWebTransfer::deleteOwnAdverts() {
    // The data module's own routine when this client stands on its connection; a worker on a
    // connection of its own runs the same procedure there.
    TDM* dm = TDM::instance();
    // The data module routine is used only when its database is the very object this transaction
    // runs on and the call comes from the application's main thread. Without a data module or an
    // application instance the script path is taken.
    if (dm && &dm->Database == &m_transaction.database() && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        dm->DeleteOwn();
        return;
    }
    // The script is committed.
    ExecuteScript(u"EXECUTE PROCEDURE DELETE_OWN;"_s, true);
}

// The last argument of StartProgress (30) equals the number of steps below, so adding or removing
// a step means changing it. Deletions and data changes are published before their logs are loaded
// back. The rights are loaded before the uploads and again after the downloads.
bool TWebTransfer::FullUpdate() {
    m_resultCode = wrOK;
    StartProgress(u"Обновление данных"_s, QString(), kStop, true, 30);
    const QString upload = u"Выгрузка данных на сервер. "_s;
    const QString download = u"Загрузка данных с сервера. "_s;
    return runSteps({
        {u"Привязка пользователей к компьютеру."_s, [this] { RunLinkCommands(); }},
        {u"Отвязка пользователей от компьютера."_s, [this] { RunUnlinkCommands(); }},
        {u"Выполнение комманд от сервера."_s, [this] { RunServerCommands(); }},
        {u"Выгрузка идентификаторов."_s, [this] { UploadLastIds(); }},
        {u"Удаление объектов."_s, [this] { PublishDeletions(false); }},
        {QString(), [this] { LoadDeletionLogs(false); }},
        {u"Изменение объектов."_s, [this] { PublishDataChanges(false); }},
        {QString(), [this] { LoadDataChanges(); }},
        {u"Загрузка данных о смене прав."_s, [this] { LoadRightChanges(); }},
        {u"Выгрузка данных на сервер."_s,
         [this, upload] {
             // The list entry carries only the generic upload text, so the step replaces it at
             // once with the caption naming the clients.
             m_progress.SetText(upload + u"Клиенты."_s);
             PublishClients();
         }},
        {upload + u"Недвижимость."_s, [this] { PublishEstate(); }},
        {upload + u"Схемы зданий."_s, [this] { PublishBuildingSchemes(false); }},
        {upload + u"Автопоиск."_s, [this] { PublishAutoMatch(false); }},
        {upload + u"Шаблоны выгрузки в Excel."_s, [this] { PublishExcelTemplates(); }},
        {upload + u"Уровни открытости."_s, [this] { PublishPublicLevels(); }},
        {upload + u"Сообщения."_s, [this] { PublishComments(false); }},
        {upload + u"Просмотры."_s, [this] { PublishObjectViews(true); }},
        {QString(), [this] { PublishObjectsFromOwn(false); }},
        {QString(),
         [this] {
             LoadServerTime();
             // The rights go up whatever the server said of its time.
             if (m_resultCode != wrCancelled)
                 m_resultCode = wrOK;
             // This step has no list text of its own, so it sets one before publishing the right
             // changes.
             m_progress.SetText(u"Выгрузка данных о смене прав."_s);
             PublishRightChanges();
         }},
        {download + u"Клиенты."_s, [this] { LoadClients(); }},
        {download + u"Недвижимость."_s, [this] { LoadEstate(false, QString()); }},
        {download + u"Схемы зданий."_s, [this] { LoadBuildingSchemes(false, QString()); }},
        {download + u"Автопоиск."_s, [this] { LoadAutoMatch(); }},
        {download + u"Шаблоны выгрузки в Excel."_s, [this] { LoadExcelTemplates(); }},
        {download + u"Уровни открытости."_s, [this] { LoadPublicLevels(false); }},
        {download + u"Сообщения."_s, [this] { LoadComments(); }},
        {download + u"Просмотры."_s, [this] { LoadTables(u"OBJECT_VIEW_COUNT"_s, -1, false); }},
        {download + u"Объекты созданные из частных объявлений."_s, [this] { LoadObjectsFromOwn(); }},
        {u"Загрузка данных о смене прав."_s, [this] { LoadRightChanges(); }},
        {QString(),
         [this] {
             // Local own adverts are dropped only when the context has no own-advert service.
             if (!m_context.OwnAdvertService)
                 deleteOwnAdverts();
         }},
    });
}

// Eleven steps, matching the count given to StartProgress. They run only when the user has local
// changes.
bool TWebTransfer::UploadChanges() {
    m_resultCode = wrOK;
    StartProgress(u"Выгрузка изменений на сервер"_s, QString(), kStop, true, 11);
    bool changes = false;
    try {
        // A transaction that is already running is reused. It is committed once the check is done.
        if (!m_transaction.isActive())
            m_transaction.start();
        changes = HasLocalChanges(m_transaction, m_context.UserId);
        m_transaction.commit();
    } catch (const std::exception& e) {
        // A failed check leaves changes false, so the method returns true with m_resultCode still
        // wrOK and no step run.
        WriteErrorLog(e);
        rollbackQuietly();
    }
    if (!changes)
        return true;
    const QString upload = u"Выгрузка изменений. "_s;
    return runSteps({
        {u"Выгрузка изменений."_s, [this] { UploadLastIds(); }},
        {upload + u"Удаления."_s, [this] { PublishDeletions(true); }},
        {QString(), [this] { LoadDeletionLogs(false); }},
        {upload + u"Изменение объектов."_s, [this] { PublishDataChanges(true); }},
        {QString(), [this] { LoadDataChanges(); }},
        {upload + u"Недвижимость."_s, [this] { PublishEstateChanges(); }},
        {upload + u"Схемы зданий."_s, [this] { PublishBuildingSchemes(true); }},
        {upload + u"Сообщения."_s, [this] { PublishComments(true); }},
        {upload + u"Просмотры."_s, [this] { PublishObjectViews(true); }},
        {upload + u"Автопоиск."_s, [this] { PublishAutoMatch(true); }},
        {upload + u"Объекты созданные из частных объявлений."_s, [this] { PublishObjectsFromOwn(true); }},
    });
}

// Sixteen steps. Unlike UploadChanges, the publishers get false and the clients, Excel templates,
// public levels and right changes go up as well.
bool TWebTransfer::UploadAllData() {
    m_resultCode = wrOK;
    StartProgress(u"Выгрузка данных на сервер"_s, QString(), kStop, true, 16);
    const QString upload = u"Выгрузка изменений. "_s;
    return runSteps({
        {u"Выгрузка изменений."_s, [this] { UploadLastIds(); }},
        {upload + u"Удаления."_s, [this] { PublishDeletions(false); }},
        {QString(), [this] { LoadDeletionLogs(false); }},
        {upload + u"Изменение объектов."_s, [this] { PublishDataChanges(false); }},
        {QString(), [this] { LoadDataChanges(); }},
        {upload + u"Клиенты."_s, [this] { PublishClients(); }},
        {upload + u"Недвижимость."_s, [this] { PublishEstate(); }},
        {upload + u"Схемы зданий."_s, [this] { PublishBuildingSchemes(false); }},
        {upload + u"Сообщения."_s, [this] { PublishComments(false); }},
        {upload + u"Просмотры."_s, [this] { PublishObjectViews(true); }},
        {upload + u"Автопоиск."_s, [this] { PublishAutoMatch(false); }},
        {upload + u"Объекты созданные из частных объявлений."_s, [this] { PublishObjectsFromOwn(false); }},
        {upload + u"Шаблоны Excel."_s, [this] { PublishExcelTemplates(); }},
        {upload + u"Уровни открытости."_s, [this] { PublishPublicLevels(); }},
        {u"Выгрузка данных о смене прав."_s, [this] { PublishRightChanges(); }},
        {QString(),
         [this] {
             // The server time is read only when the right changes loaded cleanly.
             LoadRightChanges();
             if (m_resultCode == wrOK)
                 LoadServerTime();
         }},
    });
}

// Fourteen steps: the download half of FullUpdate with no uploads. The right changes are loaded
// both first and last.
bool TWebTransfer::LoadAgencyData() {
    m_resultCode = wrOK;
    StartProgress(u"Загрузка данных агентства"_s, QString(), kStop, true, 14);
    const QString load = u"Загрузка данных. "_s;
    return runSteps({
        {u"Отвязка пользователей от компьютера."_s, [this] { RunUnlinkCommands(); }},
        {u"Загрузка информации об удалении объектов."_s, [this] { LoadDeletionLogs(false); }},
        {u"Загрузка данных об изменение объектов."_s, [this] { LoadDataChanges(); }},
        {u"Загрузка данных о смене прав."_s, [this] { LoadRightChanges(); }},
        {load + u"Клиенты."_s, [this] { LoadClients(); }},
        {load + u"Недвижимость."_s, [this] { LoadEstate(false, QString()); }},
        {load + u"Схемы зданий."_s, [this] { LoadBuildingSchemes(false, QString()); }},
        {load + u"Автопоиск."_s, [this] { LoadAutoMatch(); }},
        {load + u"Шаблоны выгрузки в Excel."_s, [this] { LoadExcelTemplates(); }},
        {load + u"Уровни открытости."_s, [this] { LoadPublicLevels(false); }},
        {load + u"Сообщения."_s, [this] { LoadComments(); }},
        {load + u"Просмотры."_s, [this] { LoadTables(u"OBJECT_VIEW_COUNT"_s, -1, false); }},
        {load + u"Объекты созданные из частных объявлений."_s, [this] { LoadObjectsFromOwn(); }},
        {u"Загрузка данных о смене прав."_s, [this] { LoadRightChanges(); }},
    });
}

// There are three cases. Without an own-advert service, the local adverts are deleted, the
// position jumps to 9 and the empty list only ends the log. With the service and AllowOwn, three
// steps are built for each advert type 0 to 2, which makes nine. With the service but no AllowOwn,
// nothing is done and the result is true.
bool TWebTransfer::LoadOwnAdverts() {
    m_resultCode = wrOK;
    StartProgress(u"Загрузка объявлений"_s, QString(), kStop, true, 9);
    m_progress.SetText(u"Загрузка объявлений"_s);
    QList<TOperationStep> steps;
    if (!m_context.OwnAdvertService) {
        try {
            deleteOwnAdverts();
            // Any code the deletion left in m_resultCode is discarded; only an exception counts as
            // failure here.
            m_resultCode = wrOK;
            m_progress.SetPosition(1, 9);
        } catch (const std::exception& e) {
            m_resultCode = wrOperationError;
            WriteWebLog(QString(), &e, true);
        }
    } else if (m_context.AllowOwn) {
        for (int type = 0; type <= 2; ++type) {
            const QString text = u"Загрузка объявлений ("_s + AdvertTypeCaption(type) + u')';
            steps << TOperationStep{text, [this, type] { LoadOwnAdvertDeletions(type); }}
                  << TOperationStep{QString(), [this, type] { LoadOwnAdvertTables(type); }}
                  << TOperationStep{QString(), [this, type] { LoadOwnAdvertTypeChanges(type); }};
        }
    }
    return runSteps(steps);
}

bool TWebTransfer::LoadMultilisting() {
    m_resultCode = wrOK;
    const QString caption = TProgramSettings::MultiListingCaption;
    StartProgress(u"Загрузка "_s + caption, QString(), kStop, true, 7);
    // The agency changes are stored only once every other step succeeded, so that a failed
    // run asks for the same changes again.
    auto joined = std::make_shared<QString>();
    // The lambdas are copied into the step list, so shared pointers let the first step fill the
    // agency text and change list that later steps read.
    auto changes = std::make_shared<QList<TMlsAgencyChange>>();
    return runSteps({
        {u"Загрузка "_s + caption, [this, joined, changes] { LoadMlsAgencyChanges(*joined, *changes); }},
        {QString(), [this, joined] { LoadMlsAgencies(*joined); }},
        {u"Загрузка данных "_s + caption + u'.', [this, joined] { LoadBuildingSchemes(true, *joined); }},
        {QString(), [this] { LoadPublicLevels(true); }},
        {QString(), [this] { LoadDeletionLogs(true); }},
        {QString(), [this, joined] { LoadEstate(true, *joined); }},
        {QString(),
         [this, changes] {
             // With no agency changes there is nothing to store and nothing is logged.
             if (changes->isEmpty())
                 return;
             WriteWebLog(u"\r\nЗапись информации об изменении списка агентств мультилистинга\r\n"_s, nullptr,
                         false);
             StoreMlsAgencyChanges(*changes, true);
         }},
    });
}

bool TWebTransfer::TransferRights() {
    m_resultCode = wrOK;
    // No stop caption and false: this operation offers no cancel.
    StartProgress(u"Передача прав"_s, QString(), QString(), false, 3);
    return runSteps({
        {u"Выгрузка идентификаторов."_s, [this] { UploadLastIds(); }},
        {u"Выгрузка данных о смене прав."_s, [this] { PublishRightChanges(); }},
        {u"Загрузка данных о смене прав."_s, [this] { LoadRightChanges(); }},
    });
}

bool TWebTransfer::UploadObjectChanges() {
    m_resultCode = wrOK;
    StartProgress(u"Выгрузка изменений на сервер"_s, QString(), QString(), false, 2);
    return runSteps({
        {u"Выгрузка изменений на сервер."_s, [this] { PublishEstateChanges(); }},
        {QString(), [this] { PublishDeletions(true); }},
    });
}

bool TWebTransfer::DownloadObjectChanges() {
    m_resultCode = wrOK;
    StartProgress(u"Загрузка изменений с сервера"_s, QString(), QString(), false, 2);
    return runSteps({
        {u"Загрузка изменений с сервера."_s, [this] { LoadClients(); }},
        {QString(), [this] { LoadEstate(false, QString()); }},
    });
}

// Under UploadOnCancel a cancelled run sends its log as an error log instead of deleting it.
bool TWebTransfer::LinkUsersAndRunCommands() {
    m_resultCode = wrOK;
    StartProgress(u"Привязка/отвязка пользователей к компьютеру"_s, QString(), QString(), false, 3);
    return runSteps(
        {
            {u"Привязка пользователей к компьютеру"_s, [this] { RunLinkCommands(); }},
            {u"Отвязка пользователей от компьютера"_s, [this] { RunUnlinkCommands(); }},
            {u"Выполнение комманд от сервера"_s, [this] { RunServerCommands(); }},
        },
        WebLogEnd::UploadOnCancel);
}

bool TWebTransfer::UploadExcelTemplates() {
    m_resultCode = wrOK;
    StartProgress(u"Выгрузка Excel шаблонов на сервер"_s, QString(), kStop, true, 1);
    return runSteps({{u"Выгрузка Excel шаблонов на сервер."_s, [this] { PublishExcelTemplates(); }}});
}

bool TWebTransfer::UploadPublicLevels() {
    m_resultCode = wrOK;
    StartProgress(u"Выгрузка уровней открытости на сервер"_s, QString(), kStop, true, 1);
    return runSteps({{u"Выгрузка уровней открытости на сервер."_s, [this] { PublishPublicLevels(); }}});
}

bool TWebTransfer::LoadReferences(int cityId) {
    m_resultCode = wrOK;
    const QString caption = u"Загрузка справочников"_s;
    StartProgress(caption, caption, QString(), false, 1);
    // The single step loads the five reference groups for the given city.
    return runSteps({{QString(), [this, cityId] { RequestReferences(cityId); }}});
}

bool TWebTransfer::LoadAgencySettings() {
    m_resultCode = wrOK;
    const QString caption = u"Загрузка настроек агентства"_s;
    StartProgress(caption, caption, QString(), false, 1);
    // Keep leaves the log neither deleted nor sent, whatever the outcome.
    return runSteps({{QString(), [this] { LoadTables(u"CONFIG_AGENCY"_s, -1, false); }}}, WebLogEnd::Keep);
}

// The ids are split on '|', trimmed, and empty parts dropped. For example " 5| |7" gives "5" and
// "7". With no ids left, the method returns before any progress or log is started.
void TWebTransfer::LoadObjectPhotos(const QString& photoTable, const QString& ids, bool multilisting) {
    m_resultCode = wrOK;
    QStringList lines;
    for (const QString& part : ids.split(u'|', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            lines << part.trimmed();
    if (lines.isEmpty())
        return;
    const QString caption = u"Загрузка фотографий"_s;
    StartProgress(caption, caption, QString(), false, 2);
    WriteWebLogHeader(withBase(u"Загрузка фотогрфий объекта ["_s));
    try {
        // The ids travel as lines without "=": one id parameter each.
        BeginRequest();
        AddCommonFields(u"sync_data"_s);
        AddTableCommand(photoTable, 0, lines.join(u"\r\n"_s),
                        multilisting ? u"CHECK_INSIDELIST"_s : u"CHECK_NOT_SELF"_s);
        postCurrentRequest();
        m_progress.Step();
        if (m_resultCode == wrOK) {
            QStringList links;
            // Only the first answer table named like photoTable is read. Its rows become "ID=LINK"
            // lines for DownloadPhotos.
            for (int i = 0; i < m_response->Count(); ++i) {
                const TWebResponseTable& t = m_response->GetTable(i);
                if (t.Name != photoTable)
                    continue;
                for (int r = 0; r < t.Count(); ++r)
                    links << t.GetRow(r).GetValueByName(u"ID"_s) + u'=' +
                                 t.GetRow(r).GetValueByName(u"LINK"_s);
                break;
            }
            if (!links.isEmpty())
                DownloadPhotos(photoTable, links.join(u"\r\n"_s), true);
        }
    } catch (const std::exception& e) {
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
    }
    // This second Step runs on the success and exception paths alike, so both progress steps are
    // always used.
    m_progress.Step();
    endWebLog(WebLogEnd::DeleteOnCancel);
}

// No progress, log header or log ending here. On an exception the open request is ended before the
// failure is recorded.
void TWebTransfer::UploadObjectsFromOwn(const QString& ids) {
    m_resultCode = wrOK;
    try {
        BeginRequest();
        AddCommonFields(u"sync_data"_s);
        AddTableData(u"OBJECT_FROM_OWN"_s, 0, ids, u"ID"_s);
        postCurrentRequest();
    } catch (const std::exception& e) {
        EndRequest();
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
    }
}
