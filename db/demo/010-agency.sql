/* The demo agency: one agency with a filial, its administrator and two agents.
   Passwords are in README.md; PASS is the SHA-1 of the Windows-1251 password. */
UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('COMMON', 'AGENCY_ID', '1') MATCHING (SECTION, PARAM);
INSERT INTO AGENCY (ID, NAME, LAW_FORM, TEL, MAIL_CONT, BLOCKED, TIPCONT, HIDE_AGENT, REGION_ID, CITY_ID, ACTIVITY_CODES, IS_FILIAL_DIVIDED)
  VALUES (1, 'Дорванта-Демо', 'ООО', '+7 (3852) 20-30-40', 'office@dorvanta-demo.ru', 0, 0, 0, 54, 5401, 'own', 0);
INSERT INTO AGENCY (ID, NAME, LAW_FORM, TEL, MAIL_CONT, BLOCKED, TIPCONT, HIDE_AGENT, REGION_ID, CITY_ID, ACTIVITY_CODES, IS_FILIAL_DIVIDED)
  VALUES (2, 'Квартал', 'ИП', '+7 (3852) 55-66-77', 'info@kvartal-demo.ru', 0, 0, 1, 54, 5401, '', 0);
INSERT INTO FILIAL (ID, NAME, PHONE, NUM, MAIL, BLOCKED, AGENCY_ID) VALUES (11, 'Филиал на Советской', '+7 (3852) 20-30-41', 1, 'sovetskaya@dorvanta-demo.ru', 0, 1);
INSERT INTO DBUSER (ID, NUM, LOGIN, PASS, NAME_F, NAME_I, NAME_O, NAME_AS, AGENCY_ID, FILIAL_ID, LOCAL_ACCESS, IS_ADMIN, IS_BOSS, IS_FILIAL_BOSS, IS_AGENT, ALLOW_OWN, BLOCKED, SKEY, TEL_WORK, TEL_SOT, MAIL)
  VALUES (101, 1, 'ADMIN', 'd033e22ae348aeb5660fc2140aec35850c4da997', 'Смирнова', 'Анна', 'Викторовна', 'Смирнова А.В.', 1, 0, 1, 1, 1, 0, 1, 1, 0, 1, '+7 (3852) 20-30-41', '+7 913 000-00-01', 'admin@dorvanta-demo.ru');
INSERT INTO DBUSER (ID, NUM, LOGIN, PASS, NAME_F, NAME_I, NAME_O, NAME_AS, AGENCY_ID, FILIAL_ID, LOCAL_ACCESS, IS_ADMIN, IS_BOSS, IS_FILIAL_BOSS, IS_AGENT, ALLOW_OWN, BLOCKED, SKEY, TEL_WORK, TEL_SOT, MAIL)
  VALUES (102, 2, 'IVANOV', '86aa20dc69b4d05c6f38b55e2b700e3b0ef69e3f', 'Иванов', 'Сергей', 'Петрович', 'Иванов С.П.', 1, 0, 1, 0, 0, 0, 1, 1, 0, 1, '+7 (3852) 20-30-42', '+7 913 000-00-02', 'ivanov@dorvanta-demo.ru');
INSERT INTO DBUSER (ID, NUM, LOGIN, PASS, NAME_F, NAME_I, NAME_O, NAME_AS, AGENCY_ID, FILIAL_ID, LOCAL_ACCESS, IS_ADMIN, IS_BOSS, IS_FILIAL_BOSS, IS_AGENT, ALLOW_OWN, BLOCKED, SKEY, TEL_WORK, TEL_SOT, MAIL)
  VALUES (103, 3, 'PETROVA', '658fa37d9da4a5369378256364d24ec858f349e3', 'Петрова', 'Ольга', 'Игоревна', 'Петрова О.И.', 1, 11, 1, 0, 0, 1, 1, 1, 0, 1, '+7 (3852) 20-30-43', '+7 913 000-00-03', 'petrova@dorvanta-demo.ru');
/* An agent of the other agency, seen through multi-listing. */
INSERT INTO DBUSER (ID, NUM, LOGIN, NAME_F, NAME_I, NAME_O, NAME_AS, AGENCY_ID, FILIAL_ID, IS_AGENT, BLOCKED, SKEY, TEL_SOT)
  VALUES (201, 1, 'KUZNETSOV', 'Кузнецов', 'Дмитрий', 'Олегович', 'Кузнецов Д.О.', 2, 0, 1, 0, 0, '+7 913 111-22-33');
COMMIT;
