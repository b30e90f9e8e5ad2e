/* What the record lists read: the list views of the estate tables, contacts and companies with
   the columns their filters test, the user's marks, the client and comment texts of a row, the
   full-text search of every list, and the rights on records with their transfer.
   The lists add unqualified conditions (AGENT_ID, ACTIVE_SALE, ID, REG_DT, ...) to selects that
   join these views and procedures: a column name exists in one source of such a select only. */

SET TERM ^ ;

/* Position (NPP) of a reference entry in its book, the city's own entry before the common one;
   0 for no entry. Filters compare positions, not ids, for ranges such as "from class B". */
CREATE FUNCTION REFERENCE_NPP (AID INTEGER, ACITY_ID INTEGER)
RETURNS SMALLINT
AS
DECLARE VARIABLE N SMALLINT;
BEGIN
  IF (COALESCE(AID, 0) = 0) THEN
    RETURN 0;
  SELECT NPP FROM REFERENCE WHERE ID = :AID AND CITY_ID = COALESCE(:ACITY_ID, 0) INTO :N;
  IF (N IS NULL) THEN
    SELECT NPP FROM REFERENCE WHERE ID = :AID AND CITY_ID = 0 INTO :N;
  RETURN COALESCE(N, 0);
END^

/* Room counts of the flats sold together with a flat, joined by "+"; '' when there are none. The
   link may be stored from either flat. */
CREATE FUNCTION FLAT_TOGETHER_ROOM_COUNT (AFLAT_ID BIGINT)
RETURNS VARCHAR(100)
AS
DECLARE VARIABLE FLAT_ID BIGINT;
DECLARE VARIABLE ROOMS SMALLINT;
DECLARE VARIABLE RES VARCHAR(100) = '';
BEGIN
  /* Each side of the link by its own index: an IN over a UNION would read every flat. */
  FOR SELECT f.ID, f.ROOM_COUNT FROM OBJECT_TOGETHER t JOIN FLAT f ON f.ID = t.TOGETHER_ID
      WHERE t.DATA_CLASS = 3 AND t.OBJECT_ID = :AFLAT_ID AND f.ID <> :AFLAT_ID
      UNION
      SELECT f.ID, f.ROOM_COUNT FROM OBJECT_TOGETHER t JOIN FLAT f ON f.ID = t.OBJECT_ID
      WHERE t.DATA_CLASS = 3 AND t.TOGETHER_ID = :AFLAT_ID AND f.ID <> :AFLAT_ID
      ORDER BY 1
  INTO :FLAT_ID, :ROOMS DO
  BEGIN
    IF (CHAR_LENGTH(RES) + 6 > 100) THEN
      LEAVE;
    IF (RES <> '') THEN
      RES = RES || '+';
    RES = RES || COALESCE(ROOMS, 0);
  END
  RETURN RES;
END^

/* 1 when every blank-separated word of AWORDS occurs in ATEXT or in ANOTE, case-insensitively;
   0 for no words. */
CREATE FUNCTION SEARCH_WORDS_FOUND (AWORDS VARCHAR(255), ATEXT VARCHAR(20000), ANOTE BLOB SUB_TYPE 1)
RETURNS SMALLINT
AS
DECLARE VARIABLE REST VARCHAR(255);
DECLARE VARIABLE W VARCHAR(255);
DECLARE VARIABLE P INTEGER;
BEGIN
  REST = TRIM(COALESCE(AWORDS, ''));
  IF (REST = '') THEN
    RETURN 0;
  WHILE (REST <> '') DO
  BEGIN
    P = POSITION(' ' IN REST);
    IF (P = 0) THEN
    BEGIN
      W = REST;
      REST = '';
    END
    ELSE
    BEGIN
      W = SUBSTRING(REST FROM 1 FOR P - 1);
      REST = TRIM(SUBSTRING(REST FROM P + 1));
    END
    IF (NOT (COALESCE(ATEXT, '') CONTAINING W) AND NOT (COALESCE(ANOTE, '') CONTAINING W)) THEN
      RETURN 0;
  END
  RETURN 1;
END^

/* A client's categories by name, joined by ", "; '' when he has none. */
CREATE FUNCTION CONTACT_CATEGORY_TEXT (ACONTACT_ID BIGINT)
RETURNS VARCHAR(1000)
AS
DECLARE VARIABLE NAME VARCHAR(255);
DECLARE VARIABLE RES VARCHAR(1000) = '';
BEGIN
  FOR SELECT r.NAME FROM CONTACT_CATEGORY cc
      JOIN REFERENCE_LOCAL r ON r.TYPE_ID = 2001 AND r.ID = cc.CATEGORY_ID
      WHERE cc.CONTACT_ID = :ACONTACT_ID AND cc.CATEGORY_ID > 0
      ORDER BY r.ID
  INTO :NAME DO
  BEGIN
    IF (CHAR_LENGTH(RES) + 2 + CHAR_LENGTH(COALESCE(NAME, '')) > 1000) THEN
      LEAVE;
    IF (RES <> '') THEN
      RES = RES || ', ';
    RES = RES || COALESCE(NAME, '');
  END
  RETURN RES;
END^

/* The table of a record class (1 to 11 and 13); NULL for any other class. */
CREATE FUNCTION RECORD_TABLE_NAME (ADATA_CLASS SMALLINT)
RETURNS VARCHAR(31)
AS
BEGIN
  RETURN DECODE(ADATA_CLASS, 1, 'COMMERCE', 2, 'COMMERCE_DEMAND', 3, 'FLAT', 4, 'FLAT_DEMAND', 5, 'HOUSE',
                6, 'HOUSE_DEMAND', 7, 'GARAGE', 8, 'GARAGE_DEMAND', 9, 'LAND', 10, 'LAND_DEMAND', 11, 'CONTACT',
                13, 'COMPANY');
END^

SET TERM ; ^

/* The user's colour marks of records; -1 is a removed mark. Exactly these four columns: the lists
   join it beside unqualified names. */
CREATE VIEW V_OBJECT_MARK (DBUSER_ID, DATA_CLASS, OBJECT_ID, MARK_COLOR) AS
SELECT AGENT_ID, DATA_CLASS, OBJECT_ID, MARK_COLOR FROM OBJECT_MARK WHERE MARK_COLOR <> -1;

/* List views of the estate tables: every column of the table, and what the filters test that
   the table does not hold: a photo exists, the district's position, the flats sold together and
   the positions of graded reference entries. Every row: the lists add the owner conditions. */

