/*
 * Builds an in-memory set of reference books and a current user, fake repositories for objects and
 * clients, and an ImportRun that wires columns, estate and contact entities to those fakes.
 * ImportTest::SetUp installs the user, the settings and a global TReferenceList, and TearDown
 * restores them. ImportRun owns the entities and keeps plain pointers to the fakes it hands over,
 * so tests can seed stored rows and read what was inserted, updated, linked or deleted. Parse
 * relies on the columns and entities built in the constructor.
 */
#pragma once

// A small reference set in memory with the books and fixed ids the import steps use, fake
// database sides of the import, and a run of one kind whose rows are given by column name.

#include "support/Printers.h"

#include "exchange/import/ImportKinds.h"

#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/References.h"
#include "firebird/Database.h"
#include "firebird/Transaction.h"

#include <gtest/gtest.h>

#include <QMap>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace importtest {

// Ids shared by the fakes and the tests: both fake repositories treat a row as editable only when
// kUser owns it and its toAgent is 0.
constexpr int kUser = 7;
constexpr int kOtherUser = 8;
constexpr int kAgency = 1;
constexpr int kRegion = 77;   // "Московская обл."
constexpr int kCity = 100;    // "Москва", the user's default city
constexpr int kSubregion = 5; // "Одинцовский р-н"
constexpr int kStreet = 20;   // "Ленина ул." (VAL "Ленина")
constexpr int kDistrict = 10; // "Центральный"

// The eight phone fields of a client, in slot order.
inline const char* const kPhoneKeys[8] = {"PHONE_WORK_1",   "PHONE_WORK_2",   "PHONE_WORK_3",
                                          "PHONE_MOBILE_1", "PHONE_MOBILE_2", "PHONE_MOBILE_3",
                                          "PHONE_HOME_1",   "PHONE_HOME_2"};

// Clients stored "in the database": found by any phone through the import's phone rule.
class FakeContactRepository : public TImportRepositoryContactInt {
public:
    // A stored client; phones are kept in kPhoneKeys slot order.
    struct Client {
        int agent = kUser;
        int toAgent = 0;
        QString name;
        std::array<QString, 8> phones;
    };

    explicit FakeContactRepository(const TImportContact& entity) : m_entity(entity) {}

    // Clears ID first, then compares each filled phone slot of the item, in slot order, with every
    // stored client's phones after NormalizeImportPhone. The first match sets ID and returns
    // whether that client is editable. With no match it returns true and ID 0; with failFind set
    // it returns false after clearing ID.
    bool Find(TekItemInt& item) override {
        ++finds;
        set(item, "ID", QVariant(qint64(0)));
        if (failFind)
            return false;
        for (const char* key : kPhoneKeys) {
            const QString phone = NormalizeImportPhone(text(item, key));
            if (phone.isEmpty())
                continue;
            // std::map runs through clients by ascending id, so when two clients share a phone the
            // lower id is found.
            for (const auto& [id, c] : clients)
                for (const QString& stored : c.phones)
                    if (!stored.isEmpty() && NormalizeImportPhone(stored) == phone) {
                        set(item, "ID", QVariant(id));
                        return c.agent == kUser && c.toAgent == 0;
                    }
        }
        return true;
    }
    // Ids start at 1000 and rise by one per insert; the name and all eight phones are stored.
    void Insert(TekItemInt& item) override {
        const qint64 id = nextId++;
        set(item, "ID", QVariant(id));
        Client c;
        c.name = text(item, "NAME_AS");
        for (size_t i = 0; i < 8; ++i)
            c.phones[i] = text(item, kPhoneKeys[i]);
        clients[id] = c;
        inserted << id;
    }
    void Update(TekItemInt& item) override {
        // ID must already be set by Find or Insert; an id not stored makes an empty client through
        // operator[].
        const qint64 id = m_entity.ValueOf(item, QStringLiteral("ID"))->GetAsInt64();
        // Only the phones are written back.
        for (size_t i = 0; i < 8; ++i)
            clients[id].phones[i] = text(item, kPhoneKeys[i]);
        updated << id;
    }
    void LoadPhones(TekItemInt& item) override {
        // at throws std::out_of_range for an id that is not stored.
        const Client& c = clients.at(m_entity.ValueOf(item, QStringLiteral("ID"))->GetAsInt64());
        for (size_t i = 0; i < 8; ++i)
            set(item, kPhoneKeys[i], c.phones[i]);
    }

