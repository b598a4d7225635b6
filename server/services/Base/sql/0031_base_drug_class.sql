-- The control class of a drug: 0 ordinary, 1 narcotic (麻醉), 2 psychotropic (精神),
-- 3 toxic (毒性). Orders of classes 1-3 need a printed inpatient prescription.
ALTER TABLE Base_ItemInfo ADD COLUMN DrugClass INTEGER NOT NULL DEFAULT 0 CHECK (DrugClass IN (0, 1, 2, 3));
