/* The workstation key of a database on a server: made once, when the database is
   created, and kept, so that every workstation working on it gets the same key. */
CREATE TABLE SERVER_KEY (
    SKEY VARCHAR(40) NOT NULL
);

INSERT INTO SERVER_KEY (SKEY) SELECT UPPER(UUID_TO_CHAR(GEN_UUID())) FROM RDB$DATABASE;
COMMIT;

SET TERM ^ ;

CREATE PROCEDURE GET_SERVER_KEY
RETURNS (SKEY VARCHAR(40))
AS
BEGIN
  SELECT FIRST 1 SKEY FROM SERVER_KEY INTO :SKEY;
END^

SET TERM ; ^
