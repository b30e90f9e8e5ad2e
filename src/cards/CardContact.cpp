/*
 * Builds the cards of contacts and companies from constant line tables. Each form turns its table
 * into card lines. It answers calculated names such as phone and email strings through a table of
 * text routines or numbered-column joins, and creates detail items for the object keys in the
 * tables. The detail items run their own queries in the card's transaction: a contact's offers and
 * demands come from five UNIONed selects, a company's employees from one select over five company
 * slots. RegisterObjectCards puts both forms and three card data makers into the card factory
 * under their class names.
 */
#include "cards/CardContact.h"

#include "cards/CardDataObject.h"
#include "cards/CardFormFactory.h"
#include "cards/CardPhoto.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldRow.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/base/ErrorLog.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"

#include <QHash>
#include <QTreeView>

#include <cmath>

namespace {

// AddAgentLines builds these. The three reference lines all read the same AGENT_ID column and each
// shows a different attribute of the Users reference. Only the last is marked as a link, so a
// double-click opens its value as TCardData::openValue does.
const TCardLine kContactAgentLines[] = {
    {.Adder = TCardLineAdder::Group, .Caption = "Агент"},
    {.Adder = TCardLineAdder::Reference, .Name = "AGENT_ID", .Caption = "Агент:", .ReferenceKind = RefKind::Users,
     .ReferenceAttribute = 4},
    {.Adder = TCardLineAdder::Reference, .Name = "AGENT_ID", .Caption = "Телефон:", .ReferenceKind = RefKind::Users,
     .ReferenceAttribute = 5},
    {.Adder = TCardLineAdder::Reference, .Name = "AGENT_ID", .Caption = "Email:", .ReferenceKind = RefKind::Users,
     .ReferenceAttribute = 8, .IsLink = true},
};

// RunLineBlock builds these for the HistoryLines key; the editor line reads EDIT_AGENT_ID through
// the Users reference, and the two dates are plain fields.
const TCardLine kHistoryLines[] = {
    {.Adder = TCardLineAdder::Group, .Caption = "История"},
    {.Name = "REG_DT", .Caption = "Дата создания:"},
    {.Name = "EDIT_DT", .Caption = "Дата последнего редактирования:"},
    {.Adder = TCardLineAdder::Reference, .Name = "EDIT_AGENT_ID", .Caption = "Редакция:", .ReferenceKind = RefKind::Users,
     .ReferenceAttribute = 4},
};

// Compact builders for the tables below; the designated initialisers leave every member they do
// not name at its default.
constexpr TCardLine group(const char* caption) {
    return {.Adder = TCardLineAdder::Group, .Caption = caption};
}
constexpr TCardLine field(const char* name, const char* caption = "") {
    return {.Name = name, .Caption = caption};
}
// An object line names its data field, the object name that decides its visibility and the key
// that picks its detail item. The keys in these tables include those MakeDetailObject tests below:
// Photo, Objects, Demands, Employees and LawFiles.
constexpr TCardLine object(const char* name, const char* objectName, const char* key, const char* caption = "") {
    return {.Adder = TCardLineAdder::Object, .Name = name, .Caption = caption, .ObjectName = objectName,
            .ObjectKey = key};
}
constexpr TCardLine block(const char* key) {
    return {.Adder = TCardLineAdder::Block, .Name = key};
}

// The contact card from top to bottom. NOTE_STR, DT_STR and every *_STR phone, email, IM and web
// name here are keys of TfmCardContact's GetFieldText table. Object lines with an empty name have
// no field text of their own.
const TCardLine kContactLines[] = {
    object("NOTE_STR", "IMG_PHOTO", "Photo"),
    field("DT_STR"),
    group("Телефоны"),
    object("PHONE_WORK_STR", "PHONE_WORK_STR", "WorkPhones", "Рабочий:"),
    object("PHONE_HOME_STR", "PHONE_HOME_STR", "HomePhones", "Домашний:"),
    object("PHONE_MOBILE_STR", "PHONE_MOBILE_STR", "MobilePhones", "Мобильный:"),
    field("PHONE_FAX_STR", "Факс:"),
    group("Интернет"),
    field("EMAIL_STR", "Электронная почта:"),
    field("IM_STR", "Мгновенные сообщения:"),
    field("WEB_STR", "Веб-страница:"),
    group("Адрес"),
    field("ADDRESS_WORK", "Рабочий:"),
    field("ADDRESS_HOME", "Домашний:"),
    field("ADDRESS_OTHER", "Другой"),
    group("Паспортные данные"),
    field("PASSPORT_SER", "Серия:"),
    field("PASSPORT_NUM", "Номер:"),
    field("BORN_DT", "Дата рождения:"),
    field("PASSPORT_ORG", "Кем выдан:"),
    field("PASSPORT_DT", "Когда выдан:"),
    field("PASSPORT_ADDRESS", "Адрес регистрации:"),
    group("Объекты"),
    object("", "OBJECTS", "Objects"),
    group("Заявки"),
    object("", "DEMANDS", "Demands"),
    group("Файлы"),
    object("", "FILES", "Files", "Файлы:"),
    group("Ссылки"),
    object("", "WEBLINKS", "WebLinks", "Ссылки:"),
    group("Комментарии"),
    field("NOTE"),
    block("AgentLines"),
    block("CommentsLine"),
    block("HistoryLines"),
};

// The company card; NOTE_STR, DT_STR, PHONE_STR, FAX_STR and EMAIL_STR are keys of
// TfmCardCompany's GetFieldText table.
const TCardLine kCompanyLines[] = {
    object("NOTE_STR", "IMG_PHOTO", "Photo"),
    field("DT_STR"),
    group("Контактная информация"),
    object("PHONE_STR", "PHONE_STR", "Phones", "Телефон:"),
    field("FAX_STR", "Факс:"),
    field("EMAIL_STR", "Электронная почта:"),
    field("WEB", "Веб-сайт:"),
    group("Адрес"),
    field("ADDRESS_FACT", "Фактический"),
    field("ADDRESS_LAW", "Юридический"),
    field("ADDRESS_POSTAL", "Почтовый"),
    group("Реквизиты"),
    field("INN", "ИНН:"),
    field("KPP", "КПП:"),
    field("OGRN", "ОГРН:"),
    field("OGRNIP", "ОГРНИП:"),
    field("OKONH", "ОКОНХ:"),
    field("OKPO", "ОКПО:"),
    field("OKVED", "ОКВЭД:"),
    field("OKOGU", "ОКОГУ:"),
    field("OKATO", "ОКАТО:"),
    field("REG_NUM", "№ свидетельства о государственной регистрации:"),
    group("Платежные реквизиты"),
    field("RS", "Расчетный счет:"),
    field("BANK", "Банк:"),
    field("BIK", "БИК:"),
    field("KS", "Кор./счет:"),
    group("Комментарии"),
    field("NOTE"),
    group("Связанные клиенты (сотрудники)"),
    object("", "CONTACTS", "Employees"),
    group("Файлы документов:"),
    object("", "LAW_DOC_FILES", "LawFiles", "Файлы документов:"),
    block("AgentLines"),
    block("CommentsLine"),
    block("HistoryLines"),
};

// A calculated line: a field text routine, or numbered columns joined with ", ".
struct TContactText {
    // Set for a name whose text a routine computes from the row; when it is null, Prefix and Count
    // drive the numbered join.
    QString (*Routine)(const TFieldRow&) = nullptr;
    // Column name prefix of the join, given in UTF-8, e.g. PHONE_WORK_ with Count 3 for a
    // contact's work phones.
    const char* Prefix = "";
    int Count = 0;
};

// Looks the name up in the form's table; any name outside it gives empty text. A routine or join
// that throws is logged and also yields empty text, so the card line is left blank instead of the
// card failing.
QString contactText(const QHash<QString, TContactText>& table, fb::DataSet& dataSet, const QString& name) {
    const auto it = table.constFind(name);
    if (it == table.constEnd())
        return {};
    const TDataSetFieldRow row(dataSet);
    try {
        return it->Routine ? it->Routine(row) : JoinNumberedFields(row, QString::fromUtf8(it->Prefix), it->Count);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return {};
    }
}

void openRecord(QTreeView* tree, DataClass dataClass, qint64 id) {
    if (TFormManager* manager = TFormManager::instance())
        manager->OpenEditForm(tree ? tree->window() : nullptr, dataClass, id, false);
}

// Builds one select per (data class, table) pair and joins them with UNION. For {1, "commerce"}
// the select joins get_commerce_note(oc.object_id, :DBUSER_ID) to the object_contact rows with
// data_class 1 and this contact. The pair's text goes only into the procedure name and its number
// only into the WHERE. UNION, not UNION ALL, drops repeated rows.
QString unionSql(const std::initializer_list<std::pair<int, const char*>>& kinds) {
    QStringList selects;
    for (const auto& [dataClass, table] : kinds)
        selects << QStringLiteral("SELECT OC.data_class, oc.object_id, OC.contact_status_id, n.note_str FROM "
                                  "object_contact oc LEFT JOIN get_") +
                       QString::fromLatin1(table) +
                       QStringLiteral("_note(oc.object_id, :DBUSER_ID) n on 1=1 WHERE OC.data_class=") +
                       QString::number(dataClass) + QStringLiteral(" AND OC.contact_id=:CONTACT_ID");
    return selects.join(QStringLiteral(" UNION "));
}

} // namespace

