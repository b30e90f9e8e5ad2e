/*
 * Builds the list of import columns for each kind of estate object, matches a file's header row
 * against it and writes a blank template from it. Each kind's constructor calls its BuildColumns,
 * which appends shared and kind-specific TImportColumnDef tables through AddColumns in a fixed
 * order. AddColumns records, for each role, the position its column got, so Column(role) finds it
 * later. MatchHeader must run on a header row before any column's Index means anything. The
 * template is the kind's section caption, the header line and the description line, each ended by
 * CR LF and encoded in Windows-1251.
 */
#include "exchange/import/ImportColumns.h"

#include "exchange/import/CSVReader.h"

#include "core/base/TextUtils.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "platform/Exceptions.h"
#include "platform/Win1251.h"

#include <QDir>
#include <QFile>

namespace {

using R = TImportRole;

// A description of one space rather than none; GetDescriptionLine writes it in quotes as it
// stands.
constexpr const char16_t* kBlank = u" ";
// GetDescriptionLine replaces "[ref]" with the entries of the column's reference kind joined by ";
// ", but only for a column whose reference kind is not 0.
constexpr const char16_t* kRef = u"Справочник: [ref]";
constexpr const char16_t* kMulti = u"Несколько значений через точку с запятой из справочника: [ref]";

// Columns every kind shares, in the order they stand in each kind's list.
constexpr TImportColumnDef kHeadColumns[] = {
    {R::ExternalId, u"Внешний идентификатор", u"Идентификатор объекта в вашей системе (не более 50 символов)",
     0, false},
    {R::RegDate, u"Дата создания", kBlank, 0, false},
    {R::OfferType, u"Тип предложения", u"Продажа и/или Аренда через запятую", 0, true},
};
// Shared by all five kinds: commerce places these after its own first columns, and every other
// kind places them right after the head columns.
constexpr TImportColumnDef kAddress[] = {
    {R::Region, u"Регион", u"Регион РФ", 0, false},
    {R::Subregion, u"Район региона", u"Район края, области, республики", 0, false},
    {R::City, u"Город", kBlank, 0, false},
    {R::Locality, u"Населенный пункт", u"Деревня, село, поселок и т.д.", 0, false},
    {R::District, u"Район города", kRef, RefKind::Districts, false},
    {R::Street, u"Улица",
     u"Название улицы желательно с указанием типа (пр-кт, ул., ш., б-р, пер., туп., кв-л, уч-к)", 0, false},
    {R::HouseNumber, u"Номер дома", u"Номер дома с литерой, корпусом, строением", 0, false},
};
// Used by all five kinds, as is kState below; kElectricity is used by every kind except flats.
constexpr TImportColumnDef kCommission[] = {
    {R::CommissionAmount, u"Комиссия агента покупателя (рублей)", kBlank, 0, false},
    {R::CommissionPercent, u"Комиссия агента покупателя (%)", kBlank, 0, false},
};
constexpr TImportColumnDef kState[] = {
    {R::State, u"Состояние", kRef, 5, false},
};
constexpr TImportColumnDef kElectricity[] = {
    {R::ElectroNot, u"Нет электричества",
     u"Может содержать значение - Нет электричества (в этом случае значения остальных колонок "
     u"электроснабжения игнорируются)",
     0, false},
    {R::ElectroVoltage, u"Напряжение", u"Напряжение электрического тока в вольтах (220 или 380)", 0, false},
    {R::ElectroPower, u"Мощность", u"Мощность электрического тока в кВт", 0, false},
    {R::ElectroReserve, u"Резервная автономная подстанция",
     u"Может содержать значение - Резервная автономная подстанция", 0, false},
};
// Ends every kind's list. The Mls entry's null name and description are never read, because
// AddColumns builds that column's name and description from the caption passed to the constructor.
constexpr TImportColumnDef kTail[] = {
    {R::Client, u"Клиент",
     u"Может содержать имя клиента и телефоны клиента. Программа сама попытается разделить их.", 0, false},
    {R::ClientName, u"Имя клиента", u"Имя клиента (не более 200 символов)", 0, false},
    {R::ClientPhones, u"Телефоны клиента", u"Телефоны через запятую или точку с запятой", 0, false},
    {R::Comment, u"Комментарий", kBlank, 0, false},
    {R::Mls, nullptr, nullptr, 0, false},
};
// The two prices of the living kinds.
constexpr TImportColumnDef kLivingPriceColumns[] = {
    {R::Price, u"Цена", u"Цена в рублях", 0, false},
    {R::Rent, u"Арендная ставка", u"Арендная ставка в месяц в рублях", 0, false},
};

// The commerce pieces below are interleaved with the shared tables in
// TImportColumnsCommerce::BuildColumns, in the order shown there.
constexpr TImportColumnDef kCommerceColumns1[] = {
    {R::Purpose, u"Назначение", kMulti, 1, false},
    {R::WithBusiness, u"С действующим бизнесом", u"Может содержать значение - С действующим бизнесом", 0,
     false},
    {R::BusinessType, u"Вид бизнеса", u"Вид бизнеса (не более 150 символов)", 0, false},
};
constexpr TImportColumnDef kCommerceColumns2[] = {
    {R::OfficeNumber, u"Номер офиса", u"Номер офиса (не более 10 символов)", 0, false},
    {R::SquareHouse, u"Площадь помещения", kBlank, 0, false},
    {R::SquareGround, u"Площадь земельного участка (сот.)", kBlank, 0, false},
    {R::PriceFull, u"Цена за объект", u"Цена за объект в рублях", 0, false},
    {R::PriceM2, u"Цена за кв.м.(сот.)", u"Цена за кв.м.(сот.) в рублях", 0, false},
    {R::RentM2, u"Арендная ставка за кв.м.(сот.)", u"Арендная ставка за кв.м.(сот.) в месяц в рублях", 0,
     false},
    {R::RentFull, u"Арендная ставка за объект", u"Арендная ставка за объект в месяц в рублях", 0, false},
};
// Floor appears here and in kFlatColumns1, but no kind uses both tables, so no kind has two Floor
// columns.
constexpr TImportColumnDef kCommerceColumns3[] = {
    {R::Floor, u"Этаж", u"Допускается ввод этажей через запятую или тире, а также значения подвал и цоколь",
     0, false},
};
constexpr TImportColumnDef kCommerce4[] = {
    {R::Heat, u"Теплоснабжение", kMulti, 6, false},
    {R::Water, u"Водоснабжение", kRef, 7, false},
    {R::Sewerage, u"Канализация", kRef, 8, false},
    {R::Railway, u"Железнодорожные пути", kRef, 21, false},
};

// No role repeats within a kind's full list; if one did, m_roles would keep only the later
// position.
constexpr TImportColumnDef kFlatColumns1[] = {
    {R::FlatNumber, u"Номер квартиры", u"Номер квартиры (не более 10 символов)", 0, false},
    {R::RoomCount, u"Число комнат", u"Количество комнат", 0, false},
    {R::NewBuilding, u"Новостройка", u"Может содержать значение - Новостройка", 0, false},
    {R::Delivery, u"Срок сдачи",
     u"Может содержать квартал/год или 'Объект сдан'. Заполняется только для новостроек", 0, false},
    {R::InCommunal, u"Комнаты в коммуналке", u"Может содержать значение - Комнаты в коммуналке", 0, false},
    {R::FlatType, u"Тип квартиры", kRef, 41, false},
    {R::Planning, u"Планировка", kRef, 42, false},
    {R::BuildingMaterial, u"Материал строения", kRef, 43, false},
    {R::Floor, u"Этаж", u"Этаж / Этажность", 0, false},
    {R::Squares, u"Площадь", u"Площадь общая / жилая / кухни", 0, false},
};
constexpr TImportColumnDef kFlatColumns2[] = {
    {R::Phone, u"Телефон", kRef, 109, false},
    {R::PhoneCount, u"Телефонных линий", kBlank, 0, false},
    {R::Toilet, u"Санузел", kRef, 76, false},
    {R::ToiletCount, u"Количество санузлов", kBlank, 0, false},
    {R::BalconyCount, u"Количество балконов", kBlank, 0, false},
    {R::LoggiaCount, u"Количество лоджий", kBlank, 0, false},
};
constexpr TImportColumnDef kFlatColumns3[] = {
    {R::Furniture, u"Мебель", kMulti, 111, false},
    {R::Appliances, u"Бытовая техника", kMulti, 112, false},
};

// HousePart, RoomCount and the squares sit before the living prices in the house list; the other
// house pieces follow kState.
constexpr TImportColumnDef kHouseColumns1[] = {
    {R::HouseType, u"Тип дома", kRef, 64, false},
    {R::HousePart, u"Часть дома",
     u"Часть дома (только для типа Частный дом) в виде дроби (1/2, 2/3 и т.д. не более 10 символов)", 0,
     false},
    {R::RoomCount, u"Число комнат", kBlank, 0, false},
    {R::BuildingFloor, u"Этажей в доме", kBlank, 0, false},
    {R::Squares, u"Площадь дома", u"Площадь общая / жилая / кухни", 0, false},
    {R::SquareGround, u"Площадь участка (сот.)", kBlank, 0, false},
};
constexpr TImportColumnDef kHouseColumns2[] = {
    {R::BathHouse, u"Баня", kRef, 65, false},
    {R::Pool, u"Бассейн", kRef, 66, false},
    {R::Garage, u"Гараж", kRef, 67, false},
    {R::OtherBuilding, u"Прочие постройки", u"Строка (не более 300 символов)", 0, false},
};
constexpr TImportColumnDef kHouseColumns3[] = {
    {R::Heat, u"Теплоснабжение", kMulti, 68, false},
    {R::Water, u"Водоснабжение", kRef, 69, false},
    {R::Sewerage, u"Канализация", kRef, 70, false},
    {R::Phone, u"Телефон", u"Может содержать значение - Телефон", 0, false},
    {R::Gas, u"Газопровод", u"Может содержать значение - Газопровод", 0, false},
};

// Each initializer line holds two columns; the order is left to right, then down.
constexpr TImportColumnDef kGarageColumns1[] = {
    {R::GarageType, u"Тип гаража", kRef, 77, false}, {R::PlacingType, u"Вид размещения", kRef, 78, false},
    {R::Length, u"Длина", kBlank, 0, false},         {R::Width, u"Ширина", kBlank, 0, false},
    {R::Height, u"Высота", kBlank, 0, false},        {R::Area, u"Площадь", kBlank, 0, false},
};
constexpr TImportColumnDef kGarageColumns2[] = {
    {R::Cellar, u"Погреб", kRef, 79, false},
    {R::RepairPit, u"Индивидуальная смотровая яма", kRef, 80, false},
};

constexpr TImportColumnDef kLandColumns1[] = {
    {R::LandType, u"Тип земли", kRef, 94, false},
    {R::SquareGround, u"Площадь участка (сот.)", kBlank, 0, false},
};
constexpr TImportColumnDef kLandColumns2[] = {
    {R::BuildingType, u"Тип постройки", kRef, 95, false},
    {R::BuildingFloor, u"Количество уровней постройки", kBlank, 0, false},
    {R::SquareHouse, u"Площадь постройки (кв.м.)", kBlank, 0, false},
    {R::Heat, u"Отопление", kMulti, 68, false},
};
constexpr TImportColumnDef kLandColumns3[] = {
    {R::Water, u"Водоснабжение", kRef, 69, false},
    {R::RemoteHighway, u"Удаленность участка от автотрассы (м)", kBlank, 0, false},
    {R::RoadCovering, u"Покрытие подъездной дороги", kRef, 25, false},
    {R::RoadWinter, u"Возможность проезда зимой", kRef, 97, false},
    {R::SettlementType, u"Вид территории поселения", kRef, 98, false},
};

// The marker GetDescriptionLine searches for; it must match the text inside kRef and kMulti
// exactly, or no entries are filled in.
const QString kRefPlaceholder = QStringLiteral("[ref]");

} // namespace

