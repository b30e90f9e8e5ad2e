/*
 * Defines TImportEstate's field tables, the name abbreviations used as lookup preparation steps,
 * and the read steps shared by the estate kinds, plus saving and linking through the repository.
 * Each read step fills fields of the current item from the current row; some depend on earlier
 * ones. ReadOwnership needs IMPORTING_ID from ReadExternalId. ReadOfferType uses REG_DT.
 * ReadStreetAndHouse uses CITY_ID, and ReadState and ReadCommission use REF_CITY_ID, both set by
 * ReadLocation. Init must run before any row is parsed. Every call that needs the repository
 * throws EInvalidOperation when none was set.
 */
#include "exchange/import/ImportEstate.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"
#include "platform/Exceptions.h"

#include "firebird/Query.h"

#include <cmath>
#include <span>
#include <utility>

namespace {

using R = TImportRole;

// The fields every estate kind starts with. A trailing number is the field's limit: IMPORTING_ID
// is cut to 50 characters, LOCATION_NAME and STREET_NAME to 100, and CORPUS to 10. Keys starting
// with "#" are display texts with no database column.
constexpr TImportFieldDef kHeadFields[] = {
    {"IMPORTING_ID", u"Внешний идентификатор", ekString, true, 60, ekAlignByKind, 50},
    {"#CODE", u"Код ДВ", ekString, true, 50},
    {"ACTIVATE_DT", nullptr, ekDateTime, false},
    {"DEACTIVATE_DT", nullptr, ekDateTime, false},
    {"ID", nullptr, ekInteger, false},
    {"#ITEM_STATE", nullptr, ekInteger, false},
    {"#ERROR_TEXT", nullptr, ekString, false},
    {"REG_DT", u"Дата создания", ekDateTime, true},
    {"ACTIVE_SALE", nullptr, ekBoolean, false},
    {"ACTIVE_RENT", nullptr, ekBoolean, false},
    {"ACTIVE_NOT", nullptr, ekBoolean, false},
    {"#OFFER_TYPE", u"Тип предложения", ekString, true},
    {"REF_CITY_ID", nullptr, ekInteger, false},
    {"MASTER_CITY_ID", nullptr, ekInteger, false},
    {"REGION_ID", nullptr, ekInteger, false},
    {"SUBREGION_ID", nullptr, ekInteger, false},
    {"CITY_ID", nullptr, ekInteger, false},
    {"LOCATION_ID", nullptr, ekInteger, false},
    {"LOCATION_NAME", nullptr, ekString, false, 0, ekAlignByKind, 100},
    {"#LOCATION", u"Город, населенный пункт", ekString, true},
    {"DISTRICT_ID", nullptr, ekInteger, false},
    {"#DISTRICT", u"Район", ekString, true, 80, ekAlignLeft},
    {"STREET_ID", nullptr, ekInteger, false},
    {"STREET_NAME", nullptr, ekString, false, 0, ekAlignByKind, 100},
    {"BUILDING_NUM", nullptr, ekInteger, false},
    {"CORPUS", nullptr, ekString, false, 0, ekAlignByKind, 10},
    {"LATITUDE", nullptr, ekFloat, false},
    {"LONGITUDE", nullptr, ekFloat, false},
    {"#ADDRESS", u"Адрес", ekString, true},
};
// The amount is limited to kImportMoney, so a larger number in its cell is a warning and leaves
// the field unchanged.
constexpr TImportFieldDef kCommissionFields[] = {
    {"INT_POSSIBLE", nullptr, ekBoolean, false},
    {"INT_POSSIBLE_COMMISSION", nullptr, ekFloat, false, 0, ekAlignByKind, kImportMoney},
    {"INT_POSSIBLE_PROCENT", nullptr, ekFloat, false},
    {"#COMMISSION", u"Комиссия агента покупателя", ekString, true, 80, ekAlignRight},
};
constexpr TImportFieldDef kStateFields[] = {
    {"STATE_ID", nullptr, ekInteger, false},
    {"#STATE", u"Состояние", ekString, true},
};
// The voltage field holds at most kImportSmallInt, the limit of its SMALLINT column.
constexpr TImportFieldDef kElectricityFields[] = {
    {"ELECTRO_NOT", nullptr, ekBoolean, false},
    {"#ELECTRO_NOT", u"Нет электричества", ekString, true},
    {"ELECTRO_VOLTAGE", u"Напряжение (В)", ekInteger, true, 40, ekAlignCenter, kImportSmallInt},
    {"ELECTRO_POWER", u"Мощность (кВт)", ekFloat, true, 40, ekAlignCenter},
    {"ELECTRO_RESERVE", nullptr, ekBoolean, false},
    {"#ELECTRO_RESERVE", u"Резервная автономная подстанция", ekString, true},
};
constexpr TImportFieldDef kTailFields[] = {
    {"NOTE_OBJECT", u"Комментарий", ekString, true, 200, ekAlignLeft},
    {"#CLIENT_INDEX", nullptr, ekInteger, false},
    {"#CLIENT_NAME", u"Имя клиента", ekString, true},
    {"#CLIENT_PHONES", u"Телефоны клиента", ekString, true},
    {"PUBLISH_MLS", nullptr, ekBoolean, false},
    {"#MLS", u"Разместить в ", ekString, true},
};

using Rule = std::pair<const char16_t*, const char16_t*>;

// Rules are tried in order, so "автономная область" is turned into "Аобл" before the plain
// "область" rule tests the text. After that the text no longer ends with "область", and it is not
// abbreviated twice.
constexpr Rule kRegionRules[] = {
    {u"автономный округ", u"АО"},
    {u"автономная область", u"Аобл"},
    {u"область", u"обл."},
    {u"республика", u"Респ."},
};
// Street type words and their short forms. A street cell is abbreviated with these before it is
// looked up by name in the streets book.
constexpr Rule kStreetRules[] = {
    {u"улица", u"ул."},    {u"переулок", u"пер."}, {u"шоссе", u"ш."},        {u"проспект", u"пр-кт"},
    {u"тупик", u"туп."},   {u"бульвар", u"б-р"},   {u"площадь", u"пл."},     {u"микрорайон", u"мкр."},
    {u"квартал", u"кв-л"}, {u"участок", u"уч-к"},  {u"территория", u"тер."},
};

// Takes each rule whose word ends the text (letter case aside) and replaces every occurrence of
// that word, not just the ending. Later rules test the already changed text. For example,
// "Тверская область" becomes "Тверская обл.".
QString abbreviate(QString text, std::span<const Rule> rules) {
    for (const auto& [word, abbreviation] : rules) {
        const QString w = QString::fromUtf16(word);
        if (text.endsWith(w, Qt::CaseInsensitive))
            text.replace(w, QString::fromUtf16(abbreviation), Qt::CaseInsensitive);
    }
    return text;
}

// A building whose stored parameters cannot be read counts as unknown: the object is
// imported without its coordinates rather than stopping the run.
bool dataModuleBuildingInfo(int streetId, int buildingNum, const QString& corpus, TBuildingParams& params,
                            std::unique_ptr<fb::Query>* kept) {
    // Resets the parameters so that a false return leaves defaults. The reset is repeated in the
    // handler because the failing call may have filled them in part.
    params = TBuildingParams();
    TDM* dm = TDM::instance();
    try {
        // With no data module instance the building counts as unknown. The query in kept is passed
        // on so later calls can reuse it.
        return dm && dm->GetBuildingInfo(streetId, buildingNum, corpus, params, kept);
    } catch (const Exception& e) {
        WriteErrorLog(e);
        params = TBuildingParams();
        return false;
    }
}

} // namespace

