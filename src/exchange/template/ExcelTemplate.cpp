/*
 * Reads and writes Excel export templates through one transaction supplied by the caller.
 * Templates, their sheets (sections), blocks, block filter parameters and sheet columns each have
 * a list class. Each list loads rows into objects it owns and runs its changes as SQL. Every
 * database step goes through guarded, which logs an exception, rolls back a write, and reports the
 * failure through a Failed flag for the caller to check. Most writes commit their own work; sheets
 * and blocks then reload and reselect the same row by ID. The helpers at the end turn the
 * "|"-separated "name=value" lists of a column into editable items and back.
 */
#include "exchange/template/ExcelTemplate.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/ProgramSettings.h"
#include "core/data/References.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Runs a database operation; a failure is logged, rolled back unless it only read, and
// reported as false. A failed read leaves the transaction to the work it carries.
template <typename F>
bool guarded(fb::Transaction& tr, bool rollback, F&& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        // The error is logged before the rollback is tried, so a failing rollback cannot replace
        // it.
        WriteErrorLog(QString(), &e, true);
        // A failing rollback is swallowed; the caller only learns that the operation failed.
        try {
            if (rollback && tr.isActive())
                tr.rollback();
        } catch (const std::exception&) {
        }
        return false;
    }
}

// Binds each named parameter and runs a statement that returns no rows. The names are ASCII
// literals, so fromLatin1 is enough. The query lives only for this call.
void execute(fb::Transaction& tr, const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> params) {
    fb::Query q(tr, sql);
    for (const auto& [name, value] : params)
        q.setParam(QString::fromLatin1(name), value);
    q.execute();
}

// Reads the four font columns under a prefix: "HEADER_" for sheets, none for blocks and columns. A
// NULL colour becomes -1.
TExcelFont fontOf(const fb::Query& q, const QString& prefix) {
    TExcelFont f;
    f.Size = q.field(prefix + QStringLiteral("FONT_SIZE")).asInt();
    f.Style = q.field(prefix + QStringLiteral("FONT_STYLE")).asInt();
    f.BgColor = q.field(prefix + QStringLiteral("BG_COLOR")).isNull() ? -1 : q.field(prefix + QStringLiteral("BG_COLOR")).asInt();
    f.FgColor = q.field(prefix + QStringLiteral("FG_COLOR")).isNull() ? -1 : q.field(prefix + QStringLiteral("FG_COLOR")).asInt();
    return f;
}

} // namespace

// --- TExcelTemplates

TExcelTemplates::TExcelTemplates(fb::Transaction& transaction) : m_tr(transaction) {}

// Runs the body and the commit inside one guarded call with rollback. A failing statement or a
// failing commit leaves Failed true and nothing of the body committed.
template <typename F>
void TExcelTemplates::run(F&& body) {
    Failed = !guarded(m_tr, true, [&] {
        body();
        m_tr.commit();
    });
}

// Templates are ordered by name. If the read fails partway, the list keeps the templates read
// before the error, and Failed is set.
void TExcelTemplates::Load() {
    m_items.clear();
    Failed = !guarded(m_tr, false, [&] {
        fb::Query q(m_tr, QStringLiteral("SELECT ID, AGENCY_ID, AGENT_ID, NAME, AUTO_CHOICE FROM EXCEL_TEMPLATE ORDER BY NAME"));
        q.open();
        while (q.next()) {
            auto t = std::make_unique<TExcelTemplate>();
            t->Id = q.field(QStringLiteral("ID")).asInt64();
            t->AgencyId = q.field(QStringLiteral("AGENCY_ID")).asInt();
            t->AgentId = q.field(QStringLiteral("AGENT_ID")).asInt();
            t->Name = q.field(QStringLiteral("NAME")).asString();
            t->AutoChoice = q.field(QStringLiteral("AUTO_CHOICE")).asInt() != 0;
            m_items.push_back(std::move(t));
        }
    });
}

