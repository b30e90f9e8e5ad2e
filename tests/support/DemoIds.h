#pragma once

#include <QtGlobal>

// Records of the demo agency (db/demo) that tests refer to by name.
namespace dvtest::demo {

constexpr int kIvanov = 102;              // agent IVANOV, the usual login
constexpr int kAgentWithoutAccount = 104; // an agent of the agency with no account on this computer
constexpr int kNovosibirskRegion = 54;
constexpr int kNovosibirsk = 5401;

constexpr qint64 kRomashka = 1020000101; // IVANOV's company «ООО «Ромашка»», shown as «Ромашка»
constexpr qint64 kOrlov = 1020000102;    // IVANOV's «Орлов Андрей Викторович», mobile «+7 (913) 501-11-11»
constexpr qint64 kBelova = 1020000103;   // IVANOV's «Белова Марина Сергеевна», mobile «+7 (913) 502-22-22»
constexpr qint64 kCommerce = 1020000106; // IVANOV's commercial offer
constexpr qint64 kFlat1 = 1020000108;    // IVANOV's "Кв-1"
constexpr qint64 kGarage = 1020000112;   // IVANOV's garage offer
// IVANOV's demands "КвЗ-1", "ДЗ-1", "ГЗ-1" and "УЗ-1", for sale.
constexpr qint64 kFlatDemand1 = 1020000109;
constexpr qint64 kHouseDemand1 = 1020000111;
constexpr qint64 kGarageDemand1 = 1020000113;
constexpr qint64 kLandDemand1 = 1020000115;

constexpr qint64 kFlatsSheet = 1010000051; // the sheet "Квартиры" of the demo's Excel template

} // namespace dvtest::demo