// Used as the preparation step for the region lookup in ReadLocation.
QString AbbreviateRegion(const QString& text) {
    return abbreviate(text, kRegionRules);
}

// Always ends in "р-н". "Ленинский район" becomes "Ленинский р-н", "Ленинский" gains " р-н", and a
// text already ending in "р-н" stays as it is.
QString AbbreviateSubregion(const QString& text) {
    const Rule rules[] = {{u"район", u"р-н"}};
    QString t = abbreviate(text, rules);
    if (!t.endsWith(QStringLiteral("р-н"), Qt::CaseInsensitive))
        t += QStringLiteral(" р-н");
    return t;
}

QString AbbreviateStreet(const QString& text) {
    return abbreviate(text, kStreetRules);
}

// --- fields, saving and links ----------------------------------------------------------------

TImportEstate::~TImportEstate() = default;

// A BuildingInfo already set before Init is kept. The default captures this object and keeps its
// query in m_buildingQuery across rows.
void TImportEstate::Init() {
    if (!BuildingInfo)
        BuildingInfo = [this](int streetId, int buildingNum, const QString& corpus, TBuildingParams& params) {
            return dataModuleBuildingInfo(streetId, buildingNum, corpus, params, &m_buildingQuery);
        };
    // Clearing the seen external ids makes the duplicate check apply to one run only.
    m_externalIds.clear();
    TImportObject::Init();
    // This must follow TImportObject::Init, which makes the fields. Before that, FieldIndex would
    // raise EListError for "#MLS".
    Fields().GetField(Fields().FieldIndex(QStringLiteral("#MLS")))->SetCaption(Columns().GetMlsColumnName());
}

