-- Charging and refunds (OzyService_Clinic): whose lock a prescription is under, whose refund a
-- prepared line belongs to, the discount rules, and the keys that keep an invoice's lines and
-- a payment's refund single.

-- A prescription's lock belongs to the session that took it (LockSign, LockOpID and LockTime
-- tell that and who and when); a lock whose session has ended is free.
ALTER TABLE Clin_RecMaster ADD COLUMN LockSession VARCHAR(40) NOT NULL DEFAULT '';

-- The session that prepared a refund line; only that session marks and refunds it.
ALTER TABLE Clin_FeeDetail_Return ADD COLUMN PrepSession VARCHAR(40) NOT NULL DEFAULT '';
ALTER TABLE Clin_FeeDetail_Return ADD COLUMN PrepOpID VARCHAR(20) NOT NULL DEFAULT '';

-- The last digits of the card a terminal payment came from, as the terminal reports them.
ALTER TABLE Clin_Payment ADD COLUMN TranCardNum VARCHAR(40) NOT NULL DEFAULT '';

-- The discount of a registration type on a charge type (FeeTypeID 0 ordinary, 10 insurance):
-- Rate of the total, rounded to the fen. StopSign 1 leaves a rule out.
CREATE TABLE Clin_DiscountRule (
  RuleID INTEGER NOT NULL PRIMARY KEY,
  RegTypeID VARCHAR(10) NOT NULL,
  FeeTypeID INTEGER NOT NULL DEFAULT 0,
  Rate NUMERIC(6, 4) NOT NULL DEFAULT 0 CHECK (Rate >= 0 AND Rate <= 1),
  StopSign INTEGER NOT NULL DEFAULT 0 CHECK (StopSign IN (0, 1))
);

CREATE UNIQUE INDEX Clin_DiscountRule_Type ON Clin_DiscountRule (RegTypeID, FeeTypeID);

-- An invoice's payments and prescriptions by the invoice.
CREATE INDEX Clin_Payment_Fee ON Clin_Payment (ClinFeeID);
CREATE INDEX Clin_RecMaster_Fee ON Clin_RecMaster (ClinFeeID);
