/* udf_phone_raw: the raw digits of a phone number, exactly as the program's
   NormalizePhone gives them (stored beside phones for search): every "+7" removed,
   tab, blank, brackets, "+" and "-" skipped, the first digit dropped when it is 8;
   empty when any other character is in the number. NULL counts as an empty text.
   Any character may come in (the program's NormalizePhone sees Unicode text), and a raw
   form longer than 250 digits is empty, as it is in the program. */
SET TERM ^ ;

CREATE FUNCTION UDF_PHONE_RAW (PHONE VARCHAR(8191) CHARACTER SET UTF8)
RETURNS VARCHAR(250)
DETERMINISTIC
AS
DECLARE VARIABLE S VARCHAR(8191) CHARACTER SET UTF8;
DECLARE VARIABLE RES VARCHAR(250) = '';
DECLARE VARIABLE C VARCHAR(1) CHARACTER SET UTF8;
DECLARE VARIABLE I INTEGER = 1;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE FIRST_DIGIT SMALLINT = 1;
BEGIN
  S = REPLACE(COALESCE(PHONE, ''), '+7', '');
  N = CHAR_LENGTH(S);
  WHILE (I <= N) DO
  BEGIN
    C = SUBSTRING(S FROM I FOR 1);
    IF (C = ASCII_CHAR(9) OR C = ' ' OR C = '(' OR C = ')' OR C = '+' OR C = '-') THEN
    BEGIN
      /* a separator */
    END
    ELSE IF (POSITION(C IN '0123456789') = 0) THEN
      RETURN '';
    ELSE IF (FIRST_DIGIT = 1 AND C = '8') THEN
      FIRST_DIGIT = 0;
    ELSE
    BEGIN
      FIRST_DIGIT = 0;
      IF (CHAR_LENGTH(RES) = 250) THEN
        RETURN '';
      RES = RES || C;
    END
    I = I + 1;
  END
  RETURN RES;
END^

SET TERM ; ^
