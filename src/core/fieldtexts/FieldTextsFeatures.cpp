/*
 * Builds readable feature texts for real-estate rows, covering electricity, refrigeration, lifting
 * equipment, placement, distances, utilities, railway sidings, parking, agreements, deals,
 * publication and dates. Each public `Get...Str` reads named columns from a `TFieldRow` and
 * resolves reference ids to names through the small `name` and `names` wrappers. It then assembles
 * the pieces with `Join`, `JoinIf`, `AppendDelimited` and `ConcatDelimited` from the internal
 * helpers. A zero number, a cleared flag or an unset reference contributes nothing, so a row with
 * nothing filled in usually gives an empty text. Several functions build on others: commerce
 * electricity on `offerElectro`, land service buildings on the demand variant, and the full
 * railway text on the three railway functions.
 */
#include "core/base/ReferenceIds.h"
#include "core/data/CurrentUser.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/fieldtexts/FieldTextsInternal.h"

using namespace FieldTextsInternal;

namespace {

// Resolves one reference id column to its name within the given reference kind. Callers pass ASCII
// column names, which `QLatin1String` requires.
QString name(const TFieldRow& row, int kind, const char* column) {
    return GetRefFieldName(row, kind, QLatin1String(column));
}

// Multi-id variant for the `*_IDS` columns, resolving the stored id list to names through
// `GetRefFieldNames`.
QString names(const TFieldRow& row, int kind, const char* column) {
    return GetRefFieldNames(row, kind, QLatin1String(column));
}

// "Напряжение" and "Мощность" parts of an electricity text.
QString voltageAndPower(const TFieldRow& row) {
    QString text;
    // Zero is treated as unset. With voltage 220 and power 0 only the voltage part appears, and
    // with both set the voltage part comes first, followed by the power part.
    const double voltage = row.Float(QStringLiteral("ELECTRO_VOLTAGE"));
    if (voltage != 0)
        text = QStringLiteral("Напряжение ") + Num(voltage) + NBSP + QStringLiteral("В");
    const double power = row.Float(QStringLiteral("ELECTRO_POWER"));
    if (power != 0)
        Join(text, QStringLiteral("Мощность ") + Num(power) + NBSP + QStringLiteral("кВт"));
    return text;
}

// Voltage and power with the reserve substation; empty with the "no electricity" flag
// reported through noElectricity.
QString offerElectro(const TFieldRow& row, bool& noElectricity) {
    // The out flag is set before either return so that callers can tell the fixed no-electricity
    // text from measured values. When it is set, voltage, power and reserve are not read.
    noElectricity = Flag(row, "ELECTRO_NOT");
    if (noElectricity)
        return QStringLiteral("Нет электричества");
    QString text = voltageAndPower(row);
    // The reserve note goes straight onto whatever `voltageAndPower` returned, with its own
    // leading space, even when that text is empty.
    if (Flag(row, "ELECTRO_RESERVE"))
        text += QStringLiteral(" (Резервная автономная подстанция)");
    return text;
}

// " до " + weight + unit, written whenever the weight is set.
void appendWeight(QString& text, const TFieldRow& row, const char* column, const QString& unit) {
    // Zero means no weight is given. The text is appended to the end of the current text without
    // `Join`, so it reads as a continuation of the last item added.
    const qint64 weight = row.Int(QLatin1String(column));
    if (weight != 0)
        text += QStringLiteral(" до ") + IntText(weight) + NBSP + unit;
}

// Captions and columns are processed in list order, and only non-zero values appear. For example,
// bus 5 and metro 0 gives a single bus part with the minutes unit.
QString minutes(const TFieldRow& row, const std::initializer_list<std::pair<const char*, const char*>>& parts) {
    QString text;
    for (const auto& [caption, column] : parts) {
        const double v = row.Float(QLatin1String(column));
        if (v != 0)
            Join(text, QString::fromUtf8(caption) + Num(v) + NBSP + QStringLiteral("мин."));
    }
    return text;
}

// The count comes first and is left out when zero, then the reference name is joined after it. A
// count with no reference id gives just the number.
QString countAndName(const TFieldRow& row, const char* countColumn, int kind, const char* idColumn) {
    const qint64 count = row.Int(QLatin1String(countColumn));
    QString text = count != 0 ? IntText(count) : QString();
    Join(text, name(row, kind, idColumn));
    return text;
}

// `text` is taken by value, so the caller's string is untouched. The bracket is added with a
// single space only when `set` is true.
QString withBracket(QString text, bool set, const QString& bracket) {
    if (set)
        AppendDelimited(text, bracket, QStringLiteral(" "));
    return text;
}

// Zero length means no text. Otherwise the stored column text is shown as it stands, followed by
// the metre unit, rather than being reformatted as a number.
QString realroadLength(const TFieldRow& row, const QString& column) {
    if (row.Int(column) == 0)
        return {};
    return row.Text(column) + NBSP + QStringLiteral("м");
}

// The prefix selects a column pair; for example, `"CHILD_OWNER"` reads `CHILD_OWNER_MIN` and
// `CHILD_OWNER_MAX`. `FormatFloatRange` turns them into a range with no caption and the years
// unit.
QString yearsRange(const TFieldRow& row, const char* prefix) {
    const QString p = QLatin1String(prefix);
    return FormatFloatRange(QString(), NBSP + QStringLiteral("лет"), row.Float(p + QStringLiteral("_MIN")),
                            row.Float(p + QStringLiteral("_MAX")));
}

// Shared by the partner-site text and the Excel-template text so both show the same wording when
// publishing is forbidden.
const QString kPublishForbidden = QStringLiteral("Запрещено к публикации");

} // namespace

