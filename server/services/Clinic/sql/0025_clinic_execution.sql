-- Executing and dispensing prescriptions (OzyService_Clinic): who executed a prescription is
-- in ExecSign/ExecOpID/ExecTime already; a pharmacy's take-back of dispensed drugs gets its own
-- mark, so that a prescription is dispensed once and taken back at most once.
-- ReturnSign 0 not taken back, 1 taken back (ReturnOpID/ReturnTime tell who and when).
ALTER TABLE Clin_RecMaster ADD COLUMN ReturnSign INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Clin_RecMaster ADD COLUMN ReturnOpID VARCHAR(20) NOT NULL DEFAULT '';
ALTER TABLE Clin_RecMaster ADD COLUMN ReturnTime TIMESTAMP;

-- The executing office's work list: charged prescriptions by office and state.
CREATE INDEX Clin_RecMaster_Exec ON Clin_RecMaster (ExecOfficeID, ChargeSign, ExecSign);
