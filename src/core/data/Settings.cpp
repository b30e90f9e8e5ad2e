// The settings tables: CONFIG, DBUSER_CONFIG, CONFIG_AGENCY and SETTINGS.
#include "core/data/Data.h"

#include "core/base/DataClasses.h"
#include "core/data/Pictures.h"
#include "core/data/ProgramSettings.h"
#include "core/data/ProxyPasswordKey.h"

#include <QDateTime>
#include <QHash>

#include "firebird/RowWriter.h"

TAgencySettings& AgencySettings() {
    static TAgencySettings s;
    return s;
}

// One instance, created on the first call. LoadUserConfig, LoadExpandStates and
// LoadDefaultCityType write into it field by field, not as a whole.
TUserSettings& UserSettings() {
    static TUserSettings s;
    return s;
}

// One instance, created on the first call and kept until exit. LoadAgencyConfig replaces it whole,
// so readers see either the old set or the new one.
bool SettingToBool(const QString& value, bool def) {
    const QString v = value.trimmed();
    if (v.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n != 0 : def;
}

// Trimmed decimal text only. Empty text, "12a" or a number beyond int range give def.
int SettingToInt(const QString& value, int def) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok ? n : def;
}

// Writes the two words that SettingToBool reads back first.
QString BoolToSetting(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

namespace {

// One table's rows of one owner, keyed by "SECTION\x1fPARAM" exactly as stored.
using Rows = QHash<QString, QString>;
// The unit separator keeps pairs apart that plain joining would merge, such as "A"+"BC" and
// "AB"+"C". Lookups through this key match letter case exactly, unlike GetSetting.
QString key(const QString& section, const QString& param) { return section + u'\x1f' + param; }

// An absent pair gives an empty string, so the SettingTo* helpers fall back to their defaults.
QString value(const Rows& rows, const QString& section, const QString& param) {
    return rows.value(key(section, param));
}

} // namespace

// --- CONFIG ------------------------------------------------------------------

QString TDM::GetConfig(const QString& section, const QString& param) {
    // Only the first row's VAL is used. No row and an empty VAL both give an empty string, so the
    // caller cannot tell them apart.
    return read(QStringLiteral("SELECT VAL FROM CONFIG WHERE SECTION = :SECTION AND PARAM = :PARAM"), QString(),
                [&](fb::Query& q) {
                    q.setParam(QStringLiteral("SECTION"), section);
                    q.setParam(QStringLiteral("PARAM"), param);
                    q.open();
                    return q.next() ? q.field(0).asString() : QString();
                });
}

namespace {

// Writes VAL of the row with these keys when the stored value differs, stamping EDIT_DT;
// an unchanged value writes nothing. Committed at once; raises on failure.
void setStoredValue(fb::Transaction& tr, const QString& table, const fb::FieldValues& keys, const QString& value) {
    // Any failure rolls the transaction back and is raised again, so callers see the original
    // exception.
    try {
        QStringList conds;
        // One "NAME = :NAME" test per key, joined with AND. For CONFIG this gives "SECTION =
        // :SECTION AND PARAM = :PARAM".
        for (const auto& k : keys)
            conds << k.first + u" = :"_qs + k.first;
        fb::Query q(tr, u"SELECT VAL FROM "_qs + table + u" WHERE "_qs + conds.join(u" AND "_qs));
        for (const auto& [name, v] : keys)
            q.setParam(name, v);
        q.open();
        const bool exists = q.next();
        // A stored NULL always counts as different, so it is replaced even by an empty value. This
        // early return leaves without a commit.
        if (exists && !q.field(0).isNull() && q.field(0).asString() == value)
            return;
        // The select must be closed before the same transaction updates or inserts the row.
        q.close();
        const fb::FieldValues changed{{QStringLiteral("VAL"), value},
                                      {QStringLiteral("EDIT_DT"), QDateTime::currentDateTime()}};
        // An update changes only VAL and EDIT_DT of the matching rows. An insert writes the keys
        // together with both changed fields.
        if (exists)
            fb::updateRow(tr, table, keys, changed);
        else
            fb::insertRow(tr, table, keys + changed);
        tr.commit();
    } catch (...) {
        TDM::rollbackQuietly(tr);
        throw;
    }
}

} // namespace

// Runs on DBUpdateTransaction and commits there, so it must not be mixed with open work on that
// transaction.
void TDM::SetConfig(const QString& section, const QString& param, const QString& value) {
    setStoredValue(DBUpdateTransaction, QStringLiteral("CONFIG"),
                   {{QStringLiteral("SECTION"), section}, {QStringLiteral("PARAM"), param}}, value);
}

// Firebird's UPDATE OR INSERT … MATCHING updates the row with this SECTION and PARAM or creates
// it. Unlike SetConfig it sets no EDIT_DT, always writes, and works in the caller's transaction.
bool TDM::WriteConfig(fb::Transaction& tr, const QString& section, const QString& param, const QString& value) {
    return run(tr, true,
               QStringLiteral("UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES (:SECTION, :PARAM, :VAL) "
                              "MATCHING (SECTION, PARAM)"),
               false, [&](fb::Query& q) {
                   q.setParam(QStringLiteral("SECTION"), section);
                   q.setParam(QStringLiteral("PARAM"), param);
                   q.setParam(QStringLiteral("VAL"), value);
                   q.execute();
                   return true;
               });
}

// Removes every row with this SECTION and PARAM. A pair with no rows simply deletes nothing.
bool TDM::DeleteConfig(fb::Transaction& tr, const QString& section, const QString& param) {
    return run(tr, true, QStringLiteral("DELETE FROM CONFIG WHERE SECTION=:SECTION AND PARAM=:PARAM"), false,
               [&](fb::Query& q) {
                   q.setParam(QStringLiteral("SECTION"), section);
                   q.setParam(QStringLiteral("PARAM"), param);
                   q.execute();
                   return true;
               });
}

// --- DBUSER_CONFIG --------------------------------------------------------------

QString TDM::GetUserConfig(int userId, const QString& section, const QString& param) {
    // Reads through DBTransaction rather than DBUpdateTransaction, the one the Set* methods commit
    // on.
    return ReadUserConfig(DBTransaction, userId, section, param);
}

// Same compare-then-write path as SetConfig, with the user id as a third key.
void TDM::SetUserConfig(int userId, const QString& section, const QString& param, const QString& value) {
    setStoredValue(DBUpdateTransaction, QStringLiteral("DBUSER_CONFIG"),
                   {{QStringLiteral("DBUSER_ID"), userId}, {QStringLiteral("SECTION"), section},
                    {QStringLiteral("PARAM"), param}},
                   value);
}

QString TDM::ReadUserConfig(fb::Transaction& tr, int userId, const QString& section, const QString& param) {
    return run(tr, false,
               QStringLiteral("SELECT VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=:DBUSER_ID AND SECTION=:SECTION AND "
                              "PARAM=:PARAM"),
               QString(), [&](fb::Query& q) {
                   q.setParam(QStringLiteral("DBUSER_ID"), userId);
                   q.setParam(QStringLiteral("SECTION"), section);
                   q.setParam(QStringLiteral("PARAM"), param);
                   q.open();
                   return q.next() ? q.field(0).asString() : QString();
               });
}

// The one-row case of WriteUserConfigValues.
bool TDM::WriteUserConfig(fb::Transaction& tr, int userId, const QString& section, const QString& param,
                          const QString& value) {
    return WriteUserConfigValues(tr, userId, {section}, {param}, {value});
}

// The three lists are parallel, indexed by the position in sections. A short params or values list
// gives empty strings through QStringList::value.
bool TDM::WriteUserConfigValues(fb::Transaction& tr, int userId, const QStringList& sections,
                                const QStringList& params, const QStringList& values) {
    // The user id is a number, so it can stand in the text.
    const QString sql = QStringLiteral("UPDATE OR INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (") +
                        QString::number(userId) +
                        QStringLiteral(", :SECTION, :PARAM, :VAL) MATCHING (DBUSER_ID, SECTION, PARAM)");
    // Rows run one after another, and the first failure ends the call with false. Rows written
    // before it are not undone here.
    for (qsizetype i = 0; i < sections.size(); ++i) {
        // An empty section marks a row to skip, not an error.
        if (sections[i].isEmpty())
            continue;
        const bool ok = run(tr, true, sql, false, [&](fb::Query& q) {
            q.setParam(QStringLiteral("SECTION"), sections[i]);
            q.setParam(QStringLiteral("PARAM"), params.value(i));
            q.setParam(QStringLiteral("VAL"), values.value(i));
            q.execute();
            return true;
        });
        if (!ok)
            return false;
    }
    return true;
}

// size is reset before anything else, so an empty key or a failed read leaves it at TWindowSize's
// defaults.
bool TDM::LoadWindowSize(fb::Transaction& tr, int userId, const QString& windowKey, TWindowSize& size) {
    size = TWindowSize();
    if (windowKey.isEmpty())
        return false;
    return run(tr, false,
               QStringLiteral("SELECT param, val FROM DBUSER_CONFIG WHERE DBUSER_ID=:DBUSER_ID and SECTION=:SECTION"),
               false, [&](fb::Query& q) {
                   q.setParam(QStringLiteral("DBUSER_ID"), userId);
                   // Each window keeps its values in the section "<windowKey>_WINDOW_SIZE", one
                   // row per parameter.
                   q.setParam(QStringLiteral("SECTION"), windowKey + QStringLiteral("_WINDOW_SIZE"));
                   q.open();
                   bool found = false;
                   while (q.next()) {
                       // Any row in the section counts as found, even one with an unknown
                       // parameter name.
                       found = true;
                       const QString p = q.field(0).asString();
                       const QString v = q.field(1).asString();
                       bool ok = false;
                       if (p == u"WIDTH") {
                           // A width or height that does not parse keeps the default instead of
                           // becoming 0.
                           const int n = v.trimmed().toInt(&ok);
                           if (ok)
                               size.Width = n;
                       } else if (p == u"HEIGHT") {
                           const int n = v.trimmed().toInt(&ok);
                           if (ok)
                               size.Height = n;
                       } else if (p == u"MAXIMIZED") {
                           // Only the exact text "1" means maximized, matching what SaveWindowSize
                           // writes.
                           size.Maximized = v == u"1";
                       }
                   }
                   return found;
               });
}

// Returns 0 when there is nothing to save and 1 otherwise, whatever the writes report. The rows
// belong to CurrentUser(), not to a passed user id.
int TDM::SaveWindowSize(fb::Transaction& tr, const QString& windowKey, const TWindowSize& newSize,
                        const TWindowSize& oldSize) {
    if (windowKey.isEmpty() || newSize == oldSize)
        return 0;
    const QString section = windowKey + QStringLiteral("_WINDOW_SIZE");
    // When the maximized state changes, only that flag is written. The stored normal size then
    // stays as it was: old {800,600,false} and new {1920,1080,true} write just MAXIMIZED=1.
    if (newSize.Maximized == oldSize.Maximized)
        WriteUserConfigValues(tr, CurrentUser().Id, {section, section}, {QStringLiteral("WIDTH"), QStringLiteral("HEIGHT")},
                              {QString::number(newSize.Width), QString::number(newSize.Height)});
    else
        WriteUserConfigValues(tr, CurrentUser().Id, {section}, {QStringLiteral("MAXIMIZED")},
                              {newSize.Maximized ? QStringLiteral("1") : QStringLiteral("0")});
    return 1;
}

// --- CONFIG_AGENCY ----------------------------------------------------------------

QString TDM::GetAgencyConfig(const QString& section, const QString& param, QByteArray* blob) {
    // Only the current user's agency is read. With duplicate rows, the one with the lowest ID
    // wins.
    return read(QStringLiteral("SELECT VAL, BLOB_VAL FROM CONFIG_AGENCY WHERE AGENCY_ID = :AGENCY_ID "
                               "AND SECTION = :SECTION AND PARAM = :PARAM ORDER BY ID"),
                QString(), [&](fb::Query& q) {
                    q.setParam(QStringLiteral("AGENCY_ID"), CurrentUser().AgencyId);
                    q.setParam(QStringLiteral("SECTION"), section);
                    q.setParam(QStringLiteral("PARAM"), param);
                    q.open();
                    if (!q.next())
                        return QString();
                    // blob is touched only when a row exists and its BLOB_VAL is not NULL, so
                    // callers must clear it beforehand.
                    if (blob && !q.field(1).isNull())
                        *blob = q.field(1).asBytes();
                    return q.field(0).asString();
                });
}

// Returns the ID of the row written. On the update path only the lowest-ID row of duplicates
// changes. Without blob, an empty QVariant is bound for BLOB_VAL.
qint64 TDM::SetAgencyConfig(const QString& section, const QString& param, const QString& value,
                            const QByteArray* blob) {
    fb::Transaction& tr = DBUpdateTransaction;
    try {
        const int agency = CurrentUser().AgencyId;
        fb::Query q(tr, QStringLiteral("SELECT ID FROM CONFIG_AGENCY WHERE AGENCY_ID = :AGENCY_ID "
                                       "AND SECTION = :SECTION AND PARAM = :PARAM ORDER BY ID"));
        q.setParam(QStringLiteral("AGENCY_ID"), agency);
        q.setParam(QStringLiteral("SECTION"), section);
        q.setParam(QStringLiteral("PARAM"), param);
        q.open();
        const QVariant blobValue = blob ? QVariant(*blob) : QVariant();
        qint64 id = 0;
        if (q.next()) {
            id = q.field(0).asInt64();
            // The open select must be closed before the same query object takes the UPDATE text.
            q.close();
            q.setSql(QStringLiteral("UPDATE CONFIG_AGENCY SET VAL = :VAL, BLOB_VAL = :BLOB_VAL WHERE ID = :ID"));
            q.setParam(QStringLiteral("ID"), id);
            q.setParam(QStringLiteral("VAL"), value);
            q.setParam(QStringLiteral("BLOB_VAL"), blobValue);
            q.execute();
        } else {
            q.close();
            q.setSql(QStringLiteral("INSERT INTO CONFIG_AGENCY (AGENCY_ID, SECTION, PARAM, VAL, BLOB_VAL) "
                                    "VALUES (:AGENCY_ID, :SECTION, :PARAM, :VAL, :BLOB_VAL) RETURNING ID"));
            q.setParam(QStringLiteral("AGENCY_ID"), agency);
            q.setParam(QStringLiteral("SECTION"), section);
            q.setParam(QStringLiteral("PARAM"), param);
            q.setParam(QStringLiteral("VAL"), value);
            q.setParam(QStringLiteral("BLOB_VAL"), blobValue);
            q.execute();
            // The new row's ID comes back through the RETURNING clause after execute.
            id = q.field(QStringLiteral("ID")).asInt64();
        }
        // Both paths commit here. Any failure is rolled back and raised again.
        tr.commit();
        return id;
    } catch (...) {
        rollbackQuietly(tr);
        throw;
    }
}

// --- SETTINGS -------------------------------------------------------------------

QString TDM::GetSetting(const QString& section, const QString& name, const QString& def) const {
    // A linear scan in load order, case-insensitive, where the first match wins. LoadSettings
    // orders rows by REF_CITY_ID descending, so the general rows with 0 come last and lose to
    // specific ones. An empty value gives def, and outside LoadSettings m_settings is empty, so
    // def is returned.
    for (const SettingRow& r : m_settings) {
        if (r.section.compare(section, Qt::CaseInsensitive) == 0 && r.name.compare(name, Qt::CaseInsensitive) == 0)
            return r.value.isEmpty() ? def : r.value;
    }
    return def;
}

// --- Loaders ---------------------------------------------------------------------

bool TDM::LoadAgencyConfig() {
    struct Row {
        QString value;
        QByteArray blob;
    };
    // All of the agency's rows are read once, then picked out by section and parameter below.
    QHash<QString, Row> rows;
    const bool ok = read(QStringLiteral("SELECT SECTION, PARAM, VAL, BLOB_VAL FROM CONFIG_AGENCY "
                                        "WHERE AGENCY_ID = :AGENCY_ID ORDER BY SECTION, PARAM"),
                         false, [&](fb::Query& q) {
                             q.setParam(QStringLiteral("AGENCY_ID"), CurrentUser().AgencyId);
                             q.open();
                             while (q.next()) {
                                 const QString k = key(q.field(0).asString(), q.field(1).asString());
                                 // The first row read for a key is kept, and later duplicates are
                                 // ignored.
                                 if (!rows.contains(k))
                                     rows.insert(k, Row{q.field(2).asString(), q.field(3).asBytes()});
                             }
                             return true;
                         });
    // A failed read leaves the current AgencySettings untouched.
    if (!ok)
        return false;
    auto val = [&](const char* s, const QString& p) { return rows.value(key(QString::fromLatin1(s), p)).value; };
    auto flag = [&](const char* s, const char* p, bool def) { return SettingToBool(val(s, QString::fromLatin1(p)), def); };
    auto number = [&](const char* s, const QString& p, int def) { return SettingToInt(val(s, p), def); };

    // Built in a local and assigned whole at the end. Fields not set here keep TAgencySettings'
    // defaults.
    TAgencySettings a;
    a.ShowObjectContact = flag("SECURITY", "SHOW_OBJECT_CONTACT", false);
    a.ExportContact = flag("SECURITY", "EXPORT_CONTACT", false);
    a.AutoPcLink = flag("SECURITY", "AUTO_PCLINK", false);
    a.UseWatermark = flag("WATERMARK", "USE", false);
    // The watermark parameters are read only when USE is set and the stored picture decodes.
    // Otherwise they keep their defaults.
    if (a.UseWatermark) {
        const QByteArray bytes = rows.value(key(QStringLiteral("WATERMARK"), QStringLiteral("WATERMARK"))).blob;
        a.Watermark = PictureFromBytes(bytes); // the format is recognised by content
        if (!a.Watermark.isNull()) {
            a.WatermarkOpacity = number("WATERMARK", QStringLiteral("OPACITY"), 150);
            a.WatermarkTransparentBackground = flag("WATERMARK", "TRANSPARENT_BACKGROUND", false);
            a.WatermarkHorizontalAlign = number("WATERMARK", QStringLiteral("HORIZONTAL_ALIGN"), 2);
            a.WatermarkVerticalAlign = number("WATERMARK", QStringLiteral("VERTICAL_ALIGN"), 2);
        }
    }
    // Data classes 1..10, each with a sale and a rent key such as "<table>_SALE". The default days
    // are 180 for classes 1–2, 90 for 3–4 and 120 for 5–10, so class 3 with no row gives 90.
    for (DataClass dc = 1; dc <= 10; ++dc) {
        const int def = dc <= 2 ? 180 : dc <= 4 ? 90 : 120;
        const QString table = DataClassToTableName(dc);
        for (const char* kind : {"_SALE", "_RENT"}) {
            const QString p = table + QString::fromLatin1(kind);
            a.ExpositionDays.insert(p, number("EXPOSITION", p, def));
        }
    }
    a.PbxBrandId = number("PBX", QStringLiteral("BRAND_ID"), 0);
    a.PbxUrl = val("PBX", QStringLiteral("URL"));
    a.PbxToken = val("PBX", QStringLiteral("TOKEN"));
    AgencySettings() = a;
    return true;
}

namespace {

// Reads all rows of the current user. Unlike LoadAgencyConfig, a duplicate key read later
// overwrites the earlier one, because QHash::insert replaces.
bool readUserRows(TDM& dm, Rows& rows) {
    return dm.read(QStringLiteral("SELECT SECTION, PARAM, VAL FROM DBUSER_CONFIG WHERE DBUSER_ID = :DBUSER_ID "
                                  "ORDER BY SECTION, PARAM"),
                   false, [&](fb::Query& q) {
                       q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
                       q.open();
                       while (q.next())
                           rows.insert(key(q.field(0).asString(), q.field(1).asString()), q.field(2).asString());
                       return true;
                   });
}

// Covers data classes 1..29 with nodes 0..16, indexed directly, so ExpandStates needs at least
// 30×17 cells. Parameters are named "dc|node", e.g. "5|0". By default classes 1–2 are fully
// expanded, classes 3–10 and 21–29 open only node 0, and 11–20 stay closed.
void applyExpandStates(const Rows& rows, TUserSettings& u) {
    for (int dc = 1; dc <= 29; ++dc) {
        for (int node = 0; node <= 16; ++node) {
            bool def = false;
            if (dc <= 2)
                def = true;
            else if ((dc <= 10 || dc >= 21) && node == 0)
                def = true;
            const QString stored = value(rows, QStringLiteral("DC_EXPAND_STATE"), QStringLiteral("%1|%2").arg(dc).arg(node));
            u.ExpandStates[size_t(dc)][size_t(node)] = SettingToBool(stored, def);
        }
    }
}

} // namespace

// Touches only the expand states of UserSettings.
bool TDM::LoadExpandStates() {
    Rows rows;
    if (!readUserRows(*this, rows))
        return false;
    applyExpandStates(rows, UserSettings());
    return true;
}

// Writes straight into the global UserSettings, so a failure in LoadDefaultCityType leaves the
// other fields already updated.
bool TDM::LoadUserConfig() {
    Rows rows;
    if (!readUserRows(*this, rows))
        return false;
    TUserSettings& u = UserSettings();
    const QString def = QStringLiteral("DEFAULT");
    auto num = [&](const char* p, int d) { return SettingToInt(value(rows, def, QString::fromLatin1(p)), d); };
    u.ObjectAccessAgentIds = value(rows, def, QStringLiteral("OBJECT_ACCESS_AGENT_IDS"));
    u.DemandAccessAgentIds = value(rows, def, QStringLiteral("DEMAND_ACCESS_AGENT_IDS"));
    u.ApplyAccessAgentIds = SettingToBool(value(rows, def, QStringLiteral("APPLY_ACCESS_AGENT_IDS")), false);
    u.RegionId = num("REGION_ID", 0);
    u.CityId = num("CITY_ID", 0);
    u.PriceCurrencyId = num("PRICE_CURRENCY_ID", 0);
    u.RentCurrencyId = num("RENT_CURRENCY_ID", 0);
    u.CommerceRentPeriodId = num("COMMERCE_RENT_PERIOD_ID", 0);
    u.LivingRentPeriodId = num("LIVING_RENT_PERIOD_ID", 0);
    u.SquareGroundUnitId = num("SQUARE_GROUND_UNIT_ID", 0);
    // With no stored SECTION, kNoStartSection is used.
    u.Section = num("SECTION", kNoStartSection);
    u.ShowChangeRightObjectContact =
        SettingToBool(value(rows, QStringLiteral("SHOW_MESSAGE"), QStringLiteral("CHANGE_RIGHT_OBJECT_CONTACT")), true);
    u.ShowCheckExposition = SettingToBool(value(rows, QStringLiteral("SHOW_MESSAGE"), QStringLiteral("CHECK_EXPOSITION")), true);
    u.ShowInViewFilter = SettingToBool(value(rows, QStringLiteral("FILTER"), QStringLiteral("SHOW_IN_VIEW_FILTER")), true);
    const QString imp = QStringLiteral("IMPORT");
    u.ImportMode = SettingToInt(value(rows, imp, QStringLiteral("MODE")), 0);
    u.ImportDataClass = SettingToInt(value(rows, imp, QStringLiteral("DATA_CLASS")), 3);
    u.ImportClearOldObjects = SettingToBool(value(rows, imp, QStringLiteral("CLEAR_OLD_OBJECTS")), false);
    u.ImportToken = value(rows, imp, QStringLiteral("TOKEN"));
    applyExpandStates(rows, u);
    // The result depends on the city type lookup, which uses the CityId just loaded.
    return LoadDefaultCityType();
}

bool TDM::LoadDefaultCityType() {
    // CityId is an int placed into the SQL text as a number. The query runs through write, not
    // read.
    return write(QStringLiteral("SELECT TYPE_ID FROM ADDRESS1 WHERE ID=") + QString::number(UserSettings().CityId), false,
                 [&](fb::Query& q) {
                     q.open();
                     // A city without its row has no type: the previous city's must not stay.
                     UserSettings().DefaultCityTypeId = q.next() ? q.field(0).asInt() : 0;
                     return true;
                 });
}

namespace {

// Every CONFIG row, read at once for the loaders.
bool readConfigRows(TDM& dm, Rows& rows) {
    // rows is emptied first, so it holds only this read's result.
    rows.clear();
    return dm.read(QStringLiteral("SELECT SECTION, PARAM, VAL FROM CONFIG ORDER BY SECTION, PARAM"), false,
                   [&](fb::Query& q) {
                       q.open();
                       while (q.next())
                           rows.insert(key(q.field(0).asString(), q.field(1).asString()), q.field(2).asString());
                       return true;
                   });
}

// LoadConfig's part. A default documents folder written here is in the rows afterwards, as
// the next reading would have it.
bool applyConfigRows(TDM& dm, Rows& rows) {
    // When DIRECTORIES/DEFAULT is true, ProgramFolder is stored as DOCUMENTS before anything is
    // applied. If that write fails, the error is logged, false is returned and no setting is
    // applied.
    TProgramSettings& ps = ProgramSettings();
    const QString directories = QStringLiteral("DIRECTORIES"), documents = QStringLiteral("DOCUMENTS");
    const bool defaultFolder = SettingToBool(value(rows, directories, QStringLiteral("DEFAULT")), false);
    if (defaultFolder) {
        try {
            dm.SetConfig(directories, documents, ps.ProgramFolder);
        } catch (const std::exception& e) {
            WriteErrorLog(QString(), &e, true);
            return false;
        }
    }
    // applyConfig reads the rows as they were fetched. The insert below takes effect for
    // applyConfigPathRows, which runs on the same rows in LoadStartConfig.
    ps.applyConfig([&](const QString& s, const QString& p) { return value(rows, s, p); });
    if (defaultFolder)
        rows.insert(key(directories, documents), ps.ProgramFolder);
    return true;
}

// LoadConfigPaths' part.
void applyConfigPathRows(TDM& dm, const Rows& rows) {
    // Errors other than Exception and fb::Error from SetConfig are not caught here and reach the
    // caller.
    ProgramSettings().applyConfigPaths([&](const QString& s, const QString& p) { return value(rows, s, p); });
    const QString proxy = QStringLiteral("PROXY"), password = QStringLiteral("PASSWORD");
    const QString stored = value(rows, proxy, password);
    if (stored.isEmpty())
        return;
    const QString key = ProxyPasswordKey(dm);
    bool clear = false;
    // The key comes from ProxyPasswordKey, and clear reports whether the stored text was plain
    // rather than encoded.
    ProgramSettings().ProxyPassword = DecodeProxyPassword(stored, key, &clear);
    // An older installation kept it in the clear: from now on it is kept encrypted. Without
    // the cipher (its library missing) it stays as it is until it can be.
    const QString encoded = clear ? EncodeProxyPassword(stored, key) : QString();
    // An empty encoding means nothing is rewritten. A failed rewrite is only logged, and the
    // decoded password stays in use.
    if (!encoded.isEmpty()) {
        try {
            dm.SetConfig(proxy, password, encoded);
        } catch (const Exception& e) {
            WriteErrorLog(QString(), &e, true);
        } catch (const fb::Error& e) {
            WriteErrorLog(QString(), &e, true);
        }
    }
}

} // namespace

bool TDM::LoadConfig() {
    Rows rows;
    // The rows are applied only after a successful read.
    return readConfigRows(*this, rows) && applyConfigRows(*this, rows);
}

bool TDM::LoadConfigPaths() {
    Rows rows;
    if (!readConfigRows(*this, rows))
        return false;
    applyConfigPathRows(*this, rows);
    return true;
}

// One CONFIG read serves all three steps. On failure storedDbBackupFile is left as the caller
// passed it, and the path step is skipped.
bool TDM::LoadStartConfig(QString& storedDbBackupFile) {
    Rows rows;
    if (!readConfigRows(*this, rows) || !applyConfigRows(*this, rows))
        return false;
    applyConfigPathRows(*this, rows);
    storedDbBackupFile = value(rows, QStringLiteral("UPDATE"), QStringLiteral("LAST_DB_BACKUP_FILE"));
    return true;
}

// The rows live only inside this call. APP_SET is taken from them through GetSetting before they
// are cleared again.
bool TDM::LoadSettings() {
    m_settings.clear();
    const bool ok = read(QStringLiteral("SELECT SECTION, NAME, VAL FROM SETTINGS "
                                        "WHERE REF_CITY_ID in (0, :AGENCY_CITY_ID, :AGENCY_REGION_ID) "
                                        "ORDER BY REF_CITY_ID DESC"),
                         false, [&](fb::Query& q) {
                             // Rows for 0, the agency's city and its region are loaded. A
                             // descending REF_CITY_ID puts the 0 rows last.
                             q.setParam(QStringLiteral("AGENCY_CITY_ID"), CurrentUser().AgencyCityId);
                             q.setParam(QStringLiteral("AGENCY_REGION_ID"), CurrentUser().AgencyRegionId);
                             q.open();
                             while (q.next())
                                 m_settings.append({q.field(0).asString(), q.field(1).asString(), q.field(2).asString()});
                             return true;
                         });
    // setAppSet runs only after a successful read, so a failure keeps the previous app set.
    if (ok)
        ProgramSettings().setAppSet(GetSetting(QStringLiteral("APP"), QStringLiteral("APP_SET"), QString()));
    m_settings.clear(); // the rows count only while the settings load
    return ok;
}