// Electricity and refrigeration ---------------------------------------------------------

QString GetOfferElectroStr(const TFieldRow& row) {
    // The no-electricity flag is not needed here and is thrown away.
    bool no = false;
    return offerElectro(row, no);
}

QString GetCommerceElectroStr(const TFieldRow& row) {
    bool no = false;
    QString text = offerElectro(row, no);
    // A possible power increase is mentioned only when electricity exists. The
    // connection-documents note below is added in either case, including after the no-electricity
    // text.
    if (!no) {
        const double up = row.Float(QStringLiteral("ELECTRO_POWER_UP"));
        if (up != 0)
            Join(text, QStringLiteral("Возможность увеличить мощность до ") + Num(up) + NBSP + QStringLiteral("кВт"));
    }
    JoinIf(text, Flag(row, "ELECTRO_ALLOW"), QStringLiteral("Получена документация для подключения"));
    return text;
}

QString GetDemandElectroStr(const TFieldRow& row) {
    return voltageAndPower(row);
}

QString GetCommerceRefrigeratorStr(const TFieldRow& row) {
    QString text = name(row, refkind::Refrigeration, "REFRIGERATOR_ID");
    // An unset refrigeration reference suppresses the whole text, so temperature and capacity are
    // ignored even if they are filled in.
    if (text.isEmpty())
        return text;
    // Temperatures are stored as integers and widened to `double` only because `FormatFloatRange`
    // takes floating values.
    Join(text, FormatFloatRange(QStringLiteral("Температурный режим: "), QStringLiteral("°C"),
                                double(row.Int(QStringLiteral("REFRIGERATOR_TEMPERATURE_MIN"))),
                                double(row.Int(QStringLiteral("REFRIGERATOR_TEMPERATURE_MAX")))));
    const double capacity = row.Float(QStringLiteral("REFRIGERATOR_CAPACITY"));
    if (capacity != 0)
        Join(text, QStringLiteral("Объем камер: ") + Num(capacity) + NBSP + QStringLiteral("куб.м."));
    return text;
}

