// The in/out business types as harness cases: what each office's operations load (a join of
// the types and the offices that use them, pharmacy and materials apart), that what the
// administrator keeps is what loads, and that only holders of 1010 keep them.

#include "tests/server/support/ProcedureHarness.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Operator yk01 of office 4101, the office the read results show as 药库, with whatever accesses the
// case gives.
HarnessCaller Keeper(QStringList accesses)
{
    HarnessCaller c;
    c.OpID = QStringLiteral("yk01");
    c.OfficeID = QStringLiteral("4101");
    c.Accesses = std::move(accesses);
    return c;
}

// Every read here runs as a holder of 2020 only and passes the office as the OfficeID input. An
// empty row list means nothing should load.
HarnessCase ReadCase(std::string name, QString table, QString office, QStringList rows)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = Keeper({QStringLiteral("2020")});
    c.Action = HarnessAction::Read;
    c.Target = std::move(table);
    c.Inputs = {{QStringLiteral("OfficeID"), office}};
    c.ReadRows = std::move(rows);
    return c;
}

// The tables the operations read, one for pharmacy and one for materials. A case below expects
// writes to them to be refused with 只读.
const QString Med = QStringLiteral("Base_StockInOutOffice");
const QString Mat = QStringLiteral("Base_MatStockInOutOffice");

} // namespace

class StockInOutTypeTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        ProcedureHarness::SetUp();
        Service = QStringLiteral("OzyService_Base");
    }
};

// Nine fields per row: type, name, sign, accept office and its name, SchemaTable, access,
// order and image; in order of OrderNum.
TEST_P(StockInOutTypeTest, EachOfficeLoadsItsOwnTypesOfItsModule)
{
    // Office 4001 gets 0102, which has no accept office and so a <null> name, plus 0201 and 0202,
    // which 4101 accepts. Office 4101 gets its direct types 0101 and 0102 together with those same
    // two requisitions. Pharmacy and materials stay apart: 5101 finds nothing in Med and 4001
    // nothing in Mat. An empty office loads nothing.
    RunCases({
        ReadCase("outpatient pharmacy", Med, "4001",
                 {"0102|报损出库|-1||<null>|Bill|2020|O022|med_inout",
                  "0201|药房请领|1|4101|药库|Apply|2020|O023|med_apply",
                  "0202|药房退库|-1|4101|药库|Apply|2020|O024|med_apply"}),
        ReadCase("ward", Med, "2001", {"0203|病区请领|1|4002|住院药房|Apply|2020|O025|med_apply"}),
        ReadCase("store: its direct types and the requisitions it accepts", Med, "4101",
                 {"0101|采购入库|1||<null>|Bill|2020|O021|med_inout",
                  "0102|报损出库|-1||<null>|Bill|2020|O022|med_inout",
                  "0201|药房请领|1|4101|药库|Apply|2020|O023|med_apply",
                  "0202|药房退库|-1|4101|药库|Apply|2020|O024|med_apply"}),
        ReadCase("ward materials", Mat, "2001", {"5203|病区领用|1|5101|材料库|Apply|2220|O054|mat_apply"}),
        ReadCase("materials store has no pharmacy types", Med, "5101", {}),
        ReadCase("pharmacy has no materials types", Mat, "4001", {}),
        ReadCase("office without types", Med, "0301", {}),
        ReadCase("no office given", Med, "", {}),
    });
}