void TImportEstate::SetRepository(std::unique_ptr<TImportRepositoryEstateInt> repository) {
    m_repository = std::move(repository);
}

void TImportEstate::AddHeadFields() {
    MutableFields().AddFields(kHeadFields);
}
void TImportEstate::AddCommissionFields() {
    MutableFields().AddFields(kCommissionFields);
}
void TImportEstate::AddStateFields() {
    MutableFields().AddFields(kStateFields);
}
void TImportEstate::AddElectricityFields() {
    MutableFields().AddFields(kElectricityFields);
}
void TImportEstate::AddTailFields() {
    MutableFields().AddFields(kTailFields);
}

// Items in the error state are never written. The item becomes current because Value reads the
// current item. An item with a nonzero ID is updated, and any other item is inserted, with the
// matching counter raised.
bool TImportEstate::Save(TekItemInt& item) {
    if (GetState(item) == kImportError)
        return false;
    if (!m_repository)
        throw EInvalidOperation(QStringLiteral("The import has no database side"));
    SetCurrentItem(&item);
    if (Value(ImportKey::Id)->GetAsInt64() != 0) {
        m_repository->Update(item);
        ++UpdatedCount;
    } else {
        m_repository->Insert(item);
        ++InsertedCount;
    }
    return true;
}

// Contacts are kept as "client=status" entries joined by "|". When the client already appears,
// with any status, nothing is written. Otherwise "client=" plus kImportContactStatus is appended.
// For example, with links "12=…|40=…" and clientId 40 the links are left alone.
void TImportEstate::LinkClient(TekItemInt& item, qint64 clientId) {
    if (!m_repository)
        throw EInvalidOperation(QStringLiteral("The import has no database side"));
    const QString links = m_repository->GetObjectContacts(item);
    QStringList list = links.isEmpty() ? QStringList() : links.split(u'|');
    for (const QString& link : list)
        if (link.section(u'=', 0, 0).trimmed().toLongLong() == clientId)
            return;
    list << QString::number(clientId) + u'=' + QString::number(kImportContactStatus);
    m_repository->SetObjectContacts(item, list.join(u'|'));
}

// Adds the nonzero IDs of all items, whatever their state. Items that were never found or inserted
// still have ID 0 and are skipped.
void TImportEstate::AddItemIds(TIdList& ids) const {
    const int idIndex = Fields().FieldIndex(ImportKey::Id);
    for (int i = 0; i < Items().Count(); ++i)
        if (const qint64 id = Items().GetItem(i)->GetValue(idIndex)->GetAsInt64(); id != 0)
            ids.Add(id);
}

// DeletedCount is set to the repository's result, not added to.
void TImportEstate::DeleteOld(const TIdList& exceptIds) {
    if (!m_repository)
        throw EInvalidOperation(QStringLiteral("The import has no database side"));
    DeletedCount = m_repository->DeleteOld(exceptIds);
}

int TImportEstate::GetClientIndex(const TekItemInt& item) const {
    return int(ValueOf(item, QStringLiteral("#CLIENT_INDEX"))->GetAsInt64());
}

void TImportEstate::SetClientIndex(TekItemInt& item, int index) const {
    ValueOf(item, QStringLiteral("#CLIENT_INDEX"))->SetAsInt64(index);
}

int TImportEstate::ObjectCity() const {
    return int(Value("REF_CITY_ID")->GetAsInt64());
}

// Any value that is not finite, or whose magnitude exceeds the field's limit, is stored as 0
// without a warning. For example, 1e17 in a field limited to kImportMoney (9e16) becomes 0.
void TImportEstate::SetFloatWithin(const char* key, double value) const {
    const double limit = Fields().Limit(Fields().FieldIndex(key));
    Value(key)->SetAsFloat(std::isfinite(value) && (limit <= 0 || std::fabs(value) <= limit) ? value : 0);
}

// --- shared steps ------------------------------------------------------------------------------

