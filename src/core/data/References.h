#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace fb {
class Transaction;
}

class TIdList;

// Attribute numbers of a reference entry; every lookup, filter and fill names one.
enum TReferenceField : quint8 {
    rfID = 1,
    rfNPP = 2,
    rfPARENT_ID = 3,
    rfNAME = 4,
    rfABBR = 5,
    rfVAL = 6,
    rfEXTRA_1 = 7,
    rfEXTRA_2 = 8,
    rfEXTRA_3 = 9,
    rfEXTRA_4 = 10,
    rfEXTRA_5 = 11,
};

// Reference kinds that the program builds itself or treats specially.
namespace RefKind {
constexpr int Location = -1; // the special values refid::NotSpecified, DoesNotMatter, NotPresent
constexpr int PartnerSites = 114;
constexpr int CityMarker = 1000;
constexpr int Regions = 1001;
constexpr int Subregions = 1002;
constexpr int Cities = 1003;
constexpr int Districts = 1004;
constexpr int Metro = 1005;
constexpr int Streets = 1006;
constexpr int Users = 1007;
constexpr int ExcelTemplates = 1008;
constexpr int Currencies = 1009;
constexpr int Agencies = 1010;
constexpr int Filials = 1011;
constexpr int MicroDistricts = 1012;
constexpr int LiveComplexes = 1013;
constexpr int TradeOfficeCenters = 1014;
constexpr int GarageCooperatives = 1015;
constexpr int LandCooperatives = 1016;
constexpr int Localities = 1018;
constexpr int GisStreets = 1019;
constexpr int Developers = 1021;
constexpr int PublicLevels = 2003;
} // namespace RefKind

// One entry of a book.
class TReferenceItem {
public:
    qint64 ID = 0;
    qint16 NPP = 0;
    qint64 PARENT_ID = 0;
    QString NAME;
    QString ABBR;
    QString VAL;
    std::array<QString, 5> EXTRA; // EXTRA_1 .. EXTRA_5

    // Numbers as decimal text; empty outside 1..11.
    QString GetText(int field) const;
    // Text attributes parsed as a decimal; 0 when no number or outside 1..11.
    qint64 GetInt(int field) const;
    // Text attributes through TextToFloatAny; 0 outside 1..11.
    double GetFloat(int field) const;
};

// One book: the entries of one kind for one city key (0 = the general book).
class TReference {
public:
    TReference(int city, int kind, quint8 level) : City(city), Kind(kind), Level(level) {}

    int City;
    int Kind;
    quint8 Level;         // location level of the fill rules (1..4), 0 for plain books
    bool PerCity = false; // general book of a kind that also has city books
    bool HasChildren = false;

    int Count() const { return int(m_items.size()); }
    // EListError for a position outside the book.
    TReferenceItem* GetItem(int index) const;
    TReferenceItem* FindById(qint64 id) const;
    int IndexOfId(qint64 id) const;

    TReferenceItem* Add();
    // Stable sort of the entries by name with the Russian collation, letter case counting.
    void SortByName();

private:
    std::vector<std::unique_ptr<TReferenceItem>> m_items;
};

// Targets of the fill operations: the item list of a combo or check-list box (a string
// list with a parallel TIdList), a check tree, a two-list chooser or the abbreviation
// list of the Excel export. Choice controls implement this.
class TFillTarget {
public:
    virtual ~TFillTarget() = default;
    // String lists get the "-" line, indented child lines and the caller's id list;
    // choosers keep their ids themselves.
    virtual bool IsStringList() const { return false; }
    virtual void Clear() = 0;
    // child: the entry is not top-level in its book; a check tree nests it under the
    // last top-level entry.
    virtual void AddItem(const QString& text, qint64 id, bool child) = 0;
    // Check trees open every node; others ignore it.
    virtual void FullExpand() {}
};

// A string-list target: the lines of a choice control or a scratch list.
class TFillStrings : public TFillTarget {
public:
    bool IsStringList() const final { return true; }
    virtual int Count() const = 0;
    virtual QString Item(int index) const = 0;
    virtual void Delete(int index) = 0;
};

