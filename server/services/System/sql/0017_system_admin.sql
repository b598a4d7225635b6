-- The doctors who see patients in a clinic office and those who look after a ward's patients:
-- the lists the doctor stations pick a doctor from. Written in the SQL that both SQLite and
-- PostgreSQL accept.

CREATE TABLE Sys_ClinicDoctor (
  OfficeID VARCHAR(8) NOT NULL REFERENCES Sys_Office (OfficeID),
  DoctorID VARCHAR(20) NOT NULL REFERENCES Sys_Op (OpID),
  PRIMARY KEY (OfficeID, DoctorID)
);

CREATE TABLE Sys_HospDoctor (
  OfficeID VARCHAR(8) NOT NULL REFERENCES Sys_Office (OfficeID),
  DoctorID VARCHAR(20) NOT NULL REFERENCES Sys_Op (OpID),
  PRIMARY KEY (OfficeID, DoctorID)
);