// --- The records of a contact ---------------------------------------------------------------

TCardContactObjectObject::TCardContactObjectObject(fb::Transaction* transaction, qint64 contactId)
    : TCardObjectDetail(transaction, contactId, DC_CONTACT) {}

// Offers use the odd class numbers of this list; the demand item below uses the even ones with the
// _demand procedures.
QString TCardContactObjectObject::Sql() const {
    return unionSql({{1, "commerce"}, {3, "flat"}, {5, "house"}, {7, "garage"}, {9, "land"}});
}

QString TCardContactDemandObject::Sql() const {
    return unionSql({{2, "commerce_demand"},
                     {4, "flat_demand"},
                     {6, "house_demand"},
                     {8, "garage_demand"},
                     {10, "land_demand"}});
}

// Both the offer and the demand item load here, through the virtual Sql. Each row adds one entry
// to DataClasses, Ids and Lines together, so one index picks the class, id and text of the same
// record, which DblClick relies on.
void TCardContactObjectObject::Load() {
    LoadLines([this] {
        fb::Query q(*Transaction, Sql());
        // Every select of the union uses both parameters, so each receives the same contact and
        // user.
        q.setParam(QStringLiteral("CONTACT_ID"), ObjectId);
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.open();
        while (q.next()) {
            DataClasses.Add(q.field(QStringLiteral("DATA_CLASS")).asInt64());
            Ids.Add(q.field(QStringLiteral("OBJECT_ID")).asInt64());
            Lines << q.field(QStringLiteral("NOTE_STR")).asString();
        }
    });
}

