/*
 * Maps each data-class code to its table name, short code, captions and folder through one
 * constant table, and derives noun forms, gender, kind and parent section from the code's parity
 * and range. Codes missing from the table give empty texts or 0, and ParentDataClass throws for
 * them. The photo helpers give four size entries per class and map photo kinds to captions, codes
 * and image names. The placeholder pictures sit in one static store: LoadPlaceholderPictures fills
 * it, AssignPlaceholderPicture reads it and FreePlaceholderPictures empties it, so an assignment
 * before loading or after freeing leaves the picture unchanged.
 */
#include "core/base/DataClasses.h"

#include "platform/Exceptions.h"

#include <QFile>

namespace {

// Table names and short codes are read as Latin-1, the other texts as UTF-8.
struct DataClassInfo {
    DataClass code;
    const char* tableName;
    const char* shortCode;
    const char* caption;
    const char* sectionCaption;
    const char* folder;
};

// Texts are UTF-8 literals; an empty literal means "none".
constexpr DataClassInfo kDataClasses[] = {
    {1, "COMMERCE", "CO", "Объект - коммерческая недвижимость", "Коммерческая недвижимость", "Коммерческая\\Объекты"},
    {2, "COMMERCE_DEMAND", "CD", "Заявка - коммерческая недвижимость", "Коммерческая недвижимость", "Коммерческая\\Заявки"},
    {3, "FLAT", "FO", "Объект - квартира", "Квартиры", "Квартиры\\Объекты"},
    {4, "FLAT_DEMAND", "FD", "Заявка - квартира", "Квартиры", "Квартиры\\Заявки"},
    {5, "HOUSE", "HO", "Объект - дом, коттедж", "Дома и коттеджи", "Дома\\Объекты"},
    {6, "HOUSE_DEMAND", "HD", "Заявка - дом, коттедж", "Дома и коттеджи", "Дома\\Заявки"},
    {7, "GARAGE", "GO", "Объект - гараж, парковка", "Гаражи и парковки", "Гаражи\\Объекты"},
    {8, "GARAGE_DEMAND", "GD", "Заявка - гараж, парковка", "Гаражи и парковки", "Гаражи\\Заявки"},
    {9, "LAND", "LO", "Объект - земля, дача", "Земля и дачи", "Земля\\Объекты"},
    {10, "LAND_DEMAND", "LD", "Заявка - земля, дача", "Земля и дачи", "Земля\\Заявки"},
    {11, "CONTACT", "CNT", "Клиент", "Клиенты", "Клиенты"},
    {13, "COMPANY", "CMP", "Организация", "Организации", "Организации"},
    {21, "OWN_COMMERCE", "OWC", "Частное объявление - коммерческая недвижимость", "Коммерческая недвижимость", ""},
    {23, "OWN_FLAT", "OWF", "Частное объявление - квартира", "Квартиры", ""},
    {25, "OWN_HOUSE", "OWH", "Частное объявление - дом, коттедж", "Дома и коттеджи", ""},
    {27, "OWN_GARAGE", "OWG", "Частное объявление - гараж, парковка", "Гаражи и парковки", ""},
    {29, "OWN_LAND", "OWL", "Частное объявление - земля, дача", "Земля и дачи", ""},
    {31, "OWN_AGENCY", "OWA", "Агентство", "", ""},
};

// A linear scan that gives nullptr for codes with no row, such as 0 or 12; each caller turns that
// into an empty text.
const DataClassInfo* findInfo(int code) {
    for (const auto& info : kDataClasses)
        if (info.code == code)
            return &info;
    return nullptr;
}

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The noun forms of one data class, by the rule: 11 client, 13 organisation,
// other odd codes object, other even codes demand.
struct NounForms {
    const char* genitive;
    const char* accusative;
    const char* plural;
    const char* dative;
    const char* instrumental;
    const char* pluralInstrumental;
};

constexpr NounForms kClient = {"клиента", "клиента", "клиентов", "клиенту", "клиентом", "клиентами"};
constexpr NounForms kOrganisation = {"организации", "организацию", "организации", "организации", "организацей",
                                     "организациями"};
constexpr NounForms kObject = {"объекта", "объект", "объекты", "объекту", "объектом", "объектами"};
constexpr NounForms kDemand = {"заявки", "заявку", "заявки", "заявке", "заявкой", "заявками"};

// 11 and 13 are checked first, then parity: 3 gives the object forms, 4 the demand forms, and 31,
// being odd, also gets the object forms.
const NounForms& nounForms(DataClass dataClass) {
    if (dataClass == DC_CONTACT)
        return kClient;
    if (dataClass == DC_COMPANY)
        return kOrganisation;
    return dataClass % 2 ? kObject : kDemand;
}

// Both ranges are inclusive; 11, 13 and 31 fall outside them.
bool isEstateOrAdvert(DataClass dataClass) {
    return (dataClass >= 1 && dataClass <= 10) || (dataClass >= 21 && dataClass <= 29);
}

struct Placeholders {
    QImage company, contact, photo, plan;
};

Placeholders& placeholders() {
    static Placeholders p;
    return p;
}

} // namespace

