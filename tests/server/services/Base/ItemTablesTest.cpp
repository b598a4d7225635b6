// The base tables of the pricing office on SQLite and PostgreSQL: statistic-type IDs kept two
// characters a level under an existing parent, item prices recomputed by the server whatever
// the client sent, the rights of each table, and the chargeable-item searches with their
// text bound and matched as text.

#include "tests/server/support/ProcedureHarness.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

rtl::Variant Money(const char* text)
{
    return rtl::VarFromCurrency(rtl::Currency::Parse(QString::fromLatin1(text)));
}

HarnessCaller Caller(QStringList accesses)
{
    HarnessCaller c;
    c.OpID = QStringLiteral("wj01");
    c.OfficeID = QStringLiteral("0702");
    c.Accesses = std::move(accesses);
    return c;
}

HarnessCase Edit(std::string name, HarnessCaller caller, HarnessAction action, QString table,
                 HarnessValues values, HarnessValues old, QString refusal, std::vector<HarnessRows> after)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Action = action;
    c.Target = std::move(table);
    c.Inputs = std::move(values);
    c.Old = std::move(old);
    c.Refusal = std::move(refusal);
    c.After = std::move(after);
    return c;
}

// A read case with an empty access list. The inputs become the search's parameters, and ReadRows
// are the exact rows expected back.
HarnessCase Lookup(std::string name, QString table, HarnessValues params, QStringList rows)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = Caller({});
    c.Action = HarnessAction::Read;
    c.Target = std::move(table);
    c.Inputs = std::move(params);
    c.ReadRows = std::move(rows);
    return c;
}

} // namespace

class ItemTablesTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        ProcedureHarness::SetUp();
        Service = QStringLiteral("OzyService_Base");
    }
};

TEST_P(ItemTablesTest, StatisticTypesTwoCharactersALevel)
{
    // Access 1020 is enough to write statistic types, and 102010 in the last case is not.
    const HarnessCaller pricing = Caller({QStringLiteral("1020")});
    const QString types =
        QStringLiteral("SELECT StatTypeID FROM Base_StatType WHERE StatTypeID LIKE '09%' ORDER BY "
                       "StatTypeID");
    const QString table = QStringLiteral("Base_StatType");
    auto add = [&](std::string name, const char* id, QString refusal, QStringList after) {
        return Edit(std::move(name), pricing, HarnessAction::Insert, table,
                    {{"StatTypeID", id}, {"StatTypeName", "测试科目"}}, {}, std::move(refusal),
                    {{types, std::move(after)}});
    };
    const QString coding = QStringLiteral("科目ID必须按2位一级进行编码");
    RunCases({
        add("first level", "09", "", {"09"}),
        add("second level under it", "0901", "", {"09", "0901"}),
        add("third level", "090101", "", {"09", "0901", "090101"}),
        add("odd length", "091", coding, {"09", "0901", "090101"}),
        add("one character", "9", coding, {"09", "0901", "090101"}),
        add("empty", "", coding, {"09", "0901", "090101"}),
        add("a second child", "0902", "", {"09", "0901", "090101", "0902"}),
        add("grandparent missing", "0801", "上级科目 08 不存在", {"09", "0901", "090101", "0902"}),
        Edit("renamed to an odd ID", pricing, HarnessAction::Update, table, {{"StatTypeID", "090"}},
             {{"StatTypeID", "0902"}}, coding, {{types, {"09", "0901", "090101", "0902"}}}),
        Edit("a parent with children keeps its ID", pricing, HarnessAction::Update, table,
             {{"StatTypeID", "07"}}, {{"StatTypeID", "09"}}, "下级科目",
             {{types, {"09", "0901", "090101", "0902"}}}),
        Edit("a leaf is renamed", pricing, HarnessAction::Update, table, {{"StatTypeID", "0903"}},
             {{"StatTypeID", "0902"}}, "", {{types, {"09", "0901", "090101", "0903"}}}),
        Edit("a parent with children stays", pricing, HarnessAction::Delete, table, {},
             {{"StatTypeID", "09"}}, "下级科目", {{types, {"09", "0901", "090101", "0903"}}}),
        Edit("a leaf goes", pricing, HarnessAction::Delete, table, {}, {{"StatTypeID", "090101"}}, "",
             {{types, {"09", "0901", "0903"}}}),
        Edit("the drug keeper cannot", Caller({QStringLiteral("102010")}), HarnessAction::Insert, table,
             {{"StatTypeID", "0904"}, {"StatTypeName", "测试"}}, {}, table,
             {{types, {"09", "0901", "0903"}}}),
    });
}