// An index out of range gives null instead of throwing. The callers below turn null into an
// exception inside run, so it is logged and sets Failed like a database error.
TExcelTemplate* TExcelTemplates::GetItem(int index) const {
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

// The new template is stamped with the current user's agency and ID. It is not added to the loaded
// list; it appears only after the next Load.
void TExcelTemplates::Add(const QString& name, bool autoChoice) {
    run([&] {
        execute(m_tr,
                QStringLiteral("INSERT INTO EXCEL_TEMPLATE (AGENCY_ID, AGENT_ID, NAME, AUTO_CHOICE) "
                               "VALUES (:AGENCY_ID, :AGENT_ID, :NAME, :AUTO_CHOICE)"),
                {{"AGENCY_ID", CurrentUser().AgencyId}, {"AGENT_ID", CurrentUser().Id}, {"NAME", name},
                 {"AUTO_CHOICE", int(autoChoice)}});
    });
}

void TExcelTemplates::Rename(int index, const QString& name) {
    const TExcelTemplate* t = GetItem(index);
    // Because the null check is inside run, a bad index takes the same path as a failing
    // statement: logged, rolled back, Failed set. EDIT_DT is stamped with local time.
    run([&] {
        if (!t)
            throw std::out_of_range("template index");
        execute(m_tr, QStringLiteral("UPDATE EXCEL_TEMPLATE SET NAME=:NAME, EDIT_DT=:EDIT_DT WHERE ID=:ID"),
                {{"NAME", name}, {"EDIT_DT", QDateTime::currentDateTime()}, {"ID", t->Id}});
    });
}

void TExcelTemplates::SetAutoChoice(int index, bool value) {
    TExcelTemplate* t = GetItem(index);
    run([&] {
        if (!t)
            throw std::out_of_range("template index");
        execute(m_tr, QStringLiteral("UPDATE EXCEL_TEMPLATE SET AUTO_CHOICE=:AUTO_CHOICE, EDIT_DT=:EDIT_DT WHERE ID=:ID"),
                {{"AUTO_CHOICE", int(value)}, {"EDIT_DT", QDateTime::currentDateTime()}, {"ID", t->Id}});
    });
    // The loaded flag changes only after a successful commit, so the list never shows a value the
    // database lacks. When t is null, run has failed, so t is not dereferenced here.
    if (!Failed)
        t->AutoChoice = value;
}

// Only the database row is deleted; the loaded list keeps the template until the next Load.
void TExcelTemplates::Delete(int index) {
    const TExcelTemplate* t = GetItem(index);
    run([&] {
        if (!t)
            throw std::out_of_range("template index");
        execute(m_tr, QStringLiteral("DELETE FROM EXCEL_TEMPLATE WHERE ID=:ID"), {{"ID", t->Id}});
    });
}

// The copy is made by a stored procedure, given the source ID, the current user, the new name and
// the flag; what it copies is up to the procedure.
void TExcelTemplates::Clone(int index, const QString& name, bool autoChoice) {
    const TExcelTemplate* t = GetItem(index);
    run([&] {
        if (!t)
            throw std::out_of_range("template index");
        execute(m_tr, QStringLiteral("EXECUTE PROCEDURE CLONE_EXCEL_TEMPLATE(:ID, :USER_ID, :NAME, :AUTO_CHOICE)"),
                {{"ID", t->Id}, {"USER_ID", CurrentUser().Id}, {"NAME", name}, {"AUTO_CHOICE", int(autoChoice)}});
    });
}

// --- TExcelSections

TExcelSections::TExcelSections(fb::Transaction& transaction) : m_tr(transaction) {}

// Sheets are ordered by NPP, their position. CurrentIndex is reset to -1, so no sheet is current
// until the caller or Reload picks one.
void TExcelSections::Load(qint64 templateId) {
    m_templateId = templateId;
    m_items.clear();
    CurrentIndex = -1;
    Failed = !guarded(m_tr, false, [&] {
        fb::Query q(m_tr, QStringLiteral("SELECT ID, DATA_CLASS, NPP, NAME, REGION_ID, CITY_ID, HEADER_FONT_SIZE, "
                                         "HEADER_FONT_STYLE, HEADER_BG_COLOR, HEADER_FG_COLOR, COLUMN_SEPARATOR "
                                         "FROM EXCEL_SECTION WHERE TEMPLATE_ID=:TEMPLATE_ID ORDER BY NPP"));
        q.setParam(QStringLiteral("TEMPLATE_ID"), templateId);
        q.open();
        while (q.next()) {
            auto s = std::make_unique<TExcelSection>();
            s->Id = q.field(QStringLiteral("ID")).asInt64();
            s->DataClass = q.field(QStringLiteral("DATA_CLASS")).asInt();
            s->Npp = q.field(QStringLiteral("NPP")).asInt();
            s->Name = q.field(QStringLiteral("NAME")).asString();
            s->RegionId = q.field(QStringLiteral("REGION_ID")).asInt();
            s->CityId = q.field(QStringLiteral("CITY_ID")).asInt();
            s->HeaderFont = fontOf(q, QStringLiteral("HEADER_"));
            s->ColumnSeparator = q.field(QStringLiteral("COLUMN_SEPARATOR")).asString();
            m_items.push_back(std::move(s));
        }
    });
}

// An id of 0 means "keep the current sheet": its ID is taken before Load frees the objects. The
// row with that ID becomes current again. If that row is gone, for example after deleting sheet 7,
// CurrentIndex stays -1.
void TExcelSections::Reload(qint64 id) {
    if (id == 0 && Current())
        id = Current()->Id;
    Load(m_templateId);
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id)
            CurrentIndex = i;
}

