// Banded views built from table and field attributes: bands opened by "BandCaption", the
// first fixed, columns before it in no band; column places with their fallbacks; the fixed
// options of a banded view; a failing column that lets the rest build.
#include "tests/framework/App_DevExpress/BuildFixture.h"

#include "framework/App_Common/Logger.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/tableview/BandedTableView.h"

#include <QAbstractItemModelTester>
#include <QTableView>

namespace {

using da::TDADataType;

// Each test gets its own table with a data source over it; members are initialized in declaration
// order, so the table exists before the source takes its address.
class BandViewBuild : public BuildFixture
{
protected:
    da::TDADataTable table;
    da::TDADataSource source{nullptr, &table};

    da::TDAField* AddField(const QString& name, TDADataType type, const QStringList& attributes = {})
    {
        // String fields get size 20; every other type gets 0.
        da::TDAField* f = table.AddField(name, type, type == TDADataType::datString ? 20 : 0);
        // The attribute lines become the field's custom attributes, which the view builder reads.
        f->CustomAttributes().SetLines(attributes);
        return f;
    }
    QStringList LoggedLines() const
    {
        // The log list is copied under the logger's critical section so that lines are not read
        // while being written.
        TLogger* logger = AppCore->Logger();
        QMutexLocker lock(&logger->LogCriticalSection());
        QStringList out;
        for (int i = 0; i < logger->LogList().Count(); ++i)
            out << logger->LogList().Strings(i);
        return out;
    }
    bool Logged(const QString& text) const
    {
        // A substring match over every logged line.
        for (const QString& line : LoggedLines())
            if (line.contains(text))
                return true;
        return false;
    }
};

} // namespace

TEST_F(BandViewBuild, BandCaptionsOpenBandsAndTheFirstIsFixed)
{
    AddField(QStringLiteral("ID"), TDADataType::datInteger);
    AddField(QStringLiteral("Code"), TDADataType::datString);
    // The caption's surrounding spaces are trimmed, giving the band caption 病人.
    AddField(QStringLiteral("Name"), TDADataType::datString, {QStringLiteral("BandCaption=  病人  ")});
    AddField(QStringLiteral("Dept"), TDADataType::datString, {QStringLiteral("Position.ColIndex=1")});
    AddField(QStringLiteral("Fee"), TDADataType::datCurrency, {QStringLiteral("BandCaption=费用")});
    // A caption of spaces only opens no band, so Paid stays in the 费用 band: two bands in all.
    AddField(QStringLiteral("Paid"), TDADataType::datBoolean, {QStringLiteral("BandCaption=   ")});
    table.Open();
    TcxGridDBBandedTableView view;
    DevExpress->BuildBandView(&view, &source);

    ASSERT_EQ(view.BandCount(), 2);
    EXPECT_EQ(view.Bands(0)->Caption(), QStringLiteral("病人"));
    // Only the first band is fixed to the left; the second is not fixed.
    EXPECT_EQ(view.Bands(0)->FixedKind(), fkLeft);
    EXPECT_EQ(view.Bands(1)->Caption(), QStringLiteral("费用"));
    EXPECT_EQ(view.Bands(1)->FixedKind(), fkNone);

    struct Case
    {
        const char* field;
        int band;
        bool visible;
    };
    // ID and Code come before the first caption, so they get band -1 and are hidden; Dept's
    // ColIndex=1 keeps it in band 0.
    const Case cases[] = {{"ID", -1, false}, {"Code", -1, false}, {"Name", 0, true},
                          {"Dept", 0, true}, {"Fee", 1, true},    {"Paid", 1, true}};
    for (const Case& c : cases) {
        const TcxGridColumn* column = view.GetColumnByFieldName(QLatin1String(c.field));
        ASSERT_NE(column, nullptr) << c.field;
        EXPECT_EQ(view.Position(column).BandIndex, c.band) << c.field;
        EXPECT_EQ(column->Visible(), c.visible) << c.field;
    }
    // Shown: band by band; the columns before the first caption nowhere.
    QStringList shown;
    // The layout lists only the columns placed in bands, in band order.
    for (const TcxGridColumnPlace& place : view.Layout().Columns)
        shown << place.Column->FieldName();
    EXPECT_EQ(shown, (QStringList{"Name", "Dept", "Fee", "Paid"}));
    // Name and Dept in the fixed band: 80 + 80 = 160.
    EXPECT_EQ(view.Layout().FixedWidth, 160); // two text columns of 80
}