TEST_P(ItemTablesTest, TheServerPricesItemsWhateverTheClientSent)
{
    // Clearing items above 10100 makes the drug the server numbers below come out as 10101.
    LoadFixture({{QStringLiteral("DELETE FROM Base_ItemInfo WHERE FeeID > 10100")}, {}});
    const HarnessCaller drugs = Caller({QStringLiteral("102010")});
    const QString row =
        QStringLiteral("SELECT FeeID, FeeSign, InPrice, AddRatio, Price, CRatio, CPrice, HRatio, HPrice "
                       "FROM Base_ItemInfo WHERE FeeName LIKE '测试%' ORDER BY FeeID");
    const QString medicine = QStringLiteral("Base_ItemMedicine");
    RunCases({
        Edit("a new drug without an ID or sign, with stale prices", drugs, HarnessAction::Insert, medicine,
             {{"FeeID", rtl::Null()},
              {"FeeName", "测试药"},
              {"FeeSign", 2},
              {"InPrice", Money("10")},
              {"AddRatio", Money("1.25")},
              {"Price", Money("999")},
              {"CRatio", Money("0")},
              {"CPrice", Money("999")},
              {"HRatio", Money("10")},
              {"HPrice", Money("999")}},
             {}, "", {{row, {"10101|1|10|1.25|12.5|1|12.5|10|1.25"}}}),
        Edit("a mark-up amount above 2", drugs, HarnessAction::Update, medicine,
             {{"AddRatio", Money("3")}, {"Price", Money("1")}},
             {{"FeeID", 10101}, {"AddRatio", Money("1.25")}, {"Price", Money("12.5")}}, "",
             {{row, {"10101|1|10|3|13|1|13|10|1.3"}}}),
        Edit("a price too large to store", drugs, HarnessAction::Update, medicine,
             {{"InPrice", Money("9000000000")}, {"AddRatio", Money("2")}},
             {{"FeeID", 10101}, {"InPrice", Money("10")}, {"AddRatio", Money("3")}}, "价格超出范围",
             {{row, {"10101|1|10|3|13|1|13|10|1.3"}}}),
        Edit("a drug cannot become a treatment", drugs, HarnessAction::Update, medicine, {{"FeeSign", 2}},
             {{"FeeID", 10101}, {"FeeSign", 1}}, "项目类别不能修改",
             {{row, {"10101|1|10|3|13|1|13|10|1.3"}}}),
        Edit("the drug keeper cannot write treatments", drugs, HarnessAction::Insert,
             QStringLiteral("Base_ItemTreatment"),
             {{"FeeID", rtl::Null()}, {"FeeName", "测试治疗"}, {"InPrice", Money("1")}}, {},
             QStringLiteral("Base_ItemTreatment"), {{row, {"10101|1|10|3|13|1|13|10|1.3"}}}),
        Edit("a treatment with its own ID", Caller({QStringLiteral("102020")}), HarnessAction::Insert,
             QStringLiteral("Base_ItemTreatment"),
             {{"FeeID", 20001}, {"FeeName", "测试治疗"}, {"InPrice", Money("8")}, {"AddRatio", Money("2")}},
             {}, "", {{row, {"10101|1|10|3|13|1|13|10|1.3", "20001|2|8|2|16|1|16|1|16"}}}),
    });
}

TEST_P(ItemTablesTest, ChargeableItemsMatchTheTextAsText)
{
    const QString item =
        QStringLiteral("INSERT INTO Base_ItemInfo (FeeID, FeeSign, FeeName, PyCode, StatTypeID, "
                       "Price, CRatio, CPrice, HRatio, HPrice, StopSign) VALUES ");
    // Each drug and treatment gets one of the stop signs '0', '3' and '7'. The searches must leave
    // out 90003 (a drug with '7') and 90005 (a treatment with '3'). The name of 90002 holds a
    // quote, a percent sign and an underscore.
    LoadFixture({{item + QStringLiteral("(90001, 1, '测试片剂', 'T9A', '0101', 10, 2, 5, 4, 2.5, '0')"),
                  item + QStringLiteral("(90002, 1, '测试''引号%_药', 'T9B', '0101', 10, 1, 10, 1, 10, '3')"),
                  item + QStringLiteral("(90003, 1, '测试停用', 'T9C', '0101', 10, 1, 10, 1, 10, '7')"),
                  item + QStringLiteral("(90004, 2, '测试治疗', 'T9D', '0201', 20, 1, 20, 1, 20, '0')"),
                  item + QStringLiteral("(90005, 2, '测试停用治疗', 'T9E', '0201', 20, 1, 20, 1, 20, '3')"),
                  item + QStringLiteral("(90006, 2, '测试q超', 'T9F', '0202', 30, 1, 30, 1, 30, '7')")},
                 {}});
    const QString clin = QStringLiteral("Pro_Clin_FeeItem");
    const QString hosp = QStringLiteral("Pro_Hosp_FeeItem");
    // Rows are FeeID|sign|name|pinyin|spec|unit|stat type|its name|price|ratio|derived price.
    // Clinic rows carry CRatio and CPrice, while ward rows carry HRatio and HPrice (90001: 2|5
    // against 4|2.5).
    const QString c1 = QStringLiteral("90001|1|测试片剂|T9A|||0101|西药|10|2|5");
    const QString c2 = QStringLiteral("90002|1|测试'引号%_药|T9B|||0101|西药|10|1|10");
    const QString c4 = QStringLiteral("90004|2|测试治疗|T9D|||0201|治疗费|20|1|20");
    const QString c6 = QStringLiteral("90006|2|测试q超|T9F|||0202|检查费|30|1|30");
    const QString h1 = QStringLiteral("90001|1|测试片剂|T9A|||0101|西药|10|4|2.5");
    const QString h4 = QStringLiteral("90004|2|测试治疗|T9D|||0201|治疗费|20|1|20");
    const QString h6 = QStringLiteral("90006|2|测试q超|T9F|||0202|检查费|30|1|30");
    auto text = [](const char* t) { return HarnessValues{{"FilterText", t}}; };
    auto typed = [](const char* t, const char* type) {
        return HarnessValues{{"FilterText", t}, {"RecTypeID", type}};
    };
    RunCases({
        Lookup("pinyin prefix, any case", clin, text("t9"), {c1, c2, c4, c6}),
        Lookup("ID prefix", clin, text("9000"), {c1, c2, c4, c6}),
        Lookup("a name in any case", clin, text("Q超"), {c6}),
        Lookup("part of the name", clin, text("片剂"), {c1}),
        Lookup("a quote is a quote", clin, text("测试'引号"), {c2}),
        Lookup("a percent sign is no wildcard", clin, text("%"), {c2}),
        Lookup("an underscore is no wildcard", clin, text("_药"), {c2}),
        Lookup("SQL is text", clin, text("' OR '1'='1"), {}),
        Lookup("recipe types below 20: drugs", clin, typed("测试", "11"), {c1, c2}),
        Lookup("recipe types from 20: treatments", clin, typed("测试", "21"), {c4, c6}),
        Lookup("no recipe type: both", clin, typed("测试", ""), {c1, c2, c4, c6}),
        Lookup("wards: both kinds, inpatient prices", hosp, text("测试"),
               {h1, QStringLiteral("90002|1|测试'引号%_药|T9B|||0101|西药|10|1|10"), h4, h6}),
        Lookup("wards: text bound too", hosp, text("x' OR 1=1 --"), {}),
    });
}