// A plain string list.
class TStringListTarget : public TFillStrings {
public:
    void Clear() override { Lines.clear(); }
    void AddItem(const QString& text, qint64, bool) override { Lines.append(text); }
    int Count() const override { return int(Lines.size()); }
    QString Item(int index) const override { return Lines.at(index); }
    void Delete(int index) override { Lines.removeAt(index); }

    QStringList Lines;
};

using TKeyFields = QList<quint8>;
using TKeyValues = QStringList;
// The test of FillWhere: (entry, values text) -> whether the entry is listed.
using TFillTest = std::function<bool(const TReferenceItem&, const QString&)>;

// Every book of the installation, owned; one global instance lives from start-up to exit.
class TReferenceList {
public:
    explicit TReferenceList(fb::Transaction& tr);
    ~TReferenceList();
    TReferenceList(const TReferenceList&) = delete;
    TReferenceList& operator=(const TReferenceList&) = delete;

    // The global instance while one exists.
    static TReferenceList* instance();
    static void setInstance(TReferenceList* list);

    fb::Transaction& transaction() const { return m_tr; }
    // Set by the last loader that failed, cleared by every loader.
    bool Error() const { return m_error; }
    int Count() const { return int(m_books.size()); }
    TReference* Book(int index) const { return m_books.at(size_t(index)).get(); }
    void Clear();

    // Clears the list and runs the eleven loaders in order, stopping after a failure.
    void LoadAll();
    // Agencies, filials and users in that order, stopping at the first failure.
    void ReloadAgencies();
    void ReloadPublicLevels();
    void ReloadExcelTemplates();
    // The DataClasses that the partner sites of the city's book accept.
    void LoadPartnerSites(int city);

    // The book of exactly that key; nullptr when absent.
    TReference* FindReference(int city, int kind) const;
    // The book that serves a city: its own, its region's or the general one.
    TReference* GetReference(int city, int kind) const;
    bool HasCityReferences(int city) const;
    TReference* AddReference(int city, int kind, quint8 level);
    void DeleteReference(int city, int kind);

    // cache: optional "id=text" lines asked first.
    QString GetValueText(int city, int kind, qint64 id, int field, const QStringList* cache = nullptr) const;
    qint64 GetValueInt(int city, int kind, qint64 id, int field) const;
    double GetValueFloat(int city, int kind, qint64 id, int field) const;
    // EListError for a position outside the served book.
    qint64 GetValueByIndex(int city, int kind, int index, int field) const;
    qint64 GetValueByKeys(int city, int kind, const TKeyFields& keys, const TKeyValues& values,
                          int field) const;
    // Texts of the "|"-separated ids joined by ", "; a listed parent hides its listed children.
    QString GetValuesText(int city, int kind, const QString& ids, int field,
                          const QStringList* cache = nullptr) const;

    void Fill(TFillTarget& target, TIdList* ids, int city, int kind, quint8 mode, int textField = rfNAME,
              int idField = rfID, bool dash = false) const;
    void FillWhere(TFillTarget& target, TIdList* ids, int city, int kind, quint8 mode, int textField,
                   int idField, int filterField, const QString& values, bool dash, bool contains,
                   const TFillTest& test = {}) const;
    void AddItems(TFillTarget& target, TIdList* ids, int city, int kind, quint8 mode, int textField,
                  int idField, int filterField, const QString& values, bool dash, bool contains,
                  const TFillTest& test = {}) const;

private:
    template <typename F> void runLoader(const QString& sql, F&& body);
    TReference* obtain(int city, int kind, quint8 level);
    TReference* bookFor(int city, int kind, qint64 id) const;
    void loadReference();
    void loadRegions();
    void loadAddress1();
    void loadAddress2();
    void loadGisEqual();
    void loadCurrencies();
    void loadAgencies();
    void loadFilials();
    void loadUsers();

    static quint64 bookKey(int city, int kind) { return (quint64(quint32(city)) << 32) | quint32(kind); }

    fb::Transaction& m_tr;
    std::vector<std::unique_ptr<TReference>> m_books;
    // The first book of each city and kind: the grids look books up for every cell they show.
    QHash<quint64, TReference*> m_bookIndex;
    bool m_error = false;
};

// The global reference list; raises EInvalidOperation when none exists.
TReferenceList& References();