    std::map<qint64, Client> clients;
    qint64 nextId = 1000;
    QList<qint64> inserted, updated;
    int finds = 0;
    bool failFind = false;

private:
    QString text(const TekItemInt& item, const char* key) const {
        return m_entity.ValueOf(item, QString::fromLatin1(key))->GetAsString();
    }
    void set(TekItemInt& item, const char* key, const QVariant& v) const {
        TekItemValueInt* value = m_entity.ValueOf(item, QString::fromLatin1(key));
        // Strings go through SetAsString; anything else is written through SetAsInt64.
        if (v.typeId() == QMetaType::QString)
            value->SetAsString(v.toString());
        else
            value->SetAsInt64(v.toLongLong());
    }
    // Held by reference, so the entity must outlive this repository; in ImportRun the entity is
    // given the repository through SetRepository.
    const TImportContact& m_entity;
};

// Objects stored "in the database", found by external id (stored in lower case).
class FakeEstateRepository : public TImportRepositoryEstateInt {
public:
    struct Object {
        qint64 id = 0;
        QString code;
        int agent = kUser;
        int toAgent = 0;
    };

    explicit FakeEstateRepository(const TImportEstate& entity) : m_entity(entity) {}

    // Looks up the lower-cased IMPORTING_ID after clearing ID. On a hit it copies the stored id
    // and code and returns false when the object belongs to another agent or has a toAgent. An
    // unknown id returns true with ID 0.
    bool Find(TekItemInt& item) override {
        const QString key = m_entity.ValueOf(item, QStringLiteral("IMPORTING_ID"))->GetAsString().toLower();
        m_entity.ValueOf(item, QStringLiteral("ID"))->SetAsInt64(0);
        if (!stored.contains(key))
            return true;
        const Object& o = stored[key];
        m_entity.ValueOf(item, QStringLiteral("ID"))->SetAsInt64(o.id);
        m_entity.ValueOf(item, QStringLiteral("#CODE"))->SetAsString(o.code);
        return o.agent == kUser && o.toAgent == 0;
    }
    // Ids start at 5000 and each insert takes the next one.
    void Insert(TekItemInt& item) override {
        m_entity.ValueOf(item, QStringLiteral("ID"))->SetAsInt64(nextId);
        inserted << nextId++;
    }
    void Update(TekItemInt& item) override {
        updated << m_entity.ValueOf(item, QStringLiteral("ID"))->GetAsInt64();
    }
    QString GetObjectContacts(TekItemInt& item) override {
        return links.value(m_entity.ValueOf(item, QStringLiteral("ID"))->GetAsInt64());
    }
    // Contact texts are kept by object id, and each write is counted for the tests.
    void SetObjectContacts(TekItemInt& item, const QString& text) override {
        links[m_entity.ValueOf(item, QStringLiteral("ID"))->GetAsInt64()] = text;
        ++linkWrites;
    }
    // Records the kept ids as comma text and returns whatever deleteCount the test set.
    int DeleteOld(const TIdList& exceptIds) override {
        deleteExcept = exceptIds.GetCommaText();
        return deleteCount;
    }
    // Clears ids and returns an empty text whatever the flag.
    QString CollectNotOwn(bool, TIdList& ids) override {
        ids.Clear();
        return {};
    }

    QMap<QString, Object> stored;
    QMap<qint64, QString> links;
    qint64 nextId = 5000;
    QList<qint64> inserted, updated;
    int linkWrites = 0;
    QString deleteExcept;
    int deleteCount = 0;

private:
    const TImportEstate& m_entity;
};

// One import run of a kind: its columns, object and client entities with fake database sides.
class ImportRun {
public:
    // Builds the columns for the data class, then the estate and contact entities over those
    // columns, then a fake repository for each entity, referencing it, keeping a plain pointer for
    // the tests. The entities need the columns and the fakes need the entities, so the order
    // cannot change.
    explicit ImportRun(DataClass dataClass, int mode = 0) {
        TImportRunParams params;
        params.dataClass = dataClass;
        params.userId = kUser;
        params.agencyId = kAgency;
        params.mode = mode;
        columns = CreateImportColumns(dataClass, mode == 2, TProgramSettings::MultiListingCaption);
        objects = CreateImportEstate(*columns, params);
        clients = CreateImportContact(*columns, params);
        auto objectSide = std::make_unique<FakeEstateRepository>(*objects);
        objectRepo = objectSide.get();
        objects->SetRepository(std::move(objectSide));
        auto clientSide = std::make_unique<FakeContactRepository>(*clients);
        clientRepo = clientSide.get();
        clients->SetRepository(std::move(clientSide));
        // Resets the params, then answers from buildings by (street, number, corpus). It captures
        // this, which stays valid because objects is a member of the run.
        objects->BuildingInfo = [this](int street, int number, const QString& corpus, TBuildingParams& p) {
            p = TBuildingParams();
            const auto it = buildings.find({street, number, corpus});
            if (it == buildings.end())
                return false;
            p = it->second;
            return true;
        };
    }

