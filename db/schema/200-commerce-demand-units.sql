/* The units of a commercial demand's prices and rents per unit of area: the square metre (the
   reference entry 1177) unless the demand wants a land plot only, whose editor then takes the
   land area's unit. Both are required, so a new demand starts with the square metre. */
ALTER TABLE COMMERCE_DEMAND ALTER COLUMN PRICE_M2_UNIT_ID SET DEFAULT 1177;
ALTER TABLE COMMERCE_DEMAND ALTER COLUMN RENT_M2_UNIT_ID SET DEFAULT 1177;
