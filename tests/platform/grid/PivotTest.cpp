// The pivot engine's cross table against one worked out by hand from the fixture's rows,
// through its table model, with the areas from attributes and with filtering.
#include "platform/grid/PivotEngine.h"
#include "tests/platform/grid/GridFixture.h"

#include <QSignalSpy>

#include <array>

using namespace gridfix;

namespace {

// The model's cells as text, row by row, with the headers.
QStringList Cells(const QAbstractItemModel& m)
{
    // Layout of the result: the first line is "-" followed by the column headers, and each later
    // line is a vertical header followed by the row's cells, all joined by '|'. For example, "-|Li
    // - Fee|...".
    QStringList out;
    QString header = QStringLiteral("-");
    for (int c = 0; c < m.columnCount(); ++c)
        header += QLatin1Char('|') + m.headerData(c, Qt::Horizontal).toString();
    out << header;
    for (int r = 0; r < m.rowCount(); ++r) {
        QString line = m.headerData(r, Qt::Vertical).toString();
        for (int c = 0; c < m.columnCount(); ++c)
            line += QLatin1Char('|') + m.data(m.index(r, c)).toString();
        out << line;
    }
    return out;
}

} // namespace

TEST_F(GridFixture, PivotCrossTableMatchesHandComputedFigures)
{
    // The field attributes are set while the table is closed; after it reopens, the fixture's
    // charges are added again.
    table.Close();
    table.FieldByName(QStringLiteral("Dept"))
        ->CustomAttributes()
        .SetValues(QStringLiteral("PivotArea"), QStringLiteral("faRow"));
    table.FieldByName(QStringLiteral("Doctor"))
        ->CustomAttributes()
        .SetValues(QStringLiteral("PivotArea"), QStringLiteral("faColumn"));
    table.FieldByName(QStringLiteral("Fee"))
        ->CustomAttributes()
        .SetValues(QStringLiteral("PivotArea"), QStringLiteral("faData"));
    TDAAttributes& qty = table.FieldByName(QStringLiteral("Qty"))->CustomAttributes();
    qty.SetValues(QStringLiteral("PivotArea"), QStringLiteral("faData"));
    // Qty is counted instead of summed, so the Qty columns show record counts, such as 3 for
    // Internal.
    qty.SetValues(QStringLiteral("PivotSummaryType"), QStringLiteral("stCount"));
    table.FieldByName(QStringLiteral("Visit"))
        ->CustomAttributes()
        .SetValues(QStringLiteral("PivotArea"), QStringLiteral("faNowhere"));
    table.Open();
    for (const Charge& c : Charges())
        Add(c);

    // Watch registers the pivot model with the fixture's testers, which run while the model
    // changes.
    TPivotTableModel pivot(tableModel.get());
    Watch(&pivot);
    const auto& fields = pivot.Engine().Fields();
    // There is one pivot field per table column, and each is indexed by its column constant.
    ASSERT_EQ(fields.size(), 7u);
    // A field with no PivotArea attribute goes to the filter area with a sum.
    EXPECT_EQ(fields[cID].area, TPivotArea::faFilter); // no attribute: the filter area, summed
    EXPECT_EQ(fields[cID].summary, TPivotSummaryType::stSum);
    // "faNowhere" is not an area name, so Visit keeps the same filter-area fallback as a field
    // with no attribute.
    EXPECT_EQ(fields[cVisit].area, TPivotArea::faFilter); // an unknown name keeps the fallback
    EXPECT_EQ(fields[cQty].summary, TPivotSummaryType::stCount);
    EXPECT_FALSE(fields[cNote].visible);

    // Worked check: Internal is Li 5.00 from 1 record plus Zhang 22.50 from 2 records, giving
    // 27.50 from 3. The grand total is 84.75 from 6 records. Doctors with no records in a
    // department show an empty Fee and a count of 0.
    const QStringList expected = {
        QStringLiteral(
            "-|Li - Fee|Li - Qty|Wang - Fee|Wang - Qty|Zhang - Fee|Zhang - Qty|总计 - Fee|总计 - Qty"),
        QStringLiteral("Internal|5.00|1||0|22.50|2|27.50|3"),
        QStringLiteral("Pediatrics||0||0|7.25|1|7.25|1"),
        QStringLiteral("Surgery||0|50.00|2||0|50.00|2"),
        QStringLiteral("总计|5.00|1|50.00|2|29.75|3|84.75|6"),
    };
    EXPECT_EQ(Cells(pivot), expected);

    // An edited record moves its figures; the model follows the table.
    SetFee(6, 2);
    // Record 6 is Zhang's in Internal, with a fee of 12. Setting it to 2 turns Zhang's Internal
    // fee 22.50 into 12.50 at column 4, and the grand total 84.75 into 74.75. EditRole returns the
    // raw number rather than the formatted text.
    EXPECT_EQ(pivot.data(pivot.index(0, 4), Qt::EditRole).toDouble(), 12.5);
    EXPECT_EQ(pivot.data(pivot.index(3, 6), Qt::EditRole).toDouble(), 74.75);
}