    // Parses one data row whose header holds exactly the given columns, into an object item
    // and a client item; returns the object item.
    TekItemInt& Parse(std::initializer_list<std::pair<QString, QString>> cells) {
        // Columns are numbered from 1 in the order given, and header and data cells share
        // positions.
        TCSVRow header, data;
        int position = 0;
        for (const auto& [name, value] : cells) {
            ++position;
            header.Set(position, name);
            data.Set(position, value);
        }
        // The header is matched again on each call, so consecutive rows may carry different column
        // sets.
        columns->MatchHeader(header);
        objects->ParseRow(data);
        clients->ParseRow(data);
        // Links the new object item to the last client item, which is the one parsed from this
        // row.
        objects->SetClientIndex(*objects->CurrentItem(), clients->Items().Count() - 1);
        return *objects->CurrentItem();
    }
    // A negative index picks the last client item.
    TekItemInt& Client(int index = -1) const {
        return *clients->Items().GetItem(index < 0 ? clients->Items().Count() - 1 : index);
    }

    QString Text(const TekItemInt& item, const char* key) const { return value(item, key)->GetAsString(); }
    qint64 Int(const TekItemInt& item, const char* key) const { return value(item, key)->GetAsInt64(); }
    double Float(const TekItemInt& item, const char* key) const { return value(item, key)->GetAsFloat(); }
    bool Bool(const TekItemInt& item, const char* key) const { return value(item, key)->GetAsBoolean(); }
    double Date(const TekItemInt& item, const char* key) const { return value(item, key)->GetAsDateTime(); }
    QString Errors(const TekItemInt& item) const { return objects->GetErrorText(item); }
    int State(const TekItemInt& item) const { return objects->GetState(item); }
    QString ClientText(const TekItemInt& item, const char* key) const {
        return clients->ValueOf(item, QString::fromLatin1(key))->GetAsString();
    }

    std::unique_ptr<TImportColumnsEstate> columns;
    std::unique_ptr<TImportEstate> objects;
    std::unique_ptr<TImportContact> clients;
    FakeEstateRepository* objectRepo = nullptr;
    FakeContactRepository* clientRepo = nullptr;
    // Keyed by the same tuple BuildingInfo builds; tests fill it before Parse.
    std::map<std::tuple<int, int, QString>, TBuildingParams> buildings;

private:
    TekItemValueInt* value(const TekItemInt& item, const char* key) const {
        return objects->ValueOf(item, QString::fromLatin1(key));
    }
};