QString GetCommerceDemandRefrigeratorStr(const TFieldRow& row) {
    QString text = name(row, refkind::Requirement, "REFRIGERATOR_WANT_ID");
    if (text.isEmpty())
        return text;
    Join(text, FormatFloatRange(QStringLiteral("Температурный режим: "), QStringLiteral("°C"),
                                double(row.Int(QStringLiteral("REFRIGERATOR_TEMPERATURE_MIN"))),
                                double(row.Int(QStringLiteral("REFRIGERATOR_TEMPERATURE_MAX")))));
    // Unlike the offer, which prints one capacity value, the demand gives capacity as a min–max
    // range like the temperature.
    Join(text, FormatFloatRange(QStringLiteral("Объем камер: "), NBSP + QStringLiteral("куб.м."),
                                row.Float(QStringLiteral("REFRIGERATOR_CAPACITY_MIN")),
                                row.Float(QStringLiteral("REFRIGERATOR_CAPACITY_MAX"))));
    return text;
}

// Lifts, cranes, placing ----------------------------------------------------------------

QString GetCargoEquipmentStr(const TFieldRow& row) {
    // Lifts and the telpher are weighed in kilograms, cranes in tonnes. Each weight call follows
    // its own item so the weight attaches to that item's words.
    const QString kg = QStringLiteral("кг");
    const QString t = QStringLiteral("т");
    QString text = Flag(row, "LIFT_PASSENGER") ? QStringLiteral("Лифт пассажирский") : QString();
    appendWeight(text, row, "LIFT_PASSENGER_WEIGHT", kg);
    JoinIf(text, Flag(row, "LIFT_CARGO"), QStringLiteral("Лифт грузовой"));
    appendWeight(text, row, "LIFT_CARGO_WEIGHT", kg);
    JoinIf(text, Flag(row, "ESCALATOR"), QStringLiteral("Эскалатор"));
    JoinIf(text, Flag(row, "TRAVELATOR"), QStringLiteral("Траволатор"));
    JoinIf(text, Flag(row, "TELPHER"), QStringLiteral("Тельфер"));
    appendWeight(text, row, "TELPHER_WEIGHT", kg);
    JoinIf(text, Flag(row, "CRANE_BEAM"), QStringLiteral("Кран-балка"));
    appendWeight(text, row, "CRANE_BEAM_WEIGHT", t);
    JoinIf(text, Flag(row, "CRANE_TRESTLE"), QStringLiteral("Козловой кран"));
    appendWeight(text, row, "CRANE_TRESTLE_WEIGHT", t);
    return text;
}

QString GetCommercePlacingFeaturesStr(const TFieldRow& row) {
    // Zero means no placement is chosen and gives empty. The residential-building case builds its
    // text from type 2, the separate-entrance note and the placement type instead of the feature
    // name.
    const qint64 feature = row.Int(QStringLiteral("PLACING_FEATURES_ID"));
    if (feature == 0)
        return {};
    if (feature == refid::InResidentialBuilding) {
        QString text = name(row, refkind::PlacementType2, "PLACING_TYPE2_ID");
        Join(text, QStringLiteral("С отдельным входом"));
        Join(text, name(row, refkind::PlacementType, "PLACING_TYPE_ID"));
        return text;
    }
    QString text = name(row, refkind::PlacementFeatures, "PLACING_FEATURES_ID");
    // Only the non-residential-building feature adds the inside-building list in parentheses, and
    // only when that list resolves to at least one name.
    if (feature == refid::InNonResidentialBuilding) {
        const QString inside = names(row, refkind::InsideBuilding, "INSIDE_BUILDING_IDS");
        if (!inside.isEmpty())
            text += QStringLiteral(" (") + inside + u')';
    }
    return text;
}