// Built once, on the first call, from the table's 18 rows in table order. A row added to the table
// stays out of this list until the array size is raised too.
const std::array<DataClass, 18>& AllDataClasses() {
    static const std::array<DataClass, 18> all = [] {
        std::array<DataClass, 18> a{};
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = kDataClasses[i].code;
        return a;
    }();
    return all;
}

// Codes above 10 give 0, and the rest go by parity: 3 gives 1, 4 gives 2.
int GetDataClassKind(DataClass dataClass) {
    if (dataClass > 10)
        return 0;
    return dataClass % 2 ? 1 : 2;
}

QString DataClassToTableName(DataClass dataClass) {
    const auto* info = findInfo(dataClass);
    return info ? QString::fromLatin1(info->tableName) : QString();
}

// An exact, case-sensitive match; an unknown name gives 0, which is no table code.
DataClass TableNameToDataClass(const QString& tableName) {
    for (const auto& info : kDataClasses)
        if (tableName == QLatin1StringView(info.tableName))
            return info.code;
    return 0;
}

QString DataClassToShortCode(DataClass dataClass) {
    const auto* info = findInfo(dataClass);
    return info ? QString::fromLatin1(info->shortCode) : QString();
}

// The two section codes are not table rows, so they are checked before the lookup.
QString DataClassSectionCaption(int code) {
    if (code == SECTION_LIVING)
        return QStringLiteral("Жилая недвижимость");
    if (code == SECTION_OWN)
        return QStringLiteral("Объявления");
    const auto* info = findInfo(code);
    return info ? text(info->sectionCaption) : QString();
}

QString DataClassCaption(int code) {
    if (code == SECTION_LIVING)
        return QStringLiteral("Жилая недвижимость");
    if (code == SECTION_OWN)
        return QStringLiteral("Объявления");
    const auto* info = findInfo(code);
    return info ? text(info->caption) : QString();
}

QString DataClassNameGenitive(DataClass dataClass) {
    return text(nounForms(dataClass).genitive);
}

QString DataClassNameAccusative(DataClass dataClass) {
    return text(nounForms(dataClass).accusative);
}

QString DataClassNamePlural(DataClass dataClass) {
    return text(nounForms(dataClass).plural);
}

QString DataClassNameDative(DataClass dataClass) {
    return text(nounForms(dataClass).dative);
}

QString DataClassNameInstrumental(DataClass dataClass) {
    return text(nounForms(dataClass).instrumental);
}

QString DataClassNamePluralInstrumental(DataClass dataClass) {
    return text(nounForms(dataClass).pluralInstrumental);
}

// The same split as nounForms: 11 gives 1, 13 gives 2, then odd codes give 1 and even codes give
// 2.
int DataClassGender(DataClass dataClass) {
    if (dataClass == DC_CONTACT)
        return 1;
    if (dataClass == DC_COMPANY)
        return 2;
    return dataClass % 2 ? 1 : 2;
}

// Goes by ranges, not by table rows: 12 gives SECTION_CONTACTS with no row of its own, while 31
// and 0 throw.
SectionDataClass ParentDataClass(int code) {
    if (code >= 1 && code <= 2)
        return SECTION_COMMERCE;
    if ((code >= 3 && code <= 10) || code == SECTION_LIVING)
        return SECTION_LIVING;
    if (code >= 11 && code <= 13)
        return SECTION_CONTACTS;
    if ((code >= 21 && code <= 29) || code == SECTION_OWN)
        return SECTION_OWN;
    throw EInvalidArgument(QStringLiteral("ParentDataClass not supported for DataClass=%1").arg(code));
}

// Advert types 0 to 2 have captions; any other value gives an empty text.
QString AdvertTypeCaption(int advertType) {
    switch (advertType) {
    case 0:
        return QStringLiteral("Частные");
    case 1:
        return QStringLiteral("Посредники");
    case 2:
        return QStringLiteral("Агентства");
    default:
        return {};
    }
}

