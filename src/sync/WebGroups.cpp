/*
 * Defines the named sync groups of the engine. Each group fills a TObjectRequestVars with table
 * lists and flags. It then runs through one of three runners: publishGroup, downloadGroup or
 * reloadGroup. Each runner writes a log header and calls PublishTables, DownloadTables or
 * ReloadOwnTables respectively, with commit set for the last two. The shared table-list constants
 * keep upload, download and reload of one subject on the same tables. A few upload groups clear a
 * member "changed" flag only when the run ends with wrOK.
 */
#include "sync/WebTransfer.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// The word that fills "%1" in the publish headers: a changes-only run or a full one.
QString SyncScopeWord(bool changesOnly) {
    return changesOnly ? u"изменений"_s : u"данных"_s;
}

namespace {

// Comma lists read by TTableChangesList::Parse; tables are processed in the order listed.
const QString kEstate = u"COMMERCE,COMMERCE_DEMAND,FLAT,FLAT_DEMAND,HOUSE,HOUSE_DEMAND,GARAGE,GARAGE_DEMAND,LAND,"
                        u"LAND_DEMAND"_s;
const QString kClients = u"CONTACT,COMPANY"_s;
// The child tables whose rows ApplyMainRows clears and reloads together with their main records.
const QString kLinks = u"OBJECT_CONTACT,OBJECT_TOGETHER"_s;
const QString kEstateDetails = u"OBJECT_FILE,OBJECT_WEBLINK,OBJECT_PHOTO,OBJECT_LAW_DOC"_s;
const QString kClientDetails = u"OBJECT_PHOTO,OBJECT_FILE,OBJECT_WEBLINK"_s;
const QString kSchemes = u"BUILDING_SCHEME,BUILDING_FLOOR"_s;
const QString kExcel = u"EXCEL_TEMPLATE,EXCEL_SECTION,EXCEL_COLUMN,EXCEL_BLOCK,EXCEL_BLOCK_PARAM"_s;

QString marker(bool multilisting) {
    return multilisting ? u"(мультилистинг)"_s : QString();
}

} // namespace

QString TWebTransfer::withBase(const QString& header) const {
    return header + m_context.BaseUrl + u']';
}

void TWebTransfer::publishGroup(const QString& header, const TObjectRequestVars& vars) {
    WriteWebLogHeader(header);
    PublishTables(vars);
}

// Always commits, so a download committed page by page is kept even when a later table fails.
void TWebTransfer::downloadGroup(const QString& header, const TObjectRequestVars& vars) {
    WriteWebLogHeader(header);
    DownloadTables(vars, true);
}

void TWebTransfer::reloadGroup(const QString& header, const TObjectRequestVars& vars) {
    WriteWebLogHeader(header);
    ReloadOwnTables(vars, true);
}

// Upload groups ----------------------------------------------------------------------------

void TWebTransfer::PublishEstate() {
    TObjectRequestVars v;
    v.MainTables = kEstate;
    v.ChildTables = kLinks;
    v.DetailTables = kEstateDetails;
    v.BatchSize = SendPart;
    // Sends real-estate rows with their links and details in full.
    publishGroup(withBase(u"Публикация данных по Объектам недвижимсоти на сервер ["_s), v);
}

void TWebTransfer::PublishEstateChanges() {
    TObjectRequestVars v;
    // Unlike PublishEstate, clients are sent in the same run, and only rows with changes.
    v.MainTables = kEstate + u',' + kClients;
    v.ChildTables = kLinks;
    v.DetailTables = kEstateDetails;
    v.ChangesOnly = true;
    v.BatchSize = SendPart;
    publishGroup(withBase(u"Публикация изменений по Объектам недвижимсоти на сервер ["_s), v);
}

void TWebTransfer::PublishClients() {
    TObjectRequestVars v;
    v.MainTables = kClients;
    v.DetailTables = kClientDetails;
    v.BatchSize = SendPart;
    publishGroup(withBase(u"Публикация данных по Клиентам на сервер ["_s), v);
}

void TWebTransfer::PublishBuildingSchemes(bool changesOnly) {
    TObjectRequestVars v;
    v.MainTables = kSchemes;
    v.ChangesOnly = changesOnly;
    v.BatchSize = SendPart;
    publishGroup(u"Публикация %1 по Схемам зданий на сервер [%2]"_s.arg(SyncScopeWord(changesOnly), m_context.BaseUrl),
                 v);
}

void TWebTransfer::PublishAutoMatch(bool changesOnly) {
    TObjectRequestVars v;
    v.MainTables = u"AUTO_MATCH_SWITCH,AUTO_MATCH_OBJECT,AUTO_MATCH_SPAM"_s;
    v.ChangesOnly = changesOnly;
    v.BatchSize = SendPart;
    publishGroup(u"Публикация %1 по Автопоиску [%2]"_s.arg(SyncScopeWord(changesOnly), m_context.BaseUrl), v);
}

