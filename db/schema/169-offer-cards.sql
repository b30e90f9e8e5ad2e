/* What the offer cards read beside the record: the names of the law documents the offer has
   and of those still to be prepared, from the law-document book (LAW_DOC) and the offer's
   ticks (OBJECT_LAW_DOC). */

SET TERM ^ ;

/* One row: the names of the documents of the book that the offer has ticked as present,
   joined by ", " in group and NPP order; empty when none. */
CREATE PROCEDURE GET_OBJECT_LAW_DOC_HAVE (ADATA_CLASS SMALLINT, AOBJECT_ID BIGINT)
RETURNS (OBJECT_LAW_DOC_NAMES VARCHAR(8000))
AS
DECLARE VARIABLE NAME VARCHAR(255);
BEGIN
  OBJECT_LAW_DOC_NAMES = '';
  FOR SELECT d.NAME FROM LAW_DOC d
      JOIN OBJECT_LAW_DOC o ON o.LAW_DOC_ID = d.ID AND o.DATA_CLASS = :ADATA_CLASS AND o.OBJECT_ID = :AOBJECT_ID
      WHERE d.DATA_CLASS = :ADATA_CLASS AND o.HAVE = 1
      ORDER BY d.LAW_DOC_TYPE_ID, d.NPP, d.ID
  INTO :NAME DO
    IF (COALESCE(NAME, '') <> '') THEN
      OBJECT_LAW_DOC_NAMES = IIF(OBJECT_LAW_DOC_NAMES = '', NAME, OBJECT_LAW_DOC_NAMES || ', ' || NAME);
  SUSPEND;
END^

/* The same of the documents ticked as to be prepared. */
CREATE PROCEDURE GET_OBJECT_LAW_DOC_NEED (ADATA_CLASS SMALLINT, AOBJECT_ID BIGINT)
RETURNS (OBJECT_LAW_DOC_NAMES VARCHAR(8000))
AS
DECLARE VARIABLE NAME VARCHAR(255);
BEGIN
  OBJECT_LAW_DOC_NAMES = '';
  FOR SELECT d.NAME FROM LAW_DOC d
      JOIN OBJECT_LAW_DOC o ON o.LAW_DOC_ID = d.ID AND o.DATA_CLASS = :ADATA_CLASS AND o.OBJECT_ID = :AOBJECT_ID
      WHERE d.DATA_CLASS = :ADATA_CLASS AND o.NEED = 1
      ORDER BY d.LAW_DOC_TYPE_ID, d.NPP, d.ID
  INTO :NAME DO
    IF (COALESCE(NAME, '') <> '') THEN
      OBJECT_LAW_DOC_NAMES = IIF(OBJECT_LAW_DOC_NAMES = '', NAME, OBJECT_LAW_DOC_NAMES || ', ' || NAME);
  SUSPEND;
END^

SET TERM ; ^
COMMIT;