void TExcelSections::Move(int delta) {
    // Failed is cleared first, so an early return does not report a failure left over from an
    // earlier call.
    Failed = false;
    const TExcelSection* s = Current();
    // The first one goes no higher, the last no lower: no SQL at all.
    if (!s || (delta < 0 && CurrentIndex == 0) || (delta > 0 && CurrentIndex == Count() - 1))
        return;
    Failed = !guarded(m_tr, true, [&] {
        // The procedure is asked for position NPP + delta; for example, a sheet at NPP 3 with
        // delta -1 asks for 2. Reload(0) then keeps the moved sheet current at its new index.
        execute(m_tr, QStringLiteral("EXECUTE PROCEDURE MOVE_EXCEL_SECTION(:ID, :NPP)"),
                {{"ID", s->Id}, {"NPP", s->Npp + delta}});
        m_tr.commit();
    });
    if (!Failed)
        Reload(0);
}

void TExcelSections::DeleteCurrent() {
    Failed = false;
    const TExcelSection* s = Current();
    if (!s)
        return;
    Failed = !guarded(m_tr, true, [&] {
        execute(m_tr, QStringLiteral("DELETE FROM EXCEL_SECTION WHERE ID=:ID"), {{"ID", s->Id}});
        // The sheets after the deleted one close the gap. For example, with NPP 1–4 and sheet 2
        // deleted, sheets 3 and 4 become 2 and 3. Both statements share one commit.
        execute(m_tr, QStringLiteral("UPDATE EXCEL_SECTION SET npp=npp-1 WHERE template_id=:TEMPLATE_ID and npp>:NPP"),
                {{"TEMPLATE_ID", m_templateId}, {"NPP", s->Npp}});
        m_tr.commit();
    });
    if (!Failed)
        Reload(0);
}

void TExcelSections::CloneCurrent() {
    Failed = false;
    const TExcelSection* s = Current();
    if (!s)
        return;
    // Unlike Move and DeleteCurrent, this leaves the loaded list and CurrentIndex as they are.
    Failed = !guarded(m_tr, true, [&] {
        execute(m_tr, QStringLiteral("EXECUTE PROCEDURE CLONE_EXCEL_SECTION(:ID)"), {{"ID", s->Id}});
        m_tr.commit();
    });
}

// --- TExcelBlocks

TExcelBlocks::TExcelBlocks(fb::Transaction& transaction) : m_tr(transaction) {}

// Blocks of one sheet are ordered by NPP. Their font columns carry no prefix.
void TExcelBlocks::Load(qint64 sectionId) {
    m_sectionId = sectionId;
    m_items.clear();
    CurrentIndex = -1;
    Failed = !guarded(m_tr, false, [&] {
        fb::Query q(m_tr, QStringLiteral("SELECT ID, BLOCK_TYPE, NPP, CAPTION, HIDE_CAPTION, BG_COLOR, FG_COLOR, FONT_SIZE, "
                                         "FONT_STYLE FROM EXCEL_BLOCK WHERE SECTION_ID=:SECTION_ID ORDER BY NPP"));
        q.setParam(QStringLiteral("SECTION_ID"), sectionId);
        q.open();
        while (q.next()) {
            auto b = std::make_unique<TExcelBlock>();
            b->Id = q.field(QStringLiteral("ID")).asInt64();
            b->BlockType = q.field(QStringLiteral("BLOCK_TYPE")).asInt();
            b->Npp = q.field(QStringLiteral("NPP")).asInt();
            b->Caption = q.field(QStringLiteral("CAPTION")).asString();
            b->HideCaption = q.field(QStringLiteral("HIDE_CAPTION")).asInt() != 0;
            b->Font = fontOf(q, QString());
            m_items.push_back(std::move(b));
        }
    });
}

