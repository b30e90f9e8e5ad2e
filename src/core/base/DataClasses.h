#pragma once

#include <QImage>
#include <QString>

#include <array>

// The numbers that name every kind of record: in tables (DATA_CLASS), settings, SQL
// parameters, windows and links. The upper-case table name of a data class is also the
// name of its table.
using DataClass = quint8;
// The navigator's groups of data classes; codes of the same width as DataClass.
using SectionDataClass = quint8;

constexpr DataClass DC_COMMERCE = 1;
constexpr DataClass DC_COMMERCE_DEMAND = 2;
constexpr DataClass DC_FLAT = 3;
constexpr DataClass DC_FLAT_DEMAND = 4;
constexpr DataClass DC_HOUSE = 5;
constexpr DataClass DC_HOUSE_DEMAND = 6;
constexpr DataClass DC_GARAGE = 7;
constexpr DataClass DC_GARAGE_DEMAND = 8;
constexpr DataClass DC_LAND = 9;
constexpr DataClass DC_LAND_DEMAND = 10;
constexpr DataClass DC_CONTACT = 11;
constexpr DataClass DC_COMPANY = 13;
constexpr DataClass DC_OWN_COMMERCE = 21;
constexpr DataClass DC_OWN_FLAT = 23;
constexpr DataClass DC_OWN_HOUSE = 25;
constexpr DataClass DC_OWN_GARAGE = 27;
constexpr DataClass DC_OWN_LAND = 29;
constexpr DataClass DC_OWN_AGENCY = 31;

// The questions the code asks of a data class.
// An offer or a demand of an estate kind (1-10).
constexpr bool IsEstateDataClass(int dataClass) { return dataClass >= DC_COMMERCE && dataClass <= DC_LAND_DEMAND; }
// An offer of an estate kind: 1, 3, 5, 7, 9.
constexpr bool IsOfferDataClass(int dataClass) { return IsEstateDataClass(dataClass) && dataClass % 2 == 1; }
// A demand: 2, 4, 6, 8, 10.
constexpr bool IsDemandDataClass(int dataClass) { return IsEstateDataClass(dataClass) && dataClass % 2 == 0; }
// A private advert of an estate kind: 21, 23, 25, 27, 29.
constexpr bool IsOwnEstateDataClass(int dataClass) {
    return dataClass >= DC_OWN_COMMERCE && dataClass <= DC_OWN_LAND && dataClass % 2 == 1;
}
// The demand class of an offer class and the offer class of a demand class (3 and 4).
constexpr DataClass CounterpartDataClass(DataClass dataClass) {
    return IsOfferDataClass(dataClass) ? DataClass(dataClass + 1) : DataClass(dataClass - 1);
}
// The offer classes in code order.
inline constexpr std::array<DataClass, 5> kOfferDataClasses{DC_COMMERCE, DC_FLAT, DC_HOUSE, DC_GARAGE, DC_LAND};

constexpr SectionDataClass SECTION_COMMERCE = 1;   // 1-2
constexpr SectionDataClass SECTION_LIVING = 255;   // 3-10
constexpr SectionDataClass SECTION_CONTACTS = 11;  // 11, 13
constexpr SectionDataClass SECTION_OWN = 254;      // 21-29

// Every data class that has a table, in code order.
const std::array<DataClass, 18>& AllDataClasses();

// 0 for codes above 10, 1 for an offer (odd), 2 for a demand (even).
int GetDataClassKind(DataClass dataClass);
// "FLAT" for 3; empty for a code that names no table.
QString DataClassToTableName(DataClass dataClass);
// Exact, case-sensitive; 0 when no table has that name.
DataClass TableNameToDataClass(const QString& tableName);
// "FO" for 3 (file names, window keys); empty for other codes.
QString DataClassToShortCode(DataClass dataClass);
// Caption of the section of a data class, or of a section code (255, 254).
QString DataClassSectionCaption(int code);
// Caption of the kind of a data class, or of a section code (255, 254).
QString DataClassCaption(int code);

// Case forms of the record noun: 11 client, 13 organisation, other odd codes object,
// other even codes demand.
QString DataClassNameGenitive(DataClass dataClass);
QString DataClassNameAccusative(DataClass dataClass);
QString DataClassNamePlural(DataClass dataClass);
QString DataClassNameDative(DataClass dataClass);
QString DataClassNameInstrumental(DataClass dataClass);
QString DataClassNamePluralInstrumental(DataClass dataClass);
// 1 (masculine) or 2 (feminine): chooses "этому" or "этой".
int DataClassGender(DataClass dataClass);

// The section of a data class or section code; raises EInvalidArgument for a code
// outside every section.
SectionDataClass ParentDataClass(int code);

// 0 "Частные", 1 "Посредники", 2 "Агентства"; empty otherwise.
QString AdvertTypeCaption(int advertType);
// Documents sub-folder, Windows form with "\" between the levels; empty for other codes.
QString DataClassFolderName(DataClass dataClass);

// Photo kinds 1-4.
QString PhotoKindCaption(int photoKind);
QString PhotoKindCode(int photoKind);
// "IMG_PHOTO" 1, "IMG_PLAN" 2, "IMG_MAP" 3, "IMG_PRIVATE" 4, empty 0, anything else -1.
int PhotoKindByImageName(const QString& imageName);

// One stored size of a photo: the column that keeps it and its box in pixels.
struct TPhotoParam {
    QString name;
    int width = 0;
    int height = 0;
    bool operator==(const TPhotoParam&) const = default;
};
using TPhotoParams = std::array<TPhotoParam, 4>;

// PHOTO_LIST, PHOTO_VIEW, PHOTO_THUMB, PHOTO_CARD; all empty for a class without photos.
TPhotoParams GetPhotoParams(DataClass dataClass);
// The PHOTO_VIEW box.
void GetPhotoViewSize(DataClass dataClass, int& width, int& height);

// The shared placeholder pictures ("MOCK_COMPANY", "MOCK_CONTACT", "MOCK_PHOTO",
// "MOCK_PLAN"): loaded once when the main window is made, freed at the end.
// Answers false when a picture could not be read.
bool LoadPlaceholderPictures();
void FreePlaceholderPictures();
// 11 -> contact, 13 -> company, 1-10 and 21-29 with photo kind 1 -> photo and with
// kind 2 -> plan; any other combination (or pictures not loaded) leaves it unchanged.
void AssignPlaceholderPicture(QImage& picture, DataClass dataClass, int photoKind);
