// The footer row lined up with the columns and kept up to date, its summary-kind menu, and
// the grid's export source with group rows, group footers and the footer.
#include "tests/platform/widgets/GridGroupsFixture.h"

#include "platform/widgets/gridparts/GridGroupExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>

using namespace gridwidgets;

TEST_F(GridWidgetsFixture, FooterCellsLineUpWithTheHeaderSections)
{
    model->SetFooterSummary(cFee, TSummaryKind::skSum);
    window->resize(300, 300); // narrower than the columns: the view scrolls sideways
    Show();
    QHeaderView* header = view->header();
    // The viewport's left edge in footer coordinates: each cell's offset from it must match the
    // header section's viewport position.
    const int origin = footer->mapFromGlobal(view->viewport()->mapToGlobal(QPoint(0, 0))).x();
    // Visible columns need the same left edge and width as their section, and a point at the
    // cell's center must map back to that logical column; hidden columns get an empty rect.
    auto check = [&](const char* when) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QRect r = footer->CellRect(c);
            if (header->isSectionHidden(c)) {
                EXPECT_TRUE(r.isEmpty()) << when << c;
                continue;
            }
            EXPECT_EQ(r.left() - origin, header->sectionViewportPosition(c)) << when << c;
            EXPECT_EQ(r.width(), header->sectionSize(c)) << when << c;
            EXPECT_EQ(footer->ColumnAt(r.center()), c) << when << c;
        }
    };
    check("at first");
    header->resizeSection(cID, 120);
    check("after resizing");
    header->moveSection(header->visualIndex(cFee), 0);
    check("after moving");
    header->hideSection(cDoctor);
    check("after hiding");
    // Scrolling by 40 shifts every sectionViewportPosition, so the footer must shift its cells
    // too; processEvents lets the scroll reach it.
    view->horizontalScrollBar()->setValue(40);
    QCoreApplication::processEvents();
    check("after scrolling");
    // Renders the footer once, running its painting with the resized, moved, hidden and scrolled
    // columns.
    footer->grab();
}

TEST_F(GridWidgetsFixture, FooterTextsFollowEditsAndTheMenu)
{
    struct Case
    {
        int column;
        TSummaryKind kind;
        const char* format;
        const char* text;
    };
    // Fee 10.5 20 5 7.25 30 12; Qty 2 1 3 Null 5 1; Visit days 3 5 1 9 2 7 of January 2024.
    const std::vector<Case> cases = {
        {cFee, TSummaryKind::skSum, "合计:0.00", "合计:84.75"},
        {cFee, TSummaryKind::skSum, "", "84.75"},
        {cFee, TSummaryKind::skMin, "", "5.00"},
        {cFee, TSummaryKind::skMax, "最大 0.0", "最大 30.0"},
        {cQty, TSummaryKind::skCount, "", "6"},
        {cQty, TSummaryKind::skAverage, "0.00", "2.40"},
        {cQty, TSummaryKind::skSum, "", "12"},
        {cVisit, TSummaryKind::skMax, "", "2024-01-09"},
        {cVisit, TSummaryKind::skMin, "", "2024-01-01"},
        {cDoctor, TSummaryKind::skNone, "", ""},
    };
    // The Fee sum is 10.5 + 20 + 5 + 7.25 + 30 + 12 = 84.75. Qty counts 6 rows but averages its 5
    // non-null values as 12 / 5 = 2.40. The digits after the point in a format set the decimals
    // shown.
    for (const Case& c : cases) {
        model->SetFooterSummary(c.column, c.kind, QString::fromUtf8(c.format));
        EXPECT_EQ(footer->CellText(c.column), QString::fromUtf8(c.text)) << c.column << " " << c.format;
    }
    model->SetFooterSummary(cFee, TSummaryKind::skSum, QStringLiteral("合计:0.00"));
    // The fee of 30 becomes 31.5, so the sum rises by 1.5 to 86.25.
    SetFee(5, 31.5);
    EXPECT_EQ(footer->CellText(cFee), QStringLiteral("合计:86.25"));
    // Removing the record with fee 20 drops the sum to 66.25.
    Delete(2);
    EXPECT_EQ(footer->CellText(cFee), QStringLiteral("合计:66.25"));

    // The cell's menu: the kinds in Chinese, the current one checked; the format stays.
    std::unique_ptr<QMenu> menu(footer->BuildSummaryMenu(cFee, nullptr));
    EXPECT_EQ(Texts(menu.get()),
              (QStringList{QStringLiteral("求和"), QStringLiteral("最小值"), QStringLiteral("最大值"),
                           QStringLiteral("计数"), QStringLiteral("平均值"), QStringLiteral("无")}));
    EXPECT_TRUE(Find(menu.get(), QStringLiteral("求和"))->isChecked());
    // Choosing a kind in the menu changes the model's summary but keeps the format, so the maximum
    // 31.5 shows as "合计:31.50".
    Find(menu.get(), QStringLiteral("最大值"))->trigger();
    EXPECT_EQ(model->FooterSummary(cFee).kind, TSummaryKind::skMax);
    EXPECT_EQ(footer->CellText(cFee), QStringLiteral("合计:31.50"));
}