TEST_F(BandViewBuild, PositionAttributesAndTheirFallbacks)
{
    struct Case
    {
        const char* what;
        QStringList attributes;
        int col, row, lines;
        bool warned;
    };
    // No attributes give column 0, row 0, one line; numbers are taken as given; values that are
    // not numbers fall back without a warning; values below the least fall back and log a warning
    // naming the column; HeaderHint is copied only when present.
    const Case cases[] = {
        {"none", {}, 0, 0, 1, false},
        {"numbers",
         {"Position.ColIndex=2", "Position.RowIndex=1", "Position.LineCount=3", "HeaderHint=提示"},
         2,
         1,
         3,
         false},
        {"no numbers",
         {"Position.ColIndex=x", "Position.RowIndex=", "Position.LineCount=two"},
         0,
         0,
         1,
         false},
        {"below the least",
         {"Position.ColIndex=-4", "Position.RowIndex=-1", "Position.LineCount=0"},
         0,
         0,
         1,
         true},
    };
    for (const Case& c : cases) {
        // The table is rebuilt and the log cleared for each case, so fields and warnings of an
        // earlier case do not count.
        table.Close();
        table.ClearFields();
        AppCore->Logger()->LogList().Clear();
        // A opens band B, so X always lands in band 0.
        AddField(QStringLiteral("A"), TDADataType::datString, {QStringLiteral("BandCaption=B")});
        AddField(QStringLiteral("X"), TDADataType::datString, c.attributes);
        table.Open();
        TcxGridDBBandedTableView view;
        DevExpress->BuildBandView(&view, &source);
        const TcxGridColumn* column = view.GetColumnByFieldName(QStringLiteral("X"));
        ASSERT_NE(column, nullptr) << c.what;
        const TcxGridBandedColumnPosition position = view.Position(column);
        EXPECT_EQ(position.BandIndex, 0) << c.what;
        EXPECT_EQ(position.ColIndex, c.col) << c.what;
        EXPECT_EQ(position.RowIndex, c.row) << c.what;
        EXPECT_EQ(position.LineCount, c.lines) << c.what;
        EXPECT_EQ(Logged(QStringLiteral("(BuildGridColumn)X")), c.warned) << c.what;
        EXPECT_EQ(column->HeaderHint(),
                  c.attributes.contains("HeaderHint=提示") ? QStringLiteral("提示") : QString())
            << c.what;
    }
}

