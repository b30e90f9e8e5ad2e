/* get_public_level_fields: one row per openness level with the names of its fields.
   FIELD_IDS holds ids of REFERENCE_VIEW_FIELD joined by "|"; PUBLIC_FIELDS gives their
   FIELD_NAMEs joined by "|" in the same order, leaving out ids that are no number or that
   the catalogue does not know. An unknown level gives one row with an empty text. */
SET TERM ^ ;

CREATE OR ALTER PROCEDURE GET_PUBLIC_LEVEL_FIELDS (LEVEL_ID BIGINT)
RETURNS (PUBLIC_FIELDS VARCHAR(16000))
AS
DECLARE VARIABLE IDS VARCHAR(4000);
DECLARE VARIABLE PART VARCHAR(4000);
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE NAME VARCHAR(50);
BEGIN
  PUBLIC_FIELDS = '';
  IDS = NULL;
  SELECT FIELD_IDS FROM PUBLIC_LEVEL WHERE ID = :LEVEL_ID INTO :IDS;
  IDS = COALESCE(IDS, '');
  WHILE (CHAR_LENGTH(IDS) > 0) DO
  BEGIN
    P = POSITION('|' IN IDS);
    IF (P = 0) THEN
    BEGIN
      PART = TRIM(IDS);
      IDS = '';
    END
    ELSE
    BEGIN
      PART = TRIM(SUBSTRING(IDS FROM 1 FOR P - 1));
      IDS = SUBSTRING(IDS FROM P + 1);
    END
    /* at most 9 digits: always an INTEGER */
    IF (CHAR_LENGTH(PART) BETWEEN 1 AND 9 AND PART SIMILAR TO '[0-9]+') THEN
    BEGIN
      NAME = NULL;
      SELECT FIELD_NAME FROM REFERENCE_VIEW_FIELD WHERE ID = CAST(:PART AS INTEGER) INTO :NAME;
      IF (COALESCE(NAME, '') <> '') THEN
      BEGIN
        /* no IIF here: its CHAR result would pad the empty text to a blank */
        IF (PUBLIC_FIELDS = '') THEN
          PUBLIC_FIELDS = NAME;
        ELSE
          PUBLIC_FIELDS = PUBLIC_FIELDS || '|' || NAME;
      END
    END
  END
  SUSPEND;
END^

SET TERM ; ^
COMMIT;