CREATE VIEW V_COMMERCE AS
SELECT m.*,
       CAST(IIF(EXISTS(SELECT 1 FROM OBJECT_PHOTO p WHERE p.DATA_CLASS = 1 AND p.OBJECT_ID = m.ID
                                 AND p.PHOTO_TYPE = 1), 1, 0) AS SMALLINT) HAS_IMG_PHOTO,
       COALESCE((SELECT d.NPP FROM ADDRESS2 d WHERE d.ID = m.DISTRICT_ID AND m.DISTRICT_ID <> 0), 0) DISTRICT_NPP,
       REFERENCE_NPP(m.CLASS_ID, m.REF_CITY_ID) CLASS_NPP,
       REFERENCE_NPP(m.WATER_ID, m.REF_CITY_ID) WATER_NPP,
       REFERENCE_NPP(m.SEWERAGE_ID, m.REF_CITY_ID) SEWERAGE_NPP,
       REFERENCE_NPP(m.REALROAD_ID, m.REF_CITY_ID) REALROAD_NPP
FROM COMMERCE m;

CREATE VIEW V_COMMERCE_DEMAND AS
SELECT m.*,
       CAST(IIF(EXISTS(SELECT 1 FROM OBJECT_PHOTO p WHERE p.DATA_CLASS = 2 AND p.OBJECT_ID = m.ID
                                 AND p.PHOTO_TYPE = 1), 1, 0) AS SMALLINT) HAS_IMG_PHOTO,
       REFERENCE_NPP(m.CLASS_MIN_ID, m.REF_CITY_ID) CLASS_MIN_NPP,
       REFERENCE_NPP(m.CLASS_MAX_ID, m.REF_CITY_ID) CLASS_MAX_NPP,
       REFERENCE_NPP(m.HEAT_WANT_ID, m.REF_CITY_ID) HEAT_WANT_NPP,
       REFERENCE_NPP(m.WATER_ID, m.REF_CITY_ID) WATER_NPP,
       REFERENCE_NPP(m.SEWERAGE_ID, m.REF_CITY_ID) SEWERAGE_NPP,
       REFERENCE_NPP(m.REALROAD_WANT_ID, m.REF_CITY_ID) REALROAD_WANT_NPP
FROM COMMERCE_DEMAND m;

CREATE VIEW V_FLAT AS
SELECT m.*,
       CAST(IIF(EXISTS(SELECT 1 FROM OBJECT_PHOTO p WHERE p.DATA_CLASS = 3 AND p.OBJECT_ID = m.ID
                                 AND p.PHOTO_TYPE = 1), 1, 0) AS SMALLINT) HAS_IMG_PHOTO,
       COALESCE((SELECT d.NPP FROM ADDRESS2 d WHERE d.ID = m.DISTRICT_ID AND m.DISTRICT_ID <> 0), 0) DISTRICT_NPP,
       FLAT_TOGETHER_ROOM_COUNT(m.ID) TOGETHER_ROOM_COUNT
FROM FLAT m;

CREATE VIEW V_FLAT_DEMAND AS
SELECT m.*,
       CAST(IIF(EXISTS(SELECT 1 FROM OBJECT_PHOTO p WHERE p.DATA_CLASS = 4 AND p.OBJECT_ID = m.ID
                                 AND p.PHOTO_TYPE = 1), 1, 0) AS SMALLINT) HAS_IMG_PHOTO
FROM FLAT_DEMAND m;

CREATE VIEW V_HOUSE AS
SELECT m.*,
       CAST(IIF(EXISTS(SELECT 1 FROM OBJECT_PHOTO p WHERE p.DATA_CLASS = 5 AND p.OBJECT_ID = m.ID
                                 AND p.PHOTO_TYPE = 1), 1, 0) AS SMALLINT) HAS_IMG_PHOTO,
       COALESCE((SELECT d.NPP FROM ADDRESS2 d WHERE d.ID = m.DISTRICT_ID AND m.DISTRICT_ID <> 0), 0) DISTRICT_NPP
FROM HOUSE m;

CREATE VIEW V_HOUSE_DEMAND AS
SELECT m.*,
       CAST(IIF(EXISTS(SELECT 1 FROM OBJECT_PHOTO p WHERE p.DATA_CLASS = 6 AND p.OBJECT_ID = m.ID
                                 AND p.PHOTO_TYPE = 1), 1, 0) AS SMALLINT) HAS_IMG_PHOTO
FROM HOUSE_DEMAND m;

CREATE VIEW V_GARAGE AS
SELECT m.*,
       CAST(IIF(EXISTS(SELECT 1 FROM OBJECT_PHOTO p WHERE p.DATA_CLASS = 7 AND p.OBJECT_ID = m.ID
                                 AND p.PHOTO_TYPE = 1), 1, 0) AS SMALLINT) HAS_IMG_PHOTO,
       COALESCE((SELECT d.NPP FROM ADDRESS2 d WHERE d.ID = m.DISTRICT_ID AND m.DISTRICT_ID <> 0), 0) DISTRICT_NPP
FROM GARAGE m;

CREATE VIEW V_GARAGE_DEMAND AS
SELECT m.*,
       CAST(IIF(EXISTS(SELECT 1 FROM OBJECT_PHOTO p WHERE p.DATA_CLASS = 8 AND p.OBJECT_ID = m.ID
                                 AND p.PHOTO_TYPE = 1), 1, 0) AS SMALLINT) HAS_IMG_PHOTO
FROM GARAGE_DEMAND m;

CREATE VIEW V_LAND AS
SELECT m.*,
       CAST(IIF(EXISTS(SELECT 1 FROM OBJECT_PHOTO p WHERE p.DATA_CLASS = 9 AND p.OBJECT_ID = m.ID
                                 AND p.PHOTO_TYPE = 1), 1, 0) AS SMALLINT) HAS_IMG_PHOTO,
       COALESCE((SELECT d.NPP FROM ADDRESS2 d WHERE d.ID = m.DISTRICT_ID AND m.DISTRICT_ID <> 0), 0) DISTRICT_NPP
FROM LAND m;

CREATE VIEW V_LAND_DEMAND AS
SELECT m.*,
       CAST(IIF(EXISTS(SELECT 1 FROM OBJECT_PHOTO p WHERE p.DATA_CLASS = 10 AND p.OBJECT_ID = m.ID
                                 AND p.PHOTO_TYPE = 1), 1, 0) AS SMALLINT) HAS_IMG_PHOTO
FROM LAND_DEMAND m;

/* Clients with their companies' names (alone, and with the client's post as the lists show
   them) and their categories. No BLOB column: a list selects it with DISTINCT. */