QString GetCommerceDemandPlacingFeaturesStr(const TFieldRow& row) {
    QString text;
    JoinIf(text, Flag(row, "PLACING_SEPARATE_BUILDING"), QStringLiteral("Отдельно-стоящее здание"));
    // The non-residential-only note is appended directly to the separate-entrance part, not joined
    // as a separate item, and only when that part exists.
    if (Flag(row, "PLACING_SEPARATE_DOOR")) {
        Join(text, QStringLiteral("С отдельным входом, в здании"));
        if (Flag(row, "PLACING_COMMERCE_ONLY"))
            text += QStringLiteral(" Только нежилое здание");
    }
    if (Flag(row, "PLACING_INSIDE_BUILDING")) {
        Join(text, QStringLiteral("Помещение внутри здания"));
        const QString inside = names(row, refkind::InsideBuilding, "INSIDE_BUILDING_IDS");
        if (!inside.isEmpty())
            text += QStringLiteral(" (") + inside + u')';
    }
    return text;
}

// Distances -----------------------------------------------------------------------------

QString GetAvailableTransportStr(const TFieldRow& row) {
    // Transport distances are given for the bus stop and the metro; columns with zero minutes are
    // left out.
    return minutes(row, {{"от остановки - ", "AVAILABLE_BUS"}, {"от метро - ", "AVAILABLE_METRO"}});
}

QString GetAvailableWalkStr(const TFieldRow& row) {
    return minutes(row, {{"от моря - ", "AVAILABLE_SEA"},
                         {"от магазинов - ", "AVAILABLE_SHOP"},
                         {"от ресторанов - ", "AVAILABLE_CAFE"}});
}

QString GetAvailableCarStr(const TFieldRow& row) {
    return minutes(row, {{"от моря - ", "AVAILABLE_CAR_SEA"},
                         {"от аэропорта - ", "AVAILABLE_CAR_AIRPORT"},
                         {"от магазинов - ", "AVAILABLE_CAR_SHOP"},
                         {"от ресторанов - ", "AVAILABLE_CAR_CAFE"}});
}

// Utilities -----------------------------------------------------------------------------

QString GetCommercePhoneStr(const TFieldRow& row) {
    // The commerce and flat phone texts differ only in the reference kind passed to
    // `countAndName`.
    return countAndName(row, "PHONE_COUNT", 110, "PHONE_ID");
}

QString GetFlatPhoneStr(const TFieldRow& row) {
    return countAndName(row, "PHONE_COUNT", 109, "PHONE_ID");
}

QString GetCommerceHeatStr(const TFieldRow& row) {
    return withBracket(names(row, refkind::Heating, "HEAT_IDS"), Flag(row, "HEAT_CONTROL"),
                       QStringLiteral("(Регулируемый температурный режим)"));
}

QString GetCommerceDemandHeatStr(const TFieldRow& row) {
    return withBracket(name(row, refkind::Requirement, "HEAT_WANT_ID"), Flag(row, "HEAT_CONTROL"),
                       QStringLiteral("(Регулируемый температурный режим)"));
}

QString GetCommerceWaterStr(const TFieldRow& row) {
    return withBracket(name(row, refkind::WaterSupply, "WATER_ID"), Flag(row, "WATER_RESERVE"), QStringLiteral("(Резервная скважина)"));
}

QString GetLandWaterStr(const TFieldRow& row) {
    // Land uses the house water-supply reference kind, not the commerce one, for the same
    // `WATER_ID` column.
    QString text = name(row, refkind::HouseWaterSupply, "WATER_ID");
    JoinIf(text, Flag(row, "WATER_BASIN"), QStringLiteral("Возможность водозабора из ближайшего водоема"));
    return text;
}

QString GetCommerceDemandWaterStr(const TFieldRow& row) {
    QString text = name(row, refkind::Requirement, "WATER_WANT_ID");
    Join(text, name(row, refkind::WaterSupplyRequirement, "WATER_ID"));
    // The requirement name comes first, then the supply name, and the reserve-well bracket is
    // appended last.
    return withBracket(text, Flag(row, "WATER_RESERVE"), QStringLiteral("(Резервная скважина)"));
}

