/*
 * Provides a gtest fixture for the field-text formatters. SetUp builds reference books and
 * openness levels in memory over a transaction object, installs them as the global instances the
 * formatters read, and sets the current user and the simplified-address setting. TearDown clears
 * the instances and restores both saved values. Tests extend the books with add and level, and
 * build rows with Row, which tags each row with the test city and the level "ALL".
 */
#pragma once

// A small reference set, openness levels and the current user for the field-text tests;
// every book is built in memory, no database is attached.

#include "core/data/CurrentUser.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"
#include "firebird/Database.h"
#include "firebird/Transaction.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

#include <memory>

// A single no-break space, the separator the money texts place before the currency and the unit.
inline const QString N = QStringLiteral("\u00A0");

class FieldTextsTest : public ::testing::Test {
public:
    static constexpr int kRegion = 77;
    static constexpr int kCity = 100;
    // IDs of the two openness levels set up below; a row selects one by putting the number in its
    // description.
    static constexpr qint64 kLevelStreetHidden = 5;
    static constexpr qint64 kLevelStreetShown = 6;

protected:
    void SetUp() override {
        // The user and the setting are saved before they are changed, so TearDown can put back
        // whatever the previous test left. SimplifiedAddressMode is forced off so each test starts
        // with full addresses. User 7 and agency 1 match entries added below.
        m_savedUser = CurrentUser();
        m_savedSimplified = ProgramSettings().SimplifiedAddressMode;
        ProgramSettings().SimplifiedAddressMode = false;
        CurrentUser().Id = 7;
        CurrentUser().AgencyId = 1;

        // The lists are owned here and installed by raw pointer. TearDown runs before the fixture
        // is destroyed and clears the instances, so no formatter is left pointing at a freed list.
        m_refs = std::make_unique<TReferenceList>(m_tr);
        TReferenceList::setInstance(m_refs.get());
        m_levels = std::make_unique<TPublicLevelList>(m_tr);
        TPublicLevelList::setInstance(m_levels.get());

        // Money.
        add(0, 31, 1, "Рубль", "руб.", "1");
        // Kind 31 names sale currencies and kind 34 names rent currencies. The VAL of dollar 2 is
        // the factor the auction texts multiply by, while conversions take their rates from the
        // Currencies book below.
        add(0, 31, 2, "Доллар", "$", "3");
        add(0, 34, 1, "Рубль", "р.");
        // Period books: as the money table shows, commercial rent texts read period 1 from kind 32
        // ("в месяц"), and the living demand rent reads it from kind 44 ("в сутки").
        add(0, 32, 1, "в месяц");
        add(0, 44, 1, "в сутки");
        // VAL is the factor ConvertAmount compares between area units: 10 per unit 1178 becomes
        // 0.1 per unit 1177.
        add(0, 33, 1177, "кв. метр", "м²", "1");
        add(0, 33, 1178, "сотка", "сот.", "100");
        // Rates for ConvertAmount: 90 for dollar 2 against 1 for rouble 1. Currency 3 has rate 0
        // for the zero-target case.
        add(0, RefKind::Currencies, 1, "RUB", "", "1");
        add(0, RefKind::Currencies, 2, "USD", "", "90");
        add(0, RefKind::Currencies, 3, "XXX", "", "0");
        // Address: regions and cities in the general books, the rest per region or city.
        add(0, RefKind::Regions, kRegion, "Московская обл.");
        // The city's ABBR "г." prefixes its name in map addresses, and its parent links it to the
        // region.
        add(0, RefKind::Cities, kCity, "Москва", "г.", {}, kRegion);
        // Subregion and locality books are keyed by the region, and district and street books by
        // the city, through the first argument.
        add(kRegion, RefKind::Subregions, 5, "Одинцовский р-н");
        add(kRegion, RefKind::Subregions, 6, "Истринский р-н");
        add(kRegion, RefKind::Localities, 500, "Ивановка д.");
        add(kRegion, RefKind::Localities, 501, "Петровское с.");
        // Passing the kind as parent stores the same value that 0 would, marking a top-level
        // district. Арбат's parent 10 turns its district text into "Арбат (Центральный)".
        add(kCity, RefKind::Districts, 10, "Центральный", {}, {}, RefKind::Districts);
        add(kCity, RefKind::Districts, 11, "Арбат", {}, {}, 10);
        add(kCity, RefKind::Streets, 20, "Тверская ул.");
        add(kCity, RefKind::Streets, 21, "Арбат ул.");
        // People.
        add(0, RefKind::Users, 7, "Иванов Иван", "111-11-11", {}, 0, {{1, "ivanov@own.ru"}});
        add(0, RefKind::Users, 8, "Петров Пётр", "222-22-22", {}, 0, {{1, "petrov@x.ru"}});
        add(0, RefKind::Agencies, 1, "Наше агентство", {}, "100-00-00", 0, {{1, "own@own.ru"}, {2, "3"}});
        add(0, RefKind::Agencies, 2, "Филиальное", {}, "200-00-00", 0, {{1, "ag2@x.ru"}, {2, "2"}});
        add(0, RefKind::Agencies, 3, "Общее", {}, "300-00-00", 0, {{1, "ag3@x.ru"}, {2, "1"}});
        add(0, RefKind::Agencies, 4, "Скрытное", {}, "400-00-00", 0, {{1, "ag4@x.ru"}, {2, "3"}, {3, "True"}});
        add(0, RefKind::Agencies, 5, "Строчное", {}, "500-00-00", 0, {{1, "ag5@x.ru"}, {2, "3"}, {3, "true"}});
        add(0, RefKind::Filials, 21, "Филиал", {}, "333-33-33", 0, {{1, "filial@x.ru"}});

        // Field lists put a pipe on both sides of every name. Level 5 lacks STREET_ID, OFFICE_NUM
        // and LONGITUDE. Level 6 lacks ADDRESS_NOTE and DISTRICT_ID.
        level(kLevelStreetHidden, "|BUILDING_NUM|ADDRESS_NOTE|DISTRICT_ID|LATITUDE|");
        level(kLevelStreetShown, "|STREET_ID|BUILDING_NUM|LATITUDE|LONGITUDE|");
    }