void TImportEstate::ReadExternalId() {
    // The text is cut to 50 characters, the field's length. It is case-folded so that "AB1" and
    // "ab1" count as duplicates. In mode 2 an empty or repeated id is an error. Ids are recorded
    // in every mode, including ones that already caused an error, so a third copy is reported too.
    const TImportColumn* column = Column(R::ExternalId);
    if (!HasColumn(column))
        return;
    const QString text = GetCell(column).left(50);
    const QString folded = text.toCaseFolded();
    if (Run().mode == 2) {
        if (text.isEmpty())
            AddError(kImportError,
                     column->Name + QStringLiteral(" - отсутствует значение для обязательного поля"));
        else if (m_externalIds.contains(folded))
            AddError(kImportError,
                     QStringLiteral("Объект с таким же внешним идентификатором (") + text +
                         QStringLiteral(") уже имеется в списке объектов импорта. Импортировать "
                                        "несколько объектов с одинаковым внешним идентификатором "
                                        "нельзя!"));
    }
    if (!text.isEmpty())
        m_externalIds.insert(folded);
    SetText("IMPORTING_ID", text);
}

// Runs only in mode 2 and for an item with an external id. When the repository does not find the
// item for this user, the item is marked as an error and is not imported.
void TImportEstate::ReadOwnership() {
    if (Run().mode != 2 || Value("IMPORTING_ID")->GetAsString().isEmpty())
        return;
    if (!m_repository)
        throw EInvalidOperation(QStringLiteral("The import has no database side"));
    if (!m_repository->Find(*CurrentItem()))
        AddError(kImportError,
                 QStringLiteral("Объект не может быть отредактирован так как принадлежит другому агенту"));
}

// The cell is split at commas into at most ten parts. "Продажа" and "Аренда" are matched with
// letter case aside, and each appears once in the display, in cell order. For example,
// "Аренда,Продажа,Аренда,Обмен" sets both flags and warns about "Обмен". An empty cell, or one
// with neither word, archives the object from REG_DT.
void TImportEstate::ReadOfferType() {
    const QString sale = QStringLiteral("Продажа");
    const QString rent = QStringLiteral("Аренда");
    std::array<QString, 10> parts;
    const int count = SplitToArray(GetCell(R::OfferType), QStringLiteral(","), parts);
    bool isSale = false, isRent = false;
    QString display, unknown;
    for (int i = 0; i < count; ++i) {
        const QString& part = parts[size_t(i)];
        if (part.isEmpty())
            continue;
        if (part.compare(sale, Qt::CaseInsensitive) == 0) {
            if (!isSale)
                AppendDelimited(display, sale, kImportComma);
            isSale = true;
        } else if (part.compare(rent, Qt::CaseInsensitive) == 0) {
            if (!isRent)
                AppendDelimited(display, rent, kImportComma);
            isRent = true;
        } else {
            AppendDelimited(unknown, part, kImportComma);
        }
    }
    Value("ACTIVE_SALE")->SetAsBoolean(isSale);
    Value("ACTIVE_RENT")->SetAsBoolean(isRent);
    const double regDate = Value(ImportKey::RegDate)->GetAsDateTime();
    if (!isSale && !isRent) {
        Value("ACTIVE_NOT")->SetAsBoolean(true);
        Value("DEACTIVATE_DT")->SetAsDateTime(regDate);
        display = QStringLiteral("Архив");
    } else {
        Value("ACTIVATE_DT")->SetAsDateTime(regDate);
    }
    SetText("#OFFER_TYPE", display);
    if (!unknown.isEmpty())
        AddError(kImportWarning, ColumnName(R::OfferType) +
                                     QStringLiteral(" - не распознаны следующие значения: ") + unknown);
}

