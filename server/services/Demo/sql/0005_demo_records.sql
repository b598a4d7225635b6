-- Patient visit records that the demo query table of the system service searches.

CREATE TABLE Demo_RecMaster (
    RecID INTEGER NOT NULL PRIMARY KEY,
    CardNo VARCHAR(20) NOT NULL,
    PatientName VARCHAR(40) NOT NULL,
    VisitDate VARCHAR(10) NOT NULL,
    OfficeID VARCHAR(20) NOT NULL DEFAULT ''
);
CREATE INDEX Demo_RecMaster_CardNo ON Demo_RecMaster (CardNo);
