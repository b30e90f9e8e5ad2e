/* Private adverts as the service delivers them, and demands with a wanted area on the map.

   Every advert kind gets one advert for each deal (sale, purchase, letting, renting), each
   processing stage group (not processed; active, with an agency or out of the adverts; sold)
   and each advert type (owners, intermediaries, agencies): 36 adverts per kind, so every advert
   list shows rows whatever the navigator and the main window's selectors say. The flats of
   Приреченск carry coordinates. Ids are the service's: kind * 100000 + number. */
SET TERM ^ ;

EXECUTE BLOCK
AS
DECLARE VARIABLE K SMALLINT;
DECLARE VARIABLE I INTEGER;
DECLARE VARIABLE G SMALLINT;
DECLARE VARIABLE MODE SMALLINT;
DECLARE VARIABLE T SMALLINT;
DECLARE VARIABLE ID BIGINT;
DECLARE VARIABLE OPERATION SMALLINT;
DECLARE VARIABLE STAGE SMALLINT;
DECLARE VARIABLE REG TIMESTAMP;
DECLARE VARIABLE PLACE SMALLINT;
DECLARE VARIABLE CITY INTEGER;
DECLARE VARIABLE SUBREGION INTEGER;
DECLARE VARIABLE LOCATION INTEGER;
DECLARE VARIABLE LOCATION_NAME VARCHAR(100);
DECLARE VARIABLE STREET INTEGER;
DECLARE VARIABLE STREET_NAME VARCHAR(100);
DECLARE VARIABLE DISTRICT VARCHAR(20);
DECLARE VARIABLE BUILDING INTEGER;
DECLARE VARIABLE CORPUS VARCHAR(10);
DECLARE VARIABLE LAT DOUBLE PRECISION;
DECLARE VARIABLE LON DOUBLE PRECISION;
DECLARE VARIABLE PRICE DOUBLE PRECISION;
DECLARE VARIABLE RENT DOUBLE PRECISION;
DECLARE VARIABLE PERIOD INTEGER;
DECLARE VARIABLE CONTACT VARCHAR(200);
DECLARE VARIABLE PHONES VARCHAR(500);
DECLARE VARIABLE URL VARCHAR(1000);
DECLARE VARIABLE WHAT VARCHAR(200);
DECLARE VARIABLE TEXT VARCHAR(2000);
DECLARE VARIABLE ROOMS SMALLINT;
DECLARE VARIABLE AREA DOUBLE PRECISION;
DECLARE VARIABLE GROUND DOUBLE PRECISION;
BEGIN
  K = 21;
  WHILE (K <= 29) DO
  BEGIN
    I = 0;
    WHILE (I < 36) DO
    BEGIN
      G = I / 9;
      MODE = MOD(I, 9) / 3;
      T = MOD(I, 3);
      ID = K * 100000 + I + 1;
      OPERATION = DECODE(G, 0, IIF(MOD(I, 2) = 0, 1, 3), 1, IIF(MOD(I, 2) = 0, 2, 6), 2, 4, 5);
      STAGE = DECODE(MODE, 0, 0, 1, DECODE(T, 0, 1, 1, 3, 4), 2);
      REG = DATEADD(-(I * 17 + K) HOUR TO TIMESTAMP '2026-12-10 10:00:00');

      /* Place: four adverts of six in Приреченск, one in Заозёрск, one in a village; land mostly
         outside the towns. */
      PLACE = MOD(I, 6);
      IF (K = 29 AND PLACE < 3) THEN
        PLACE = 5;
      SUBREGION = 0;
      LOCATION = 0;
      LOCATION_NAME = '';
      DISTRICT = '';
      CORPUS = TRIM(IIF(MOD(I, 7) = 3, 'а', ''));
      BUILDING = 1 + MOD(I * 7, 58);
      IF (PLACE <= 3) THEN
      BEGIN
        CITY = 5401;
        STREET = 540131 + MOD(I, 6);
        DISTRICT = DECODE(MOD(I, 3), 0, '540101', 1, '540102', '540103');
        SELECT NAME FROM ADDRESS1 WHERE ID = :CITY INTO :LOCATION_NAME;
      END
      ELSE IF (PLACE = 4) THEN
      BEGIN
        CITY = 5402;
        STREET = 540231 + MOD(I, 2);
        DISTRICT = '540201';
        SELECT NAME FROM ADDRESS1 WHERE ID = :CITY INTO :LOCATION_NAME;
      END
      ELSE
      BEGIN
        CITY = 0;
        SUBREGION = 5410;
        LOCATION = 5411 + MOD(I, 3);
        SELECT NAME FROM ADDRESS1 WHERE ID = :LOCATION INTO :LOCATION_NAME;
        STREET = 0;
        BUILDING = 0;
        CORPUS = '';
      END
      STREET_NAME = IIF(STREET = 0, TRIM(DECODE(MOD(I, 3), 0, 'Садовая', 1, 'Центральная', 'Лесная')),
                        (SELECT NAME FROM ADDRESS2 WHERE ID = :STREET));
      LAT = 0;
      LON = 0;
      IF ((K = 23 AND CITY = 5401) OR (K = 25 AND I = 5)) THEN
      BEGIN
        LAT = 53.33 + MOD(I, 7) * 0.005;
        LON = 83.75 + MOD(I, 5) * 0.01;
      END

      /* Deal amounts in roubles: a price for sale and purchase, a monthly rent otherwise. */
      PRICE = 0;
      RENT = 0;
      PERIOD = 0;
      IF (G <= 1) THEN
        PRICE = DECODE(K, 21, 4500000 + I * 210000, 23, 2800000 + I * 115000, 25, 3500000 + I * 160000,
                          27, 350000 + I * 15000, 650000 + I * 40000);
      ELSE
      BEGIN
        RENT = DECODE(K, 21, 45000 + I * 2500, 23, 15000 + I * 600, 25, 25000 + I * 1000,
                         27, 3000 + I * 100, 10000 + I * 500);
        PERIOD = IIF(K IN (23, 25), 1265, 1175);
      END

      CONTACT = TRIM(IIF(T = 2, DECODE(MOD(I, 2), 0, 'АН «Квартал»', 'АН «Новый адрес»'),
                DECODE(MOD(I, 8), 0, 'Ольга', 1, 'Сергей Николаевич', 2, 'Марина', 3, 'Андрей',
                                  4, 'Татьяна Петровна', 5, 'Виктор', 6, 'Елена', 'Игорь')));
      PHONES = DECODE(MOD(I, 3),
                      0, '+7 (913) ' || (200 + I) || '-' || K || '-' || LPAD(MOD(I * 37, 100), 2, '0'),
                      1, '8-913-' || (200 + I) || '-' || K || '-' || LPAD(MOD(I * 37, 100), 2, '0'),
                      '8 (3852) ' || (40 + I) || '-' || K || '-' || LPAD(MOD(I * 37, 100), 2, '0'));
      IF (MOD(I, 5) = 0) THEN
        PHONES = PHONES || '|+7 923 ' || (500 + I) || '-' || K || '-00';
      URL = TRIM(IIF(MOD(I, 2) = 0, 'https://prirechensk.doska-demo.ru/adv/', 'https://www.region-dom-demo.ru/obyavlenie/')) || ID;

      WHAT = TRIM(DECODE(K, 21, DECODE(MOD(I, 3), 0, 'офисное помещение', 1, 'торговое помещение', 'склад'),
                       23, IIF(MOD(I, 5) = 4, 'комнату', (1 + MOD(I, 4)) || '-комнатную квартиру'),
                       25, IIF(MOD(I, 4) = 0, 'дачу', 'дом'),
                       27, 'гараж',
                       'земельный участок'));
      TEXT = TRIM(DECODE(OPERATION, 1, 'Продам', 3, 'Продам или обменяю', 2, 'Куплю', 6, 'Куплю с обменом',
                                    4, 'Сдам', 'Сниму'))
             || ' ' || WHAT || ', ' || IIF(STREET = 0, LOCATION_NAME, STREET_NAME || ' ' || BUILDING || CORPUS) || '. '
             || TRIM(DECODE(MOD(I, 4), 0, 'Собственник, без посредников.', 1, 'Хорошее состояние, торг уместен.',
                                       2, 'Документы готовы, быстрый выход на сделку.', 'Звоните в любое время.'))
             || IIF(MOD(I, 4) = 1, ' Тел. ' || REPLACE(PHONES, '|', ', '), '');

      IF (K = 21) THEN
      BEGIN
        AREA = 40 + MOD(I * 13, 260);
        INSERT INTO OWN_COMMERCE (ID, ADVERT_TYPE, REG_DT, EDIT_DT, AGENCY_ARCHIVE_DT, STAGE, OPERATION_ID,
            REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, STREET_ID, LOCATION_NAME, STREET_NAME, DISTRICT_IDS,
            BUILDING_NUM, CORPUS, LATITUDE, LONGITUDE, PRICE, RENT, RENT_PERIOD_ID, RENT_M2, ANNOUNCE,
            CONTACT_NAME, PHONES, EXTERNAL_URL, PURPOSE_IDS, SQUARE_HOUSE)
          VALUES (:ID, :T, :REG, DATEADD(5 HOUR TO :REG), IIF(:STAGE = 2, DATEADD(3 DAY TO :REG), NULL), :STAGE,
            :OPERATION, 54, :SUBREGION, :CITY, :LOCATION, :STREET, :LOCATION_NAME, :STREET_NAME, :DISTRICT,
            :BUILDING, :CORPUS, :LAT, :LON, :PRICE, :RENT, :PERIOD, IIF(:RENT > 0, ROUND(:RENT / :AREA, 2), 0), :TEXT,
            :CONTACT, :PHONES, :URL, DECODE(MOD(:I, 3), 0, '2000', 1, '2001', '2002'), :AREA);
      END
      ELSE IF (K = 23) THEN
      BEGIN
        ROOMS = IIF(MOD(I, 5) = 4, 1, 1 + MOD(I, 4));
        AREA = 18 + ROOMS * 17 + MOD(I, 5);
        INSERT INTO OWN_FLAT (ID, ADVERT_TYPE, REG_DT, EDIT_DT, AGENCY_ARCHIVE_DT, STAGE, OPERATION_ID,
            REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, STREET_ID, LOCATION_NAME, STREET_NAME, DISTRICT_IDS,
            BUILDING_NUM, CORPUS, LATITUDE, LONGITUDE, PRICE, RENT, RENT_PERIOD_ID, ANNOUNCE,
            CONTACT_NAME, PHONES, EXTERNAL_URL, NEW_BUILDING, IN_COMMUNAL, WITH_FURNITURE,
            WITH_HOUSEHOLD_TECHNIQUE, ROOM_COUNT, ROOM_COUNT_TOTAL, OBJECT_FLOOR, BUILDING_FLOOR, FLAT_TYPE_ID,
            SQUARE_HOUSE, SQUARE_LIVING, SQUARE_KITCHEN)
          VALUES (:ID, :T, :REG, DATEADD(5 HOUR TO :REG), IIF(:STAGE = 2, DATEADD(3 DAY TO :REG), NULL), :STAGE,
            :OPERATION, 54, :SUBREGION, :CITY, :LOCATION, :STREET, :LOCATION_NAME, :STREET_NAME, :DISTRICT,
            :BUILDING, :CORPUS, :LAT, :LON, :PRICE, :RENT, :PERIOD, :TEXT,
            :CONTACT, :PHONES, :URL, IIF(MOD(:I, 4) = 0, 1, 0), IIF(MOD(:I, 5) = 4, 1, 0), IIF(:G >= 2, 1, 0),
            IIF(:G >= 2 AND MOD(:I, 2) = 0, 1, 0), :ROOMS, IIF(MOD(:I, 5) = 4, 3, 0), 1 + MOD(:I, 9), 9 + MOD(:I, 3) * 3,
            IIF(MOD(:I, 5) = 4, 2101, IIF(MOD(:I, 7) = 6, 2100, 2099)),
            :AREA, ROUND(:AREA * 0.6, 1), IIF(MOD(:I, 5) = 4, 0, 6 + MOD(:I, 6)));
      END
      ELSE IF (K = 25) THEN
      BEGIN
        AREA = 60 + MOD(I * 11, 160);
        GROUND = 6 + MOD(I, 10);
        INSERT INTO OWN_HOUSE (ID, ADVERT_TYPE, REG_DT, EDIT_DT, AGENCY_ARCHIVE_DT, STAGE, OPERATION_ID,
            REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, STREET_ID, LOCATION_NAME, STREET_NAME, DISTRICT_IDS,
            BUILDING_NUM, CORPUS, LATITUDE, LONGITUDE, PRICE, RENT, RENT_PERIOD_ID, ANNOUNCE,
            CONTACT_NAME, PHONES, EXTERNAL_URL, ROOM_COUNT, SQUARE_HOUSE, SQUARE_LIVING, SQUARE_KITCHEN,
            SQUARE_GROUND, DACHA, COTTAGE, BATH_HOUSE, OTHER_BUILDING, GARAGE)
          VALUES (:ID, :T, :REG, DATEADD(5 HOUR TO :REG), IIF(:STAGE = 2, DATEADD(3 DAY TO :REG), NULL), :STAGE,
            :OPERATION, 54, :SUBREGION, :CITY, :LOCATION, :STREET, :LOCATION_NAME, :STREET_NAME, :DISTRICT,
            :BUILDING, :CORPUS, :LAT, :LON, :PRICE, :RENT, :PERIOD, :TEXT,
            :CONTACT, :PHONES, :URL, 2 + MOD(:I, 5), :AREA, ROUND(:AREA * 0.65, 1), 8 + MOD(:I, 8), :GROUND,
            IIF(MOD(:I, 4) = 0, 1, 0), IIF(MOD(:I, 4) = 2, 1, 0), IIF(MOD(:I, 3) = 0, 1, 0), IIF(MOD(:I, 2) = 1, 1, 0),
            IIF(MOD(:I, 5) < 2, 1, 0));
      END
      ELSE IF (K = 27) THEN
        INSERT INTO OWN_GARAGE (ID, ADVERT_TYPE, REG_DT, EDIT_DT, AGENCY_ARCHIVE_DT, STAGE, OPERATION_ID,
            REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, STREET_ID, LOCATION_NAME, STREET_NAME, DISTRICT_IDS,
            BUILDING_NUM, CORPUS, LATITUDE, LONGITUDE, PRICE, RENT, RENT_PERIOD_ID, ANNOUNCE,
            CONTACT_NAME, PHONES, EXTERNAL_URL)
          VALUES (:ID, :T, :REG, DATEADD(5 HOUR TO :REG), IIF(:STAGE = 2, DATEADD(3 DAY TO :REG), NULL), :STAGE,
            :OPERATION, 54, :SUBREGION, :CITY, :LOCATION, :STREET, :LOCATION_NAME, :STREET_NAME, :DISTRICT,
            :BUILDING, :CORPUS, :LAT, :LON, :PRICE, :RENT, :PERIOD, :TEXT,
            :CONTACT, :PHONES, :URL);
      ELSE
        INSERT INTO OWN_LAND (ID, ADVERT_TYPE, REG_DT, EDIT_DT, AGENCY_ARCHIVE_DT, STAGE, OPERATION_ID,
            REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, STREET_ID, LOCATION_NAME, STREET_NAME, DISTRICT_IDS,
            BUILDING_NUM, CORPUS, LATITUDE, LONGITUDE, PRICE, RENT, RENT_PERIOD_ID, ANNOUNCE,
            CONTACT_NAME, PHONES, EXTERNAL_URL, SQUARE_GROUND, DACHA, OTHER_BUILDING, WATER, ELECTRICITY)
          VALUES (:ID, :T, :REG, DATEADD(5 HOUR TO :REG), IIF(:STAGE = 2, DATEADD(3 DAY TO :REG), NULL), :STAGE,
            :OPERATION, 54, :SUBREGION, :CITY, :LOCATION, :STREET, :LOCATION_NAME, :STREET_NAME, :DISTRICT,
            :BUILDING, :CORPUS, :LAT, :LON, :PRICE, :RENT, :PERIOD, :TEXT,
            :CONTACT, :PHONES, :URL, 6 + MOD(:I * 3, 20), IIF(MOD(:I, 3) = 0, 1, 0), IIF(MOD(:I, 4) = 1, 1, 0),
            IIF(MOD(:I, 2) = 0, 1, 0), IIF(MOD(:I, 3) <> 2, 1, 0));
      I = I + 1;
    END
    K = K + 2;
  END