// Works like the sheets' Reload: the current block's ID is kept and reselected after Load.
void TExcelBlocks::Reload(qint64 id) {
    if (id == 0 && Current())
        id = Current()->Id;
    Load(m_sectionId);
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id)
            CurrentIndex = i;
}

void TExcelBlocks::Move(int delta) {
    Failed = false;
    const TExcelBlock* b = Current();
    // The same edge rule as for sheets: the first block goes no higher and the last no lower,
    // without any SQL.
    if (!b || (delta < 0 && CurrentIndex == 0) || (delta > 0 && CurrentIndex == Count() - 1))
        return;
    Failed = !guarded(m_tr, true, [&] {
        execute(m_tr, QStringLiteral("EXECUTE PROCEDURE MOVE_EXCEL_BLOCK(:ID, :NPP)"), {{"ID", b->Id}, {"NPP", b->Npp + delta}});
        m_tr.commit();
    });
    if (!Failed)
        Reload(0);
}

void TExcelBlocks::DeleteCurrent() {
    Failed = false;
    const TExcelBlock* b = Current();
    if (!b)
        return;
    Failed = !guarded(m_tr, true, [&] {
        execute(m_tr, QStringLiteral("DELETE FROM EXCEL_BLOCK WHERE ID=:ID"), {{"ID", b->Id}});
        // Renumbers the blocks after the deleted one within the same sheet, in the same commit.
        execute(m_tr, QStringLiteral("UPDATE EXCEL_BLOCK SET npp=npp-1 WHERE section_id=:SECTION_ID and npp>:NPP"),
                {{"SECTION_ID", m_sectionId}, {"NPP", b->Npp}});
        m_tr.commit();
    });
    if (!Failed)
        Reload(0);
}

// Empties the loaded list without touching the database. The sheet ID from the last Load is kept.
void TExcelBlocks::Clear() {
    m_items.clear();
    CurrentIndex = -1;
}

// --- TExcelBlockParams

TExcelBlockParams::TExcelBlockParams(fb::Transaction& transaction) : m_tr(transaction) {}

void TExcelBlockParams::Load(qint64 blockId) {
    m_blockId = blockId;
    Clear();
    // Each row goes to the inherited Add with its field name, value, type and exclude flag; the
    // other two arguments stay empty. The query has no ORDER BY.
    Failed = !guarded(m_tr, false, [&] {
        fb::Query q(m_tr, QStringLiteral("SELECT FIELD_NAME, EXCLUDE, PARAM_TYPE, VAL FROM EXCEL_BLOCK_PARAM WHERE BLOCK_ID=:BLOCK_ID"));
        q.setParam(QStringLiteral("BLOCK_ID"), blockId);
        q.open();
        while (q.next())
            Add(q.field(QStringLiteral("FIELD_NAME")).asString(), QString(), q.field(QStringLiteral("VAL")).asString(),
                QString(), quint8(q.field(QStringLiteral("PARAM_TYPE")).asInt()),
                q.field(QStringLiteral("EXCLUDE")).asBool());
    });
}

void TExcelBlockParams::Save() {
    Failed = !guarded(m_tr, true, [&] {
        // One prepared statement is reused for every parameter. MATCHING on block, field and
        // exclude flag means saving the same parameter again updates its row rather than adding
        // one. Parameters no longer in the list are not deleted here, and no commit is made.
        fb::Query q(m_tr, QStringLiteral("UPDATE OR INSERT INTO EXCEL_BLOCK_PARAM (BLOCK_ID, FIELD_NAME, PARAM_TYPE, EXCLUDE, "
                                         "VAL, EDIT_DT) VALUES (:BLOCK_ID, :FIELD_NAME, :PARAM_TYPE, :EXCLUDE, :VAL, :EDIT_DT) "
                                         "MATCHING (BLOCK_ID, FIELD_NAME, EXCLUDE)"));
        for (int i = 0; i < Count(); ++i) {
            const TFilterValue* v = GetItem(i);
            q.setParam(QStringLiteral("BLOCK_ID"), m_blockId);
            q.setParam(QStringLiteral("FIELD_NAME"), v->FieldName);
            q.setParam(QStringLiteral("PARAM_TYPE"), int(v->Kind));
            q.setParam(QStringLiteral("EXCLUDE"), int(v->Exclude));
            q.setParam(QStringLiteral("VAL"), v->Value);
            q.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
            q.execute();
        }
    });
}

