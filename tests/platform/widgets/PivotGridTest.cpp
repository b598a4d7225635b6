// The pivot grid over the grid fixture's charges: fields in areas against cross tables worked
// out by hand, a field button dropped on another area, the filter drop-down, export and the
// style sheet.
#include "platform/widgets/pivotgrid/PivotGrid.h"
#include "tests/platform/grid/GridFixture.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <functional>

using namespace gridfix;

namespace {

// The grid's cells as text, row by row, with the headers.
QStringList Cells(const QAbstractItemModel& m)
{
    // Builds one string per grid line with cells joined by '|'. The first line is "-" followed by
    // the column headers. Each later line is the row header followed by that row's display texts,
    // so an empty cell shows as two bars in a row, as in "Internal|5.00||22.50|27.50".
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

// Each test starts from a pivot bound to the fixture's source with every field created, and with
// its table model watched from the first build on.
struct PivotFixture : GridFixture
{
    std::unique_ptr<TcxDBPivotGrid> pivot;

    void SetUp() override
    {
        GridFixture::SetUp();
        pivot = std::make_unique<TcxDBPivotGrid>();
        // The binding and the creation of every field run as one batch between BeginUpdate and
        // EndUpdate.
        pivot->BeginUpdate();
        pivot->SetDataSource(&source);
        pivot->CreateAllFields();
        pivot->EndUpdate();
        Watch(pivot->TableView()->model());
    }
    void TearDown() override
    {
        // The watchers are dropped before the pivot so none outlives the model it checks;
        // GridFixture's own TearDown runs last, after the offscreen platform's pop-up warnings are
        // filtered out.
        testers.clear();
        pivot.reset();
        // The offscreen platform cannot raise windows or grab the keyboard for pop-ups; that
        // is its limit, not the grid's.
        Warnings().removeIf(
            [](const QString& w) { return w.startsWith(QStringLiteral("This plugin does not support")); });
        GridFixture::TearDown();
    }
    TcxDBPivotGridField* Field(const char* name) const { return pivot->FieldByName(QLatin1String(name)); }
    // Dept in rows, Doctor in columns, Fee summed.
    void CrossDeptByDoctor()
    {
        // The three area changes go in one batch; every other field stays where CreateAllFields
        // put it, which the bar checks below show is the filter area.
        pivot->BeginUpdate();
        Field("Dept")->SetArea(TcxPivotGridFieldArea::faRow);
        Field("Doctor")->SetArea(TcxPivotGridFieldArea::faColumn);
        Field("Fee")->SetArea(TcxPivotGridFieldArea::faData);
        pivot->EndUpdate();
    }
};

} // namespace

TEST_F(PivotFixture, AreasAndMovesAgainstHandComputedTables)
{
    struct Case
    {
        const char* name;
        std::function<void(PivotFixture&)> change; // after Dept x Doctor, Fee summed
        QStringList expected;
    };
    // The expected totals are sums of the cells, 5.00 + 22.50 = 27.50 for Internal and 27.50 +
    // 7.25 + 50.00 = 84.75 overall. With maximum, Internal under Zhang drops from 22.50 to 12.00,
    // so more than one charge lands there, and each total takes the largest value below it, 30.00
    // overall. Row position 1 nests Doctor inside Dept with a 合计 subtotal per department, and
    // position 0 nests Dept inside Doctor. With no column field left, the one data column has an
    // empty header. Hiding Dept leaves a single unlabelled row.
    const std::vector<Case> cases = {
        {"departments by doctor",
         [](PivotFixture&) {},
         {"-|Li|Wang|Zhang|总计", "Internal|5.00||22.50|27.50", "Pediatrics|||7.25|7.25",
          "Surgery||50.00||50.00", "总计|5.00|50.00|29.75|84.75"}},
        {"maximum instead of sum",
         [](PivotFixture& f) { f.Field("Fee")->SetSummaryType(TcxPivotGridSummaryType::stMax); },
         {"-|Li|Wang|Zhang|总计", "Internal|5.00||12.00|12.00", "Pediatrics|||7.25|7.25",
          "Surgery||30.00||30.00", "总计|5.00|30.00|12.00|30.00"}},
        {"doctor moved behind department in the rows",
         [](PivotFixture& f) { f.pivot->MoveField(f.Field("Doctor"), TcxPivotGridFieldArea::faRow, 1); },
         {"-||总计", "Internal / Li|5.00|5.00", "Internal / Zhang|22.50|22.50", "Internal 合计|27.50|27.50",
          "Pediatrics / Zhang|7.25|7.25", "Pediatrics 合计|7.25|7.25", "Surgery / Wang|50.00|50.00",
          "Surgery 合计|50.00|50.00", "总计|84.75|84.75"}},
        {"doctor moved before department in the rows",
         [](PivotFixture& f) { f.pivot->MoveField(f.Field("Doctor"), TcxPivotGridFieldArea::faRow, 0); },
         {"-||总计", "Li / Internal|5.00|5.00", "Li 合计|5.00|5.00", "Wang / Surgery|50.00|50.00",
          "Wang 合计|50.00|50.00", "Zhang / Internal|22.50|22.50", "Zhang / Pediatrics|7.25|7.25",
          "Zhang 合计|29.75|29.75", "总计|84.75|84.75"}},
        {"department hidden: one row of everything",
         [](PivotFixture& f) { f.Field("Dept")->SetVisible(false); },
         {"-|Li|Wang|Zhang|总计", "|5.00|50.00|29.75|84.75", "总计|5.00|50.00|29.75|84.75"}},
    };
    // Each case runs against the same starting Dept x Doctor table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting and recreating every field puts each back in its default area and summary, so
        // nothing a previous case changed carries over.
        pivot->DeleteAllFields();
        pivot->CreateAllFields();
        CrossDeptByDoctor();
        c.change(*this);
        EXPECT_EQ(Cells(*pivot->TableView()->model()), c.expected);
    }