// The reference books, the current user and his default region and city.
class ImportTest : public ::testing::Test {
protected:
    // Saves the current user and settings before changing them so TearDown can put them back. The
    // reference list is installed as the global instance before any add.
    void SetUp() override {
        m_savedUser = CurrentUser();
        m_savedSettings = UserSettings();
        CurrentUser().Id = kUser;
        CurrentUser().AgencyId = kAgency;
        UserSettings().RegionId = kRegion;
        UserSettings().CityId = kCity;
        m_refs = std::make_unique<TReferenceList>(m_tr);
        TReferenceList::setInstance(m_refs.get());

        // Each entry goes to the book of its (city, kind): regions and cities under city 0,
        // sub-regions and localities under kRegion, districts and streets under kCity.
        add(0, RefKind::Location, -1001, "Другое");
        add(0, 31, 1172, "Рубль", "руб.");
        // Places.
        add(0, RefKind::Regions, kRegion, "Московская обл.");
        add(0, RefKind::Regions, 78, "Ханты-Мансийский АО");
        add(0, RefKind::Cities, kCity, "Москва", "г.", "", kRegion);
        add(0, RefKind::Cities, 101, "Химки", "г.", "", kRegion);
        add(kRegion, RefKind::Subregions, kSubregion, "Одинцовский р-н");
        add(kRegion, RefKind::Subregions, 6, "Истринский р-н");
        // Two localities named 'Ивановка' whose extra 1 differs (5 and 6) let the tests check that
        // the sub-region decides. Extra 3 holds the full name.
        add(kRegion, RefKind::Localities, 500, "Ивановка", "", "", 0, {{1, "5"}, {3, "д. Ивановка"}});
        add(kRegion, RefKind::Localities, 501, "Ивановка", "", "", 0, {{1, "6"}, {3, "с. Ивановка"}});
        add(kRegion, RefKind::Localities, 502, "Петрово", "", "", 0, {{1, "6"}, {3, "д. Петрово-Дальнее"}});
        add(kCity, RefKind::Districts, kDistrict, "Центральный");
        add(kCity, RefKind::Districts, 11, "Арбат");
        add(kCity, RefKind::Streets, kStreet, "Ленина ул.", "ул.", "Ленина");
        add(kCity, RefKind::Streets, 21, "Мира пр-кт", "пр-кт", "Мира");
        // Plain books.
        add(0, 5, 1101, "Хорошее");
        add(0, 5, 1102, "Требует ремонта");
        add(0, 1, 1007, "Офис");
        add(0, 1, 1009, "Земельный участок");
        add(0, 1, 1010, "Торговля");
        // These two take 1010 as their parent instead of the kind, and their book is then marked
        // as having children.
        add(0, 1, 1011, "Магазин", "", "", 1010);
        add(0, 1, 1012, "Павильон", "", "", 1010);
        m_refs->FindReference(0, 1)->HasChildren = true;
        add(0, 6, 1201, "Центральное");
        add(0, 7, 1301, "Центральный водопровод");
        add(0, 8, 1311, "Центральная");
        add(0, 21, 1321, "Есть");
        add(0, 41, 1401, "Распашонка");
        add(0, 42, 1402, "Раздельная");
        add(0, 43, 1403, "Панельный");
        add(0, 109, 1501, "Есть");
        add(0, 76, 1601, "Раздельный");
        add(0, 111, 1701, "Кухня");
        add(0, 111, 1702, "Спальня");
        add(0, 112, 1801, "Холодильник");
        add(0, 64, 1364, "Частный дом");
        add(0, 64, 1365, "Коттедж");
        add(0, 65, 1651, "Есть");
        add(0, 68, 1681, "Печь");
        add(0, 77, 1771, "Капитальный");
        add(0, 78, 1781, "Отдельно стоящий");
        add(0, 94, 1941, "ИЖС");
        add(0, 95, 1951, "Дом");
        add(0, 25, 1251, "Асфальт");
    }

    void TearDown() override {
        // Unsets the global instance before m_refs is destroyed with the fixture.
        TReferenceList::setInstance(nullptr);
        CurrentUser() = m_savedUser;
        UserSettings() = m_savedSettings;
    }

    // An entry of the book (city, kind), the book made when missing; extras are (index 0-4, text).
    void add(int city, int kind, qint64 id, const char* name, const char* abbr = "", const char* val = "",
             qint64 parent = 0, std::initializer_list<std::pair<int, const char*>> extras = {}) {
        // Finds or makes the book. PARENT_ID defaults to the kind when no parent is given, and
        // each extra goes to EXTRA at its index.
        TReference* book = m_refs->FindReference(city, kind);
        if (!book)
            book = m_refs->AddReference(city, kind, 0);
        TReferenceItem* item = book->Add();
        item->ID = id;
        item->PARENT_ID = parent != 0 ? parent : kind;
        item->NAME = QString::fromUtf8(name);
        item->ABBR = QString::fromUtf8(abbr);
        item->VAL = QString::fromUtf8(val);
        for (const auto& [i, text] : extras)
            item->EXTRA[size_t(i)] = QString::fromUtf8(text);
    }

    // m_db is declared before m_tr, which is built on it, so it is constructed first and destroyed
    // last.
    fb::Database m_db;
    fb::Transaction m_tr{m_db};
    // Built on m_tr in SetUp and installed as the global instance until TearDown.
    std::unique_ptr<TReferenceList> m_refs;
    TCurrentUser m_savedUser;
    TUserSettings m_savedSettings;
};

} // namespace importtest