// HotIndex must fall inside Ids; the same index reads DataClasses because Load filled both lists
// row by row.
void TCardContactObjectObject::DblClick(QTreeView* tree, const QPoint&, const QRect&) {
    if (HotIndex >= 0 && HotIndex < Ids.count())
        openRecord(tree, ::DataClass(DataClasses.GetId(HotIndex)), Ids.GetId(HotIndex));
}

// --- The employees of a company --------------------------------------------------------------

TCardCompanyContactObject::TCardCompanyContactObject(fb::Transaction* transaction, qint64 companyId)
    : TCardObjectDetail(transaction, companyId, DC_COMPANY) {}

// Lists the contacts that have this company in any of their five company slots. The CASE
// expressions pick the default phone or email: phone_mobile_default_num 3 gives phone_mobile_3,
// and any value other than 2 or 3 gives phone_mobile_1.
void TCardCompanyContactObject::Load() {
    LoadLines([this] {
        fb::Query q(*Transaction,
                    QStringLiteral(
                        "SELECT c.id, c.name_as, c.agency_id, c.agent_id, c.filial_id, c.access_agent_ids, "
                        "c.company_1_id, c.company_2_id, c.company_3_id, c.company_4_id, c.company_5_id, "
                        "c.company_post_1, c.company_post_2, c.company_post_3, c.company_post_4, c.company_post_5, "
                        "CASE WHEN c.phone_work_default_num=2 THEN c.phone_work_2 ELSE c.phone_work_1 END phone_work, "
                        "CASE c.phone_mobile_default_num WHEN 2 THEN c.phone_mobile_2 WHEN 3 THEN c.phone_mobile_3 "
                        "ELSE c.phone_mobile_1 END phone_mobile, "
                        "CASE c.email_default_num WHEN 2 THEN c.email_2 WHEN 3 THEN c.email_3 ELSE c.email_1 END email "
                        "FROM CONTACT c WHERE c.company_1_id=:COMPANY_ID or c.company_2_id=:COMPANY_ID or "
                        "c.company_3_id=:COMPANY_ID or c.company_4_id=:COMPANY_ID or c.company_5_id=:COMPANY_ID"));
        q.setParam(QStringLiteral("COMPANY_ID"), ObjectId);
        q.open();
        // Without the data module instance no row passes the access check, so the list stays
        // empty.
        const TDM* dm = TDM::instance();
        while (q.next()) {
            if (!dm || !dm->CheckQueryFullAccess(q))
                continue;
            QString post;
            // The post comes from the first slot, counting from 1, that holds this company; a
            // contact found in slot 3 shows COMPANY_POST_3.
            for (int n = 1; n <= 5; ++n)
                if (q.field(QStringLiteral("COMPANY_%1_ID").arg(n)).asInt64() == ObjectId) {
                    post = q.field(QStringLiteral("COMPANY_POST_%1").arg(n)).asString();
                    break;
                }
            QStringList parts;
            const std::pair<QString, QString> values[] = {
                {QStringLiteral("должность: "), post},
                {QStringLiteral("раб.тел.: "), q.field(QStringLiteral("PHONE_WORK")).asString()},
                {QStringLiteral("сот.тел.: "), q.field(QStringLiteral("PHONE_MOBILE")).asString()},
                {QStringLiteral("e-mail: "), q.field(QStringLiteral("EMAIL")).asString()}};
            // Only non-empty values get their label, so a missing post or phone adds nothing to
            // the line.
            for (const auto& [label, value] : values)
                if (!value.isEmpty())
                    parts << label + value;
            // Name A with post P, no work phone, mobile M and no email gives "A, должность: P,
            // сот.тел.: M"; with no values at all the line is just the name.
            QString line = q.field(QStringLiteral("NAME_AS")).asString();
            if (!parts.isEmpty())
                line += QStringLiteral(", ") + parts.join(QStringLiteral(", "));
            Lines << line;
            // Ids grows together with Lines, one id per shown line, so rows skipped for access
            // leave no gap for DblClick.
            Ids.Add(q.field(QStringLiteral("ID")).asInt64());
        }
    });
}