TEST_F(GridFixture, PivotSummaryTypesAndFilterValues)
{
    TPivotEngine engine;
    // Visit is hidden, so there is no column field and the engine gives a single column. Value's
    // data index follows the order of the faData fields: average, min, max, count.
    std::vector<TPivotField> fields = {
        {cDept, TPivotArea::faRow, TPivotSummaryType::stSum, true, {}},
        {cQty, TPivotArea::faData, TPivotSummaryType::stAverage, true, {}},
        {cFee, TPivotArea::faData, TPivotSummaryType::stMin, true, {}},
        {cFee, TPivotArea::faData, TPivotSummaryType::stMax, true, {}},
        {cID, TPivotArea::faData, TPivotSummaryType::stCount, true, {}},
        {cDoctor, TPivotArea::faFilter, TPivotSummaryType::stSum, true, {}},
        {cVisit, TPivotArea::faColumn, TPivotSummaryType::stSum, false, {}}, // hidden: no column area
    };
    engine.SetFields(fields);
    engine.Calculate(table);
    ASSERT_EQ(engine.RowCount(), 3);
    ASSERT_EQ(engine.ColumnCount(), 1);
    struct Expect
    {
        int row;
        // NaN stands for an expected Null, since a double cannot hold Null.
        double average, min, max, count; // NaN: Null
    };
    const double null = std::nan("");
    const auto check = [&](const std::vector<Expect>& rows, const char* what) {
        for (const Expect& e : rows) {
            const double want[] = {e.average, e.min, e.max, e.count};
            for (int d = 0; d < 4; ++d) {
                // Row indexes past RowCount reach the grand-total line, so row 3 is the total of
                // the three departments.
                const rtl::Variant v = engine.Value(e.row, 0, d);
                if (std::isnan(want[d]))
                    EXPECT_TRUE(rtl::VarIsNull(v)) << what << " row " << e.row << " data " << d;
                else
                    EXPECT_DOUBLE_EQ(rtl::VarToFloat(v), want[d])
                        << what << " row " << e.row << " data " << d;
            }
        }
    };
    // The grand-total average of 2.4 is (6 + 6) / 5. Internal's and Surgery's Qty each sum to 6,
    // and Pediatrics' Null Qty is left out of the average rather than counted as zero.
    check({{0, 2, 5, 12, 3}, {1, null, 7.25, 7.25, 1}, {2, 3, 20, 30, 2}, {3, 2.4, 5, 30, 6}}, "all records");

    // Only Zhang's and Li's records; Surgery has none left and its row goes.
    engine.SetFilterValues(cDoctor, {QStringLiteral("Zhang"), QStringLiteral("Li")});
    // Filter values take effect on the next Calculate. That leaves Zhang's 3 records plus Li's 1,
    // giving 4; the total line is then row 2, with an average of 6 / 3 = 2.
    engine.Calculate(table);
    EXPECT_EQ(engine.RecordsCounted(), 4);
    ASSERT_EQ(engine.RowCount(), 2);
    EXPECT_EQ(rtl::VarToStr(engine.RowKey(1)[0]), QStringLiteral("Pediatrics"));
    check({{0, 2, 5, 12, 3}, {2, 2, 5, 12, 4}}, "filtered");
    // DistinctValues reads the whole table, sorted, so Wang is listed even though the engine's
    // filter excludes him.
    EXPECT_EQ(TPivotEngine::DistinctValues(table, cDoctor),
              (QStringList{QStringLiteral("Li"), QStringLiteral("Wang"), QStringLiteral("Zhang")}));
    // An empty value list removes the filter, and all six records are counted again.
    engine.SetFilterValues(cDoctor, {});
    engine.Calculate(table);
    EXPECT_EQ(engine.RecordsCounted(), 6);
}