TEST_P(StockInOutTypeTest, WhatTheAdministratorKeepsIsWhatLoads)
{
    // Both callers are yk01 of 4101. Only the keeper holds 1010; the pharmacist holds 2020 and
    // 2220.
    const HarnessCaller keeper = Keeper({QStringLiteral("1010")});
    const HarnessCaller pharmacist = Keeper({QStringLiteral("2020"), QStringLiteral("2220")});
    // The types given to office 1004, listed in order; this list is checked after each change.
    const QString typeOffices = QStringLiteral("SELECT InOutTypeID, OfficeID FROM Base_StockInOutTypeOffice "
                                               "WHERE OfficeID = '1004' ORDER BY InOutTypeID");
    // In order: the pharmacist's two inserts are refused with a text naming the table, and nothing
    // is written (count 0, no rows for 1004). The keeper's type 0301 and its link to 1004 go
    // through. An insert into Med is refused, and a link to the unknown type 9999 is refused,
    // leaving only 0301|1004.
    RunCases({
        ChangeCase("pharmacist adds a type", pharmacist, HarnessAction::Insert, "Base_StockInOutType",
                   {{"InOutTypeID", "0301"},
                    {"Module", "Med"},
                    {"InOutName", "科室领药"},
                    {"InOutSign", 1},
                    {"AcceptOfficeID", "4001"},
                    {"SchemaTable", "Apply"}},
                   {}, "Base_StockInOutType",
                   {{"SELECT COUNT(*) FROM Base_StockInOutType WHERE InOutTypeID = '0301'", {"0"}}}),
        ChangeCase("pharmacist gives an office a type", pharmacist, HarnessAction::Insert,
                   "Base_StockInOutTypeOffice", {{"InOutTypeID", "0102"}, {"OfficeID", "1004"}}, {},
                   "Base_StockInOutTypeOffice", {{typeOffices, {}}}),
        ChangeCase("keeper adds a type", keeper, HarnessAction::Insert, "Base_StockInOutType",
                   {{"InOutTypeID", "0301"},
                    {"Module", "Med"},
                    {"InOutName", "科室领药"},
                    {"InOutSign", 1},
                    {"AcceptOfficeID", "4001"},
                    {"SchemaTable", "Apply"},
                    {"Access", "2020"},
                    {"OrderNum", "O026"},
                    {"ImageName", "med_apply"}},
                   {}, "", {}),
        ChangeCase("keeper gives the treatment room the new type", keeper, HarnessAction::Insert,
                   "Base_StockInOutTypeOffice", {{"InOutTypeID", "0301"}, {"OfficeID", "1004"}}, {}, "",
                   {{typeOffices, {"0301|1004"}}}),
        ChangeCase("the operations' table itself takes no writes", keeper, HarnessAction::Insert, Med,
                   {{"InOutTypeID", "0101"}}, {}, "只读", {}),
        ChangeCase("a type office of an unknown type", keeper, HarnessAction::Insert,
                   "Base_StockInOutTypeOffice", {{"InOutTypeID", "9999"}, {"OfficeID", "1004"}}, {},
                   "Base_StockInOutTypeOffice", {{typeOffices, {"0301|1004"}}}),
    });
    // The read joins the new type with its link. Accept office 4001 shows as 门诊药房, and 2020, O026
    // and med_apply appear as the keeper stored them.
    RunCase(ReadCase("the treatment room loads it", Med, "1004",
                     {"0301|科室领药|1|4001|门诊药房|Apply|2020|O026|med_apply"}));
    // Only Module changes, from Med to Mat; the link to 1004 is untouched.
    RunCases({
        ChangeCase("keeper moves the type to the materials", keeper, HarnessAction::Update,
                   "Base_StockInOutType", {{"Module", "Mat"}}, {{"InOutTypeID", "0301"}, {"Module", "Med"}},
                   "", {}),
    });
    RunCase(ReadCase("no longer a pharmacy operation", Med, "1004", {}));
    // The same row now loads from the materials table, with its fields unchanged.
    RunCase(ReadCase("a materials operation now", Mat, "1004",
                     {"0301|科室领药|1|4001|门诊药房|Apply|2020|O026|med_apply"}));
    // Removing the link alone is enough for the type to stop loading for 1004.
    RunCases({
        ChangeCase("keeper takes it away again", keeper, HarnessAction::Delete, "Base_StockInOutTypeOffice",
                   {}, {{"InOutTypeID", "0301"}, {"OfficeID", "1004"}}, "", {{typeOffices, {}}}),
    });
    RunCase(ReadCase("and it loads no more", Mat, "1004", {}));
}

INSTANTIATE_TEST_SUITE_P(Db, StockInOutTypeTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