void TCardCompanyContactObject::DblClick(QTreeView* tree, const QPoint&, const QRect&) {
    if (HotIndex >= 0 && HotIndex < Ids.count())
        openRecord(tree, DC_CONTACT, Ids.GetId(HotIndex));
}

// --- The windows ---------------------------------------------------------------------------------

TCardFormContact::TCardFormContact(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId,
                                   DataClass dataClass, const TCardDataMaker& makeData)
    : TCardFormObject(manager, owner, forPdf, objectId, dataClass, makeData) {
    // Sizes scale with the screen factor: at 1.5 the window becomes 828 by 854 (553.5 rounds away
    // from zero to 854) and the value column becomes 525.
    resize(int(std::lround(552 * ScaleFactor())), int(std::lround(569 * ScaleFactor())));
    Tree()->setColumnWidth(1, int(std::lround(350 * ScaleFactor())));
}

void TCardFormContact::AddAgentLines() {
    BuildLines(kContactAgentLines);
}

// HistoryLines is answered here; every other block key goes to the base form.
void TCardFormContact::RunLineBlock(const QString& key) {
    if (key == QLatin1String("HistoryLines"))
        BuildLines(kHistoryLines);
    else
        TCardFormObject::RunLineBlock(key);
}

// Maps the object keys of the line tables to detail items that share the card data set's
// transaction and this record's id; any key not matched here goes to the base form. Offers and
// demands take the id as a contact, Employees takes it as a company, so each key belongs to the
// form whose table names it.
std::unique_ptr<TCardItemObject> TCardFormContact::MakeDetailObject(const QString& key) {
    fb::Transaction* tr = &DataSet()->transaction();
    const qint64 id = GetObjectId();
    if (key == QLatin1String("Photo"))
        return std::make_unique<TCardPhotoWithTextObject>(this, true, 1, 1, id, GetDataClass(), tr);
    if (key == QLatin1String("Objects"))
        return std::make_unique<TCardContactObjectObject>(tr, id);
    if (key == QLatin1String("Demands"))
        return std::make_unique<TCardContactDemandObject>(tr, id);
    if (key == QLatin1String("Employees"))
        return std::make_unique<TCardCompanyContactObject>(tr, id);
    if (key == QLatin1String("LawFiles"))
        return std::make_unique<TCardObjectFileObject>(tr, 4, id, GetDataClass());
    return TCardFormObject::MakeDetailObject(key);
}

