/* The match source of one candidate of auto-matching, as the counts and the match window group
   candidates: 8 spam (the result "spam" 1742 or the user's spam mark), 9 not applicable (result
   1770), 1 in work (any other status or result); else by who offers it: estate records (classes
   1-10) 2 the user's own, 3 a colleague's, 4 another agency's; private adverts (21-29) 5 owners,
   6 intermediaries, 7 agencies by the advert type. NULL counts as 0; anything else gives NULL,
   which no count or tab shows. One row always, so that a LEFT JOIN ... ON 1=1 keeps its row. */
SET TERM ^ ;

CREATE PROCEDURE CALC_AUTO_MATCH_SOURCE_ID (
    AMATCH_DATA_CLASS SMALLINT,
    AAGENT_ID INTEGER,
    AAGENCY_ID INTEGER,
    AADVERT_TYPE SMALLINT,
    ARESULT_ID INTEGER,
    ASTATUS_ID INTEGER,
    ASPAM SMALLINT,
    ACURRENT_AGENCY_ID INTEGER,
    ACURRENT_USER_ID INTEGER)
RETURNS (MATCH_SOURCE_ID SMALLINT)
AS
BEGIN
  AMATCH_DATA_CLASS = COALESCE(AMATCH_DATA_CLASS, 0);
  AAGENT_ID = COALESCE(AAGENT_ID, 0);
  AAGENCY_ID = COALESCE(AAGENCY_ID, 0);
  AADVERT_TYPE = COALESCE(AADVERT_TYPE, 0);
  ARESULT_ID = COALESCE(ARESULT_ID, 0);
  ASTATUS_ID = COALESCE(ASTATUS_ID, 0);
  ASPAM = COALESCE(ASPAM, 0);
  ACURRENT_AGENCY_ID = COALESCE(ACURRENT_AGENCY_ID, 0);
  ACURRENT_USER_ID = COALESCE(ACURRENT_USER_ID, 0);
  MATCH_SOURCE_ID = NULL;
  IF (ARESULT_ID = 1742 OR ASPAM = 1) THEN
    MATCH_SOURCE_ID = 8;
  ELSE IF (ARESULT_ID = 1770) THEN
    MATCH_SOURCE_ID = 9;
  ELSE IF (ASTATUS_ID <> 0 OR ARESULT_ID <> 0) THEN
    MATCH_SOURCE_ID = 1;
  ELSE IF (AMATCH_DATA_CLASS BETWEEN 1 AND 10) THEN
  BEGIN
    IF (AAGENT_ID = ACURRENT_USER_ID) THEN
      MATCH_SOURCE_ID = 2;
    ELSE IF (AAGENCY_ID = ACURRENT_AGENCY_ID) THEN
      MATCH_SOURCE_ID = 3;
    ELSE
      MATCH_SOURCE_ID = 4;
  END
  ELSE IF (AMATCH_DATA_CLASS BETWEEN 21 AND 29 AND AADVERT_TYPE BETWEEN 0 AND 2) THEN
    MATCH_SOURCE_ID = 5 + AADVERT_TYPE;
  SUSPEND;
END^

SET TERM ; ^
COMMIT;