QString GetSewerageStr(const TFieldRow& row) {
    // Requirement and sewerage type are combined with a comma delimiter.
    return ConcatDelimited(name(row, refkind::Requirement, "SEWERAGE_WANT_ID"), name(row, refkind::Sewerage, "SEWERAGE_ID"), QStringLiteral(", "));
}

QString GetGasStr(const TFieldRow& row) {
    return ConcatDelimited(name(row, refkind::Requirement, "GAS_WANT_ID"), name(row, refkind::Gas, "GAS_ID"), QStringLiteral(", "));
}

QString GetDoorFrontStr(const TFieldRow& row) {
    return ConcatDelimited(name(row, refkind::FrontDoor, "DOOR_FRONT_ID"), names(row, refkind::DoorMaterial, "DOOR_FRONT_MATERIAL_IDS"),
                           QStringLiteral(", "));
}

QString GetCommunicationsStr(const TFieldRow& row) {
    QString text;
    // Each set flag adds its word with `CRLF` as the delimiter, so the features appear one per
    // line in the fixed order below.
    const auto line = [&](bool set, const QString& word) {
        if (set)
            AppendDelimited(text, word, CRLF);
    };
    line(Flag(row, "CABLE_TV"), QStringLiteral("Кабельное ТВ"));
    line(Flag(row, "SATELLITE_TV"), QStringLiteral("Спутниковое ТВ"));
    line(Flag(row, "INTERNET"), QStringLiteral("Интернет"));
    // Not every table has a door phone.
    line(row.HasColumn(QStringLiteral("DOOR_PHONE")) && Flag(row, "DOOR_PHONE"), QStringLiteral("Домофон"));
    line(Flag(row, "GAS"), QStringLiteral("Газопровод"));
    line(Flag(row, "SIGNALIZING"), QStringLiteral("Охранная сигнализация"));
    line(Flag(row, "FIRE_PREVENTION"), QStringLiteral("Противопожарная сигнализация"));
    return text;
}

QString GetToiletStr(const TFieldRow& row) {
    return countAndName(row, "TOILET_COUNT", 76, "TOILET_ID");
}

QString GetBalconyStr(const TFieldRow& row) {
    QString text;
    // Balcony and loggia counts appear only when non-zero, followed by the arrangement names.
    const qint64 balconies = row.Int(QStringLiteral("BALCONY_COUNT"));
    if (balconies != 0)
        text = QStringLiteral("балконов: ") + IntText(balconies);
    const qint64 loggias = row.Int(QStringLiteral("LOGGIA_COUNT"));
    if (loggias != 0)
        Join(text, QStringLiteral("лоджий: ") + IntText(loggias));
    Join(text, names(row, refkind::Balcony, "BALCONY_ARRANGEMENT_IDS"));
    return text;
}

QString GetHouseFeaturesStr(const TFieldRow& row) {
    QString text;
    JoinIf(text, Flag(row, "WITH_FURNITURE"), QStringLiteral("С мебелью"));
    JoinIf(text, Flag(row, "GARDEN"), QStringLiteral("Посадки, огород на участке"));
    JoinIf(text, Flag(row, "LANDSCAPE_DESIGN"), QStringLiteral("Ландшафтный дизайн на участке"));
    JoinIf(text, Flag(row, "IMPROVEMENT_TERRITORY"), QStringLiteral("Прилегающая территория благоустроена"));
    return text;
}

QString GetWindowToStr(const TFieldRow& row) {
    QString text;
    JoinIf(text, Flag(row, "WINDOW_TO_YARD"), QStringLiteral("Во двор"));
    JoinIf(text, Flag(row, "WINDOW_TO_STREET"), QStringLiteral("На улицу"));
    return text;
}

