-- Demo prescription lines for the grouping of lines given together. GroupNum holds
-- group * 10000 + group size * 100 + place in the group; 990000 is a line taken out of
-- every group, 0 one never grouped.

CREATE TABLE Demo_RecipeLine (
  LineID INTEGER NOT NULL PRIMARY KEY,
  RecipeNo VARCHAR(20) NOT NULL,
  GroupNum INTEGER NOT NULL DEFAULT 0,
  DrugName VARCHAR(100) NOT NULL,
  Spec VARCHAR(40) NOT NULL DEFAULT '',
  Dosage VARCHAR(20) NOT NULL DEFAULT '',
  DrugUse VARCHAR(20) NOT NULL DEFAULT '',
  Frequency VARCHAR(20) NOT NULL DEFAULT '',
  Quantity INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX Demo_RecipeLine_RecipeNo ON Demo_RecipeLine (RecipeNo);