CREATE VIEW V_CONTACT AS
SELECT m.*,
       CAST(COALESCE(c1.NAME_AS, '') AS VARCHAR(255)) COMPANY_1,
       CAST(COALESCE(c2.NAME_AS, '') AS VARCHAR(255)) COMPANY_2,
       CAST(COALESCE(c3.NAME_AS, '') AS VARCHAR(255)) COMPANY_3,
       CAST(COALESCE(c4.NAME_AS, '') AS VARCHAR(255)) COMPANY_4,
       CAST(COALESCE(c5.NAME_AS, '') AS VARCHAR(255)) COMPANY_5,
       CAST(COALESCE(c1.NAME_AS, '') || COALESCE(' (' || NULLIF(m.COMPANY_POST_1, '') || ')', '') AS VARCHAR(400)) COMPANY_1_STR,
       CAST(COALESCE(c2.NAME_AS, '') || COALESCE(' (' || NULLIF(m.COMPANY_POST_2, '') || ')', '') AS VARCHAR(400)) COMPANY_2_STR,
       CAST(COALESCE(c3.NAME_AS, '') || COALESCE(' (' || NULLIF(m.COMPANY_POST_3, '') || ')', '') AS VARCHAR(400)) COMPANY_3_STR,
       CAST(COALESCE(c4.NAME_AS, '') || COALESCE(' (' || NULLIF(m.COMPANY_POST_4, '') || ')', '') AS VARCHAR(400)) COMPANY_4_STR,
       CAST(COALESCE(c5.NAME_AS, '') || COALESCE(' (' || NULLIF(m.COMPANY_POST_5, '') || ')', '') AS VARCHAR(400)) COMPANY_5_STR,
       CONTACT_CATEGORY_TEXT(m.ID) CATEGORY_STR
FROM CONTACT m
LEFT JOIN COMPANY c1 ON c1.ID = m.COMPANY_1_ID AND m.COMPANY_1_ID <> 0
LEFT JOIN COMPANY c2 ON c2.ID = m.COMPANY_2_ID AND m.COMPANY_2_ID <> 0
LEFT JOIN COMPANY c3 ON c3.ID = m.COMPANY_3_ID AND m.COMPANY_3_ID <> 0
LEFT JOIN COMPANY c4 ON c4.ID = m.COMPANY_4_ID AND m.COMPANY_4_ID <> 0
LEFT JOIN COMPANY c5 ON c5.ID = m.COMPANY_5_ID AND m.COMPANY_5_ID <> 0;

/* One row per client and category, for the list grouped by category; a client without a
   category is listed once under category 0. */
CREATE VIEW V_CONTACT_BY_CATEGORY AS
SELECT v.*, cc.CATEGORY_ID FROM V_CONTACT v JOIN CONTACT_CATEGORY cc ON cc.CONTACT_ID = v.ID
UNION ALL
SELECT v.*, 0 FROM V_CONTACT v WHERE NOT EXISTS (SELECT 1 FROM CONTACT_CATEGORY cc WHERE cc.CONTACT_ID = v.ID);

CREATE VIEW V_COMPANY AS
SELECT m.* FROM COMPANY m;

SET TERM ^ ;

/* The first client of a record (in link order) as the estate lists show him: name and phones in
   one text, and each part alone. One row; NULLs when the record has no client, when the user may
   not see the record whole (the rule of full access, with the record's agent, filial and access
   list given by the caller) or when the agency does not show clients in object lists. With
   AOWN_CLIENTS 1 (the match window) the user's own records show their client whatever that
   setting says. */
CREATE PROCEDURE GET_OBJECT_CONTACT_NOTE (ADATA_CLASS SMALLINT, AID BIGINT, ADBUSER_ID INTEGER, AAGENT_ID INTEGER,
                                          AFILIAL_ID INTEGER, AACCESS_AGENT_IDS VARCHAR(1000),
                                          AOWN_CLIENTS SMALLINT = 0)
RETURNS (CONTACT_STR VARCHAR(1000), CONTACT_NAME VARCHAR(255), CONTACT_COMPANY VARCHAR(255),
         CONTACT_PHONE_WORK VARCHAR(50), CONTACT_PHONE_MOBILE VARCHAR(50), CONTACT_PHONE_HOME VARCHAR(50),
         CONTACT_EMAIL VARCHAR(100))
AS
DECLARE VARIABLE R_AGENCY INTEGER;
DECLARE VARIABLE U_AGENCY INTEGER;
DECLARE VARIABLE U_FILIAL INTEGER;
DECLARE VARIABLE U_BOSS SMALLINT;
DECLARE VARIABLE U_FILIAL_BOSS SMALLINT;
DECLARE VARIABLE SHOWN VARCHAR(1000);
DECLARE VARIABLE FULL_ACCESS SMALLINT = 0;
BEGIN
  SELECT o.AGENCY_ID FROM OBJECT o WHERE o.DATA_CLASS = :ADATA_CLASS AND o.OBJECT_ID = :AID INTO :R_AGENCY;
  SELECT u.AGENCY_ID, u.FILIAL_ID, u.IS_BOSS, u.IS_FILIAL_BOSS FROM DBUSER u WHERE u.ID = :ADBUSER_ID
  INTO :U_AGENCY, :U_FILIAL, :U_BOSS, :U_FILIAL_BOSS;
  IF (R_AGENCY = U_AGENCY AND (AAGENT_ID = ADBUSER_ID OR U_BOSS = 1 OR (U_FILIAL_BOSS = 1 AND AFILIAL_ID = U_FILIAL)
      OR POSITION('|' || ADBUSER_ID || '|' IN '|' || COALESCE(AACCESS_AGENT_IDS, '') || '|') > 0)) THEN
    FULL_ACCESS = 1;
  SELECT FIRST 1 TRIM(a.VAL) FROM CONFIG_AGENCY a
  WHERE a.AGENCY_ID = :U_AGENCY AND a.SECTION = 'SECURITY' AND a.PARAM = 'SHOW_OBJECT_CONTACT' INTO :SHOWN;
  IF (FULL_ACCESS = 1 AND (UPPER(SHOWN) = 'TRUE' OR SHOWN = '1' OR (AOWN_CLIENTS = 1 AND AAGENT_ID = ADBUSER_ID))) THEN
    SELECT FIRST 1
           COALESCE(NULLIF(TRIM(c.NAME_AS), ''), TRIM(TRIM(COALESCE(c.NAME_F, '') || ' ' || COALESCE(c.NAME_I, ''))
                    || ' ' || COALESCE(c.NAME_O, ''))),
           COALESCE(DECODE(c.COMPANY_DEFAULT_NUM, 2, c2.NAME_AS, 3, c3.NAME_AS, 4, c4.NAME_AS, 5, c5.NAME_AS, c1.NAME_AS), ''),
           COALESCE(DECODE(c.PHONE_WORK_DEFAULT_NUM, 2, c.PHONE_WORK_2, 3, c.PHONE_WORK_3, c.PHONE_WORK_1), ''),
           COALESCE(DECODE(c.PHONE_MOBILE_DEFAULT_NUM, 2, c.PHONE_MOBILE_2, 3, c.PHONE_MOBILE_3, c.PHONE_MOBILE_1), ''),
           COALESCE(DECODE(c.PHONE_HOME_DEFAULT_NUM, 2, c.PHONE_HOME_2, c.PHONE_HOME_1), ''),
           COALESCE(DECODE(c.EMAIL_DEFAULT_NUM, 2, c.EMAIL_2, 3, c.EMAIL_3, c.EMAIL_1), '')
    FROM OBJECT_CONTACT oc
    JOIN CONTACT c ON c.ID = oc.CONTACT_ID
    LEFT JOIN COMPANY c1 ON c1.ID = c.COMPANY_1_ID
    LEFT JOIN COMPANY c2 ON c2.ID = c.COMPANY_2_ID
    LEFT JOIN COMPANY c3 ON c3.ID = c.COMPANY_3_ID
    LEFT JOIN COMPANY c4 ON c4.ID = c.COMPANY_4_ID
    LEFT JOIN COMPANY c5 ON c5.ID = c.COMPANY_5_ID
    WHERE oc.DATA_CLASS = :ADATA_CLASS AND oc.OBJECT_ID = :AID
    ORDER BY oc.NPP
    INTO :CONTACT_NAME, :CONTACT_COMPANY, :CONTACT_PHONE_WORK, :CONTACT_PHONE_MOBILE, :CONTACT_PHONE_HOME, :CONTACT_EMAIL;
  IF (CONTACT_NAME IS NOT NULL) THEN
  BEGIN
    CONTACT_STR = CONTACT_NAME;
    IF (CONTACT_PHONE_WORK <> '') THEN
      CONTACT_STR = CONTACT_STR || ', ' || CONTACT_PHONE_WORK;
    IF (CONTACT_PHONE_MOBILE <> '') THEN
      CONTACT_STR = CONTACT_STR || ', ' || CONTACT_PHONE_MOBILE;
    IF (CONTACT_PHONE_HOME <> '') THEN
      CONTACT_STR = CONTACT_STR || ', ' || CONTACT_PHONE_HOME;
    CONTACT_STR = TRIM(LEADING ', ' FROM CONTACT_STR);
  END
  SUSPEND;