    // The bars show each area's visible fields in order; the hidden Note shows nowhere.
    pivot->DeleteAllFields();
    pivot->CreateAllFields();
    CrossDeptByDoctor();
    // The row bar shows Dept's display label 科室 rather than its field name.
    EXPECT_EQ(pivot->AreaBar(TcxPivotGridFieldArea::faRow)->ButtonTexts(), QStringList{"科室"});
    EXPECT_EQ(pivot->AreaBar(TcxPivotGridFieldArea::faColumn)->ButtonTexts(), QStringList{"Doctor"});
    EXPECT_EQ(pivot->AreaBar(TcxPivotGridFieldArea::faData)->ButtonTexts(), QStringList{"Fee"});
    // The filter bar holds the fields not placed in another area, in field order.
    EXPECT_EQ(pivot->AreaBar(TcxPivotGridFieldArea::faFilter)->ButtonTexts(),
              (QStringList{"ID", "Qty", "Visit"}));
    EXPECT_EQ(Field("Visit")->AreaIndex(), 2) << "the filter area renumbered after the moves";

    // A changed record recalculates the table.
    SetFee(3, 6);
    // The first data cell is Internal under Li, 5.00 before the change. It reads 6.00 after
    // SetFee(3, 6) with no refresh call in between.
    EXPECT_EQ(pivot->Model().data(pivot->Model().index(0, 0)).toString(), QStringLiteral("6.00"));
}

