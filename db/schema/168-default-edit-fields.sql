/* The fields the estate editors keep open in collapsed groups. */

SET TERM ^ ;

/* The names of the fields the agency chose for a class's editor (CONFIG_AGENCY section
   DEFAULT_EDIT, parameter the class's table, catalogue ids joined by "|"), joined by "|" in the
   stored order; one row, '' when the agency chose none. Ids of another class or unknown ones are
   skipped. */
CREATE PROCEDURE GET_DEFAULT_EDIT_FIELDS (ADATA_CLASS SMALLINT, AAGENCY_ID INTEGER)
RETURNS (FIELD_NAMES VARCHAR(8000))
AS
DECLARE VARIABLE IDS VARCHAR(1000);
DECLARE VARIABLE NAME VARCHAR(50);
BEGIN
  FIELD_NAMES = '';
  IDS = NULL;
  SELECT FIRST 1 c.VAL FROM CONFIG_AGENCY c
  WHERE c.AGENCY_ID = :AAGENCY_ID AND c.SECTION = 'DEFAULT_EDIT' AND c.PARAM = RECORD_TABLE_NAME(:ADATA_CLASS)
  ORDER BY c.ID
  INTO :IDS;
  FOR SELECT f.FIELD_NAME FROM SPLIT_IDS(:IDS, '|') s
      JOIN REFERENCE_VIEW_FIELD f ON f.ID = s.ID AND f.DATA_CLASS = :ADATA_CLASS
  INTO :NAME DO
    IF (COALESCE(NAME, '') <> '') THEN
    BEGIN
      IF (FIELD_NAMES <> '') THEN
        FIELD_NAMES = FIELD_NAMES || '|';
      FIELD_NAMES = FIELD_NAMES || NAME;
    END
  SUSPEND;
END^

SET TERM ; ^