END^

/* A record's messages, newest first, one "dd.mm.yyyy author: text" line each, as much as fits.
   One row; NULL when the record has none. VARCHAR, not BLOB: a list selects it with DISTINCT. */
CREATE PROCEDURE GET_OBJECT_COMMENTS_STR (ADATA_CLASS SMALLINT, AID BIGINT)
RETURNS (COMMENTS_STR VARCHAR(4000))
AS
DECLARE VARIABLE LINE VARCHAR(3300);
BEGIN
  FOR SELECT COALESCE(UDF_DATE_TO_STR(m.REG_DT, '%d.%m.%Y') || ' ', '') || COALESCE(u.NAME_AS, '') || ': '
             || COALESCE(m.COMMENT, '')
      FROM OBJECT_COMMENT m LEFT JOIN DBUSER u ON u.ID = m.AGENT_ID
      WHERE m.DATA_CLASS = :ADATA_CLASS AND m.OBJECT_ID = :AID
      ORDER BY m.REG_DT DESC NULLS LAST, m.ID DESC
  INTO :LINE DO
  BEGIN
    IF (COMMENTS_STR IS NULL) THEN
      COMMENTS_STR = LEFT(LINE, 4000);
    ELSE IF (CHAR_LENGTH(COMMENTS_STR) + 2 + CHAR_LENGTH(LINE) <= 4000) THEN
      COMMENTS_STR = COMMENTS_STR || ASCII_CHAR(13) || ASCII_CHAR(10) || LINE;
    ELSE
      LEAVE;
  END
  SUSPEND;
END^

/* The full-text search of each list: the ids of the records whose texts hold every word of the
   search text. */
CREATE PROCEDURE SEARCH_CONTEXT_COMMERCE (SEARCH_TEXT VARCHAR(255))
RETURNS (ID BIGINT)
AS
BEGIN
  FOR SELECT m.ID FROM COMMERCE m
      WHERE SEARCH_WORDS_FOUND(:SEARCH_TEXT,
                 COALESCE(OBJECT_NUMBER_TEXT(m.ID), '') || ' ' ||
                 COALESCE(OBJECT_NOTE_ADDRESS(m.STREET_ID, m.STREET_NAME, m.BUILDING_NUM, m.CORPUS), '') || ' ' ||
                 COALESCE(m.CODE, '') || ' ' ||
                 COALESCE(m.ADDRESS_NOTE, '') || ' ' ||
                 COALESCE(m.LOCATION_NAME, '') || ' ' ||
                 COALESCE(m.OFFICE_NUM, '') || ' ' ||
                 COALESCE(m.NOTE_ADDITION, '') || ' ' ||
                 COALESCE(m.AGENT_NAME, '') || ' ' ||
                 COALESCE(m.AGENT_PHONE, '') || ' ' ||
                 COALESCE(m.AGREEMENT_NUM, '') || ' ' ||
                 COALESCE(m.CADASTRAL_NUMBER, '') || ' ' ||
                 COALESCE(m.INTERMEDIARY_NAME, ''),
                 m.NOTE_OBJECT) = 1
  INTO :ID DO
    SUSPEND;
END^

CREATE PROCEDURE SEARCH_CONTEXT_COMMERCE_DEMAND (SEARCH_TEXT VARCHAR(255))
RETURNS (ID BIGINT)
AS
BEGIN
  FOR SELECT m.ID FROM COMMERCE_DEMAND m
      WHERE SEARCH_WORDS_FOUND(:SEARCH_TEXT,
                 COALESCE(OBJECT_NUMBER_TEXT(m.ID), '') || ' ' ||
                 COALESCE(m.CODE, '') || ' ' ||
                 COALESCE(m.ADDRESS_NOTE, '') || ' ' ||
                 COALESCE(m.NOTE_ADDITION, '') || ' ' ||
                 COALESCE(m.AGENT_NAME, '') || ' ' ||
                 COALESCE(m.AGENT_PHONE, '') || ' ' ||
                 COALESCE(m.AGREEMENT_NUM, '') || ' ' ||
                 COALESCE(m.INTERMEDIARY_NAME, ''),
                 m.NOTE_OBJECT) = 1
  INTO :ID DO
    SUSPEND;
END^