    void TearDown() override {
        // The instances are cleared before the unique_ptrs release the lists; after that the saved
        // user and setting are put back.
        TReferenceList::setInstance(nullptr);
        TPublicLevelList::setInstance(nullptr);
        CurrentUser() = m_savedUser;
        ProgramSettings().SimplifiedAddressMode = m_savedSimplified;
    }

    // Adds an entry to the book (city, kind), creating the book; extras are (index 0-4, text).
    void add(int city, int kind, qint64 id, const char* name, const char* abbr = "", const char* val = "",
             qint64 parent = 0, std::initializer_list<std::pair<int, const char*>> extras = {}) {
        // The book for (city, kind) is created on first use, so a test may add to a book that
        // SetUp never made.
        TReference* book = m_refs->FindReference(city, kind);
        if (!book)
            book = m_refs->AddReference(city, kind, 0);
        TReferenceItem* item = book->Add();
        item->ID = id;
        // A parent of 0 stores the kind itself, which marks a top-level entry.
        item->PARENT_ID = parent != 0 ? parent : kind;
        item->NAME = QString::fromUtf8(name);
        item->ABBR = QString::fromUtf8(abbr);
        item->VAL = QString::fromUtf8(val);
        for (const auto& [i, text] : extras)
            item->EXTRA[size_t(i)] = QString::fromUtf8(text);
    }

    void level(qint64 id, const char* fields) {
        TPublicLevel* l = m_levels->Add();
        l->ID = id;
        l->Fields = QString::fromUtf8(fields);
    }

    // Declaration order matters here. m_tr is built from m_db, and the lists created in SetUp are
    // built over m_tr, so the database is constructed first and destroyed last.
    fb::Database m_db;
    fb::Transaction m_tr{m_db};
    std::unique_ptr<TReferenceList> m_refs;
    std::unique_ptr<TPublicLevelList> m_levels;
    TCurrentUser m_savedUser;
    bool m_savedSimplified = false;
};

// A row that sees every field, with the city key of the test city.
inline TMemoryFieldRow Row(std::initializer_list<std::pair<QString, QVariant>> values) {
    // Level "ALL" makes every column visible; the tag carries the test city's key.
    TMemoryFieldRow row(values);
    row.SetTag(FieldTextsTest::kCity);
    row.SetDescription(QStringLiteral("ALL"));
    return row;
}