TEST(PivotNames, AreasAndSummaryTypesByName)
{
    for (TPivotArea a : {TPivotArea::faRow, TPivotArea::faColumn, TPivotArea::faFilter, TPivotArea::faData}) {
        // Each name produced by the Name function must read back as the same value.
        TPivotArea read = TPivotArea::faRow;
        EXPECT_TRUE(PivotAreaFromName(PivotAreaName(a), &read));
        EXPECT_EQ(read, a);
    }
    for (TPivotSummaryType t :
         {TPivotSummaryType::stSum, TPivotSummaryType::stCount, TPivotSummaryType::stAverage,
          TPivotSummaryType::stMin, TPivotSummaryType::stMax}) {
        TPivotSummaryType read = TPivotSummaryType::stSum;
        EXPECT_TRUE(PivotSummaryTypeFromName(PivotSummaryTypeName(t), &read));
        EXPECT_EQ(read, t);
    }
    TPivotArea area = TPivotArea::faFilter;
    // A name without its prefix is rejected, and the output variable keeps its previous value.
    EXPECT_FALSE(PivotAreaFromName(QStringLiteral("Row"), &area));
    EXPECT_EQ(area, TPivotArea::faFilter);
    EXPECT_EQ(PivotAreaName(TPivotArea::faData), QStringLiteral("faData"));
}