// Selects the contact's row with its category, the names of up to five linked companies, the
// comment flag, the agent's LOCAL_ACCESS and this user's mark colour. The LEFT JOINs, including
// the ON 1=1 joins of the procedures, keep the contact's row when a slot, comment or mark is
// missing. ID, DBUSER_ID and DATA_CLASS are the parameters TCardData::Open fills when present.
const QString TfmCardContact::SelectSql = QStringLiteral(
    "SELECT m.*, CC.CATEGORY_STR, com1.name_as COMPANY_1, com2.name_as COMPANY_2, com3.name_as COMPANY_3, "
    "com4.name_as COMPANY_4, com5.name_as COMPANY_5, cmnt.have have_comment, u.LOCAL_ACCESS, om.MARK_COLOR\n"
    "FROM CONTACT m \n"
    "LEFT JOIN GET_CONTACT_CATEGORY(m.ID) CC ON 1=1\n"
    "LEFT JOIN COMPANY com1 ON com1.id=m.company_1_id\n"
    "LEFT JOIN COMPANY com2 ON com2.id=m.company_2_id\n"
    "LEFT JOIN COMPANY com3 ON com3.id=m.company_3_id\n"
    "LEFT JOIN COMPANY com4 ON com4.id=m.company_4_id\n"
    "LEFT JOIN COMPANY com5 ON com5.id=m.company_5_id\n"
    "LEFT JOIN HAVE_OBJECT_COMMENT(:DATA_CLASS, m.id) cmnt ON 1=1\n"
    "LEFT JOIN DBUSER u ON u.ID=m.AGENT_ID\n"
    "LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID\n"
    "WHERE m.ID = :ID");

// The same shape for a company, without a category or linked companies.
const QString TfmCardCompany::SelectSql = QStringLiteral(
    "SELECT m.*, cmnt.have have_comment, u.LOCAL_ACCESS, om.MARK_COLOR\n"
    "FROM COMPANY m\n"
    "LEFT JOIN HAVE_OBJECT_COMMENT(:DATA_CLASS, m.id) cmnt ON 1=1\n"
    "LEFT JOIN DBUSER u ON u.ID=m.AGENT_ID\n"
    "LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID\n"
    "WHERE m.ID = :ID");

TfmCardContact::TfmCardContact(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId,
                               DataClass dataClass, const TCardDataMaker& makeData)
    : TCardFormContact(manager, owner, forPdf, objectId, dataClass, makeData) {
    DataSet()->setSql(SelectSql);
}

