-- A settlement writes its invoice number into every line of the stay at once, thousands of
-- rows. PostgreSQL rewrites such a row in place, touching no index, only when no index holds
-- the changed column and the row's page has room: so the lines are found by their stay
-- (Hosp_FeeDetail_HospID) and then by HospFeeID, and the pages are filled to 80 % at most.
DROP INDEX Hosp_FeeDetail_HospFeeID;
/* PostgreSQL */ ALTER TABLE Hosp_FeeDetail SET (fillfactor = 80);