QString GetLiftStr(const TFieldRow& row) {
    const qint64 count = row.Int(QStringLiteral("LIFT_COUNT"));
    // The lift count is shown as a bare number, followed by the cargo-lift note when that flag is
    // set.
    QString text = count != 0 ? IntText(count) : QString();
    JoinIf(text, Flag(row, "LIFT_CARGO"), QStringLiteral("Грузовой лифт"));
    return text;
}

QString GetLandServiceBuildingStr(const TFieldRow& row) {
    // The land offer text is the demand list of bath house, pool and garage, plus other buildings,
    // so any change to the demand function also changes this one.
    QString text = GetLandDemandServiceBuildingStr(row);
    JoinIf(text, Flag(row, "OTHER_BUILDING"), QStringLiteral("Прочие постройки"));
    return text;
}

QString GetLandDemandServiceBuildingStr(const TFieldRow& row) {
    QString text;
    JoinIf(text, Flag(row, "BATH_HOUSE"), QStringLiteral("Баня"));
    JoinIf(text, Flag(row, "SWIMMING_POOL"), QStringLiteral("Бассейн"));
    JoinIf(text, Flag(row, "GARAGE"), QStringLiteral("Гараж"));
    return text;
}

// Railway, parking, traffic -------------------------------------------------------------

QString GetRealroadStr(const TFieldRow& row) {
    // An unset siding reference returns empty before the not-active and ramp flags are read, so
    // those flags alone produce no text.
    if (row.Int(QStringLiteral("REALROAD_ID")) == 0)
        return {};
    QString text = name(row, refkind::RailwaySiding, "REALROAD_ID");
    if (Flag(row, "REALROAD_NOT_ACTIVE"))
        text += QStringLiteral(", Недействующие");
    if (Flag(row, "PANDUS"))
        text += QStringLiteral(", Пандус");
    return text;
}

QString GetRealroadLengthStr(const TFieldRow& row) {
    return realroadLength(row, QStringLiteral("REALROAD_LENGTH"));
}

QString GetRealroadLoadLengthStr(const TFieldRow& row) {
    return realroadLength(row, QStringLiteral("REALROAD_LOAD_LENGTH"));
}

QString GetRealroadFullStr(const TFieldRow& row) {
    // Length and unloading front are added only when their helpers return text, which means only
    // when the column's integer value is non-zero.
    QString text = GetRealroadStr(row);
    const QString length = GetRealroadLengthStr(row);
    if (!length.isEmpty())
        Join(text, QStringLiteral("протяженность путей - ") + length);
    const QString load = GetRealroadLoadLengthStr(row);
    if (!load.isEmpty())
        Join(text, QStringLiteral("фронт выгрузки – ") + load);
    return text;
}

QString GetParkingStr(const TFieldRow& row) {
    QString text = names(row, refkind::Parking, "PARKING_IDS");
    QString kinds;
    JoinIf(kinds, Flag(row, "PARKING_UNDERGROUND"), QStringLiteral("Подземная"));
    JoinIf(kinds, Flag(row, "PARKING_MANY_FLOOR"), QStringLiteral("Многоярусная"));
    // The parking kinds are added in parentheses only when at least one of the underground or
    // multi-level flags is set.
    if (!kinds.isEmpty())
        text += QStringLiteral(" (") + kinds + u')';
    return text;
}

QString GetTrafficCapacityStr(const TFieldRow& row) {
    const qint64 lanes = row.Int(QStringLiteral("LANES_COUNT"));
    QString text = lanes != 0 ? IntText(lanes) : QString();
    JoinIf(text, Flag(row, "ONE_WAY_TRAFFIC"), QStringLiteral("Одностороннее движение"));
    return text;
}

// Contract and deal ---------------------------------------------------------------------

