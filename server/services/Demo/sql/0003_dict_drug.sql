-- The drug dictionary behind the logical table Dict_Drug; its demo rows are
-- server/services/Demo/demo/dict_drug.sql (scripts/gen-dict-drug).

-- PyCode: the pinyin initials of DrugName, what the dictionary's search matches.
CREATE TABLE Dict_Drug (
  DrugID VARCHAR(20) NOT NULL PRIMARY KEY,
  DrugName VARCHAR(100) NOT NULL,
  PyCode VARCHAR(40) NOT NULL DEFAULT '',
  Spec VARCHAR(40) NOT NULL DEFAULT '',
  Unit VARCHAR(10) NOT NULL DEFAULT '',
  Price NUMERIC(12, 4) NOT NULL DEFAULT 0,
  Category VARCHAR(20) NOT NULL DEFAULT '',
  Disabled INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX Dict_Drug_PyCode ON Dict_Drug (PyCode);