CREATE PROCEDURE SEARCH_CONTEXT_FLAT (SEARCH_TEXT VARCHAR(255))
RETURNS (ID BIGINT)
AS
BEGIN
  FOR SELECT m.ID FROM FLAT m
      WHERE SEARCH_WORDS_FOUND(:SEARCH_TEXT,
                 COALESCE(OBJECT_NUMBER_TEXT(m.ID), '') || ' ' ||
                 COALESCE(OBJECT_NOTE_ADDRESS(m.STREET_ID, m.STREET_NAME, m.BUILDING_NUM, m.CORPUS), '') || ' ' ||
                 COALESCE(m.CODE, '') || ' ' ||
                 COALESCE(m.ADDRESS_NOTE, '') || ' ' ||
                 COALESCE(m.LOCATION_NAME, '') || ' ' ||
                 COALESCE(m.FLAT_NUM, '') || ' ' ||
                 COALESCE(m.NOTE_ADDITION, '') || ' ' ||
                 COALESCE(m.AGENT_NAME, '') || ' ' ||
                 COALESCE(m.AGENT_PHONE, '') || ' ' ||
                 COALESCE(m.AGREEMENT_NUM, '') || ' ' ||
                 COALESCE(m.CADASTRAL_NUMBER, ''),
                 m.NOTE_OBJECT) = 1
  INTO :ID DO
    SUSPEND;
END^

CREATE PROCEDURE SEARCH_CONTEXT_FLAT_DEMAND (SEARCH_TEXT VARCHAR(255))
RETURNS (ID BIGINT)
AS
BEGIN
  FOR SELECT m.ID FROM FLAT_DEMAND m
      WHERE SEARCH_WORDS_FOUND(:SEARCH_TEXT,
                 COALESCE(OBJECT_NUMBER_TEXT(m.ID), '') || ' ' ||
                 COALESCE(m.CODE, '') || ' ' ||
                 COALESCE(m.ADDRESS_NOTE, '') || ' ' ||
                 COALESCE(m.NOTE_ADDITION, '') || ' ' ||
                 COALESCE(m.AGENT_NAME, '') || ' ' ||
                 COALESCE(m.AGENT_PHONE, '') || ' ' ||
                 COALESCE(m.AGREEMENT_NUM, ''),
                 m.NOTE_OBJECT) = 1
  INTO :ID DO
    SUSPEND;
END^

CREATE PROCEDURE SEARCH_CONTEXT_HOUSE (SEARCH_TEXT VARCHAR(255))
RETURNS (ID BIGINT)
AS
BEGIN
  FOR SELECT m.ID FROM HOUSE m
      WHERE SEARCH_WORDS_FOUND(:SEARCH_TEXT,
                 COALESCE(OBJECT_NUMBER_TEXT(m.ID), '') || ' ' ||
                 COALESCE(OBJECT_NOTE_ADDRESS(m.STREET_ID, m.STREET_NAME, m.BUILDING_NUM, m.CORPUS), '') || ' ' ||
                 COALESCE(m.CODE, '') || ' ' ||
                 COALESCE(m.ADDRESS_NOTE, '') || ' ' ||
                 COALESCE(m.LOCATION_NAME, '') || ' ' ||
                 COALESCE(m.NOTE_ADDITION, '') || ' ' ||
                 COALESCE(m.AGENT_NAME, '') || ' ' ||
                 COALESCE(m.AGENT_PHONE, '') || ' ' ||
                 COALESCE(m.AGREEMENT_NUM, '') || ' ' ||
                 COALESCE(m.CADASTRAL_NUMBER, ''),
                 m.NOTE_OBJECT) = 1
  INTO :ID DO
    SUSPEND;
END^

CREATE PROCEDURE SEARCH_CONTEXT_HOUSE_DEMAND (SEARCH_TEXT VARCHAR(255))
RETURNS (ID BIGINT)
AS
BEGIN
  FOR SELECT m.ID FROM HOUSE_DEMAND m
      WHERE SEARCH_WORDS_FOUND(:SEARCH_TEXT,
                 COALESCE(OBJECT_NUMBER_TEXT(m.ID), '') || ' ' ||
                 COALESCE(m.CODE, '') || ' ' ||
                 COALESCE(m.ADDRESS_NOTE, '') || ' ' ||
                 COALESCE(m.NOTE_ADDITION, '') || ' ' ||
                 COALESCE(m.AGENT_NAME, '') || ' ' ||
                 COALESCE(m.AGENT_PHONE, '') || ' ' ||
                 COALESCE(m.AGREEMENT_NUM, ''),
                 m.NOTE_OBJECT) = 1
  INTO :ID DO
    SUSPEND;
END^

CREATE PROCEDURE SEARCH_CONTEXT_GARAGE (SEARCH_TEXT VARCHAR(255))
RETURNS (ID BIGINT)
AS
BEGIN
  FOR SELECT m.ID FROM GARAGE m
      WHERE SEARCH_WORDS_FOUND(:SEARCH_TEXT,
                 COALESCE(OBJECT_NUMBER_TEXT(m.ID), '') || ' ' ||
                 COALESCE(OBJECT_NOTE_ADDRESS(m.STREET_ID, m.STREET_NAME, m.BUILDING_NUM, m.CORPUS), '') || ' ' ||
                 COALESCE(m.CODE, '') || ' ' ||
                 COALESCE(m.ADDRESS_NOTE, '') || ' ' ||
                 COALESCE(m.LOCATION_NAME, '') || ' ' ||
                 COALESCE(m.COOPERATIVE_NAME, '') || ' ' ||
                 COALESCE(m.NOTE_ADDITION, '') || ' ' ||
                 COALESCE(m.AGENT_NAME, '') || ' ' ||
                 COALESCE(m.AGENT_PHONE, '') || ' ' ||
                 COALESCE(m.AGREEMENT_NUM, '') || ' ' ||
                 COALESCE(m.CADASTRAL_NUMBER, ''),
                 m.NOTE_OBJECT) = 1
  INTO :ID DO
    SUSPEND;
END^

CREATE PROCEDURE SEARCH_CONTEXT_GARAGE_DEMAND (SEARCH_TEXT VARCHAR(255))
RETURNS (ID BIGINT)
AS
BEGIN
  FOR SELECT m.ID FROM GARAGE_DEMAND m
      WHERE SEARCH_WORDS_FOUND(:SEARCH_TEXT,
                 COALESCE(OBJECT_NUMBER_TEXT(m.ID), '') || ' ' ||
                 COALESCE(m.CODE, '') || ' ' ||
                 COALESCE(m.ADDRESS_NOTE, '') || ' ' ||
                 COALESCE(m.NOTE_ADDITION, '') || ' ' ||
                 COALESCE(m.AGENT_NAME, '') || ' ' ||
                 COALESCE(m.AGENT_PHONE, '') || ' ' ||
                 COALESCE(m.AGREEMENT_NUM, ''),
                 m.NOTE_OBJECT) = 1
  INTO :ID DO
    SUSPEND;
END^