// --- TImportColumns --------------------------------------------------------------------

TImportColumns::TImportColumns(const TReferenceList* refs) : m_refs(refs) {
    // Only a starting capacity: every kind adds more columns than this (a flat list has 38), so
    // the vector grows as columns are added.
    m_columns.reserve(20);
}

TImportColumns::~TImportColumns() = default;

// Answers the new column's 0-based position, which AddColumns stores per role. The column's Index
// is left alone until MatchHeader sets it.
int TImportColumns::AddColumn(const QString& name, const QString& description, bool required,
                              int referenceKind) {
    auto column = std::make_unique<TImportColumn>();
    column->Name = name;
    column->Description = description;
    column->Required = required;
    column->ReferenceKind = referenceKind;
    m_columns.push_back(std::move(column));
    return Count() - 1;
}

// EListError for a position outside 0..Count()-1. Column() only passes positions that AddColumn
// answered, so its calls stay in range.
TImportColumn* TImportColumns::GetColumn(int position) const {
    if (position < 0 || position >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(position));
    return m_columns[size_t(position)].get();
}

// The first column whose name equals `name`, ignoring letter case, or -1. The name is compared
// untrimmed.
int TImportColumns::IndexOfName(const QString& name) const {
    for (int i = 0; i < Count(); ++i)
        if (m_columns[size_t(i)]->Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TImportColumn* TImportColumns::FindColumn(const QString& name) const {
    const int i = IndexOfName(name);
    return i < 0 ? nullptr : m_columns[size_t(i)].get();
}

// Index holds a 1-based field position of the row, not the 0-based position used by GetColumn. For
// example, the header "Город;;улица;Foo" gives City Index 1 and Street Index 3 (the
// case-insensitive match), skips the blank field 2, and lists Foo as unrecognized.
void TImportColumns::MatchHeader(const TCSVRow& row) {
    const QString comma = QStringLiteral(", ");
    RecognizedColumns.clear();
    UnrecognizedColumns.clear();
    MissingColumns.clear();
    // Resetting every Index first makes a column absent from this header read as -1, even after an
    // earlier call matched it.
    for (const auto& c : m_columns)
        c->Index = -1;
    // All 256 positions are walked; At gives an empty field past the row's last one, so those are
    // skipped as blank. A name given twice keeps its later position and is listed twice among the
    // recognized.
    for (int position = 1; position <= TCSVRow::Size; ++position) {
        const QString field = row.At(position);
        // Blanks are trimmed only to test for emptiness; the untrimmed field is what FindColumn
        // compares.
        if (TrimBlanks(field).isEmpty())
            continue;
        if (TImportColumn* column = FindColumn(field)) {
            column->Index = position;
            AppendDelimited(RecognizedColumns, field, comma);
        } else {
            AppendDelimited(UnrecognizedColumns, field, comma);
        }
    }
    // Only required columns are reported: OfferType, and ExternalId when the constructor's flag
    // asks for it.
    for (const auto& c : m_columns)
        if (c->Required && c->Index == -1)
            AppendDelimited(MissingColumns, c->Name, comma);
}

// Names are joined without quotes, in the order they were added.
QString TImportColumns::GetHeaderLine(const QString& separator) const {
    QStringList names;
    for (const auto& c : m_columns)
        names << c->Name;
    return names.join(separator);
}

// Each description is put in quotes, so the "; " joining the reference entries does not split the
// field when the separator is ";".
QString TImportColumns::GetDescriptionLine(const QString& separator) const {
    QStringList descriptions;
    for (const auto& c : m_columns) {
        QString description = c->Description;
        if (c->ReferenceKind != 0) {
            // Falls back to the program's References() when the columns were built without a list
            // of their own.
            const TReferenceList& refs = m_refs ? *m_refs : References();
            TStringListTarget entries;
            // The entries are filled for the city in UserSettings(), so the same kind can give
            // different description lines for different users.
            refs.Fill(entries, nullptr, UserSettings().CityId, c->ReferenceKind, 0);
            description.replace(kRefPlaceholder, entries.Lines.join(QStringLiteral("; ")));
        }
        descriptions << u'"' + description + u'"';
    }
    return descriptions.join(separator);
}

// --- TImportColumnsEstate ----------------------------------------------------------------

TImportColumnsEstate::TImportColumnsEstate(DataClass dataClass, bool externalIdRequired,
                                           const QString& mlsCaption, const TReferenceList* refs)
    : TImportColumns(refs), m_dataClass(dataClass), m_externalIdRequired(externalIdRequired),
      m_mlsCaption(mlsCaption) {
    // Every role starts at -1, so Column() answers nullptr for a role the kind never adds.
    m_roles.fill(-1);
}

QString TImportColumnsEstate::GetMlsColumnName() const {
    return QStringLiteral("Разместить в ") + m_mlsCaption;
}

// Null for a role this kind lacks. Otherwise the column at the position AddColumn answered, whose
// Index is only meaningful after MatchHeader.
TImportColumn* TImportColumnsEstate::Column(TImportRole role) const {
    const int position = m_roles[size_t(role)];
    return position < 0 ? nullptr : GetColumn(position);
}

void TImportColumnsEstate::AddColumns(std::span<const TImportColumnDef> defs) {
    for (const TImportColumnDef& d : defs) {
        QString name, description;
        bool required = d.required;
        // The MLS column's name is "Разместить в " plus the caption, and its description says the
        // field may hold that same name.
        if (d.role == TImportRole::Mls) {
            name = GetMlsColumnName();
            description = QStringLiteral("Может содержать значение - ") + name;
        } else {
            name = QString::fromUtf16(d.name);
            description = QString::fromUtf16(d.description);
        }
        // The table marks ExternalId as not required; the constructor's flag overrides that for
        // every kind.
        if (d.role == TImportRole::ExternalId)
            required = m_externalIdRequired;
        // The role's position is overwritten, not appended, so m_roles keeps one position per
        // role.
        m_roles[size_t(d.role)] = AddColumn(name, description, required, d.referenceKind);
    }
}

TImportColumnsCommerce::TImportColumnsCommerce(bool externalIdRequired, const QString& mlsCaption,
                                               const TReferenceList* refs)
    : TImportColumnsEstate(DC_COMMERCE, externalIdRequired, mlsCaption, refs) {
    BuildColumns();
}

// The order of these calls is the column order of the header line and template; changing it
// changes both.
void TImportColumnsCommerce::BuildColumns() {
    AddColumns(kHeadColumns);
    AddColumns(kCommerceColumns1);
    AddColumns(kAddress);
    AddColumns(kCommerceColumns2);
    AddColumns(kCommission);
    AddColumns(kCommerceColumns3);
    AddColumns(kState);
    AddColumns(kElectricity);
    AddColumns(kCommerce4);
    AddColumns(kTail);
}

TImportColumnsFlat::TImportColumnsFlat(bool externalIdRequired, const QString& mlsCaption,
                                       const TReferenceList* refs)
    : TImportColumnsLiving(DC_FLAT, externalIdRequired, mlsCaption, refs) {
    BuildColumns();
}

void TImportColumnsFlat::BuildColumns() {
    AddColumns(kHeadColumns);
    AddColumns(kAddress);
    AddColumns(kFlatColumns1);
    AddColumns(kLivingPriceColumns);
    AddColumns(kCommission);
    AddColumns(kFlatColumns2);
    AddColumns(kState);
    AddColumns(kFlatColumns3);
    AddColumns(kTail);
}

TImportColumnsHouse::TImportColumnsHouse(bool externalIdRequired, const QString& mlsCaption,
                                         const TReferenceList* refs)
    : TImportColumnsLiving(DC_HOUSE, externalIdRequired, mlsCaption, refs) {
    BuildColumns();
}

void TImportColumnsHouse::BuildColumns() {
    AddColumns(kHeadColumns);
    AddColumns(kAddress);
    AddColumns(kHouseColumns1);
    AddColumns(kLivingPriceColumns);
    AddColumns(kCommission);
    AddColumns(kState);
    AddColumns(kHouseColumns2);
    AddColumns(kElectricity);
    AddColumns(kHouseColumns3);
    AddColumns(kTail);
}

TImportColumnsGarage::TImportColumnsGarage(bool externalIdRequired, const QString& mlsCaption,
                                           const TReferenceList* refs)
    : TImportColumnsLiving(DC_GARAGE, externalIdRequired, mlsCaption, refs) {
    BuildColumns();
}

void TImportColumnsGarage::BuildColumns() {
    AddColumns(kHeadColumns);
    AddColumns(kAddress);
    AddColumns(kGarageColumns1);
    AddColumns(kLivingPriceColumns);
    AddColumns(kCommission);
    AddColumns(kState);
    AddColumns(kGarageColumns2);
    AddColumns(kElectricity);
    AddColumns(kTail);
}

TImportColumnsLand::TImportColumnsLand(bool externalIdRequired, const QString& mlsCaption,
                                       const TReferenceList* refs)
    : TImportColumnsLiving(DC_LAND, externalIdRequired, mlsCaption, refs) {
    BuildColumns();
}

void TImportColumnsLand::BuildColumns() {
    AddColumns(kHeadColumns);
    AddColumns(kAddress);
    AddColumns(kLandColumns1);
    AddColumns(kLivingPriceColumns);
    AddColumns(kCommission);
    AddColumns(kLandColumns2);
    AddColumns(kState);
    AddColumns(kElectricity);
    AddColumns(kLandColumns3);
    AddColumns(kTail);
}

// Builds and fills the column list for one of the five kinds. Any other DataClass throws
// EInvalidArgument, with the value in the message.
std::unique_ptr<TImportColumnsEstate> CreateImportColumns(DataClass dataClass, bool externalIdRequired,
                                                          const QString& mlsCaption,
                                                          const TReferenceList* refs) {
    switch (dataClass) {
    case DC_COMMERCE:
        return std::make_unique<TImportColumnsCommerce>(externalIdRequired, mlsCaption, refs);
    case DC_FLAT:
        return std::make_unique<TImportColumnsFlat>(externalIdRequired, mlsCaption, refs);
    case DC_HOUSE:
        return std::make_unique<TImportColumnsHouse>(externalIdRequired, mlsCaption, refs);
    case DC_GARAGE:
        return std::make_unique<TImportColumnsGarage>(externalIdRequired, mlsCaption, refs);
    case DC_LAND:
        return std::make_unique<TImportColumnsLand>(externalIdRequired, mlsCaption, refs);
    default:
        throw EInvalidArgument(QStringLiteral("Неверное значение DataClass (%1).").arg(dataClass));
    }
}

// --- the template ------------------------------------------------------------------------

QString ImportTemplateText(const TImportColumnsEstate& columns) {
    // The lines end with CR LF, the same break decodeField gives line breaks inside fields when a
    // file is read back.
    const QString crlf = QStringLiteral("\r\n");
    const QString separator = QStringLiteral(";");
    // The template has three lines: the kind's section caption, then the header names, then the
    // quoted descriptions, all separated by ";".
    return DataClassSectionCaption(columns.GetDataClass()) + crlf + columns.GetHeaderLine(separator) + crlf +
           columns.GetDescriptionLine(separator) + crlf;
}

void SaveImportTemplate(const QString& fileName, const TImportColumnsEstate& columns) {
    // The text is encoded to Windows-1251 once, before the file is opened, so a failed open leaves
    // no partial encoding work behind.
    const QByteArray bytes = Win1251::encode(ImportTemplateText(columns));
    QFile file(fileName);
    // A failed open, a short write or a failed flush each raise EFCreateError, with the file name
    // in native separators and the device's error text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}
