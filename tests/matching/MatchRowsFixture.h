#pragma once

// A small in-memory reference set, openness levels and current user for the match-row
// tests; no database is attached.

#include "core/data/CurrentUser.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "firebird/Database.h"
#include "firebird/Transaction.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

#include <memory>

inline const QString N = QStringLiteral("\u00A0");

inline QString U(const char* text) {
    return QString::fromUtf8(text);
}

class MatchRowsTest : public ::testing::Test {
public:
    static constexpr int kRegion = 10;
    static constexpr int kCity = 101;
    static constexpr int kRefCity = 101;
    // People: the current user 7 and his colleague 8 work for agency 1 (filial 21); 9 works
    // for agency 2, which shows its agents, 10 for agency 3, which shows its filials, 11
    // for agency 4, which shows itself, 12 for agency 5, which hides its contacts.
    static constexpr int kUser = 7;
    static constexpr int kColleague = 8;
    static constexpr int kOwnAgency = 1;
    static constexpr int kOwnFilial = 21;

protected:
    void SetUp() override {
        m_savedUser = CurrentUser();
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = kUser;
        CurrentUser().AgencyId = kOwnAgency;
        CurrentUser().FilialId = kOwnFilial;

        m_refs = std::make_unique<TReferenceList>(m_tr);
        TReferenceList::setInstance(m_refs.get());
        m_levels = std::make_unique<TPublicLevelList>(m_tr);
        TPublicLevelList::setInstance(m_levels.get());

        // Money and units; the period 3 reads differently in the living and commercial books.
        add(0, 31, 1, "руб.");
        add(0, 31, 1172, "руб.");
        add(0, 34, 1, "руб.");
        add(0, 34, 1180, "руб.");
        add(0, 44, 3, "в сутки");
        add(0, 32, 3, "в месяц");
        add(0, 33, 1177, "кв.м.");
        add(0, 33, 1178, "сот.");
        // Kinds and equipment.
        add(0, 1, 40, "Офис");
        add(0, 1, 41, "Склад");
        add(0, 43, 2, "Кирпич");
        add(0, 77, 5, "Металлический");
        add(0, 94, 6, "ИЖС");
        add(0, 111, 1, "Кухня");
        add(0, 112, 1, "Холодильник");
        add(0, 112, 2, "Стиральная машина");
        // Location.
        add(0, RefKind::Cities, kCity, "Москва", kRegion);
        add(kRegion, RefKind::Subregions, 5, "Одинцовский р-н");
        add(kRegion, RefKind::Localities, 500, "Ивановка");
        add(kRegion, RefKind::Localities, 501, "Петровское-Разумовское-Заречное"); // 31 characters
        add(kRegion, RefKind::Localities, 502, "Верхние Лихоборы на Яузе");        // 24 characters
        add(kRegion, RefKind::Localities, 503, "Кузьминки-Выхино");                // 16 characters
        add(kCity, RefKind::Districts, 10, "ЦАО", 0, {{0, "Центральный"}, {1, "Тверской"}});
        add(kCity, RefKind::Districts, 11, "САО", 0, {{0, "Северный"}, {1, "Беговой"}});
        add(kCity, RefKind::Streets, 20, "Ленина ул.");
        // People: agencies (phone in VAL, e-mail, show level, contacts hidden), filials, users
        // (phone in ABBR, e-mail).
        add(0, RefKind::Agencies, 1, "Наше агентство", 0, {{1, "own@own.ru"}, {2, "3"}}, "100-00-00");
        add(0, RefKind::Agencies, 2, "Агентство Агент", 0, {{1, "ag2@x.ru"}, {2, "3"}}, "200-00-00");
        add(0, RefKind::Agencies, 3, "Агентство Филиал", 0, {{1, "ag3@x.ru"}, {2, "2"}}, "300-00-00");
        add(0, RefKind::Agencies, 4, "Агентство Офис", 0, {{1, "ag4@x.ru"}, {2, "1"}}, "400-00-00");
        add(0, RefKind::Agencies, 5, "Агентство Скрытое", 0, {{1, "ag5@x.ru"}, {2, "1"}, {3, "True"}},
            "500-00-00");
        add(0, RefKind::Filials, 31, "Филиал", 0, {{1, "filial@x.ru"}}, "333-33-33");
        user(7, "Иванов Иван", "8 (911) 111-11-11", "ivanov@own.ru");
        user(8, "Петров Пётр", "8 (922) 222-22-22", "petrov@own.ru");
        user(9, "Сидоров Сидор", "8 (933) 333-33-33", "sidorov@x.ru");
        user(10, "Кузнецов Кузьма", "944-44-44", "kuz@x.ru");
        user(11, "Смирнов Семён", "955-55-55", "smirnov@x.ru");
        user(12, "Скрытов Савва", "966-66-66", "skrytov@x.ru");
    }

    void TearDown() override {
        TReferenceList::setInstance(nullptr);
        TPublicLevelList::setInstance(nullptr);
        CurrentUser() = m_savedUser;
    }

    // An entry of the book (city, kind), creating the book; extras are (index 0-4, text).
    void add(int city, int kind, qint64 id, const char* name, qint64 parent = 0,
             std::initializer_list<std::pair<int, const char*>> extras = {}, const char* val = "",
             const char* abbr = "") {
        TReference* book = m_refs->FindReference(city, kind);
        if (!book)
            book = m_refs->AddReference(city, kind, 0);
        TReferenceItem* item = book->Add();
        item->ID = id;
        item->PARENT_ID = parent != 0 ? parent : kind;
        item->NAME = QString::fromUtf8(name);
        item->VAL = QString::fromUtf8(val);
        item->ABBR = QString::fromUtf8(abbr);
        for (const auto& [i, text] : extras)
            item->EXTRA[size_t(i)] = QString::fromUtf8(text);
    }

    void user(qint64 id, const char* name, const char* phone, const char* mail) {
        add(0, RefKind::Users, id, name, 0, {{1, mail}}, "", phone);
    }

    void level(qint64 id, const char* fields) {
        TPublicLevel* l = m_levels->Add();
        l->ID = id;
        l->Fields = QString::fromUtf8(fields);
    }

    fb::Database m_db; // never attached
    fb::Transaction m_tr{m_db};
    std::unique_ptr<TReferenceList> m_refs;
    std::unique_ptr<TPublicLevelList> m_levels;
    TCurrentUser m_savedUser;
};