TEST_F(PivotFixture, DroppingAFieldButtonMovesTheField)
{
    CrossDeptByDoctor();
    // Shown and laid out, so the row bar has a real width to aim the drop at.
    pivot->resize(900, 400);
    pivot->show();
    QCoreApplication::processEvents();
    TcxPivotGridAreaBar* rows = pivot->AreaBar(TcxPivotGridFieldArea::faRow);
    QMimeData mime;
    // The payload is the field's Index as decimal text under the bar's own MIME type.
    mime.setData(TcxPivotGridAreaBar::MimeType(), QByteArray::number(Field("Doctor")->Index()));
    // Two pixels in from the right edge of the row bar lies after the Dept button, which is
    // expected to give position 1.
    const QPointF behindDept(rows->width() - 2, rows->height() / 2);
    QDragEnterEvent enter(behindDept.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // As in a real drag, the enter event goes first and has to be accepted, then the drop follows.
    QCoreApplication::sendEvent(rows, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(behindDept, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rows, &drop);
    QCoreApplication::processEvents();
    EXPECT_EQ(Field("Doctor")->Area(), TcxPivotGridFieldArea::faRow);
    EXPECT_EQ(Field("Doctor")->AreaIndex(), 1);
    EXPECT_EQ(rows->ButtonTexts(), (QStringList{"科室", "Doctor"}));
    // The eight rows are Internal/Li, Internal/Zhang, Pediatrics/Zhang and Surgery/Wang, a 合计
    // subtotal for each of the three departments, and the 总计 total.
    EXPECT_EQ(pivot->Model().rowCount(), 8) << "four key rows, three subtotals, the total";

    // Other data is refused.
    QMimeData text;
    text.setText(QStringLiteral("Doctor"));
    QDragEnterEvent foreign(behindDept.toPoint(), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    // The accept flag is cleared first, so isAccepted turns true only if the bar itself accepts
    // the text-only data.
    foreign.ignore();
    QCoreApplication::sendEvent(rows, &foreign);
    EXPECT_FALSE(foreign.isAccepted());
}

TEST_F(PivotFixture, FilterDropDownKeepsTheTickedValues)
{
    CrossDeptByDoctor();
    // Doctor leaves the columns for the filter area. The table keeps only the Dept rows, while a
    // filter on Doctor still limits the records counted.
    Field("Doctor")->SetArea(TcxPivotGridFieldArea::faFilter);
    const auto grandTotal = [&] {
        const auto& m = pivot->Model();
        // The bottom-right cell is the grand total. EditRole yields the raw number rather than the
        // "84.75" display text.
        return m.data(m.index(m.rowCount() - 1, m.columnCount() - 1), Qt::EditRole).toDouble();
    };
    EXPECT_EQ(grandTotal(), 84.75);
    QWidget* popup = pivot->ShowFilterPopup(Field("Doctor"));
    auto* list = popup->findChild<QListWidget*>(QStringLiteral("values"));
    ASSERT_NE(list, nullptr);
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    // The list has the (全部) entry first, then each doctor in order, so item 2 is Wang.
    EXPECT_EQ(items, (QStringList{"(全部)", "Li", "Wang", "Zhang"}));
    list->item(2)->setCheckState(Qt::Unchecked);
    popup->findChild<QPushButton*>(QStringLiteral("ok"))->click();
    // Unticking Wang removes Surgery's 50.00, giving 84.75 - 50.00 = 34.75, and the field keeps
    // the two ticked names.
    EXPECT_EQ(Field("Doctor")->FilterValues(), (QSet<QString>{"Li", "Zhang"}));
    EXPECT_EQ(pivot->Model().Engine().RecordsCounted(), 4);
    EXPECT_EQ(grandTotal(), 34.75);
    // This drains queued events left by the closed pop-up before the next one opens.
    QCoreApplication::processEvents();

    // "(全部)" ticks everything again, which is no filter.
    popup = pivot->ShowFilterPopup(Field("Doctor"));
    list = popup->findChild<QListWidget*>(QStringLiteral("values"));
    // With two of the three names ticked, (全部) shows unticked, and Wang is still unticked from the
    // last filter.
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);
    // Ticking (全部) ticks every value in the list.
    list->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    popup->findChild<QPushButton*>(QStringLiteral("ok"))->click();
    // All values ticked is stored as an empty set rather than as the three names.
    EXPECT_TRUE(Field("Doctor")->FilterValues().isEmpty());
    EXPECT_EQ(grandTotal(), 84.75);

    // Nothing ticked counts nothing.
    popup = pivot->ShowFilterPopup(Field("Doctor"));
    list = popup->findChild<QListWidget*>(QStringLiteral("values"));
    // Unticking (全部) unticks every value. No record passes the filter, so the engine counts none.
    list->item(0)->setCheckState(Qt::Unchecked);
    popup->findChild<QPushButton*>(QStringLiteral("ok"))->click();
    EXPECT_EQ(pivot->Model().Engine().RecordsCounted(), 0);
    QCoreApplication::processEvents();
}

TEST_F(PivotFixture, ExportsRowsWithSubtotalsAndTotal)
{
    CrossDeptByDoctor();
    pivot->MoveField(Field("Doctor"), TcxPivotGridFieldArea::faRow, 1);
    const gui::IExportSource& source = *pivot;
    // The four columns are the two row fields 科室 and Doctor, the one data column, and the
    // right-aligned grand total.
    ASSERT_EQ(source.ColumnCount(), 4);
    EXPECT_EQ(source.Column(0).Caption, QStringLiteral("科室"));
    EXPECT_EQ(source.Column(3).Caption, QStringLiteral("总计"));
    EXPECT_EQ(source.Column(3).Alignment, Qt::AlignRight);
    using K = gui::TExportRowKind;
    // Records are level 0, each department's subtotal is a level-1 group summary after its rows,
    // and the grand total is the footer: 4 + 3 + 1 = 8 rows.
    const std::vector<std::pair<K, int>> kinds = {
        {K::Data, 0},         {K::Data, 0}, {K::GroupSummary, 1}, {K::Data, 0},
        {K::GroupSummary, 1}, {K::Data, 0}, {K::GroupSummary, 1}, {K::Footer, 0}};
    ASSERT_EQ(source.RowCount(), int(kinds.size()));
    for (int r = 0; r < source.RowCount(); ++r) {
        EXPECT_EQ(source.Row(r).Kind, kinds[std::size_t(r)].first) << r;
        EXPECT_EQ(source.Row(r).Level, kinds[std::size_t(r)].second) << r;
    }
    // Row 2 is Internal's subtotal, and its data column holds 5.00 + 22.50 = 27.5 as a number.
    EXPECT_EQ(source.Row(2).Values[2].toDouble(), 27.5);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pivot.txt"));
    gui::ExportToText(source, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    // The UTF-8 byte-order mark is dropped so the first line compares equal to the header text.
    text.remove(QChar(0xFEFF));
    // Lines end in CRLF; empty pieces such as the one after the last line are skipped.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The data column's empty header gives two tabs in a row. Subtotal and total lines leave the
    // Doctor cell empty.
    EXPECT_EQ(lines, (QStringList{"科室\tDoctor\t\t总计", "Internal\tLi\t5.00\t5.00",
                                  "Internal\tZhang\t22.50\t22.50", "Internal 合计\t\t27.50\t27.50",
                                  "Pediatrics\tZhang\t7.25\t7.25", "Pediatrics 合计\t\t7.25\t7.25",
                                  "Surgery\tWang\t50.00\t50.00", "Surgery 合计\t\t50.00\t50.00",
                                  "总计\t\t84.75\t84.75"}));
    const QString xlsx = dir.filePath(QStringLiteral("pivot.xlsx"));
    gui::ExportToXlsx(source, xlsx);
    // The xlsx file is checked only for not being empty.
    EXPECT_GT(QFile(xlsx).size(), 0);
}

TEST_F(PivotFixture, FollowsTheStyleSheetAndClearsIt)
{
    CrossDeptByDoctor();
    const gui::TcxStyleRepository repository;
    // The test stops if the repository has no sheet 1 for the pivot view.
    const gui::TcxStyleSheet* sheet = repository.Sheet(1, gui::TcxViewKind::Pivot);
    ASSERT_NE(sheet, nullptr);
    // The table view's base colour before any sheet is applied, for comparison after clearing.
    const QColor before = pivot->TableView()->palette().color(QPalette::Active, QPalette::Base);
    pivot->ApplyStyleSheet(sheet);
    EXPECT_EQ(pivot->StyleSheet(), sheet);
    const gui::TcxStyle* total = sheet->Style(gui::TcxStyleElement::Total);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(pivot->TotalColor(), total->Color);
    const gui::TcxStyle* content = sheet->Style(gui::TcxStyleElement::Content);
    // The content colour is checked only when the sheet sets a valid one.
    if (content && content->Color.isValid()) {
        EXPECT_EQ(pivot->TableView()->palette().color(QPalette::Active, QPalette::Base), content->Color);
    }
    // Clearing makes the total colour invalid again and restores the table view's base colour from
    // before.
    pivot->ClearStyleAssignments();
    EXPECT_FALSE(pivot->TotalColor().isValid());
    EXPECT_EQ(pivot->TableView()->palette().color(QPalette::Active, QPalette::Base), before);
}