TEST_F(GridWidgetsFixture, ExportCarriesGroupRowsGroupFootersAndTheFooter)
{
    using gui::TExportRowKind;
    // Fee gets both a footer sum and a group sum; grouping by department and sorting by ID gives
    // groups Internal, Pediatrics and Surgery with IDs ascending in each.
    model->SetFooterSummary(cFee, TSummaryKind::skSum);
    model->SetGroupSummary(cFee, TSummaryKind::skSum, QStringLiteral("小计:0.00"));
    box->GroupByColumn(cDept);
    model->sort(cID);
    QHeaderView* header = view->header();
    for (int c : {cDoctor, cQty, cVisit, cNote})
        header->hideSection(c);
    // Hiding four columns and moving Fee to visual position 1 leaves three exported columns, in
    // visual order rather than model order.
    header->moveSection(header->visualIndex(cFee), 1); // ID, Fee, Dept

    struct Expected
    {
        TExportRowKind kind;
        int level;
        QStringList texts;
    };
    // Builds a source with the given options and compares each exported row's kind, level and
    // texts, one text per exported column.
    auto run = [&](TcxGridExportSource::TOptions options, const std::vector<Expected>& expected) {
        TcxGridExportSource source(model.get(), header, options, QStringLiteral("收费"));
        ASSERT_EQ(source.ColumnCount(), 3);
        EXPECT_EQ(source.Column(0).Caption, QStringLiteral("ID"));
        EXPECT_EQ(source.Column(1).Caption, QStringLiteral("Fee"));
        EXPECT_EQ(source.Column(2).Caption, QStringLiteral("科室"));
        EXPECT_EQ(source.Column(1).Width, header->sectionSize(cFee));
        ASSERT_EQ(source.RowCount(), int(expected.size()));
        for (int r = 0; r < source.RowCount(); ++r) {
            const gui::TExportRow row = source.Row(r);
            EXPECT_EQ(row.Kind, expected[std::size_t(r)].kind) << r;
            EXPECT_EQ(row.Level, expected[std::size_t(r)].level) << r;
            EXPECT_EQ(row.Texts, expected[std::size_t(r)].texts) << r;
        }
    };
    // Captions name the department and its record count; Internal holds 10.5 + 5 + 12 = 27.50.
    // With all three options on, each group row also carries its subtotal under Fee, a level-1
    // GroupSummary row closes each group, and a level-0 Footer row ends the export with the
    // unformatted footer sum. With all three off, the subtotal moves into the caption after the
    // count, and no summary or footer rows appear.
    const QString internal = QStringLiteral("科室 : Internal (3)");
    const QString pediatrics = QStringLiteral("科室 : Pediatrics (1)");
    const QString surgery = QStringLiteral("科室 : Surgery (2)");
    const QString in = QStringLiteral("Internal"), pe = QStringLiteral("Pediatrics"),
                  su = QStringLiteral("Surgery");
    // Collapsed groups export their records all the same.
    run({true, true, true}, {
                                {TExportRowKind::Group, 0, {internal, QStringLiteral("小计:27.50"), {}}},
                                {TExportRowKind::Data, 1, {QStringLiteral("1"), QStringLiteral("10.50"), in}},
                                {TExportRowKind::Data, 1, {QStringLiteral("3"), QStringLiteral("5.00"), in}},
                                {TExportRowKind::Data, 1, {QStringLiteral("6"), QStringLiteral("12.00"), in}},
                                {TExportRowKind::GroupSummary, 1, {{}, QStringLiteral("小计:27.50"), {}}},
                                {TExportRowKind::Group, 0, {pediatrics, QStringLiteral("小计:7.25"), {}}},
                                {TExportRowKind::Data, 1, {QStringLiteral("4"), QStringLiteral("7.25"), pe}},
                                {TExportRowKind::GroupSummary, 1, {{}, QStringLiteral("小计:7.25"), {}}},
                                {TExportRowKind::Group, 0, {surgery, QStringLiteral("小计:50.00"), {}}},
                                {TExportRowKind::Data, 1, {QStringLiteral("2"), QStringLiteral("20.00"), su}},
                                {TExportRowKind::Data, 1, {QStringLiteral("5"), QStringLiteral("30.00"), su}},
                                {TExportRowKind::GroupSummary, 1, {{}, QStringLiteral("小计:50.00"), {}}},
                                {TExportRowKind::Footer, 0, {{}, QStringLiteral("84.75"), {}}},
                            });
    // Summaries in the caption, no group footers, no footer.
    run({false, false, false},
        {
            {TExportRowKind::Group, 0, {QStringLiteral("科室 : Internal (3; 小计:27.50)"), {}, {}}},
            {TExportRowKind::Data, 1, {QStringLiteral("1"), QStringLiteral("10.50"), in}},
            {TExportRowKind::Data, 1, {QStringLiteral("3"), QStringLiteral("5.00"), in}},
            {TExportRowKind::Data, 1, {QStringLiteral("6"), QStringLiteral("12.00"), in}},
            {TExportRowKind::Group, 0, {QStringLiteral("科室 : Pediatrics (1; 小计:7.25)"), {}, {}}},
            {TExportRowKind::Data, 1, {QStringLiteral("4"), QStringLiteral("7.25"), pe}},
            {TExportRowKind::Group, 0, {QStringLiteral("科室 : Surgery (2; 小计:50.00)"), {}, {}}},
            {TExportRowKind::Data, 1, {QStringLiteral("2"), QStringLiteral("20.00"), su}},
            {TExportRowKind::Data, 1, {QStringLiteral("5"), QStringLiteral("30.00"), su}},
        });
    // Written to a file, the footer's number stays the grid's text.
    const QString file = QDir::temp().filePath(QStringLiteral("grid-groups-export-test.txt"));
    // The same source written out by ExportToText must contain the formatted subtotal and the
    // footer sum as the grid shows them.
    TcxGridExportSource source(model.get(), header, {true, true, true}, QStringLiteral("收费"));
    gui::ExportToText(source, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("小计:27.50"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("84.75"))) << written.toStdString();
    f.close();
    // The temporary file is removed so a later run does not find an old one.
    QFile::remove(file);
}