// Advert and agency rows hold an empty folder, so they give an empty text; the others are paths
// separated by backslashes.
QString DataClassFolderName(DataClass dataClass) {
    const auto* info = findInfo(dataClass);
    return info ? text(info->folder) : QString();
}

QString PhotoKindCaption(int photoKind) {
    switch (photoKind) {
    case 1:
        return QStringLiteral("Фото");
    case 2:
        return QStringLiteral("План");
    case 3:
        return QStringLiteral("Карта");
    case 4:
        return QStringLiteral("Фото (сл)");
    default:
        return {};
    }
}

// Uses the same kinds 1 to 4 as PhotoKindCaption; other kinds give an empty text.
QString PhotoKindCode(int photoKind) {
    switch (photoKind) {
    case 1:
        return QStringLiteral("photo");
    case 2:
        return QStringLiteral("plan");
    case 3:
        return QStringLiteral("map");
    case 4:
        return QStringLiteral("photo-private");
    default:
        return {};
    }
}

// 0 means no name at all and -1 a name that is not known, so callers can tell the two apart.
int PhotoKindByImageName(const QString& imageName) {
    if (imageName.isEmpty())
        return 0;
    if (imageName == u"IMG_PHOTO")
        return 1;
    if (imageName == u"IMG_PLAN")
        return 2;
    if (imageName == u"IMG_MAP")
        return 3;
    if (imageName == u"IMG_PRIVATE")
        return 4;
    return -1;
}

TPhotoParams GetPhotoParams(DataClass dataClass) {
    // Entries come in the order list, view, thumb, card, each as width then height. For example an
    // estate view is 900 by 900, a contact's 72 by 96.
    auto make = [](int lw, int lh, int vw, int vh, int tw, int th, int cw, int ch) {
        return TPhotoParams{TPhotoParam{QStringLiteral("PHOTO_LIST"), lw, lh},
                            TPhotoParam{QStringLiteral("PHOTO_VIEW"), vw, vh},
                            TPhotoParam{QStringLiteral("PHOTO_THUMB"), tw, th},
                            TPhotoParam{QStringLiteral("PHOTO_CARD"), cw, ch}};
    };
    if (isEstateOrAdvert(dataClass))
        return make(23, 21, 900, 900, 67, 50, 205, 154);
    if (dataClass == DC_CONTACT)
        return make(21, 21, 72, 96, 37, 50, 72, 96);
    if (dataClass == DC_COMPANY)
        return make(47, 21, 298, 96, 155, 50, 298, 96);
    // Classes 11 and 13 and the estate and advert ranges have sizes; any other code gets a
    // default-built value.
    return {};
}

void GetPhotoViewSize(DataClass dataClass, int& width, int& height) {
    // Index 1 is the PHOTO_VIEW entry, so a company gives 298 by 96.
    const TPhotoParam view = GetPhotoParams(dataClass)[1];
    width = view.width;
    height = view.height;
}

bool LoadPlaceholderPictures() {
    // The resources live in a static library: make sure they are registered.
    Q_INIT_RESOURCE(core);
    auto load = [](QImage& image, const char* name) {
        image = QImage(QStringLiteral(":/pictures/%1.jpg").arg(QLatin1StringView(name)), "JPG");
        return !image.isNull();
    };
    Placeholders& p = placeholders();
    // Each load is written before "&& ok" so that it runs even after an earlier picture failed;
    // the result is true only when all four loaded.
    bool ok = load(p.company, "MOCK_COMPANY");
    ok = load(p.contact, "MOCK_CONTACT") && ok;
    ok = load(p.photo, "MOCK_PHOTO") && ok;
    ok = load(p.plan, "MOCK_PLAN") && ok;
    return ok;
}

void FreePlaceholderPictures() {
    // Resets all four pictures to null images, which AssignPlaceholderPicture then skips.
    placeholders() = Placeholders();
}

void AssignPlaceholderPicture(QImage& picture, DataClass dataClass, int photoKind) {
    const Placeholders& p = placeholders();
    const QImage* source = nullptr;
    // Contacts and companies get their picture whatever the photo kind. Estate and advert classes
    // get one only for kinds 1 and 2, and every other case leaves picture as it was.
    if (dataClass == DC_CONTACT)
        source = &p.contact;
    else if (dataClass == DC_COMPANY)
        source = &p.company;
    else if (isEstateOrAdvert(dataClass) && photoKind == 1)
        source = &p.photo;
    else if (isEstateOrAdvert(dataClass) && photoKind == 2)
        source = &p.plan;
    if (source && !source->isNull())
        picture = *source;
}
