#pragma once

#include "core/base/DataClasses.h"

#include <QString>

#include <array>
#include <memory>
#include <span>
#include <vector>

class TCSVRow;
class TReferenceList;

// What the row parsers read from a column; a kind's list names the column of each role it has.
enum class TImportRole : quint8 {
    ExternalId,
    RegDate,
    OfferType,
    Region,
    Subregion,
    City,
    Locality,
    District,
    Street,
    HouseNumber,
    CommissionAmount,
    CommissionPercent,
    State,
    ElectroNot,
    ElectroVoltage,
    ElectroPower,
    ElectroReserve,
    Client,
    ClientName,
    ClientPhones,
    Comment,
    Mls,
    Price,        // living kinds
    Rent,         // living kinds
    Purpose,      // commerce
    WithBusiness, // commerce
    BusinessType, // commerce
    OfficeNumber, // commerce
    SquareHouse,  // commerce: the premises; land: the building
    SquareGround, // commerce, house, land
    PriceFull,    // commerce
    PriceM2,      // commerce
    RentM2,       // commerce
    RentFull,     // commerce
    Floor,        // commerce: floors and ranges; flat: floor and storeys
    Heat,
    Water,
    Sewerage,
    Railway,
    FlatNumber,
    RoomCount,
    NewBuilding,
    Delivery,
    InCommunal,
    FlatType,
    Planning,
    BuildingMaterial,
    Squares, // total / living / kitchen
    Phone,   // flat: a book; house: a flag
    PhoneCount,
    Toilet,
    ToiletCount,
    BalconyCount,
    LoggiaCount,
    Furniture,
    Appliances,
    HouseType,
    HousePart,
    BuildingFloor,
    BathHouse,
    Pool,
    Garage,
    OtherBuilding,
    Gas,
    GarageType,
    PlacingType,
    Length,
    Width,
    Height,
    Area, // garage
    Cellar,
    RepairPit,
    LandType,
    BuildingType,
    RemoteHighway,
    RoadCovering,
    RoadWinter,
    SettlementType,
    Count_
};

// One column of an import file.
class TImportColumn {
public:
    QString Name;        // as the header carries it
    QString Description; // written into the template; may hold "[ref]"
    int Index = -1;      // position 1..256 in the current file's header; -1 when absent
    int ReferenceKind = 0;
    bool Required = false;
};

// The columns of an import file: matched to a header line, written as a template.
class TImportColumns {
public:
    // refs: the books that "[ref]" lists; the global list when none is given.
    explicit TImportColumns(const TReferenceList* refs = nullptr);
    virtual ~TImportColumns();
    TImportColumns(const TImportColumns&) = delete;
    TImportColumns& operator=(const TImportColumns&) = delete;

    // The new column's position in the list.
    int AddColumn(const QString& name, const QString& description, bool required, int referenceKind);
    int Count() const { return int(m_columns.size()); }
    // EListError outside the list.
    TImportColumn* GetColumn(int position) const;
    // Letter case aside; -1 when none.
    int IndexOfName(const QString& name) const;
    TImportColumn* FindColumn(const QString& name) const;

    // Sets each column's Index from the header row and fills the three texts below.
    void MatchHeader(const TCSVRow& row);
    QString RecognizedColumns, UnrecognizedColumns, MissingColumns;

    QString GetHeaderLine(const QString& separator) const;
    // Each description in double quotes, "[ref]" replaced by the entries of the column's book
    // for the user's default city, joined by "; ".
    QString GetDescriptionLine(const QString& separator) const;

private:
    const TReferenceList* m_refs;
    std::vector<std::unique_ptr<TImportColumn>> m_columns;
};

// One row of a kind's column catalogue; the multilisting column takes its name from the caption.
struct TImportColumnDef {
    TImportRole role;
    const char16_t* name;
    const char16_t* description;
    int referenceKind;
    bool required;
};

// The columns of one kind of property, each kept under its role.
class TImportColumnsEstate : public TImportColumns {
public:
    DataClass GetDataClass() const { return m_dataClass; }
    bool ExternalIdRequired() const { return m_externalIdRequired; }
    QString GetMlsColumnName() const;
    // The column of a role; nullptr when the kind has none.
    TImportColumn* Column(TImportRole role) const;

protected:
    // externalIdRequired: the replacing mode that matches objects by external id. The kind's
    // constructor builds its columns.
    TImportColumnsEstate(DataClass dataClass, bool externalIdRequired, const QString& mlsCaption,
                         const TReferenceList* refs);
    virtual void BuildColumns() = 0;
    void AddColumns(std::span<const TImportColumnDef> defs);

private:
    DataClass m_dataClass;
    bool m_externalIdRequired;
    QString m_mlsCaption;
    std::array<int, size_t(TImportRole::Count_)> m_roles;
};

class TImportColumnsCommerce final : public TImportColumnsEstate {
public:
    TImportColumnsCommerce(bool externalIdRequired, const QString& mlsCaption,
                           const TReferenceList* refs = nullptr);

protected:
    void BuildColumns() override;
};

// The living kinds add the price and the rent of the whole object.
class TImportColumnsLiving : public TImportColumnsEstate {
protected:
    using TImportColumnsEstate::TImportColumnsEstate;
};

class TImportColumnsFlat final : public TImportColumnsLiving {
public:
    TImportColumnsFlat(bool externalIdRequired, const QString& mlsCaption,
                       const TReferenceList* refs = nullptr);

protected:
    void BuildColumns() override;
};

class TImportColumnsHouse final : public TImportColumnsLiving {
public:
    TImportColumnsHouse(bool externalIdRequired, const QString& mlsCaption,
                        const TReferenceList* refs = nullptr);

protected:
    void BuildColumns() override;
};

class TImportColumnsGarage final : public TImportColumnsLiving {
public:
    TImportColumnsGarage(bool externalIdRequired, const QString& mlsCaption,
                         const TReferenceList* refs = nullptr);

protected:
    void BuildColumns() override;
};

class TImportColumnsLand final : public TImportColumnsLiving {
public:
    TImportColumnsLand(bool externalIdRequired, const QString& mlsCaption,
                       const TReferenceList* refs = nullptr);

protected:
    void BuildColumns() override;
};

// The columns of DataClass 1, 3, 5, 7 or 9; EInvalidArgument for another code.
std::unique_ptr<TImportColumnsEstate> CreateImportColumns(DataClass dataClass, bool externalIdRequired,
                                                          const QString& mlsCaption,
                                                          const TReferenceList* refs = nullptr);

// The template of a kind: its section caption, the column names and the descriptions, each
// line ended by CR LF, ";" between the fields.
QString ImportTemplateText(const TImportColumnsEstate& columns);
// Writes the template as Windows-1251 text; EFCreateError when the file cannot be written.
void SaveImportTemplate(const QString& fileName, const TImportColumnsEstate& columns);