CREATE PROCEDURE SEARCH_CONTEXT_LAND (SEARCH_TEXT VARCHAR(255))
RETURNS (ID BIGINT)
AS
BEGIN
  FOR SELECT m.ID FROM LAND m
      WHERE SEARCH_WORDS_FOUND(:SEARCH_TEXT,
                 COALESCE(OBJECT_NUMBER_TEXT(m.ID), '') || ' ' ||
                 COALESCE(OBJECT_NOTE_ADDRESS(m.STREET_ID, m.STREET_NAME, m.BUILDING_NUM, m.CORPUS), '') || ' ' ||
                 COALESCE(m.CODE, '') || ' ' ||
                 COALESCE(m.ADDRESS_NOTE, '') || ' ' ||
                 COALESCE(m.LOCATION_NAME, '') || ' ' ||
                 COALESCE(m.COOPERATIVE_NAME, '') || ' ' ||
                 COALESCE(m.NOTE_ADDITION, '') || ' ' ||
                 COALESCE(m.AGENT_NAME, '') || ' ' ||
                 COALESCE(m.AGENT_PHONE, '') || ' ' ||
                 COALESCE(m.AGREEMENT_NUM, '') || ' ' ||
                 COALESCE(m.CADASTRAL_NUMBER, ''),
                 m.NOTE_OBJECT) = 1
  INTO :ID DO
    SUSPEND;
END^

CREATE PROCEDURE SEARCH_CONTEXT_LAND_DEMAND (SEARCH_TEXT VARCHAR(255))
RETURNS (ID BIGINT)
AS
BEGIN
  FOR SELECT m.ID FROM LAND_DEMAND m
      WHERE SEARCH_WORDS_FOUND(:SEARCH_TEXT,
                 COALESCE(OBJECT_NUMBER_TEXT(m.ID), '') || ' ' ||
                 COALESCE(m.CODE, '') || ' ' ||
                 COALESCE(m.ADDRESS_NOTE, '') || ' ' ||
                 COALESCE(m.NOTE_ADDITION, '') || ' ' ||
                 COALESCE(m.AGENT_NAME, '') || ' ' ||
                 COALESCE(m.AGENT_PHONE, '') || ' ' ||
                 COALESCE(m.AGREEMENT_NUM, ''),
                 m.NOTE_OBJECT) = 1
  INTO :ID DO
    SUSPEND;
END^

CREATE PROCEDURE SEARCH_CONTEXT_CONTACT (SEARCH_TEXT VARCHAR(255))
RETURNS (ID BIGINT)
AS
BEGIN
  FOR SELECT m.ID FROM CONTACT m
      WHERE SEARCH_WORDS_FOUND(:SEARCH_TEXT,
                 COALESCE(OBJECT_NUMBER_TEXT(m.ID), '') || ' ' || COALESCE(m.CODE, '') || ' ' ||
                 COALESCE(m.NAME_F, '') || ' ' || COALESCE(m.NAME_I, '') || ' ' || COALESCE(m.NAME_O, '') || ' ' ||
                 COALESCE(m.NAME_AS, '') || ' ' ||
                 COALESCE(m.PHONE_WORK_1, '') || ' ' || COALESCE(m.PHONE_WORK_2, '') || ' ' ||
                 COALESCE(m.PHONE_WORK_3, '') || ' ' || COALESCE(m.PHONE_MOBILE_1, '') || ' ' ||
                 COALESCE(m.PHONE_MOBILE_2, '') || ' ' || COALESCE(m.PHONE_MOBILE_3, '') || ' ' ||
                 COALESCE(m.PHONE_FAX_1, '') || ' ' || COALESCE(m.PHONE_FAX_2, '') || ' ' ||
                 COALESCE(m.PHONE_HOME_1, '') || ' ' || COALESCE(m.PHONE_HOME_2, '') || ' ' ||
                 COALESCE(m.EMAIL_1, '') || ' ' || COALESCE(m.EMAIL_2, '') || ' ' || COALESCE(m.EMAIL_3, '') || ' ' ||
                 COALESCE(m.WEB_1, '') || ' ' || COALESCE(m.WEB_2, '') || ' ' || COALESCE(m.WEB_3, '') || ' ' ||
                 COALESCE(m.ADDRESS_WORK, '') || ' ' || COALESCE(m.ADDRESS_HOME, '') || ' ' ||
                 COALESCE(m.ADDRESS_OTHER, '') || ' ' ||
                 COALESCE(m.COMPANY_POST_1, '') || ' ' || COALESCE(m.COMPANY_POST_2, '') || ' ' ||
                 COALESCE(m.COMPANY_POST_3, '') || ' ' || COALESCE(m.COMPANY_POST_4, '') || ' ' ||
                 COALESCE(m.COMPANY_POST_5, '') || ' ' || COALESCE(m.NOTE, ''),
                 NULL) = 1
  INTO :ID DO
    SUSPEND;
END^

CREATE PROCEDURE SEARCH_CONTEXT_COMPANY (SEARCH_TEXT VARCHAR(255))
RETURNS (ID BIGINT)
AS
BEGIN
  FOR SELECT m.ID FROM COMPANY m
      WHERE SEARCH_WORDS_FOUND(:SEARCH_TEXT,
                 COALESCE(OBJECT_NUMBER_TEXT(m.ID), '') || ' ' || COALESCE(m.CODE, '') || ' ' ||
                 COALESCE(m.FULL_NAME, '') || ' ' || COALESCE(m.NAME, '') || ' ' || COALESCE(m.NAME_AS, '') || ' ' ||
                 COALESCE(m.BUSINESS_SPECIALIZATION, '') || ' ' || COALESCE(m.BUSINESS_TYPE, '') || ' ' ||
                 COALESCE(m.ADDRESS_FACT, '') || ' ' || COALESCE(m.ADDRESS_LAW, '') || ' ' ||
                 COALESCE(m.ADDRESS_POSTAL, '') || ' ' ||
                 COALESCE(m.PHONE_1, '') || ' ' || COALESCE(m.PHONE_2, '') || ' ' || COALESCE(m.PHONE_3, '') || ' ' ||
                 COALESCE(m.FAX_1, '') || ' ' || COALESCE(m.FAX_2, '') || ' ' ||
                 COALESCE(m.EMAIL_1, '') || ' ' || COALESCE(m.EMAIL_2, '') || ' ' || COALESCE(m.WEB, '') || ' ' ||
                 COALESCE(m.INN, '') || ' ' || COALESCE(m.OGRN, ''),
                 m.NOTE) = 1
  INTO :ID DO
    SUSPEND;
END^

/* A user's rights on a record, by the rule of the program's full access: only records of the
   user's agency; the record's agent, the agency's boss and the boss of the record's filial may do
   everything, the agents listed in the record's access list may see and edit it. While a transfer
   of the record's rights waits for publication (TO_AGENT_ID not 0) nobody edits it or passes its
   rights on. One row, all zero for an unknown record or user. The callers below share this body. */