// Removes a field's parameters from every block of the sheet, finding them through the joins in
// the subselect. On error it logs, rolls back and returns false; it does not commit.
bool DeleteSectionBlockParams(fb::Transaction& transaction, const QString& fieldName, qint64 sectionId) {
    return guarded(transaction, true, [&] {
        execute(transaction,
                QStringLiteral("DELETE FROM EXCEL_BLOCK_PARAM WHERE ID IN (SELECT ebp.id FROM EXCEL_SECTION es JOIN EXCEL_BLOCK eb "
                               "ON eb.section_id=es.id JOIN EXCEL_BLOCK_PARAM ebp ON ebp.block_id=eb.id "
                               "WHERE es.ID=:SECTION_ID and ebp.field_name=:FIELD_NAME)"),
                {{"SECTION_ID", sectionId}, {"FIELD_NAME", fieldName}});
    });
}

// --- TExcelColumns

TExcelColumns::TExcelColumns(fb::Transaction& transaction) : m_tr(transaction) {}

TExcelColumn* TExcelColumns::GetItem(int index) const {
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

// Each column is held by unique_ptr, so the returned reference stays valid when the vector grows.
TExcelColumn& TExcelColumns::Add() {
    m_items.push_back(std::make_unique<TExcelColumn>());
    return *m_items.back();
}

TExcelColumn& TExcelColumns::Append(std::unique_ptr<TExcelColumn> column) {
    m_items.push_back(std::move(column));
    return *m_items.back();
}

// Copies the field's identity, lookup and unit settings into a new column. ID, group, caption,
// layout and font keep their defaults, and USE_UNIT is set to true.
TExcelColumn& TExcelColumns::CopyField(const TExcelColumn& field) {
    TExcelColumn& c = Add();
    c.FIELD_ID = field.FIELD_ID;
    c.FIELD_NAME = field.FIELD_NAME;
    c.DEFAULT_CAPTION = field.DEFAULT_CAPTION;
    c.DEFAULT_NPP = field.DEFAULT_NPP;
    c.LOOKUP_ID = field.LOOKUP_ID;
    c.LOOKUP_FIELD = field.LOOKUP_FIELD;
    c.UNIT = field.UNIT;
    c.UNIT_REF_ID = field.UNIT_REF_ID;
    c.UNIT_FIELD_NAME = field.UNIT_FIELD_NAME;
    c.UNIT_REF_FIELD = field.UNIT_REF_FIELD;
    c.UNIT2_REF_ID = field.UNIT2_REF_ID;
    c.UNIT2_FIELD_NAME = field.UNIT2_FIELD_NAME;
    c.UNIT2_REF_FIELD = field.UNIT2_REF_FIELD;
    c.IsBoolean = field.IsBoolean;
    c.USE_UNIT = true;
    return c;
}

int TExcelColumns::TopLevelCount() const {
    // Top-level columns have GROUP_ID 0; members of a composite carry the composite's ID.
    return int(std::count_if(m_items.begin(), m_items.end(), [](const auto& c) { return c->GROUP_ID == 0; }));
}

void TExcelColumns::Load(bool savedOnly, qint64 sectionId) {
    m_sectionId = sectionId;
    m_items.clear();
    // The view returns saved columns (ID not 0) together with fields not yet used (ID 0).
    // savedOnly drops the unused fields, and Selected marks the saved ones.
    Failed = !guarded(m_tr, false, [&] {
        fb::Query q(m_tr, QStringLiteral("SELECT * FROM V_EXCEL_COLUMNS WHERE SECTION_ID=:SECTION_ID and "
                                         "(APP_CODES is null or POSITION(:APP_CODE, APP_CODES) > 0)"));
        q.setParam(QStringLiteral("SECTION_ID"), sectionId);
        // The application code is wrapped in "|" so POSITION matches a whole code in the "|"-list,
        // not part of a longer one.
        q.setParam(QStringLiteral("APP_CODE"), u'|' + ProgramSettings().AppCode + u'|');
        q.open();
        auto text = [&](const char* name) { return q.field(QLatin1String(name)).asString(); };
        auto number = [&](const char* name) { return q.field(QLatin1String(name)).asInt(); };
        while (q.next()) {
            const qint64 id = q.field(QStringLiteral("ID")).asInt64();
            if (savedOnly && id == 0)
                continue;
            TExcelColumn& c = Add();
            c.ID = id;
            c.Selected = id != 0;
            c.GROUP_ID = q.field(QStringLiteral("GROUP_ID")).asInt64();
            c.FIELD_ID = number("FIELD_ID");
            c.FIELD_NAME = text("FIELD_NAME");
            c.DEFAULT_CAPTION = text("DEFAULT_CAPTION");
            c.CAPTION = text("CAPTION");
            c.SEPARATOR = text("SEPARATOR");
            c.SetSocrList(text("SOCR_LIST"));
            c.REPLACE_LIST = text("REPLACE_LIST");
            c.BLOCK_VALUE_LIST = text("BLOCK_VALUE_LIST");
            c.DEFAULT_NPP = number("DEFAULT_NPP");
            c.LOOKUP_ID = number("LOOKUP_ID");
            c.LOOKUP_FIELD = ExcelAttrIndex(text("LOOKUP_FIELD"));
            c.UNIT = text("UNIT");
            c.UNIT_REF_ID = number("UNIT_REF_ID");
            c.UNIT2_REF_ID = number("UNIT2_REF_ID");
            c.UNIT_FIELD_NAME = text("UNIT_FIELD_NAME");
            c.UNIT2_FIELD_NAME = text("UNIT2_FIELD_NAME");
            c.UNIT_REF_FIELD = ExcelAttrIndex(text("UNIT_REF_FIELD"));
            c.UNIT2_REF_FIELD = ExcelAttrIndex(text("UNIT2_REF_FIELD"));
            c.USE_UNIT = q.field(QStringLiteral("USE_UNIT")).asBool();
            c.RECALC_UNIT_ID = q.field(QStringLiteral("RECALC_UNIT_ID")).asInt64();
            c.RECALC_UNIT2_ID = q.field(QStringLiteral("RECALC_UNIT2_ID")).asInt64();
            c.DIV_BY = q.field(QStringLiteral("DIV_BY")).asDouble();
            c.PREFIX = text("PREFIX");
            c.SUFFIX = text("SUFFIX");
            c.WIDTH = q.field(QStringLiteral("WIDTH")).asDouble();
            // A stored width of 0 becomes 10.
            if (c.WIDTH == 0)
                c.WIDTH = 10;
            c.ALIGN = number("ALIGN");
            c.WORD_WRAP = q.field(QStringLiteral("WORD_WRAP")).asBool();
            c.Font = fontOf(q, QString());
            // trimmed() lets the domain name match even when it has trailing padding.
            c.IsBoolean = text("FIELD_DOMAIN").trimmed() == u"T_BOOLEAN" || c.FIELD_NAME.endsWith(u"_BOOL");
        }
        // Only the full list gets a separator entry with FIELD_ID -10, a caption of 74 dashes and
        // NPP 255. Save skips FIELD_ID -10, so this entry is never written.
        if (!savedOnly) {
            TExcelColumn& line = Add();
            line.FIELD_ID = -10;
            line.DEFAULT_CAPTION = QString(74, u'-');
            line.DEFAULT_NPP = 255;
        }
    });
}

void TExcelColumns::Save() {
    // Each top-level column followed by its members, in list order.
    std::vector<const TExcelColumn*> order;
    // Each selected top-level column is followed by its selected members. For example, composite A
    // (ID 5), then B, then C (GROUP_ID 5) are saved as A, C, B with NPP 1, 2, 3. A composite with
    // ID 0 gets no members here, because columns with GROUP_ID 0 are already top-level and would
    // otherwise be listed twice.
    for (const auto& c : m_items) {
        if (!c->Selected || c->GROUP_ID != 0 || c->FIELD_ID == -10)
            continue;
        order.push_back(c.get());
        if (c->IsComposite() && c->ID != 0)
            for (const auto& m : m_items)
                if (m->Selected && m->GROUP_ID == c->ID)
                    order.push_back(m.get());
    }
    Save(order);
}

void TExcelColumns::Save(const std::vector<const TExcelColumn*>& order) {
    Failed = !guarded(m_tr, true, [&] {
        // All of the sheet's columns are deleted first, so after the commit only the columns in
        // order remain, numbered from 1. The delete and the writes share one commit, so a failure
        // also rolls back the delete.
        execute(m_tr, QStringLiteral("DELETE FROM EXCEL_COLUMN WHERE SECTION_ID=:SECTION_ID"), {{"SECTION_ID", m_sectionId}});
        fb::Query q(m_tr, QStringLiteral(
            "UPDATE OR INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, EDIT_DT, GROUP_ID, FIELD_ID, CAPTION, SEPARATOR, SOCR_LIST, "
            "REPLACE_LIST, BLOCK_VALUE_LIST, NPP, USE_UNIT, RECALC_UNIT_ID, RECALC_UNIT2_ID, DIV_BY, PREFIX, SUFFIX, WIDTH, "
            "ALIGN, WORD_WRAP, FONT_SIZE, FONT_STYLE, BG_COLOR, FG_COLOR) VALUES (:ID, :SECTION_ID, :EDIT_DT, :GROUP_ID, "
            ":FIELD_ID, :CAPTION, :SEPARATOR, :SOCR_LIST, :REPLACE_LIST, :BLOCK_VALUE_LIST, :NPP, :USE_UNIT, "
            ":RECALC_UNIT_ID, :RECALC_UNIT2_ID, :DIV_BY, :PREFIX, :SUFFIX, :WIDTH, :ALIGN, :WORD_WRAP, :FONT_SIZE, "
            ":FONT_STYLE, :BG_COLOR, :FG_COLOR) MATCHING (ID)"));
        int npp = 0;
        for (const TExcelColumn* c : order) {
            q.setParam(QStringLiteral("ID"), c->ID);
            q.setParam(QStringLiteral("SECTION_ID"), m_sectionId);
            q.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
            q.setParam(QStringLiteral("GROUP_ID"), c->GROUP_ID);
            q.setParam(QStringLiteral("FIELD_ID"), c->FIELD_ID);
            q.setParam(QStringLiteral("CAPTION"), c->CAPTION);
            q.setParam(QStringLiteral("SEPARATOR"), c->SEPARATOR);
            q.setParam(QStringLiteral("SOCR_LIST"), c->SocrList());
            q.setParam(QStringLiteral("REPLACE_LIST"), c->REPLACE_LIST);
            q.setParam(QStringLiteral("BLOCK_VALUE_LIST"), c->BLOCK_VALUE_LIST);
            q.setParam(QStringLiteral("NPP"), ++npp);
            q.setParam(QStringLiteral("USE_UNIT"), int(c->USE_UNIT));
            q.setParam(QStringLiteral("RECALC_UNIT_ID"), c->RECALC_UNIT_ID);
            q.setParam(QStringLiteral("RECALC_UNIT2_ID"), c->RECALC_UNIT2_ID);
            q.setParam(QStringLiteral("DIV_BY"), c->DIV_BY);
            q.setParam(QStringLiteral("PREFIX"), c->PREFIX);
            q.setParam(QStringLiteral("SUFFIX"), c->SUFFIX);
            q.setParam(QStringLiteral("WIDTH"), c->WIDTH);
            q.setParam(QStringLiteral("ALIGN"), c->ALIGN);
            q.setParam(QStringLiteral("WORD_WRAP"), int(c->WORD_WRAP));
            q.setParam(QStringLiteral("FONT_SIZE"), c->Font.Size);
            q.setParam(QStringLiteral("FONT_STYLE"), c->Font.Style);
            q.setParam(QStringLiteral("BG_COLOR"), c->Font.BgColor);
            q.setParam(QStringLiteral("FG_COLOR"), c->Font.FgColor);
            q.execute();
        }
        m_tr.commit();
    });
}

// --- TExcelSocrs

namespace {

// Collects (text, id) pairs of a book.
class TSocrTarget : public TFillTarget {
public:
    explicit TSocrTarget(QList<TExcelSocr>& items) : m_items(items) {}
    void Clear() override { m_items.clear(); }
    // Each book entry becomes an item with an empty abbreviation; the third argument is ignored.
    void AddItem(const QString& text, qint64 id, bool) override { m_items.append(TExcelSocr{id, text, QString()}); }

private:
    QList<TExcelSocr>& m_items;
};

// The "name=value" lines of a "|"-list, split at the first "=".
QList<std::pair<QString, QString>> lines(const QString& list) {
    QList<std::pair<QString, QString>> result;
    if (list.isEmpty())
        return result;
    // A line without "=" becomes a name with an empty value, and "a=b=c" splits into "a" and
    // "b=c". Empty input gives no lines at all, rather than one empty line.
    for (const QString& line : list.split(u'|')) {
        const qsizetype eq = line.indexOf(u'=');
        result.append(eq < 0 ? std::pair{line, QString()} : std::pair{line.left(eq), line.mid(eq + 1)});
    }
    return result;
}

} // namespace

void TExcelSocrs::LoadReference(int kind, int location, int displayAttr) {
    Kind = kind;
    Location = location;
    // The target writes straight into Items.
    TSocrTarget target(Items);
    References().Fill(target, nullptr, location, kind, 0, displayAttr);
}

void TExcelSocrs::LoadReferenceWhere(int kind, int location, const QString& filterValue, int filterAttr,
                                     int displayAttr) {
    Kind = kind;
    Location = location;
    TSocrTarget target(Items);
    References().FillWhere(target, nullptr, location, kind, 0, displayAttr, rfID, filterAttr, filterValue, false, false);
}

// Each entry first takes its own text as its abbreviation, then takes the value stored under its
// ID, if there is one. For example, "12=ул" sets entry 12 to "ул" and leaves every other entry at
// its full text. If an ID appears twice, the first value wins.
void TExcelSocrs::ApplySocrList(const QString& text) {
    const auto all = lines(text);
    for (TExcelSocr& s : Items) {
        s.Socr = s.Text;
        const QString key = QString::number(s.Id);
        for (const auto& [name, value] : all)
            if (name == key) {
                s.Socr = value;
                break;
            }
    }
}

QString TExcelSocrs::GetSocrList() const {
    QStringList result;
    // Only abbreviations that differ from the text are written, because ApplySocrList restores the
    // rest. An empty abbreviation is written as "12=" and comes back empty.
    for (const TExcelSocr& s : Items)
        if (s.Socr != s.Text)
            result << QString::number(s.Id) + u'=' + s.Socr;
    return result.join(u'|');
}

// --- TExcelReplaces

void TExcelReplaces::ApplyReplaceList(const QString& caption, const QString& text) {
    Items.clear();
    const auto all = lines(text);
    // Ordinary mode: every stored pair, plus the trailing empty row that TExcelReplacesModel
    // keeps.
    if (!BooleanMode) {
        for (const auto& [name, value] : all)
            Items.append(TExcelReplace{name, value});
        Items.append(TExcelReplace());
        return;
    }
    // Boolean mode has two fixed rows. "Есть" defaults to the caption and "Нет" to empty. A pair
    // named after the caption sets the first row, a pair with an empty name sets the second, and
    // any other pair is ignored. For example, caption "Лифт" with "Лифт=да|=нет" gives "да" and
    // "нет".
    Items.append(TExcelReplace{QStringLiteral("Есть"), caption});
    Items.append(TExcelReplace{QStringLiteral("Нет"), QString()});
    for (const auto& [name, value] : all) {
        if (name.isEmpty())
            Items[1].Replacement = value;
        else if (name == caption)
            Items[0].Replacement = value;
    }
}

QString TExcelReplaces::GetReplaceList(const QString& caption) const {
    QStringList result;
    if (BooleanMode) {
        // A value that is empty or equal to the caption is the default and is not written. The
        // second row is written with an empty name, so rows "Лифт" and "нет" give "=нет".
        const auto keep = [&](const QString& value) { return !value.isEmpty() && value != caption; };
        if (Items.size() > 0 && keep(Items[0].Replacement))
            result << caption + u'=' + Items[0].Replacement;
        if (Items.size() > 1 && keep(Items[1].Replacement))
            result << u'=' + Items[1].Replacement;
        return result.join(u'|');
    }
    // Rows with both parts empty, such as the trailing row, are skipped.
    for (const TExcelReplace& r : Items)
        if (!r.Text.isEmpty() || !r.Replacement.isEmpty())
            result << r.Text + u'=' + r.Replacement;
    return result.join(u'|');
}
