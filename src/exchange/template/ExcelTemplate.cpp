#include "exchange/template/ExcelTemplate.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QDateTime>

namespace {

// Runs a database operation; a failure is logged, rolled back and reported as false.
template <typename F>
bool guarded(fb::Transaction& tr, F&& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(QString(), &e, true);
        try {
            if (tr.isActive())
                tr.rollback();
        } catch (const std::exception&) {
        }
        return false;
    }
}

void execute(fb::Transaction& tr, const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> params) {
    fb::Query q(tr, sql);
    for (const auto& [name, value] : params)
        q.setParam(QString::fromLatin1(name), value);
    q.execute();
}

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

template <typename F>
void TExcelTemplates::run(F&& body) {
    Failed = !guarded(m_tr, [&] {
        body();
        m_tr.commit();
    });
}

void TExcelTemplates::Load() {
    m_items.clear();
    Failed = !guarded(m_tr, [&] {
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

TExcelTemplate* TExcelTemplates::GetItem(int index) const {
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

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
    if (!Failed)
        t->AutoChoice = value;
}

void TExcelTemplates::Delete(int index) {
    const TExcelTemplate* t = GetItem(index);
    run([&] {
        if (!t)
            throw std::out_of_range("template index");
        execute(m_tr, QStringLiteral("DELETE FROM EXCEL_TEMPLATE WHERE ID=:ID"), {{"ID", t->Id}});
    });
}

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

void TExcelSections::Load(qint64 templateId) {
    m_templateId = templateId;
    m_items.clear();
    CurrentIndex = -1;
    Failed = !guarded(m_tr, [&] {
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

void TExcelSections::Reload(qint64 id) {
    if (id == 0 && Current())
        id = Current()->Id;
    Load(m_templateId);
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id)
            CurrentIndex = i;
}

void TExcelSections::Move(int delta) {
    Failed = false;
    const TExcelSection* s = Current();
    // The first one goes no higher, the last no lower: no SQL at all.
    if (!s || (delta < 0 && CurrentIndex == 0) || (delta > 0 && CurrentIndex == Count() - 1))
        return;
    Failed = !guarded(m_tr, [&] {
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
    Failed = !guarded(m_tr, [&] {
        execute(m_tr, QStringLiteral("DELETE FROM EXCEL_SECTION WHERE ID=:ID"), {{"ID", s->Id}});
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
    Failed = !guarded(m_tr, [&] {
        execute(m_tr, QStringLiteral("EXECUTE PROCEDURE CLONE_EXCEL_SECTION(:ID)"), {{"ID", s->Id}});
        m_tr.commit();
    });
}

// --- TExcelBlocks

TExcelBlocks::TExcelBlocks(fb::Transaction& transaction) : m_tr(transaction) {}

void TExcelBlocks::Load(qint64 sectionId) {
    m_sectionId = sectionId;
    m_items.clear();
    CurrentIndex = -1;
    Failed = !guarded(m_tr, [&] {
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
    if (!b || (delta < 0 && CurrentIndex == 0) || (delta > 0 && CurrentIndex == Count() - 1))
        return;
    Failed = !guarded(m_tr, [&] {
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
    Failed = !guarded(m_tr, [&] {
        execute(m_tr, QStringLiteral("DELETE FROM EXCEL_BLOCK WHERE ID=:ID"), {{"ID", b->Id}});
        execute(m_tr, QStringLiteral("UPDATE EXCEL_BLOCK SET npp=npp-1 WHERE section_id=:SECTION_ID and npp>:NPP"),
                {{"SECTION_ID", m_sectionId}, {"NPP", b->Npp}});
        m_tr.commit();
    });
    if (!Failed)
        Reload(0);
}

void TExcelBlocks::Clear() {
    m_items.clear();
    CurrentIndex = -1;
}

// --- TExcelBlockParams

TExcelBlockParams::TExcelBlockParams(fb::Transaction& transaction) : m_tr(transaction) {}

void TExcelBlockParams::Load(qint64 blockId) {
    m_blockId = blockId;
    Clear();
    Failed = !guarded(m_tr, [&] {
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
    Failed = !guarded(m_tr, [&] {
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

bool DeleteSectionBlockParams(fb::Transaction& transaction, const QString& fieldName, qint64 sectionId) {
    return guarded(transaction, [&] {
        execute(transaction,
                QStringLiteral("DELETE FROM EXCEL_BLOCK_PARAM WHERE ID IN (SELECT ebp.id FROM EXCEL_SECTION es JOIN EXCEL_BLOCK eb "
                               "ON eb.section_id=es.id JOIN EXCEL_BLOCK_PARAM ebp ON ebp.block_id=eb.id "
                               "WHERE es.ID=:SECTION_ID and ebp.field_name=:FIELD_NAME)"),
                {{"SECTION_ID", sectionId}, {"FIELD_NAME", fieldName}});
    });
}
