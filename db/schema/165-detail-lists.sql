/* What the detail lists of the record editors read: the law-document checklist of an offer and
   the commercial offers that are property complexes (purpose 1008 among PURPOSE_IDS) or are
   free to join one (neither a complex nor a member). */

CREATE VIEW V_COMMERCE_COMPLEX (ID, CODE, AGENCY_ID, AGENT_ID, PURPOSE_IDS, COMPLEX_ID) AS
SELECT ID, CODE, AGENCY_ID, AGENT_ID, PURPOSE_IDS, COMPLEX_ID FROM COMMERCE
WHERE UDF_IS_WORD_PRESENT('1008', COALESCE(PURPOSE_IDS, ''), '|') = 1;

CREATE VIEW V_COMMERCE_NOT_COMPLEX (ID, CODE, AGENCY_ID, AGENT_ID, PURPOSE_IDS, COMPLEX_ID) AS
SELECT ID, CODE, AGENCY_ID, AGENT_ID, PURPOSE_IDS, COMPLEX_ID FROM COMMERCE
WHERE UDF_IS_WORD_PRESENT('1008', COALESCE(PURPOSE_IDS, ''), '|') = 0 AND COALESCE(COMPLEX_ID, 0) = 0;

SET TERM ^ ;

/* One row per law document of the data class (groups 1 to 3, in group and NPP order) with the
   offer's ticks; ID is 0 (and both ticks 0) while the offer has no row for the document. */
CREATE PROCEDURE GET_OBJECT_LAW_DOC (ADATA_CLASS SMALLINT, AOBJECT_ID BIGINT)
RETURNS (ID BIGINT, HAVE SMALLINT, NEED SMALLINT, NAME VARCHAR(255), LAW_DOC_TYPE_ID SMALLINT,
         LAW_DOC_ID INTEGER)
AS
BEGIN
  FOR SELECT d.ID, d.NAME, d.LAW_DOC_TYPE_ID, COALESCE(o.ID, 0), COALESCE(o.HAVE, 0), COALESCE(o.NEED, 0)
      FROM LAW_DOC d
      LEFT JOIN OBJECT_LAW_DOC o ON o.LAW_DOC_ID = d.ID AND o.DATA_CLASS = :ADATA_CLASS
                                AND o.OBJECT_ID = :AOBJECT_ID
      WHERE d.DATA_CLASS = :ADATA_CLASS AND d.LAW_DOC_TYPE_ID IN (1, 2, 3)
      ORDER BY d.LAW_DOC_TYPE_ID, d.NPP, d.ID
  INTO :LAW_DOC_ID, :NAME, :LAW_DOC_TYPE_ID, :ID, :HAVE, :NEED DO
    SUSPEND;
END^

SET TERM ; ^
COMMIT;