// Subtotals: with two row (or column) fields every outer group gets a subtotal line after its
// keys, and the totals options choose the lines shown. Figures worked out from the fixture's
// charges by hand.
TEST_F(GridFixture, PivotSubtotalLinesAgainstHandComputedTable)
{
    struct Case
    {
        const char* name;
        bool transposed; // Dept and Doctor in the column area instead of the row area
        TPivotTotalsOptions totals;
        QStringList expected;
    };
    // Default options show every total line and column.
    const TPivotTotalsOptions all;
    TPivotTotalsOptions noSubtotals;
    // Subtotal lines and the total column are both turned off here, leaving only the grand-total
    // row.
    noSubtotals.ShowRowTotals = false;
    noSubtotals.ShowColumnGrandTotals = false;
    TPivotTotalsOptions noGrand;
    // Dropping both grand totals removes the "总计" row and column, while the department subtotals
    // remain.
    noGrand.ShowRowGrandTotals = false;
    noGrand.ShowColumnGrandTotals = false;
    // With no column field, data headers read " - Fee" with an empty key. Two keys at the same
    // level are joined as "Internal / Li", and a subtotal reads "Internal 合计". In the transposed
    // case, the single data row has an empty header and equals the total row.
    const std::vector<Case> cases = {
        {"rows with subtotals",
         false,
         all,
         {"-| - Fee| - ID|总计 - Fee|总计 - ID", "Internal / Li|5.00|1|5.00|1",
          "Internal / Zhang|22.50|2|22.50|2", "Internal 合计|27.50|3|27.50|3",
          "Pediatrics / Zhang|7.25|1|7.25|1", "Pediatrics 合计|7.25|1|7.25|1",
          "Surgery / Wang|50.00|2|50.00|2", "Surgery 合计|50.00|2|50.00|2", "总计|84.75|6|84.75|6"}},
        {"rows without subtotals or total column",
         false,
         noSubtotals,
         {"-| - Fee| - ID", "Internal / Li|5.00|1", "Internal / Zhang|22.50|2", "Pediatrics / Zhang|7.25|1",
          "Surgery / Wang|50.00|2", "总计|84.75|6"}},
        {"rows without grand totals",
         false,
         noGrand,
         {"-| - Fee| - ID", "Internal / Li|5.00|1", "Internal / Zhang|22.50|2", "Internal 合计|27.50|3",
          "Pediatrics / Zhang|7.25|1", "Pediatrics 合计|7.25|1", "Surgery / Wang|50.00|2",
          "Surgery 合计|50.00|2"}},
        {"columns with subtotals",
         true,
         all,
         {"-|Internal / Li - Fee|Internal / Li - ID|Internal / Zhang - Fee|Internal / Zhang - ID"
          "|Internal 合计 - Fee|Internal 合计 - ID|Pediatrics / Zhang - Fee|Pediatrics / Zhang - ID"
          "|Pediatrics 合计 - Fee|Pediatrics 合计 - ID|Surgery / Wang - Fee|Surgery / Wang - ID"
          "|Surgery 合计 - Fee|Surgery 合计 - ID|总计 - Fee|总计 - ID",
          "|5.00|1|22.50|2|27.50|3|7.25|1|7.25|1|50.00|2|50.00|2|84.75|6",
          "总计|5.00|1|22.50|2|27.50|3|7.25|1|7.25|1|50.00|2|50.00|2|84.75|6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPivotArea area = c.transposed ? TPivotArea::faColumn : TPivotArea::faRow;
        TPivotTableModel pivot(tableModel.get());
        Watch(&pivot);
        pivot.Engine().SetFields({
            {cDept, area, TPivotSummaryType::stSum, true, QStringLiteral("Dept")},
            {cDoctor, area, TPivotSummaryType::stSum, true, QStringLiteral("Doctor")},
            {cFee, TPivotArea::faData, TPivotSummaryType::stSum, true, QStringLiteral("Fee")},
            {cID, TPivotArea::faData, TPivotSummaryType::stCount, true, QStringLiteral("ID")},
        });
        // Totals options are applied after calculating, and the shown table must reflect them
        // without another Recalculate.
        pivot.Recalculate();
        pivot.SetTotalsOptions(c.totals);
        EXPECT_EQ(Cells(pivot), c.expected);
        // The model is destroyed at the end of each loop pass, so the tester that Watch added for
        // it is removed first.
        testers.pop_back();
    }
}

// The lines' levels and ranges, the total roles, and the row header split by row field.
TEST_F(GridFixture, PivotLinesLevelsAndRoles)
{
    TPivotTableModel pivot(tableModel.get());
    Watch(&pivot);
    pivot.Engine().SetFields({
        {cDept, TPivotArea::faRow, TPivotSummaryType::stSum, true, {}},
        {cDoctor, TPivotArea::faRow, TPivotSummaryType::stSum, true, {}},
        {cQty, TPivotArea::faData, TPivotSummaryType::stMax, true, {}},
    });
    pivot.Recalculate();
    const auto& lines = pivot.Engine().RowLines();
    // Each triple is {Level, First, Last}. Level 2 is a doctor line, 1 a department subtotal, and
    // 0 the grand total. First and Last form a half-open range over the four detail lines; for
    // example, Internal's {1, 0, 2} spans Li and Zhang.
    const std::vector<std::array<int, 3>> expected = {{2, 0, 1}, {2, 1, 2}, {1, 0, 2}, {2, 2, 3},
                                                      {1, 2, 3}, {2, 3, 4}, {1, 3, 4}, {0, 0, 4}};
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ((std::array<int, 3>{lines[i].Level, lines[i].First, lines[i].Last}), expected[i]) << i;
    // Max of Qty per line: Internal/Li 3, Internal/Zhang 2, Internal 3, Pediatrics (Null) ...
    EXPECT_EQ(pivot.data(pivot.index(2, 0), Qt::EditRole).toInt(), 3);
    // Pediatrics/Zhang has a Null maximum, which shows as empty text.
    EXPECT_TRUE(pivot.data(pivot.index(3, 0)).toString().isEmpty());
    // The grand-total maximum is 5, from Surgery.
    EXPECT_EQ(pivot.data(pivot.index(7, 0), Qt::EditRole).toInt(), 5);
    EXPECT_FALSE(pivot.data(pivot.index(0, 0), TPivotTableModel::IsTotalRole).toBool());
    EXPECT_TRUE(pivot.data(pivot.index(2, 0), TPivotTableModel::IsTotalRole).toBool());
    EXPECT_FALSE(pivot.data(pivot.index(2, 0), TPivotTableModel::IsGrandTotalRole).toBool());
    // With no column field, column 1 is the grand-total column beside the single data column.
    EXPECT_TRUE(pivot.data(pivot.index(0, 1), TPivotTableModel::IsGrandTotalRole).toBool());
    EXPECT_EQ(pivot.headerData(2, Qt::Vertical, TPivotTableModel::LineLevelRole).toInt(), 1);
    // RowLineText gives a line's text for one row field. A subtotal line puts its whole text in
    // the first field and leaves the second empty.
    EXPECT_EQ(pivot.RowLineText(1, 0), QStringLiteral("Internal"));
    EXPECT_EQ(pivot.RowLineText(1, 1), QStringLiteral("Zhang"));
    EXPECT_EQ(pivot.RowLineText(2, 0), QStringLiteral("Internal 合计"));
    EXPECT_EQ(pivot.RowLineText(2, 1), QString());
    EXPECT_EQ(pivot.RowLineText(7, 0), QStringLiteral("总计"));
}
