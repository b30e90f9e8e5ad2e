/* What the match window's lists join to every counterpart row. Each procedure returns one row
   always, so that a LEFT JOIN ... ON 1=1 keeps its row. */
SET TERM ^ ;

/* The list rendition of the first photo of a kind of an estate record, and 1 when there is one.
   The stored blob itself is returned (no copy): the spam list's UNION then sees the same
   photo in both of its halves as one value. */
CREATE PROCEDURE GET_OBJECT_FIRST_PHOTO (ADATA_CLASS SMALLINT, AOBJECT_ID BIGINT, APHOTO_TYPE SMALLINT)
RETURNS (PHOTO_LIST BLOB SUB_TYPE 0, HAS_PHOTO SMALLINT)
AS
BEGIN
  HAS_PHOTO = 0;
  FOR SELECT FIRST 1 p.PHOTO_LIST FROM OBJECT_PHOTO p
      WHERE p.DATA_CLASS = :ADATA_CLASS AND p.OBJECT_ID = :AOBJECT_ID AND p.PHOTO_TYPE = :APHOTO_TYPE
      ORDER BY p.NPP, p.ID
  INTO :PHOTO_LIST DO
    HAS_PHOTO = 1;
  SUSPEND;
END^

/* The same for a private advert: its first photo by id. */
CREATE PROCEDURE GET_OWN_FIRST_PHOTO (AOWN_ID BIGINT)
RETURNS (PHOTO_LIST BLOB SUB_TYPE 0, HAS_PHOTO SMALLINT)
AS
BEGIN
  HAS_PHOTO = 0;
  FOR SELECT FIRST 1 p.PHOTO_LIST FROM OWN_PHOTO p WHERE p.OWN_ID = :AOWN_ID ORDER BY p.ID
  INTO :PHOTO_LIST DO
    HAS_PHOTO = 1;
  SUSPEND;
END^

/* The room counts of the flats sold together with a flat, as FLAT_TOGETHER_ROOM_COUNT gives
   them. */
CREATE PROCEDURE GET_FLAT_TOGETHER_ROOM (AFLAT_ID BIGINT)
RETURNS (TOGETHER_ROOM_COUNT VARCHAR(100))
AS
BEGIN
  TOGETHER_ROOM_COUNT = FLAT_TOGETHER_ROOM_COUNT(:AFLAT_ID);
  SUSPEND;
END^

SET TERM ; ^