// The region comes from the cell, or else from the user's settings. It also serves as REF_CITY_ID
// and as the book scope for the later lookups.
void TImportEstate::ReadLocation() {
    const TReferenceList& refs = References();
    const TUserSettings& user = UserSettings();

    qint64 region = ReadReference(R::Region, "REGION_ID", {}, 0, AbbreviateRegion, true, rfNAME,
                                  RefKind::Regions, 0, nullptr);
    if (region == 0) {
        region = user.RegionId;
        Value("REGION_ID")->SetAsInt64(region);
    }
    Value("REF_CITY_ID")->SetAsInt64(region);
    const int r = int(region);

    qint64 subregion = ReadReference(R::Subregion, "SUBREGION_ID", {}, 0, AbbreviateSubregion, true, rfNAME,
                                     RefKind::Subregions, r, nullptr);

    // A locality of a known sub-region must lie in it.
    const QString subregionKey = subregion != 0 ? QString::number(subregion) : QString();
    // When a sub-region is known, localities are looked up only among entries whose rfEXTRA_2
    // attribute holds its id. An empty key text leaves the lookup unrestricted.
    const int keyAttribute = subregion != 0 ? rfEXTRA_2 : 0;
    qint64 locality = ReadReference(R::Locality, "LOCATION_ID", subregionKey, keyAttribute, nullptr, false,
                                    rfNAME, RefKind::Localities, r, nullptr);
    // A second lookup by the rfEXTRA_4 attribute. Neither lookup reports a miss, because an
    // unknown locality keeps the cell's text as its name.
    if (locality == 0)
        locality = ReadReference(R::Locality, "LOCATION_ID", subregionKey, keyAttribute, nullptr, false,
                                 rfEXTRA_4, RefKind::Localities, r, nullptr);

    QString locationName = locality != 0 ? refs.GetValueText(r, RefKind::Localities, locality, rfEXTRA_4)
                                         : GetCell(R::Locality).left(50);
    SetText("LOCATION_NAME", locationName);
    if (!locationName.isEmpty()) {
        if (locality != 0) {
            // A found locality's rfEXTRA_2 value becomes MASTER_CITY_ID. It also fills the
            // sub-region when the cell gave none.
            const qint64 master = refs.GetValueInt(r, RefKind::Localities, locality, rfEXTRA_2);
            Value("MASTER_CITY_ID")->SetAsInt64(master);
            if (subregion == 0) {
                subregion = master;
                Value("SUBREGION_ID")->SetAsInt64(master);
            }
        }
    } else {
        // Reached when the location name is empty: the locality cell was empty, or the found
        // entry's rfEXTRA_4 text is empty. The city then comes from its cell or the user's
        // settings.
        qint64 city =
            ReadReference(R::City, "CITY_ID", {}, 0, nullptr, true, rfNAME, RefKind::Cities, r, nullptr);
        if (city == 0) {
            city = user.CityId;
            Value("CITY_ID")->SetAsInt64(city);
        }
        // When neither the cell nor the user gives a city, LOCATION_NAME stays empty.
        if (city != 0) {
            locationName = refs.GetValueText(r, RefKind::Cities, city, rfNAME);
            SetText("LOCATION_NAME", locationName);
            // A city stands for itself: the sub-region is dropped from the record and its text.
            subregion = 0;
            Value("SUBREGION_ID")->SetAsInt64(0);
            Value("REF_CITY_ID")->SetAsInt64(city);
            Value("MASTER_CITY_ID")->SetAsInt64(city);
        }
    }
    const QString subregionName =
        subregion != 0 ? refs.GetValueText(r, RefKind::Subregions, subregion, rfNAME) : QString();
    // For example, a locality in a known sub-region gives "<locality><kImportComma><sub-region
    // name>". A city gives its name alone.
    SetText("#LOCATION", ConcatDelimited(Value("LOCATION_NAME")->GetAsString(), subregionName, kImportComma));
}

// Districts and streets are books of a city, so they are looked up only when CITY_ID is nonzero.
void TImportEstate::ReadStreetAndHouse() {
    const TReferenceList& refs = References();
    const int city = int(Value("CITY_ID")->GetAsInt64());
    qint64 street = 0;
    QString streetText;
    if (city != 0) {
        ReadReference(R::District, "DISTRICT_ID", {}, 0, nullptr, true, rfNAME, RefKind::Districts, city,
                      "#DISTRICT");
        street = ReadReference(R::Street, "STREET_ID", {}, 0, AbbreviateStreet, false, rfNAME,
                               RefKind::Streets, city, nullptr);
        // A second street lookup uses the raw cell against rfVAL. Both lookups keep quiet, so an
        // unknown street is reported once below, even when no city was known.
        if (street == 0)
            street = ReadReference(R::Street, "STREET_ID", {}, 0, nullptr, false, rfVAL, RefKind::Streets,
                                   city, nullptr);
        if (street != 0) {
            SetText("STREET_NAME", refs.GetValueText(city, RefKind::Streets, street, rfVAL));
            streetText = refs.GetValueText(city, RefKind::Streets, street, rfNAME);
        }
    }
    if (street == 0) {
        const QString cell = GetCell(R::Street);
        SetText("STREET_NAME", cell);
        streetText = cell;
        if (!cell.isEmpty())
            ReportMissingReference(Column(R::Street));
    }

    int number = 0;
    QString rest;
    SplitNumberAndText(GetCell(R::HouseNumber), number, rest);
    // A house number of 10000 or more is stored as 0.
    if (number >= 10000)
        number = 0;
    Value("BUILDING_NUM")->SetAsInt64(number);
    SetText("CORPUS", rest);
    // The text is read back so that the address and the building lookup use the corpus already cut
    // to the field's 10 characters.
    const QString corpus = Value("CORPUS")->GetAsString();
    SetText("#ADDRESS", ConcatDelimited(streetText, JoinNumberAndText(number, corpus), kImportComma));

    TBuildingParams building;
    // Coordinates are taken only for a street found in the book. The building's district fills the
    // district only when the cell gave none, and its name comes from the same city's book.
    if (street != 0 && BuildingInfo && BuildingInfo(int(street), number, corpus, building)) {
        Value("LATITUDE")->SetAsFloat(building.LATITUDE);
        Value("LONGITUDE")->SetAsFloat(building.LONGITUDE);
        if (Value("DISTRICT_ID")->GetAsInt64() == 0 && building.DISTRICT_ID != 0) {
            Value("DISTRICT_ID")->SetAsInt64(building.DISTRICT_ID);
            SetText("#DISTRICT", refs.GetValueText(city, RefKind::Districts, building.DISTRICT_ID, rfNAME));
        }
    }
}

