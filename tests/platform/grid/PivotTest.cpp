// The pivot engine's cross table against one worked out by hand from the fixture's rows,
// through its table model, with the areas from attributes and with filtering.
#include "platform/grid/PivotEngine.h"
#include "tests/platform/grid/GridFixture.h"

#include <QSignalSpy>

using namespace gridfix;

namespace {

// The model's cells as text, row by row, with the headers.
QStringList Cells(const QAbstractItemModel& m)
{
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
    qty.SetValues(QStringLiteral("PivotSummaryType"), QStringLiteral("stCount"));
    table.FieldByName(QStringLiteral("Visit"))
        ->CustomAttributes()
        .SetValues(QStringLiteral("PivotArea"), QStringLiteral("faNowhere"));
    table.Open();
    for (const Charge& c : Charges())
        Add(c);

    TPivotTableModel pivot(tableModel.get());
    Watch(&pivot);
    const auto& fields = pivot.Engine().Fields();
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[cID].area, TPivotArea::faFilter); // no attribute: the filter area, summed
    EXPECT_EQ(fields[cID].summary, TPivotSummaryType::stSum);
    EXPECT_EQ(fields[cVisit].area, TPivotArea::faFilter); // an unknown name keeps the fallback
    EXPECT_EQ(fields[cQty].summary, TPivotSummaryType::stCount);
    EXPECT_FALSE(fields[cNote].visible);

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
    EXPECT_EQ(pivot.data(pivot.index(0, 4), Qt::EditRole).toDouble(), 12.5);
    EXPECT_EQ(pivot.data(pivot.index(3, 6), Qt::EditRole).toDouble(), 74.75);
}

TEST_F(GridFixture, PivotSummaryTypesAndFilterValues)
{
    TPivotEngine engine;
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
        double average, min, max, count; // NaN: Null
    };
    const double null = std::nan("");
    const auto check = [&](const std::vector<Expect>& rows, const char* what) {
        for (const Expect& e : rows) {
            const double want[] = {e.average, e.min, e.max, e.count};
            for (int d = 0; d < 4; ++d) {
                const rtl::Variant v = engine.Value(e.row, 0, d);
                if (std::isnan(want[d]))
                    EXPECT_TRUE(rtl::VarIsNull(v)) << what << " row " << e.row << " data " << d;
                else
                    EXPECT_DOUBLE_EQ(rtl::VarToFloat(v), want[d])
                        << what << " row " << e.row << " data " << d;
            }
        }
    };
    check({{0, 2, 5, 12, 3}, {1, null, 7.25, 7.25, 1}, {2, 3, 20, 30, 2}, {3, 2.4, 5, 30, 6}}, "all records");

    // Only Zhang's and Li's records; Surgery has none left and its row goes.
    engine.SetFilterValues(cDoctor, {QStringLiteral("Zhang"), QStringLiteral("Li")});
    engine.Calculate(table);
    EXPECT_EQ(engine.RecordsCounted(), 4);
    ASSERT_EQ(engine.RowCount(), 2);
    EXPECT_EQ(rtl::VarToStr(engine.RowKey(1)[0]), QStringLiteral("Pediatrics"));
    check({{0, 2, 5, 12, 3}, {2, 2, 5, 12, 4}}, "filtered");
    EXPECT_EQ(TPivotEngine::DistinctValues(table, cDoctor),
              (QStringList{QStringLiteral("Li"), QStringLiteral("Wang"), QStringLiteral("Zhang")}));
    engine.SetFilterValues(cDoctor, {});
    engine.Calculate(table);
    EXPECT_EQ(engine.RecordsCounted(), 6);
}

TEST(PivotNames, AreasAndSummaryTypesByName)
{
    for (TPivotArea a : {TPivotArea::faRow, TPivotArea::faColumn, TPivotArea::faFilter, TPivotArea::faData}) {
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
    EXPECT_FALSE(PivotAreaFromName(QStringLiteral("Row"), &area));
    EXPECT_EQ(area, TPivotArea::faFilter);
    EXPECT_EQ(PivotAreaName(TPivotArea::faData), QStringLiteral("faData"));
}
