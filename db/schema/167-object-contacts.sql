/* Clients linked to records, as the estate editors and the cards show them, and a client's
   categories as one row. */

/* One row per link of a record to a client: the client's display data with his default company,
   phones and e-mail, and his first photo's thumbnail. */
CREATE VIEW V_OBJECT_CONTACT AS
SELECT oc.DATA_CLASS, oc.OBJECT_ID, oc.CONTACT_ID, oc.CONTACT_STATUS_ID, oc.NPP,
       c.NAME_AS,
       CAST(DECODE(c.COMPANY_DEFAULT_NUM, 2, c.COMPANY_2, 3, c.COMPANY_3, 4, c.COMPANY_4, 5, c.COMPANY_5,
                   c.COMPANY_1) AS VARCHAR(255)) COMPANY,
       c.COMPANY_1, c.COMPANY_2, c.COMPANY_3, c.COMPANY_4, c.COMPANY_5, c.COMPANY_DEFAULT_NUM,
       CAST(DECODE(c.PHONE_WORK_DEFAULT_NUM, 2, c.PHONE_WORK_2, 3, c.PHONE_WORK_3, c.PHONE_WORK_1)
            AS VARCHAR(50)) PHONE_WORK,
       CAST(DECODE(c.PHONE_MOBILE_DEFAULT_NUM, 2, c.PHONE_MOBILE_2, 3, c.PHONE_MOBILE_3, c.PHONE_MOBILE_1)
            AS VARCHAR(50)) PHONE_MOBILE,
       CAST(DECODE(c.PHONE_HOME_DEFAULT_NUM, 2, c.PHONE_HOME_2, c.PHONE_HOME_1) AS VARCHAR(50)) PHONE_HOME,
       CAST(DECODE(c.EMAIL_DEFAULT_NUM, 2, c.EMAIL_2, 3, c.EMAIL_3, c.EMAIL_1) AS VARCHAR(100)) EMAIL,
       c.AGENT_ID, c.AGENCY_ID, c.FILIAL_ID, c.ACCESS_AGENT_IDS,
       (SELECT FIRST 1 p.PHOTO_THUMB FROM OBJECT_PHOTO p
         WHERE p.DATA_CLASS = 11 AND p.OBJECT_ID = c.ID AND p.PHOTO_TYPE = 1 ORDER BY p.NPP) PHOTO_THUMB
FROM OBJECT_CONTACT oc
JOIN V_CONTACT c ON c.ID = oc.CONTACT_ID;

SET TERM ^ ;

/* A client's categories as the editors and cards read them: one row, '' when he has none. */
CREATE PROCEDURE GET_CONTACT_CATEGORY (ACONTACT_ID BIGINT)
RETURNS (CATEGORY_STR VARCHAR(1000))
AS
BEGIN
  CATEGORY_STR = CONTACT_CATEGORY_TEXT(ACONTACT_ID);
  SUSPEND;
END^

SET TERM ; ^