void TfmCardContact::BuildItems() {
    BuildLines(kContactLines);
}

// The table is built once, on the first call. NOTE_STR and DT_STR use routines and the other names
// join numbered columns; EMAIL_STR joins three EMAIL_ columns here but only two on the company
// card.
void TfmCardContact::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    static const QHash<QString, TContactText> table = {
        {QStringLiteral("NOTE_STR"), {GetContactNameStr}},
        {QStringLiteral("PHONE_WORK_STR"), {nullptr, "PHONE_WORK_", 3}},
        {QStringLiteral("PHONE_MOBILE_STR"), {nullptr, "PHONE_MOBILE_", 3}},
        {QStringLiteral("PHONE_FAX_STR"), {nullptr, "PHONE_FAX_", 2}},
        {QStringLiteral("PHONE_HOME_STR"), {nullptr, "PHONE_HOME_", 2}},
        {QStringLiteral("EMAIL_STR"), {nullptr, "EMAIL_", 3}},
        {QStringLiteral("IM_STR"), {nullptr, "IM_", 2}},
        {QStringLiteral("WEB_STR"), {nullptr, "WEB_", 3}},
        {QStringLiteral("DT_STR"), {GetContactDatesStr}},
    };
    text = contactText(table, dataSet, fieldName);
}

TfmCardCompany::TfmCardCompany(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId,
                               DataClass dataClass, const TCardDataMaker& makeData)
    : TCardFormContact(manager, owner, forPdf, objectId, dataClass, makeData) {
    DataSet()->setSql(SelectSql);
}

void TfmCardCompany::BuildItems() {
    BuildLines(kCompanyLines);
}

// The same lookup as the contact form, with the company's own names and counts.
void TfmCardCompany::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    static const QHash<QString, TContactText> table = {
        {QStringLiteral("NOTE_STR"), {GetCompanyNameStr}},
        {QStringLiteral("PHONE_STR"), {nullptr, "PHONE_", 3}},
        {QStringLiteral("FAX_STR"), {nullptr, "FAX_", 2}},
        {QStringLiteral("EMAIL_STR"), {nullptr, "EMAIL_", 2}},
        {QStringLiteral("DT_STR"), {GetContactDatesStr}},
    };
    text = contactText(table, dataSet, fieldName);
}

// Each factory entry is keyed by its class name as a string. The three data makers take the same
// six arguments and return the concrete card data behind a TCardData pointer.
void RegisterObjectCards() {
    TCardFormFactory::RegisterForm(QStringLiteral("TfmCardContact"), CardFormCreator<TfmCardContact>());
    TCardFormFactory::RegisterForm(QStringLiteral("TfmCardCompany"), CardFormCreator<TfmCardCompany>());
    TCardFormFactory::RegisterData(QStringLiteral("TCardDataContact"),
                                   [](QWidget* owner, bool forPdf, qint64 id, DataClass dc, QTreeView* tree,
                                      fb::DataSet* ds) -> std::unique_ptr<TCardData> {
                                       return std::make_unique<TCardDataContact>(owner, forPdf, id, dc, tree, ds);
                                   });
    TCardFormFactory::RegisterData(QStringLiteral("TCardDataCompany"),
                                   [](QWidget* owner, bool forPdf, qint64 id, DataClass dc, QTreeView* tree,
                                      fb::DataSet* ds) -> std::unique_ptr<TCardData> {
                                       return std::make_unique<TCardDataCompany>(owner, forPdf, id, dc, tree, ds);
                                   });
    TCardFormFactory::RegisterData(QStringLiteral("TCardDataEstate"),
                                   [](QWidget* owner, bool forPdf, qint64 id, DataClass dc, QTreeView* tree,
                                      fb::DataSet* ds) -> std::unique_ptr<TCardData> {
                                       return std::make_unique<TCardDataEstate>(owner, forPdf, id, dc, tree, ds);
                                   });
}