END^

/* Demands of the agents whose wanted area is drawn on the map ("lat,lon;lat,lon" rectangles,
   lower corner first), for the point filter of the demand lists. Ids and numbers come from the
   agents' own sequence, as the program makes them. */
EXECUTE BLOCK
AS
DECLARE VARIABLE ID BIGINT;
BEGIN
  EXECUTE PROCEDURE GEN_OBJECT_ID(102, 4) RETURNING_VALUES :ID;
  INSERT INTO FLAT_DEMAND (ID, CODE, AGENCY_ID, FILIAL_ID, AGENT_ID, REG_DT, EDIT_DT, EDIT_AGENT_ID, ACTIVE_SALE,
      ACTIVATE_DT, REGION_ID, CITY_ID, ADDRESS_NOTE, PRICE_CURRENCY_ID, PRICE_FULL_MIN, PRICE_FULL_MAX,
      ROOM_COUNT_2, ROOM_COUNT_3, SQUARE_HOUSE_MIN, SQUARE_HOUSE_MAX, GEO_COORDINATES, NOTE_OBJECT)
    VALUES (:ID, MOD(:ID, 10000000) || '-2', 1, 0, 102, TIMESTAMP '2026-11-20 11:30:00', TIMESTAMP '2026-12-02 16:05:00',
      102, 1, TIMESTAMP '2026-11-20 11:30:00', 54, 5401, 'Центр, ближе к набережной', 1172, 4000000, 6500000,
      1, 1, 45, 80, '53.330,83.740;53.360,83.800', 'Семья с ребёнком, ипотека одобрена.');

  EXECUTE PROCEDURE GEN_OBJECT_ID(103, 4) RETURNING_VALUES :ID;
  INSERT INTO FLAT_DEMAND (ID, CODE, AGENCY_ID, FILIAL_ID, AGENT_ID, REG_DT, EDIT_DT, EDIT_AGENT_ID, ACTIVE_SALE,
      ACTIVATE_DT, REGION_ID, CITY_ID, ADDRESS_NOTE, PRICE_CURRENCY_ID, PRICE_FULL_MIN, PRICE_FULL_MAX,
      ROOM_COUNT_1, ROOM_COUNT_2, SQUARE_HOUSE_MIN, SQUARE_HOUSE_MAX, GEO_COORDINATES, NOTE_OBJECT)
    VALUES (:ID, MOD(:ID, 10000000) || '-3', 1, 11, 103, TIMESTAMP '2026-11-25 10:00:00', TIMESTAMP '2026-12-05 12:40:00',
      103, 1, TIMESTAMP '2026-11-25 10:00:00', 54, 5401, 'Заводской район или у Речного порта', 1172, 2500000, 4200000,
      1, 1, 30, 55, '53.300,83.600;53.320,83.660|53.350,83.770;53.370,83.820', 'Покупка за наличные.');

  EXECUTE PROCEDURE GEN_OBJECT_ID(102, 6) RETURNING_VALUES :ID;
  INSERT INTO HOUSE_DEMAND (ID, CODE, AGENCY_ID, FILIAL_ID, AGENT_ID, REG_DT, EDIT_DT, EDIT_AGENT_ID, ACTIVE_SALE,
      ACTIVATE_DT, REGION_ID, CITY_ID, ADDRESS_NOTE, PRICE_CURRENCY_ID, PRICE_FULL_MIN, PRICE_FULL_MAX,
      SQUARE_HOUSE_MIN, SQUARE_HOUSE_MAX, GEO_COORDINATES, NOTE_OBJECT)
    VALUES (:ID, MOD(:ID, 10000000) || '-2', 1, 0, 102, TIMESTAMP '2026-11-28 09:15:00', TIMESTAMP '2026-12-01 18:20:00',
      102, 1, TIMESTAMP '2026-11-28 09:15:00', 54, 0, 'Заречный район, у реки', 1172, 3000000, 7000000,
      80, 180, '53.380,83.640;53.450,83.760', 'Дом для постоянного проживания, с баней.');
END^

SET TERM ; ^
COMMIT;
