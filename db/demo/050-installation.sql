/* What a healthy installation carries: the program's code, and the server's row of the
   program version that this database runs with (so the start neither restores nor forces
   an update). APP_VER is the main program's FileVersion a.b.c as a*10000 + b*100 + c; it
   follows the project's version in CMakeLists.txt. */
UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('VERSION', 'APP_CODE', 'DV') MATCHING (SECTION, PARAM);
INSERT INTO VERSION (APP_CODE, APP_VER, DB_VER, CRITICAL) VALUES ('DV', 10000, 30000, 0);
/* The folders of attached files, update packages and backups, in the program's folder: the
   updater needs them set. */
UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('DIRECTORIES', 'FILES', 'FILES/') MATCHING (SECTION, PARAM);
UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('DIRECTORIES', 'UPDATE', 'UPDATE/') MATCHING (SECTION, PARAM);
UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('DIRECTORIES', 'BACKUP', 'BACKUP/') MATCHING (SECTION, PARAM);
/* The administrator starts in the living-property section. */
INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (101, 'DEFAULT', 'SECTION', '255');
/* The account key of the map services (the addresses of the services stay built in). */
UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('MAP', 'API_KEY', '5b7e2a91-c34f-4d08-8e6b-01f9a7c35d2e') MATCHING (SECTION, PARAM);
COMMIT;