// DeleteServerOnly is set for this group and for the public levels below.
void TWebTransfer::PublishExcelTemplates() {
    TObjectRequestVars v;
    v.MainTables = kExcel;
    v.DeleteServerOnly = true;
    v.BatchSize = SendPart;
    publishGroup(withBase(u"Публикация данных по Шаблонам выгрузки в Ексель на сервер ["_s), v);
    // Cleared only on success, so a failed upload leaves the flag set.
    if (m_resultCode == wrOK)
        ExcelTemplatesChanged = false;
}

void TWebTransfer::PublishPublicLevels() {
    TObjectRequestVars v;
    v.MainTables = u"PUBLIC_LEVEL"_s;
    v.DeleteServerOnly = true;
    v.BatchSize = SendPart;
    publishGroup(withBase(u"Публикация данных по Уровням открытости на сервер ["_s), v);
    if (m_resultCode == wrOK)
        PublicLevelsChanged = false;
}

void TWebTransfer::PublishComments(bool changesOnly) {
    TObjectRequestVars v;
    v.MainTables = u"OBJECT_COMMENT"_s;
    v.ChangesOnly = changesOnly;
    v.BatchSize = SendPart;
    publishGroup(u"Публикация %1 по Сообщениям [%2]"_s.arg(SyncScopeWord(changesOnly), m_context.BaseUrl), v);
}

void TWebTransfer::PublishObjectViews(bool changesOnly) {
    TObjectRequestVars v;
    v.MainTables = u"OBJECT_VIEW"_s;
    v.ChangesOnly = changesOnly;
    v.BatchSize = SendPart;
    publishGroup(
        u"Публикация %1 о просмотрах объектов на сервер [%2]"_s.arg(SyncScopeWord(changesOnly), m_context.BaseUrl), v);
}

void TWebTransfer::PublishDeletions(bool changesOnly) {
    TObjectRequestVars v;
    v.MainTables = u"DELETE_DATA"_s;
    v.ChangesOnly = changesOnly;
    v.BatchSize = SendPart;
    publishGroup(
        u"Публикация %1 по об удалении объектов на сервер [%2]"_s.arg(SyncScopeWord(changesOnly), m_context.BaseUrl),
        v);
}

void TWebTransfer::PublishObjectsFromOwn(bool changesOnly) {
    TObjectRequestVars v;
    v.MainTables = u"OBJECT_FROM_OWN"_s;
    v.ChangesOnly = changesOnly;
    v.BatchSize = SendPart;
    publishGroup(u"Публикация %1 по объектам созданным из частных объявлений на сервер [%2]"_s.arg(
                     SyncScopeWord(changesOnly), m_context.BaseUrl),
                 v);
}

void TWebTransfer::PublishDataChanges(bool changesOnly) {
    TObjectRequestVars v;
    v.MainTables = u"CHANGE_DATA"_s;
    v.ChangesOnly = changesOnly;
    // Batches for change records are capped at 50, e.g. a SendPart of 200 sends 50 per batch.
    v.BatchSize = std::min(SendPart, 50);
    publishGroup(u"Публикация %1 об изменении данных объектов на сервер [%2]"_s.arg(SyncScopeWord(changesOnly),
                                                                                    m_context.BaseUrl),
                 v);
}

void TWebTransfer::PublishRightChanges() {
    TObjectRequestVars v;
    v.MainTables = u"CHANGE_RIGHT"_s;
    v.BatchSize = SendPart;
    publishGroup(withBase(u"Публикация данных о передаче прав на объекты ["_s), v);
    if (m_resultCode == wrOK)
        RightsChanged = false;
}

// The last ids go through PublishLastIds instead of the table-list upload.
void TWebTransfer::UploadLastIds() {
    WriteWebLogHeader(withBase(u"Публикация последних идентификаторов на сервер ["_s));
    PublishLastIds();
}

// Download groups --------------------------------------------------------------------------

void TWebTransfer::LoadEstate(bool multilisting, const QString& agencyIds) {
    // With multilisting, no link tables are loaded and the details shrink to photos and site
    // adverts; ByStamp sends the check through CheckOthersTablesByStamp with these agency ids.
    TObjectRequestVars v;
    v.MainTables = kEstate;
    v.ChildTables = multilisting ? QString() : kLinks;
    v.DetailTables = multilisting ? u"OBJECT_PHOTO,TIRMALON_SITE_ADVERT"_s : kEstateDetails + u",TIRMALON_SITE_ADVERT"_s;
    v.Multilisting = multilisting;
    v.AgencyIds = agencyIds;
    v.ByStamp = true;
    downloadGroup(withBase(u"Загрузка данных по Объектам недвижимсоти "_s + marker(multilisting) + u" с сервера ["_s), v);
}

void TWebTransfer::LoadClients() {
    TObjectRequestVars v;
    v.MainTables = kClients;
    v.DetailTables = kClientDetails;
    v.ByStamp = true;
    downloadGroup(withBase(u"Загрузка данных по Клиентам с сервера ["_s), v);
}