TEST_P(ItemTablesTest, DrugLookUpShowsTheNewestMappingInForce)
{
    // All mappings are replaced. 201 maps drug 1. 202 is stopped and hides drug 2's mapping. 203
    // and 204 both map drug 3, and the expected row shows 204's code. 205 belongs to drug 97,
    // which is stopped and is not listed.
    LoadFixture(
        {{QStringLiteral("DELETE FROM GYB_Base_FeeMapping"),
          // Only the generated drugs (other demo sets add their own, the herbal ones).
          QStringLiteral("DELETE FROM Base_ItemInfo WHERE FeeSign = 1 AND FeeID > 400"),
          QStringLiteral("INSERT INTO GYB_Base_FeeMapping (MapID, FeeID, YBFeeID, MapSign, StopSign) VALUES "
                         "(201, 1, 'X000001', 1, 0), (202, 2, 'X000002', 0, 1), (203, 3, 'X000003', 0, 0), "
                         "(204, 3, 'X000004', 1, 0), (205, 97, 'X000005', 0, 0)")},
         {}});
    // The active drugs: the generated 400 but the stopped 97, 194, 291 and 388.
    QStringList rows =
        Rows(QStringLiteral("SELECT FeeID, FeeName, PyCode, Spec, Unit, Price FROM Base_ItemInfo "
                            "WHERE FeeSign = 1 AND FeeID NOT IN (97, 194, 291, 388) ORDER BY FeeID"));
    // The expected rows are built from the database, so their count is checked first: the 400
    // generated drugs less the four stopped ones.
    ASSERT_EQ(rows.size(), 396);
    for (QString& row : rows) {
        const int feeID = row.section(u'|', 0, 0).toInt();
        // Mapped drugs end with the code, name, class and flag of their mapping. Every other drug
        // ends with four nulls.
        row += feeID == 1   ? QStringLiteral("|X000001|阿莫西林片|甲|1")
               : feeID == 3 ? QStringLiteral("|X000004|阿莫西林注射液|甲|1")
                            : QStringLiteral("|<null>|<null>|<null>|<null>");
    }
    RunCase(Lookup("a stopped mapping is not shown, the newer of two is",
                   QStringLiteral("Base_FeeMedicineYB"), {}, rows));
}

TEST_P(ItemTablesTest, AnEmptyTextGivesTheFirstTwoHundred)
{
    // The first two hundred active items by ID: drugs 1 to 202 but the stopped 97 and 194.
    const QStringList first =
        Rows(QStringLiteral("SELECT i.FeeID, i.FeeSign, i.FeeName, i.PyCode, i.Spec, i.Unit, i.StatTypeID, "
                            "s.StatTypeName, i.Price, i.CRatio, i.CPrice FROM Base_ItemInfo i LEFT JOIN "
                            "Base_StatType s ON s.StatTypeID = i.StatTypeID "
                            "WHERE i.FeeID <= 202 AND i.FeeID NOT IN (97, 194) ORDER BY i.FeeID"));
    ASSERT_EQ(first.size(), 200);
    RunCase(Lookup("first two hundred", QStringLiteral("Pro_Clin_FeeItem"), {{"FilterText", ""}}, first));
}

// Every test runs once on SQLite and once on PostgreSQL, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, ItemTablesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
