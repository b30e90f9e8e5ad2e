#pragma once

#include "core/base/DataClasses.h"
#include "core/data/References.h"
#include "firebird/Database.h"
#include "firebird/Transaction.h"
#include "matching/ObjectParams.h"

#include <QString>

#include <vector>

// The region and city of the fixtures' demands and reference books.
constexpr int kRegionId = 10;
constexpr int kCityId = 101;

// A reference list of its own, installed as the global one while it lives: localities 5
// "Луговое", 8 "Д'Артаньяново" and 9 "Сосны" of region 10 (full name in attribute 10) and
// street 7 "Ленина" of city 101 (bare name in attribute 6).
class TestReferences {
public:
    TestReferences();
    ~TestReferences();

private:
    fb::Database m_db; // never attached: the books are filled by hand
    fb::Transaction m_tr{m_db};
    TReferenceList m_list{m_tr};
};

// One column of a fixture record: its value as SQL writes it and as a parameter text.
struct FixtureValue {
    const char* column;
    QString text;
    bool quoted = false; // written as a string literal
};

// Every wish of a demand of that DataClass (2, 4, 6, 8, 10) filled, as the select list of
// its provider names the columns (STATE_NPP for the state's order number 3).
std::vector<FixtureValue> FullDemand(DataClass dataClass);

// The values as the parameter list of the source object.
TObjectParamList ParamsOf(const std::vector<FixtureValue>& values);
// The same list without one parameter.
TObjectParamList ParamsWithout(const std::vector<FixtureValue>& values, const char* column);
// Replaces (or adds) one value.
void SetValue(std::vector<FixtureValue>& values, const char* column, const QString& text);