CREATE PROCEDURE RECORD_RIGHTS (DATA_CLASS SMALLINT, OBJECT_ID BIGINT, DBUSER_ID INTEGER)
RETURNS (ALLOW_FULL_VIEW SMALLINT, ALLOW_CHANGE_RIGHT SMALLINT, ALLOW_EDIT SMALLINT)
AS
DECLARE VARIABLE R_AGENCY INTEGER;
DECLARE VARIABLE R_FILIAL INTEGER;
DECLARE VARIABLE R_AGENT INTEGER;
DECLARE VARIABLE U_AGENCY INTEGER;
DECLARE VARIABLE U_FILIAL INTEGER;
DECLARE VARIABLE U_BOSS SMALLINT;
DECLARE VARIABLE U_FILIAL_BOSS SMALLINT;
DECLARE VARIABLE TO_AGENT INTEGER;
BEGIN
  ALLOW_FULL_VIEW = 0;
  ALLOW_CHANGE_RIGHT = 0;
  ALLOW_EDIT = 0;
  SELECT o.AGENCY_ID, o.FILIAL_ID, o.AGENT_ID FROM OBJECT o
  WHERE o.DATA_CLASS = :DATA_CLASS AND o.OBJECT_ID = :OBJECT_ID
  INTO :R_AGENCY, :R_FILIAL, :R_AGENT;
  SELECT u.AGENCY_ID, u.FILIAL_ID, u.IS_BOSS, u.IS_FILIAL_BOSS FROM DBUSER u WHERE u.ID = :DBUSER_ID
  INTO :U_AGENCY, :U_FILIAL, :U_BOSS, :U_FILIAL_BOSS;
  IF (R_AGENCY IS NOT NULL AND U_AGENCY IS NOT NULL AND R_AGENCY = U_AGENCY) THEN
  BEGIN
    IF (R_AGENT = DBUSER_ID OR U_BOSS = 1 OR (U_FILIAL_BOSS = 1 AND R_FILIAL = U_FILIAL)) THEN
    BEGIN
      ALLOW_FULL_VIEW = 1;
      ALLOW_CHANGE_RIGHT = 1;
      ALLOW_EDIT = 1;
    END
    ELSE IF (EXISTS(SELECT 1 FROM OBJECT_DETAIL d WHERE d.DATA_CLASS = :DATA_CLASS AND d.OBJECT_ID = :OBJECT_ID
                    AND d.TYPE_ID = 1007 AND d.DETAIL_ID = :DBUSER_ID)) THEN
    BEGIN
      ALLOW_FULL_VIEW = 1;
      ALLOW_EDIT = 1;
    END
    IF (ALLOW_EDIT = 1 AND RECORD_TABLE_NAME(:DATA_CLASS) IS NOT NULL) THEN
    BEGIN
      /* The table name comes from the fixed list of record tables, never from the caller. */
      EXECUTE STATEMENT ('SELECT TO_AGENT_ID FROM ' || RECORD_TABLE_NAME(:DATA_CLASS) || ' WHERE ID = ?') (:OBJECT_ID)
      INTO :TO_AGENT;
      IF (COALESCE(TO_AGENT, 0) <> 0) THEN
      BEGIN
        ALLOW_CHANGE_RIGHT = 0;
        ALLOW_EDIT = 0;
      END
    END
  END
  SUSPEND;
END^

CREATE PROCEDURE GET_OBJECT_RIGHT (DATA_CLASS SMALLINT, OBJECT_ID BIGINT, DBUSER_ID INTEGER)
RETURNS (ALLOW_FULL_VIEW SMALLINT, ALLOW_CHANGE_RIGHT SMALLINT, ALLOW_EDIT SMALLINT)
AS
BEGIN
  SELECT r.ALLOW_FULL_VIEW, r.ALLOW_CHANGE_RIGHT, r.ALLOW_EDIT FROM RECORD_RIGHTS(:DATA_CLASS, :OBJECT_ID, :DBUSER_ID) r
  INTO :ALLOW_FULL_VIEW, :ALLOW_CHANGE_RIGHT, :ALLOW_EDIT;
  SUSPEND;
END^

/* The ids of a comma-separated list, in order; blanks around an id are ignored, empty items skipped. */
CREATE PROCEDURE SPLIT_IDS (AIDS VARCHAR(8000), ADELIMITER VARCHAR(1))
RETURNS (ID BIGINT)
AS
DECLARE VARIABLE REST VARCHAR(8000);
DECLARE VARIABLE ITEM VARCHAR(8000);
DECLARE VARIABLE P INTEGER;
BEGIN
  REST = COALESCE(AIDS, '');
  WHILE (REST <> '') DO
  BEGIN
    P = POSITION(ADELIMITER IN REST);
    IF (P = 0) THEN
    BEGIN
      ITEM = TRIM(REST);
      REST = '';
    END
    ELSE
    BEGIN
      ITEM = TRIM(SUBSTRING(REST FROM 1 FOR P - 1));
      REST = SUBSTRING(REST FROM P + 1);
    END
    IF (ITEM <> '') THEN
    BEGIN
      ID = CAST(ITEM AS BIGINT);
      SUSPEND;
    END
  END
END^

/* The user's rights on each record of a comma-separated id list, in the list's order. */
CREATE PROCEDURE GET_OBJECTS_RIGHTS (ADATA_CLASS SMALLINT, AOBJECT_IDS VARCHAR(8000), ADBUSER_ID INTEGER)
RETURNS (OBJECT_ID BIGINT, ALLOW_FULL_VIEW SMALLINT, ALLOW_CHANGE_RIGHT SMALLINT, ALLOW_EDIT SMALLINT)
AS
BEGIN
  FOR SELECT s.ID, r.ALLOW_FULL_VIEW, r.ALLOW_CHANGE_RIGHT, r.ALLOW_EDIT
      FROM SPLIT_IDS(:AOBJECT_IDS, ',') s
      LEFT JOIN RECORD_RIGHTS(:ADATA_CLASS, s.ID, :ADBUSER_ID) r ON 1 = 1
  INTO :OBJECT_ID, :ALLOW_FULL_VIEW, :ALLOW_CHANGE_RIGHT, :ALLOW_EDIT DO
    SUSPEND;
END^

/* The records whose information goes with the given ones ("|"-separated ids) when their rights
   are passed on. For offers and demands: their clients, and the other offers and demands of those
   clients. For clients, with AFLAG 1: their offers and demands. Each record once; the given ones
   never. */