void TImportEstate::ReadComment() {
    SetText("NOTE_OBJECT", GetCell(R::Comment));
}

void TImportEstate::ReadState() {
    // Reads the state within REF_CITY_ID, so it must run after ReadLocation.
    ReadReference(R::State, "STATE_ID", {}, 0, nullptr, true, rfNAME, 5, ObjectCity(), "#STATE");
}

// When the "no electricity" flag is set, voltage, power and the reserve flag are not read at all.
void TImportEstate::ReadElectricity() {
    ReadFlag(R::ElectroNot, "ELECTRO_NOT", QStringLiteral("Нет электричества"), "#ELECTRO_NOT");
    if (Value("ELECTRO_NOT")->GetAsBoolean())
        return;
    // Only the two voltages of the mains count; any other number is no voltage.
    const TImportColumn* voltage = Column(R::ElectroVoltage);
    const QString cell = GetCell(voltage);
    qint64 volts = 0;
    // Non-digits are dropped first, so "220 В" reads as 220. A readable number other than 220 or
    // 380, such as 230, is stored as 0 without a warning.
    if (!cell.isEmpty() && CellToInt64(voltage, KeepDigits(cell), 0, volts))
        Value("ELECTRO_VOLTAGE")->SetAsInt64(volts == 220 || volts == 380 ? volts : 0);
    ReadFloat(R::ElectroPower, "ELECTRO_POWER", KeepNumberChars);
    // The expected text is the column's own name, so a cell that repeats its header sets the flag.
    ReadFlag(R::ElectroReserve, "ELECTRO_RESERVE", ColumnName(R::ElectroReserve), "#ELECTRO_RESERVE");
}

// INT_POSSIBLE is set only when the amount or the percent is nonzero. The display is the amount, a
// no-break space and the currency abbreviation of REF_CITY_ID. It is followed by the percent, in
// parentheses when both are given, or the percent alone with "%".
void TImportEstate::ReadCommission() {
    ReadFloat(R::CommissionAmount, "INT_POSSIBLE_COMMISSION", KeepNumberChars);
    ReadFloat(R::CommissionPercent, "INT_POSSIBLE_PROCENT", KeepNumberChars);
    const double amount = Value("INT_POSSIBLE_COMMISSION")->GetAsFloat();
    const double percent = Value("INT_POSSIBLE_PROCENT")->GetAsFloat();
    if (amount == 0 && percent == 0)
        return;
    Value("INT_POSSIBLE")->SetAsBoolean(true);
    const QString amountText =
        amount != 0 ? FloatToTextTrimmed(amount, 2) + NBSP + GetRefAbbr(ObjectCity(), refkind::PriceCurrency, refid::PriceRouble) : QString();
    QString percentText = percent != 0 ? FloatToTextTrimmed(percent, 2) + u'%' : QString();
    if (!amountText.isEmpty() && !percentText.isEmpty())
        percentText = u'(' + percentText + u')';
    SetText("#COMMISSION", ConcatDelimited(amountText, percentText, QStringLiteral(" ")));
}

// The expected text is the MLS column's name, which Init also sets as the "#MLS" caption.
void TImportEstate::ReadMls() {
    ReadFlag(R::Mls, "PUBLISH_MLS", ColumnName(R::Mls), "#MLS");
}
