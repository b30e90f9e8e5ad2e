/* What the settings dialog shows: the fields that openness levels may disclose (the
   catalogue's address, price, agent and note columns of the ten estate classes) and that edit
   windows may keep open by default (house number to note), the agency's own levels with their
   fields, and a few agency settings rows as the server would have sent them. */
UPDATE REFERENCE_VIEW_FIELD SET TO_PUBLIC = 1 WHERE DATA_CLASS BETWEEN 1 AND 10 AND NPP BETWEEN 3 AND 8;
UPDATE REFERENCE_VIEW_FIELD SET TO_EDIT = 1 WHERE DATA_CLASS BETWEEN 1 AND 10 AND NPP BETWEEN 4 AND 8;

/* Levels of the administrator (user 101): ids in his range, above the generator's floor. */
INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, FILIAL_ID, AGENT_ID, NAME, FIELD_IDS) VALUES (1010000002, 3, 1, 0, 101, 'Без адреса', '305|306|307');
INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, FILIAL_ID, AGENT_ID, NAME, FIELD_IDS) VALUES (1010000003, 4, 1, 0, 101, 'Цена и агент', '405|406|407');
INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, FILIAL_ID, AGENT_ID, NAME, FIELD_IDS) VALUES (1010000004, 5, 1, 0, 101, 'Полный', '503|504|505|506|507|508');
/* A level of an agent: the administrator sees it but cannot change it. */
INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, FILIAL_ID, AGENT_ID, NAME, FIELD_IDS) VALUES (1020000001, 3, 1, 0, 102, 'Для партнёров', '305|306');

INSERT INTO CONFIG_AGENCY (AGENCY_ID, SECTION, PARAM, VAL, SERVER_DT) VALUES (1, 'EXPOSITION', 'HOUSE_SALE', '100', '2024-04-01 09:00:00');
INSERT INTO CONFIG_AGENCY (AGENCY_ID, SECTION, PARAM, VAL, SERVER_DT) VALUES (1, 'EXPOSITION', 'GARAGE_SALE', '60', '2024-04-01 09:00:00');
INSERT INTO CONFIG_AGENCY (AGENCY_ID, SECTION, PARAM, VAL, SERVER_DT) VALUES (1, 'DEFAULT_EDIT', 'FLAT', '304|305', '2024-04-01 09:00:00');
COMMIT;