CREATE PROCEDURE GET_OBJECT_RELATIONS (ADATA_CLASS SMALLINT, AOBJECT_IDS VARCHAR(8000), AFLAG SMALLINT)
RETURNS (DATA_CLASS SMALLINT, OBJECT_ID BIGINT)
AS
BEGIN
  IF (ADATA_CLASS BETWEEN 1 AND 10) THEN
  BEGIN
    FOR SELECT DISTINCT 11, oc.CONTACT_ID FROM OBJECT_CONTACT oc
        WHERE oc.DATA_CLASS = :ADATA_CLASS AND oc.OBJECT_ID IN (SELECT ID FROM SPLIT_IDS(:AOBJECT_IDS, '|'))
          AND oc.CONTACT_ID IS NOT NULL AND oc.CONTACT_ID <> 0
    INTO :DATA_CLASS, :OBJECT_ID DO
      SUSPEND;
    FOR SELECT DISTINCT other.DATA_CLASS, other.OBJECT_ID FROM OBJECT_CONTACT oc
        JOIN OBJECT_CONTACT other ON other.CONTACT_ID = oc.CONTACT_ID
        WHERE oc.DATA_CLASS = :ADATA_CLASS AND oc.OBJECT_ID IN (SELECT ID FROM SPLIT_IDS(:AOBJECT_IDS, '|'))
          AND oc.CONTACT_ID <> 0
          AND NOT (other.DATA_CLASS = :ADATA_CLASS
                   AND other.OBJECT_ID IN (SELECT ID FROM SPLIT_IDS(:AOBJECT_IDS, '|')))
    INTO :DATA_CLASS, :OBJECT_ID DO
      SUSPEND;
  END
  ELSE IF (ADATA_CLASS = 11 AND AFLAG = 1) THEN
    FOR SELECT DISTINCT oc.DATA_CLASS, oc.OBJECT_ID FROM OBJECT_CONTACT oc
        WHERE oc.CONTACT_ID IN (SELECT ID FROM SPLIT_IDS(:AOBJECT_IDS, '|'))
    INTO :DATA_CLASS, :OBJECT_ID DO
      SUSPEND;
END^

/* Records a local transfer of rights, to be published by the synchronisation. AITEMS holds
   "dataClass=id=mode" items joined by "|": mode 1 passes the record's rights to the receiver, who
   waits for the publication (the record's TO_AGENT_ID), mode 2 only opens its information to him.
   A malformed item, an unknown class or a record whose rights the giver may not pass on (he is
   not its agent, nor the boss of its agency, nor the boss of its filial; a take-over, the giver
   being the receiver, included) fails the whole call. */
CREATE EXCEPTION E_BAD_RIGHTS_ITEM 'A rights transfer item is not "dataClass=id=mode"'^
CREATE EXCEPTION E_RIGHTS_NOT_GIVEN 'The giver may not pass on the rights of this record'^

CREATE PROCEDURE CHANGE_RIGHT_OBJECTS (AGIVER_ID INTEGER, ARECEIVER_ID INTEGER, AITEMS VARCHAR(8000))
AS
DECLARE VARIABLE REST VARCHAR(8000);
DECLARE VARIABLE ITEM VARCHAR(100);
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE Q INTEGER;
DECLARE VARIABLE DC SMALLINT;
DECLARE VARIABLE OID BIGINT;
DECLARE VARIABLE MODE SMALLINT;
DECLARE VARIABLE TABLE_NAME VARCHAR(31);
DECLARE VARIABLE OWNER INTEGER;
DECLARE VARIABLE R_AGENCY INTEGER;
DECLARE VARIABLE R_FILIAL INTEGER;
DECLARE VARIABLE G_AGENCY INTEGER;
DECLARE VARIABLE G_FILIAL INTEGER;
DECLARE VARIABLE G_BOSS SMALLINT;
DECLARE VARIABLE G_FILIAL_BOSS SMALLINT;
BEGIN
  SELECT u.AGENCY_ID, u.FILIAL_ID, u.IS_BOSS, u.IS_FILIAL_BOSS FROM DBUSER u WHERE u.ID = :AGIVER_ID
  INTO :G_AGENCY, :G_FILIAL, :G_BOSS, :G_FILIAL_BOSS;
  REST = COALESCE(AITEMS, '');
  WHILE (REST <> '') DO
  BEGIN
    P = POSITION('|' IN REST);
    IF (P = 0) THEN
    BEGIN
      ITEM = TRIM(REST);
      REST = '';
    END
    ELSE
    BEGIN
      ITEM = TRIM(SUBSTRING(REST FROM 1 FOR P - 1));
      REST = SUBSTRING(REST FROM P + 1);
    END
    P = POSITION('=' IN ITEM);
    Q = POSITION('=', ITEM, P + 1);
    IF (P < 2 OR Q < P + 2 OR Q = CHAR_LENGTH(ITEM)) THEN
      EXCEPTION E_BAD_RIGHTS_ITEM;
    DC = CAST(SUBSTRING(ITEM FROM 1 FOR P - 1) AS SMALLINT);
    OID = CAST(SUBSTRING(ITEM FROM P + 1 FOR Q - P - 1) AS BIGINT);
    MODE = CAST(SUBSTRING(ITEM FROM Q + 1) AS SMALLINT);
    TABLE_NAME = RECORD_TABLE_NAME(DC);
    IF (TABLE_NAME IS NULL OR MODE NOT IN (1, 2)) THEN
      EXCEPTION E_BAD_RIGHTS_ITEM;
    OWNER = NULL;
    R_AGENCY = NULL;
    R_FILIAL = NULL;
    SELECT o.AGENT_ID, o.AGENCY_ID, o.FILIAL_ID FROM OBJECT o WHERE o.DATA_CLASS = :DC AND o.OBJECT_ID = :OID
    INTO :OWNER, :R_AGENCY, :R_FILIAL;
    IF (R_AGENCY IS NULL OR G_AGENCY IS NULL OR R_AGENCY <> G_AGENCY
        OR NOT (OWNER = AGIVER_ID OR G_BOSS = 1 OR (G_FILIAL_BOSS = 1 AND R_FILIAL = G_FILIAL))) THEN
      EXCEPTION E_RIGHTS_NOT_GIVEN;
    INSERT INTO CHANGE_RIGHT (DATA_CLASS, OBJECT_ID, CHANGE_TYPE, AGENT_ID, OBJECT_AGENT_ID, TO_AGENT_ID, EDIT_DT,
                              LOCAL_CHANGE_TYPE)
    VALUES (:DC, :OID, :MODE, :AGIVER_ID, :OWNER, :ARECEIVER_ID, CURRENT_TIMESTAMP, 1);
    IF (MODE = 1) THEN
      EXECUTE STATEMENT ('UPDATE ' || TABLE_NAME || ' SET TO_AGENT_ID = ? WHERE ID = ?') (:ARECEIVER_ID, :OID);
  END
END^

SET TERM ; ^
COMMIT;