void TWebTransfer::LoadBuildingSchemes(bool multilisting, const QString& agencyIds) {
    TObjectRequestVars v;
    v.MainTables = kSchemes;
    v.Multilisting = multilisting;
    v.AgencyIds = agencyIds;
    v.ByStamp = true;
    downloadGroup(withBase(u"Загрузка данных по Схемам зданий "_s + marker(multilisting) + u" с сервера ["_s), v);
}

void TWebTransfer::LoadAutoMatch() {
    TObjectRequestVars v;
    v.MainTables = u"AUTO_MATCH_SWITCH,AUTO_MATCH_OBJECT"_s;
    v.ByStamp = true;
    downloadGroup(withBase(u"Загрузка данных по Автопоиску с сервера ["_s), v);
}

// Without ByStamp the check uses the view template; WithCommonRows adds agency-0 rows, and only
// the non-multilisting template uses it.
void TWebTransfer::LoadExcelTemplates() {
    TObjectRequestVars v;
    v.MainTables = kExcel;
    v.WithCommonRows = true;
    downloadGroup(withBase(u"Загрузка данных по Шаблонам выгрузки в Ексель с сервера ["_s), v);
}

// With multilisting the template selects other agencies' rows, and WithCommonRows has no effect.
void TWebTransfer::LoadPublicLevels(bool multilisting) {
    TObjectRequestVars v;
    v.MainTables = u"PUBLIC_LEVEL"_s;
    v.WithCommonRows = true;
    v.Multilisting = multilisting;
    downloadGroup(withBase(u"Загрузка данных по Уровням открытости "_s + marker(multilisting) + u" с сервера ["_s), v);
}

void TWebTransfer::LoadComments() {
    TObjectRequestVars v;
    v.MainTables = u"OBJECT_COMMENT"_s;
    v.ByStamp = true;
    downloadGroup(withBase(u"Загрузка данных по Сообщениям с сервера ["_s), v);
}

// The advert type is handed to the stamp check and names the group in the header.
void TWebTransfer::LoadOwnAdvertTables(int advertType) {
    TObjectRequestVars v;
    v.MainTables = u"OWN_COMMERCE,OWN_FLAT,OWN_HOUSE,OWN_GARAGE,OWN_LAND,OWN_AGENCY,OWN_PHOTO"_s;
    v.AdvertType = advertType;
    v.ByStamp = true;
    downloadGroup(withBase(u"Загрузка данных по Частным объявлениям ("_s + AdvertTypeCaption(advertType) + u") ["_s), v);
}

// Own-data reload groups -------------------------------------------------------------------

void TWebTransfer::ReloadOwnEstate() {
    // Same lists as PublishEstate; the reload path also fetches photo files for the OBJECT_PHOTO
    // rows it loads.
    TObjectRequestVars v;
    v.MainTables = kEstate;
    v.ChildTables = kLinks;
    v.DetailTables = kEstateDetails;
    v.ByStamp = true;
    reloadGroup(withBase(u"Загрузка данных по Объектам недвижимсоти с сервера ["_s), v);
}

void TWebTransfer::ReloadOwnClients() {
    TObjectRequestVars v;
    v.MainTables = kClients;
    v.DetailTables = kClientDetails;
    v.ByStamp = true;
    reloadGroup(withBase(u"Загрузка данных по Клиентам с сервера ["_s), v);
}

// No detail tables, so ReloadOwnTables stops after the main tables and no photos are fetched.
void TWebTransfer::ReloadOwnBuildingSchemes() {
    TObjectRequestVars v;
    v.MainTables = kSchemes;
    v.ByStamp = true;
    reloadGroup(withBase(u"Загрузка данных по Схемам зданий ["_s), v);
}

void TWebTransfer::ReloadOwnAutoMatch() {
    TObjectRequestVars v;
    // Unlike LoadAutoMatch, the own-data reload also takes AUTO_MATCH_SPAM.
    v.MainTables = u"AUTO_MATCH_SWITCH,AUTO_MATCH_OBJECT,AUTO_MATCH_SPAM"_s;
    v.ByStamp = true;
    reloadGroup(withBase(u"Загрузка данных по Автопоиску ["_s), v);
}

void TWebTransfer::ReloadOwnExcelTemplates() {
    TObjectRequestVars v;
    v.MainTables = kExcel;
    v.ByStamp = true;
    reloadGroup(withBase(u"Загрузка данных по Шаблонам выгрузки в Ексель с сервера ["_s), v);
}

void TWebTransfer::ReloadOwnPublicLevels() {
    TObjectRequestVars v;
    v.MainTables = u"PUBLIC_LEVEL"_s;
    v.ByStamp = true;
    reloadGroup(withBase(u"Загрузка данных по Уровням открытости с сервера ["_s), v);
}

void TWebTransfer::ReloadOwnComments() {
    TObjectRequestVars v;
    v.MainTables = u"OBJECT_COMMENT"_s;
    v.ByStamp = true;
    reloadGroup(withBase(u"Загрузка данных по Сообщениям с сервера ["_s), v);
}