TEST_F(BandViewBuild, FixedOptionsTableAttributesAndRebuilding)
{
    AddField(QStringLiteral("A"), TDADataType::datString, {QStringLiteral("BandCaption=一")});
    AddField(QStringLiteral("B"), TDADataType::datInteger,
             {QStringLiteral("Position.RowIndex=1"), QStringLiteral("Summary.FooterKind=skSum")});
    table.CustomAttributes().SetLines(
        {QStringLiteral("OptionsView.Footer=True"), QStringLiteral("OptionsCustomize.ColumnSorting=False"),
         QStringLiteral("OptionsView.IndicatorWidth=wide"), QStringLiteral("OptionsData.Editing=True"),
         QStringLiteral("KeyFieldNames=A")});
    table.Open();
    // Three records with B = 1, 2, 3, so B's footer sum is 6.
    for (int i = 0; i < 3; ++i) {
        table.Append();
        table.FieldByName(QStringLiteral("A"))->SetAsString(QString::number(i));
        table.FieldByName(QStringLiteral("B"))->SetAsInteger(i + 1);
        table.Post();
    }
    TcxGridDBBandedTableView view;
    QObject* built = nullptr;
    // The chained callback receives the view once it has been built.
    DevExpress->ChainOnGridViewBuilt([&](QObject* v) { built = v; });
    DevExpress->BuildBandView(&view, &source);
    // A second build over the same view must not double the bands or columns.
    DevExpress->BuildBandView(&view, &source); // again: bands and columns are not doubled

    EXPECT_EQ(built, &view);
    EXPECT_EQ(view.BandCount(), 1);
    EXPECT_EQ(view.ColumnCount(), 2);
    EXPECT_TRUE(view.BandedOptionsCustomize().BandsQuickCustomization);
    EXPECT_TRUE(view.OptionsCustomize().ColumnsQuickCustomization);
    EXPECT_FALSE(view.OptionsCustomize().ColumnHidingOnGrouping);
    EXPECT_EQ(view.OptionsView().GroupSummaryLayout, gslStandard); // not the table view's
    // ColumnSorting=False is a table-view attribute, so the banded view keeps sorting on.
    EXPECT_TRUE(view.OptionsCustomize().ColumnSorting);            // the attribute is the table view's
    EXPECT_TRUE(view.OptionsView().Footer);
    EXPECT_TRUE(view.OptionsView().Indicator);
    EXPECT_EQ(view.OptionsView().IndicatorWidth, 48);
    EXPECT_TRUE(view.OptionsData().Editing);
    EXPECT_FALSE(view.OptionsData().Inserting);
    EXPECT_EQ(view.KeyFieldNames(), QStringLiteral("A"));
    // B's RowIndex=1 gives the band a second line.
    EXPECT_EQ(view.Layout().LineCount, 2);
    // B's footer sum works in the banded view as in a table view.
    QAbstractItemModelTester tester(view.Site()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    const int b = view.GetColumnByFieldName(QStringLiteral("B"))->ModelColumn();
    // FooterText is a callable, so it is checked to be set before it is called.
    ASSERT_TRUE(bool(view.DataController()->Summary().FooterText));
    EXPECT_EQ(view.DataController()->Summary().FooterText(b), QStringLiteral("6"));
}

TEST_F(BandViewBuild, AFailingColumnIsLoggedAndTheRestBuilds)
{
    // GroupIndex=first is not a number, which makes building column A fail and log.
    AddField(QStringLiteral("A"), TDADataType::datString,
             {QStringLiteral("BandCaption=一"), QStringLiteral("GroupIndex=first")});
    AddField(QStringLiteral("B"), TDADataType::datBoolean, {QStringLiteral("Properties=CheckBox")});
    table.Open();
    TcxGridDBBandedTableView view;
    DevExpress->BuildBandView(&view, &source);
    EXPECT_TRUE(Logged(QStringLiteral("(BuildGridColumn)")));
    // A is still placed in its band; B is built whole.
    EXPECT_EQ(view.Position(view.GetColumnByFieldName(QStringLiteral("A"))).BandIndex, 0);
    EXPECT_EQ(view.Position(view.GetColumnByFieldName(QStringLiteral("B"))).BandIndex, 0);
    EXPECT_EQ(view.GetColumnByFieldName(QStringLiteral("B"))->Properties()->Kind(), TcxEditKind::CheckBox);
}

TEST_F(BandViewBuild, WithoutSourceOrTableNothingChanges)
{
    TcxGridDBBandedTableView view;
    view.AddBand();
    // A null source and a source without a table both throw an assertion, and the band added
    // before stays the only one.
    EXPECT_THROW(DevExpress->BuildBandView(&view, nullptr), rtl::EAssertionFailed);
    da::TDADataSource empty;
    EXPECT_THROW(DevExpress->BuildBandView(&view, &empty), rtl::EAssertionFailed);
    EXPECT_EQ(view.BandCount(), 1);
}
