/* Functions that the program's SQL calls by the names of the server functions it once used. */
SET TERM ^ ;

/* 1 when WORD equals one of the words of TEXT split at any character of DELIMITERS, case-insensitively;
   0 otherwise, and for an empty word or a NULL argument. */
CREATE FUNCTION UDF_IS_WORD_PRESENT (WORD VARCHAR(255), TEXT VARCHAR(8000), DELIMITERS VARCHAR(50))
RETURNS SMALLINT
DETERMINISTIC
AS
DECLARE VARIABLE S VARCHAR(8000);
DECLARE VARIABLE SEP VARCHAR(1);
DECLARE VARIABLE I INTEGER = 2;
DECLARE VARIABLE N INTEGER;
BEGIN
  IF (WORD IS NULL OR TEXT IS NULL OR CHAR_LENGTH(WORD) = 0) THEN
    RETURN 0;
  N = CHAR_LENGTH(COALESCE(DELIMITERS, ''));
  IF (N = 0) THEN
    RETURN IIF(UPPER(TEXT) = UPPER(WORD) AND CHAR_LENGTH(TEXT) = CHAR_LENGTH(WORD), 1, 0);
  /* Every delimiter becomes the first one, so that one search over the framed text finds a whole word. */
  SEP = SUBSTRING(DELIMITERS FROM 1 FOR 1);
  S = TEXT;
  WHILE (I <= N) DO
  BEGIN
    S = REPLACE(S, SUBSTRING(DELIMITERS FROM I FOR 1), SEP);
    I = I + 1;
  END
  I = 1;
  N = CHAR_LENGTH(WORD);
  WHILE (I <= N) DO
  BEGIN
    IF (POSITION(SUBSTRING(WORD FROM I FOR 1) IN DELIMITERS) > 0) THEN
      RETURN 0;
    I = I + 1;
  END
  RETURN IIF(POSITION(SEP || UPPER(WORD) || SEP IN SEP || UPPER(S) || SEP) > 0, 1, 0);
END^

/* A timestamp as text by a strftime-like format: %d %m %Y %y %H %M %S and %%; other characters
   are copied. NULL for a NULL timestamp. */
CREATE FUNCTION UDF_DATE_TO_STR (TS TIMESTAMP, FORMAT VARCHAR(50))
RETURNS VARCHAR(50)
DETERMINISTIC
AS
DECLARE VARIABLE RES VARCHAR(50) = '';
DECLARE VARIABLE C VARCHAR(1);
DECLARE VARIABLE I INTEGER = 1;
DECLARE VARIABLE N INTEGER;
BEGIN
  IF (TS IS NULL) THEN
    RETURN NULL;
  N = CHAR_LENGTH(COALESCE(FORMAT, ''));
  WHILE (I <= N) DO
  BEGIN
    C = SUBSTRING(FORMAT FROM I FOR 1);
    IF (C = '%' AND I < N) THEN
    BEGIN
      I = I + 1;
      C = SUBSTRING(FORMAT FROM I FOR 1);
      RES = RES || DECODE(C,
        'd', LPAD(EXTRACT(DAY FROM TS), 2, '0'),
        'm', LPAD(EXTRACT(MONTH FROM TS), 2, '0'),
        'Y', LPAD(EXTRACT(YEAR FROM TS), 4, '0'),
        'y', LPAD(MOD(EXTRACT(YEAR FROM TS), 100), 2, '0'),
        'H', LPAD(EXTRACT(HOUR FROM TS), 2, '0'),
        'M', LPAD(EXTRACT(MINUTE FROM TS), 2, '0'),
        'S', LPAD(TRUNC(EXTRACT(SECOND FROM TS)), 2, '0'),
        '%', '%',
        '%' || C);
    END
    ELSE
      RES = RES || C;
    I = I + 1;
  END
  RETURN RES;
END^

/* 1 when the text is a non-empty run of decimal digits, else 0. */
CREATE FUNCTION UDF_IS_NUMBER (TEXT VARCHAR(50))
RETURNS SMALLINT
DETERMINISTIC
AS
BEGIN
  RETURN IIF(TEXT SIMILAR TO '[0-9]+', 1, 0);
END^

SET TERM ; ^
