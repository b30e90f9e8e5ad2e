#pragma once

// The reference kinds and entries (rows of REFERENCE) that the code tests by id. The server
// sends the same ids to every installation; each is named here once, beside the row of the
// demo agency that inserts it (db/demo/030-reference.sql: ID, CITY_ID, PARENT_ID, ...).
namespace refkind {
constexpr int PriceCurrency = 31; // (31, 0, 0, 0, 'Валюта цены')
constexpr int RentCurrency = 34;  // (34, 0, 0, 0, 'Валюта аренды')
constexpr int ObjectStatus = 123; // (123, 0, 0, 0, 'Статус объекта')
} // namespace refkind

namespace refid {
// Purposes of commercial premises (kind 1).
constexpr int PurposeProduction = 1006; // (1006, 0, 1, 1, 'Производственное')
constexpr int PurposeComplex = 1008;    // (1008, 0, 1, 5, 'Имущественный комплекс')
constexpr int PurposeGround = 1009;     // (1009, 0, 1, 6, 'Земельный участок')
// Currencies of the price (kind 31) and of the rent (kind 34).
constexpr int PriceRouble = 1172; // (1172, 0, 31, 1, 'руб.')
constexpr int PriceDollar = 1173; // (1173, 0, 31, 2, '$')
constexpr int PriceEuro = 1174;   // (1174, 0, 31, 3, '€')
constexpr int RentRouble = 1180;  // (1180, 0, 34, 1, 'руб.')
constexpr int RentDollar = 1181;  // (1181, 0, 34, 2, '$')
constexpr int RentEuro = 1182;    // (1182, 0, 34, 3, '€')
// The rent period "в год" (kind 32).
constexpr int RentPerYear = 1176; // (1176, 0, 32, 2, 'в год')
// Area units (kind 33).
constexpr int SquareMetre = 1177; // (1177, 0, 33, 1, 'Квадратный метр')
constexpr int Sotka = 1178;       // (1178, 0, 33, 2, 'Сотка')
// Ways of sale (kind 35).
constexpr int Auction = 1183; // (1183, 0, 35, 2, 'Аукцион')
constexpr int Bidding = 1184; // (1184, 0, 35, 3, 'Торги')
// The wish "Нужно" of a demand's features (kind 37).
constexpr int Wanted = 1194; // (1194, 0, 37, 1, 'Нужно')
// The form of payment "Частично наличными" (kind 17).
constexpr int PartlyCash = 1112; // (1112, 0, 17, 2, 'Частично наличными')
// The intermediary's conditions "По договору" (kind 93).
constexpr int ByAgreement = 1459; // (1459, 0, 93, 1, 'По договору')
// The floor wishes of a demand (kind 40).
constexpr int FloorNotFirst = 1245;            // (1245, 0, 40, 1, 'Не первый')
constexpr int FloorNotLast = 1246;             // (1246, 0, 40, 2, 'Не последний')
constexpr int FloorNeitherFirstNorLast = 1342; // (1342, 0, 40, 3, 'Не первый и не последний')
constexpr int FloorFirstOnly = 1343;           // (1343, 0, 40, 4, 'Только первый')
constexpr int FloorLastOnly = 1344;            // (1344, 0, 40, 5, 'Только последний')
// The object status "Сдан до" (kind 123), which asks for the date the rent ends.
constexpr int RentedUntil = 1744; // (1744, 0, 123, 4, 'Сдан до')
} // namespace refid