QString GetAgreementStr(const TFieldRow& row) {
    QString text = name(row, refkind::Agreement, "AGREEMENT_ID");
    const qint64 kind = row.Int(QStringLiteral("AGREEMENT_ID"));
    // Only the two fixed-term agreement kinds get a number, added with the `" № "` delimiter, and
    // a signing date, added only when the date formats to non-empty text.
    if (kind == refid::ExclusiveForTerm || kind == refid::NonExclusiveForTerm) {
        AppendDelimited(text, row.Text(QStringLiteral("AGREEMENT_NUM")), QStringLiteral(" № "));
        const QString written = DateTimeColumnText(row.DateTime(QStringLiteral("AGREEMENT_WRITE_DT")), false);
        if (!written.isEmpty())
            text += QStringLiteral(" от ") + written;
    }
    return text;
}

QString GetGroundStateStr(const TFieldRow& row) {
    QString text = name(row, refkind::LandStatus, "GROUND_STATE_ID");
    const QString period = row.Text(QStringLiteral("GROUND_RENT_PERIOD"));
    if (!period.isEmpty())
        text += QStringLiteral(" (") + period + u')';
    return text;
}

QString GetDealStr(const TFieldRow& row) {
    QString text;
    JoinIf(text, Flag(row, "DEAL_RENT"), QStringLiteral("Аренда"));
    JoinIf(text, Flag(row, "DEAL_SUBRENT"), QStringLiteral("Субаренда"));
    JoinIf(text, Flag(row, "DEAL_RENT_BUY"), QStringLiteral("Аренда с правом выкупа"));
    JoinIf(text, Flag(row, "DEAL_SALE"), QStringLiteral("Купля-продажа"));
    return text;
}

QString GetDealDeadlineStr(const TFieldRow& row) {
    // The undefined flag wins over any stored deadline date.
    if (Flag(row, "DEAL_DEADLINE_UNDEFINED"))
        return QStringLiteral("не определены");
    return row.Text(QStringLiteral("DEAL_DEADLINE_DT"));
}

QString GetChildOwnerStr(const TFieldRow& row) {
    return yearsRange(row, "CHILD_OWNER");
}

QString GetChildRegisterStr(const TFieldRow& row) {
    return yearsRange(row, "CHILD_REGISTER");
}

// Publication and dates -----------------------------------------------------------------

QString GetPublishStr(const TFieldRow& row) {
    // The forbidden flag overrides any partner list. Otherwise the partner-site ids are resolved
    // against the agency's location id.
    if (Flag(row, "PUBLISH_NOT"))
        return kPublishForbidden;
    return GetRefNames(GetAgencyLocationId(), RefKind::PartnerSites, row.Text(QStringLiteral("PUBLISH_PARTNER_IDS")));
}

QString GetExcelTemplateStr(const TFieldRow& row) {
    if (Flag(row, "PUBLISH_NOT"))
        return kPublishForbidden;
    return names(row, RefKind::ExcelTemplates, "EXCEL_TEMPLATE_IDS");
}

QString GetObjectDatesStr(const TFieldRow& row) {
    QString text;
    // Null date columns are skipped, so only set dates appear, in the order placement, removal,
    // last edit.
    const auto date = [&](const char* caption, const char* column) {
        const QString c = QLatin1String(column);
        if (!row.IsNull(c))
            Join(text, QString::fromUtf8(caption) + row.Text(c));
    };
    date("Размещение: ", "ACTIVATE_DT");
    date("Снятие: ", "DEACTIVATE_DT");
    date("Последнее редактирование: ", "EDIT_DT");
    const QString user = name(row, RefKind::Users, "EDIT_AGENT_ID");
    // The editor's name is added in parentheses with a space after whatever date text exists, even
    // when no dates are set.
    if (!user.isEmpty())
        AppendDelimited(text, u'(' + user + u')', QStringLiteral(" "));
    return text;
}

// Fixed link captions; the row is ignored and the text is the same for every object.
QString GetShowOnMapStr(const TFieldRow&) {
    return QStringLiteral("Посмотреть на карте");
}

QString GetShowStreetViewStr(const TFieldRow&) {
    return QStringLiteral("Панорама здания (просмотр улиц)");
}
