/* The law documents an offer of each estate kind can tick: group 1 title documents, 2 other
   documents, 3 documents that check the seller's statements. Flats have no group 2. */
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (101, 1, 1, 1, 'Свидетельство о праве собственности');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (102, 1, 1, 2, 'Договор купли-продажи');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (103, 1, 2, 1, 'Технический паспорт');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (104, 1, 3, 1, 'Выписка из ЕГРН');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (301, 3, 1, 1, 'Свидетельство о праве собственности');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (302, 3, 1, 2, 'Договор приватизации');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (303, 3, 3, 1, 'Выписка из ЕГРН');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (304, 3, 3, 2, 'Справка о зарегистрированных лицах');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (501, 5, 1, 1, 'Свидетельство о праве собственности на дом');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (502, 5, 1, 2, 'Свидетельство о праве собственности на участок');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (503, 5, 2, 1, 'Технический паспорт');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (504, 5, 3, 1, 'Выписка из ЕГРН');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (701, 7, 1, 1, 'Свидетельство о праве собственности');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (702, 7, 2, 1, 'Членская книжка кооператива');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (703, 7, 3, 1, 'Выписка из ЕГРН');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (901, 9, 1, 1, 'Свидетельство о праве собственности на участок');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (902, 9, 2, 1, 'Кадастровый паспорт');
INSERT INTO LAW_DOC (ID, DATA_CLASS, LAW_DOC_TYPE_ID, NPP, NAME) VALUES (903, 9, 3, 1, 'Выписка из ЕГРН');
COMMIT;
