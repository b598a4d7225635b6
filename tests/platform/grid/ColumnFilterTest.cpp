// The column filter drop-downs' conditions on the view-side filter: chosen values, blanks,
// custom comparisons, several columns at once and with the filter edit's text, checked
// against the fixture's rows by hand; and the drop-down's list of distinct values.
#include "tests/platform/grid/GridFixture.h"

using namespace gridfix;

namespace {

using TCondition = TGridRowFilter::TColumnCondition;

// Builds a custom comparison; the operator text is checked when the condition is set, so an
// unknown operator is refused there.
TCondition Custom(const char* op, const char* operand)
{
    TCondition c;
    c.Operator = QString::fromUtf8(op);
    c.Operand = QString::fromUtf8(operand);
    return c;
}

// One case: the conditions by column, the free text searched in Doctor, and the IDs expected in
// table order.
struct FilterCase
{
    const char* name;
    std::vector<std::pair<int, TCondition>> conditions;
    QString text; // the filter edit's text over Doctor
    QList<int> ids;
};

} // namespace

TEST_F(GridFixture, ColumnConditionsShowTheHandPickedRows)
{
    auto values = [](std::initializer_list<const char*> texts) {
        TCondition c;
        for (const char* t : texts)
            c.Values.insert(QString::fromUtf8(t));
        return c;
    };
    // Conditions on different columns must all hold, and so must the edit's text: Internal with
    // quantity 1 leaves only ID 6, and Internal with "zhang" leaves IDs 1 and 6. A chosen blank
    // picks ID 4's Null quantity. Null fails > and <= but passes <>, so "<> 2" keeps ID 4 along
    // with every quantity but ID 1's 2. The operand " 2" still compares as a number. = and LIKE
    // ignore case, and LIKE matches anywhere, so URG finds Surgery.
    const std::vector<FilterCase> cases = {
        {"two departments", {{cDept, values({"Internal", "Pediatrics"})}}, {}, {1, 3, 4, 6}},
        {"blank quantity", {{cQty, values({""})}}, {}, {4}},
        {"two columns", {{cDept, values({"Internal"})}, {cQty, values({"1"})}}, {}, {6}},
        {"with the edit's text", {{cDept, values({"Internal"})}}, QStringLiteral("zhang"), {1, 6}},
        {"value nobody has", {{cDept, values({"Dental"})}}, {}, {}},
        {"number greater", {{cQty, Custom(">", "1")}}, {}, {1, 3, 5}},
        {"number at most", {{cQty, Custom("<=", " 2")}}, {}, {1, 2, 6}},
        {"text equal ignores case", {{cDept, Custom("=", "internal")}}, {}, {1, 3, 6}},
        {"text unequal", {{cDept, Custom("<>", "Surgery")}}, {}, {1, 3, 4, 6}},
        {"contains", {{cDept, Custom("LIKE", "URG")}}, {}, {2, 5}},
        {"date from", {{cVisit, Custom(">=", "2024-01-05T00:00:00")}}, {}, {2, 4, 6}},
        {"Null is unequal to a value", {{cQty, Custom("<>", "2")}}, {}, {2, 3, 4, 5, 6}},
    };
    auto m = MakeModel();
    for (const FilterCase& c : cases) {
        // The filter edit's text is searched in the Doctor column only.
        TGridRowFilter f(c.text, {cDoctor});
        for (const auto& [column, condition] : c.conditions)
            f.SetColumnCondition(column, condition);
        EXPECT_TRUE(f.Active()) << c.name;
        m->SetRowFilter(f);
        EXPECT_EQ(IdsUnder(*m), c.ids) << c.name;
        // Filtering only hides rows in the model; the table keeps all six records.
        EXPECT_EQ(table.RecordCount(), 6) << c.name; // the table keeps every record
    }
}

// A condition with no chosen values is removed rather than kept. Once the Qty condition has been
// refused, that leaves the filter with none, so it is inactive.
TEST_F(GridFixture, ColumnConditionsComeAndGo)
{
    TGridRowFilter f;
    EXPECT_FALSE(f.Active());
    f.SetColumnValues(cDept, {QStringLiteral("Surgery")});
    EXPECT_TRUE(f.HasColumnCondition(cDept));
    EXPECT_EQ(f.ConditionColumns(), std::vector<int>{cDept});
    f.SetColumnCondition(cQty, Custom("~", "1")); // unknown operator: refused
    EXPECT_FALSE(f.HasColumnCondition(cQty));
    f.SetColumnValues(cDept, {}); // nothing chosen is no condition
    EXPECT_FALSE(f.Active());
    f.SetColumnValues(cDept, {QStringLiteral("Surgery")});
    // Surgery holds IDs 2 and 5, with quantities 1 and 5, so a quantity over 1 leaves ID 5 alone.
    // The filter is set on the model again after each change.
    f.SetColumnCondition(cQty, Custom(">", "1"));
    auto m = MakeModel();
    m->SetRowFilter(f);
    EXPECT_EQ(IdsUnder(*m), (QList<int>{5}));
    f.ClearColumnCondition(cQty);
    m->SetRowFilter(f);
    EXPECT_EQ(IdsUnder(*m), (QList<int>{2, 5}));
    f.ClearColumnConditions();
    m->SetRowFilter(f);
    EXPECT_EQ(IdsUnder(*m), (QList<int>{1, 2, 3, 4, 5, 6}));
}

// Conditions are tested again when a record is edited, and the footer count covers shown rows
// only: three once ID 1 moves into Surgery.
TEST_F(GridFixture, ConditionsFollowEditsOfTheRows)
{
    auto m = MakeModel();
    TGridRowFilter f;
    f.SetColumnValues(cDept, {QStringLiteral("Surgery")});
    m->SetRowFilter(f);
    m->SetFooterSummary(cID, TSummaryKind::skCount);
    EXPECT_EQ(IdsUnder(*m), (QList<int>{2, 5}));
    SetText(1, "Dept", "Surgery");
    EXPECT_EQ(IdsUnder(*m), (QList<int>{1, 2, 5}));
    EXPECT_EQ(rtl::VarToStr(m->FooterValue(cID)), QStringLiteral("3"));
    SetText(2, "Dept", "Internal");
    EXPECT_EQ(IdsUnder(*m), (QList<int>{1, 5}));
}

// Values come sorted, each once, with the blank text for Null or empty first. The duplicate
// quantity 1 appears once, and a column index out of range gives an empty list.
TEST_F(GridFixture, DistinctTextsListEachShownValueOnceBlanksFirst)
{
    EXPECT_EQ(
        DistinctColumnTexts(table, cDept),
        (QStringList{QStringLiteral("Internal"), QStringLiteral("Pediatrics"), QStringLiteral("Surgery")}));
    EXPECT_EQ(DistinctColumnTexts(table, cQty),
              (QStringList{QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("5")}));
    EXPECT_EQ(DistinctColumnTexts(table, cDoctor),
              (QStringList{QStringLiteral("Li"), QStringLiteral("Wang"), QStringLiteral("Zhang")}));
    EXPECT_TRUE(DistinctColumnTexts(table, 99).isEmpty());
    // Li belonged to ID 3 alone, so it drops out and the blank now leads.
    SetText(3, "Doctor", "");
    EXPECT_EQ(DistinctColumnTexts(table, cDoctor),
              (QStringList{QString(), QStringLiteral("Wang"), QStringLiteral("Zhang")}));
}
