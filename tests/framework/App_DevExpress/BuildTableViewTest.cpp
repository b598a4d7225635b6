/*
 * Tests how BuildTableView turns a data table and its custom attribute lines into a configured
 * grid view. It covers the fixed defaults, column widths sized for each field's longest value, and
 * table and field attributes together with what happens when their values do not parse. It also
 * covers display formats shared by the grid, its export, a tree list and a form editor, check
 * boxes for Booleans, editors chosen per record, logging of a column that fails, background
 * pictures, asserted preconditions and shift-wheel scrolling. The fixture gives each test a
 * five-field table, a source over it and one view. Build fills the table on its first call only,
 * so a test can rebuild the same view once per case.
 */
#include "tests/framework/App_DevExpress/BuildFixture.h"

#include "framework/App_Common/Logger.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DALongestValue.h"
#include "platform/gui/GridExport.h"
#include "platform/widgets/cardview/CardView.h"
#include "platform/widgets/dbeditors/DBCustomEdit.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"
#include "platform/widgets/look/PaintHandlers.h"
#include "platform/widgets/tableview/BandedTableView.h"
#include "platform/widgets/tableview/GridTableView.h"
#include "platform/widgets/treelist/TreeList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <functional>
#include <list>

using da::TDADataType;

namespace {

// Members are declared table, source, view, so they are destroyed in reverse order: the view goes
// first, then the source it points at, then the table the source wraps.
class BuildTableView : public BuildFixture
{
protected:
    // Fields are added before any test opens the table, and tests reach some of them by index: 0
    // is Name, 1 is Fee and 3 is Kind. Fee's display label is what its column and tree column are
    // expected to show as their caption.
    void SetUp() override
    {
        BuildFixture::SetUp();
        table.AddField(QStringLiteral("Name"), TDADataType::datString, 20);
        table.AddField(QStringLiteral("Fee"), TDADataType::datCurrency);
        table.AddField(QStringLiteral("Born"), TDADataType::datDateTime);
        table.AddField(QStringLiteral("Kind"), TDADataType::datString, 20);
        table.AddField(QStringLiteral("Id"), TDADataType::datAutoInc);
        table.Fields(1)->SetDisplayLabel(QStringLiteral("费用"));
        // With auto edit off, the default view is expected to be read-only unless a table
        // attribute turns editing on.
        source.SetAutoEdit(false); // as a data object's source
    }
    // Only the first call opens and fills the table, with 30 records whose Fee runs i * 1.5 (0,
    // 1.5, ... 43.5). Later calls skip straight to the build, so attribute loops rebuild the same
    // view over the same rows.
    void Build()
    {
        if (!table.Active()) {
            table.Open();
            for (int i = 0; i < 30; ++i) {
                table.Append();
                table.Fields(0)->SetAsString(QStringLiteral("病人%1").arg(i));
                table.Fields(1)->SetAsFloat(i * 1.5);
                table.Post();
            }
            // Rewinds so the source's current record is the first one when the view is built.
            table.First();
        }
        DevExpress->BuildTableView(&view, &source);
    }
    // Both lookups go by field name; Column asks the view, so it only finds columns made by the
    // latest build.
    da::TDAField* Field(const char* name) { return table.FieldByName(QLatin1String(name)); }
    TcxGridColumn* Column(const char* name) { return view.GetColumnByFieldName(QLatin1String(name)); }

    da::TDADataTable table;
    da::TDADataSource source{nullptr, &table};
    TcxGridDBTableView view;
};

// With no attributes at all, every option takes its fixed default and each field gets one column.
TEST_F(BuildTableView, ATableWithoutAttributesGetsTheStandardView)
{
    Build();
    EXPECT_EQ(view.DataSource(), &source);
    ASSERT_EQ(view.ColumnCount(), table.FieldCount());
    EXPECT_TRUE(view.OptionsView().GroupByBox);
    EXPECT_TRUE(view.OptionsView().Indicator);
    EXPECT_EQ(view.OptionsView().IndicatorWidth, 48);
    EXPECT_EQ(view.Indicator()->width(), 48);
    // The indicator numbers rows from 1, so row 0 reads "1".
    EXPECT_EQ(view.Indicator()->IndicatorText(0), QStringLiteral("1"));
    EXPECT_FALSE(view.OptionsData().Editing); // the source does not edit automatically
    EXPECT_FALSE(view.OptionsData().Inserting);
    EXPECT_FALSE(view.OptionsData().Deleting);
    // With editing off, asking the view to open an editor is refused.
    EXPECT_FALSE(view.ShowEditor());
    EXPECT_EQ(view.OptionsView().GroupSummaryLayout, gslAlignWithColumns);
    EXPECT_EQ(view.OptionsView().GroupFooters, gfVisibleWhenExpanded);
    EXPECT_TRUE(view.OptionsView().NavigatorHints);
    EXPECT_EQ(view.OptionsView().DataRowHeight, 0);
    EXPECT_FALSE(view.OptionsCustomize().ColumnHidingOnGrouping);
    EXPECT_TRUE(view.OptionsCustomize().ColumnsQuickCustomization);
    EXPECT_TRUE(view.OptionsCustomize().DataRowSizing);
    EXPECT_TRUE(view.OptionsCustomize().ColumnFiltering);
    EXPECT_TRUE(view.OptionsCustomize().ColumnSorting);
    EXPECT_TRUE(view.OptionsBehavior().GoToNextCellOnEnter);
    EXPECT_TRUE(view.OptionsBehavior().FocusCellOnCycle);
    EXPECT_TRUE(view.OptionsBehavior().FocusFirstCellOnNewRecord);
    EXPECT_EQ(view.OptionsBehavior().BestFitMaxRecordCount, 50);
    EXPECT_TRUE(view.DataController()->FilterCaseInsensitive());
    // Building also registers the view with the shared grid listeners.
    EXPECT_TRUE(DevExpress->GridListeners().Contains(&view));

    // Texts get the text width; dates and numbers at least the number width, and room for
    // their longest value (below).
    struct Width
    {
        const char* field;
        int width;
        // Set where only a lower bound holds: the width of these columns grows with the font and
        // the longest value.
        bool atLeast;
    };
    for (const Width& w : {Width{"Name", 80, false}, Width{"Fee", 60, true}, Width{"Born", 60, true},
                           Width{"Kind", 80, false}, Width{"Id", 60, true}}) {
        // Text columns must be exactly 80 pixels, while the others need only reach at least 60.
        if (w.atLeast)
            EXPECT_GE(Column(w.field)->Width(), w.width) << w.field;
        else
            EXPECT_EQ(Column(w.field)->Width(), w.width) << w.field;
        // Every column has its header centred both ways and a plain text editor, whatever the data
        // type of its field.
        EXPECT_EQ(Column(w.field)->HeaderAlignment(), Qt::AlignHCenter | Qt::AlignVCenter) << w.field;
        EXPECT_EQ(Column(w.field)->Properties()->Kind(), TcxEditKind::TextEdit) << w.field;
    }
    // The caption comes from the display label set in SetUp, not from the field name.
    EXPECT_EQ(Column("Fee")->Caption(), QStringLiteral("费用"));
}

// A date or number column is wide enough for the longest value its field commonly holds,
// written as the column writes it, before any row is there: a row added later shows whole.
TEST_F(BuildTableView, DateAndNumberColumnsShowTheirLongestValueWhole)
{
    // Precision and scale go onto the field, attributes become its custom attribute lines, and
    // longest is the exact text the column's editor should render for the field's longest value.
    struct Case
    {
        TDADataType type;
        int precision;
        int scale;
        QStringList attributes;
        const char* longest; // as the cell writes it
    };
    // The same currency field gives a different longest text under each display format, so the
    // width must follow the format as well as the type. The SmallInt case is that type's negative
    // limit, and the TimeEdit case shows only the time part of a date-time.
    const Case cases[] = {
        {TDADataType::datCurrency, 14, 4, {}, "-88888888.89"},
        {TDADataType::datCurrency, 14, 4, {"Properties.DisplayFormat=#,##0.00"}, "-88,888,888.89"},
        {TDADataType::datCurrency,
         14,
         4,
         {"Properties=CurrencyEdit", "Properties.DisplayFormat=0.0000"},
         "-88888888.8888"},
        {TDADataType::datCurrency, 6, 2, {}, "-8888.89"},
        {TDADataType::datFloat, 0, 2, {}, "-88888888.88"},
        {TDADataType::datInteger, 0, 0, {}, "-88888888"},
        {TDADataType::datSmallInt, 0, 0, {}, "-32768"},
        {TDADataType::datLargeInt, 0, 0, {}, "-88888888"},
        {TDADataType::datDateTime, 0, 0, {}, "2026-12-28 23:58:58"},
        {TDADataType::datDateTime, 0, 0, {"Properties=TimeEdit"}, "23:58:58"},
    };
    // Tables before the view that shows them: the view goes first.
    std::list<da::TDADataTable> tables;
    // std::list keeps element addresses stable as items are added, so each source's pointer to its
    // table stays valid. Earlier tables and sources stay alive for as long as the grid that was
    // built over them.
    std::list<da::TDADataSource> sources;
    // One grid is rebuilt for every case; each case's table has a single column named Value, which
    // is looked up afresh after the build.
    TcxGridDBTableView grid;
    QFont font = grid.Site()->font();
    font.setPointSize(14); // a large font asks for more than any fixed width
    grid.Site()->setFont(font);
    // Creates a new table, lets the caller add its fields, opens it empty and builds the grid over
    // a new source. No rows are appended, so the width cannot come from data.
    const auto build = [&](const std::function<void(da::TDADataTable&)>& addFields) {
        da::TDADataTable& t = tables.emplace_back();
        addFields(t);
        t.Open();
        DevExpress->BuildTableView(&grid, &sources.emplace_back(nullptr, &t));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.longest);
        // The lambda fills f in so the loop body can use the field it created.
        da::TDAField* f = nullptr;
        build([&](da::TDADataTable& t) {
            f = t.AddField(QStringLiteral("Value"), c.type);
            f->SetDecimalPrecision(c.precision);
            f->SetDecimalScale(c.scale);
            f->CustomAttributes().SetLines(c.attributes);
        });
        const TcxGridColumn* column = grid.GetColumnByFieldName(QStringLiteral("Value"));
        ASSERT_NE(column, nullptr);
        const QFontMetrics metrics(grid.Site()->font()); // the cells' font, as built
        // Confirms the editor renders LongestValue exactly as expected, so the width check below
        // measures the real text.
        EXPECT_EQ(EditDisplayText(column->Properties(), f, da::LongestValue(*f)), QLatin1String(c.longest));
        // The item view's margins and focus frame take 8 pixels of a cell.
        const int room = column->Width() - 8;
        // elidedText returns the string unchanged only when it fits in room, so equality means
        // nothing was cut off.
        EXPECT_EQ(metrics.elidedText(QLatin1String(c.longest), Qt::ElideRight, room),
                  QLatin1String(c.longest))
            << column->Width() << " pixels";
        // Upper bound on the slack: a text 100 pixels wide allows a column of at most 147 pixels,
        // since room must stay below 140 and room is the width minus 8.
        EXPECT_LT(room, metrics.horizontalAdvance(QLatin1String(c.longest)) + 40) << "and not much more";
    }
    // Texts and values shown as names keep the fixed widths.
    build([](da::TDADataTable& t) {
        t.AddField(QStringLiteral("Code"), TDADataType::datString, 12);
        t.AddField(QStringLiteral("State"), TDADataType::datInteger)
            ->CustomAttributes()
            .SetLines({QStringLiteral("Properties=ImageComboBox"),
                       QStringLiteral("Properties.ImageItems=,新建,0;,已提交,1")});
    });
    EXPECT_EQ(grid.GetColumnByFieldName(QStringLiteral("Code"))->Width(), 80);
    EXPECT_EQ(grid.GetColumnByFieldName(QStringLiteral("State"))->Width(), 60);
}

TEST_F(BuildTableView, TableAttributesSetTheirOptions)
{
    using Read = std::function<int(const TcxGridDBTableView&)>;
    // Each case sets one table attribute, rebuilds the view and reads one option back as an int.
    // Values that do not parse keep the default: "yes please" leaves editing off, "wide" keeps the
    // indicator at 48, "high" keeps the row height at 0, "sometimes" gives gsebNever and "maybe"
    // leaves sorting on.
    struct Case
    {
        const char* attribute;
        const char* value;
        Read read;
        int expected;
    };
    const Read editing = [](const TcxGridDBTableView& v) { return int(v.OptionsData().Editing); };
    const Read indicator = [](const TcxGridDBTableView& v) { return v.OptionsView().IndicatorWidth; };
    const Read rowHeight = [](const TcxGridDBTableView& v) { return v.OptionsView().DataRowHeight; };
    const Read sorting = [](const TcxGridDBTableView& v) { return int(v.OptionsCustomize().ColumnSorting); };
    const Read buttons = [](const TcxGridDBTableView& v) { return int(v.OptionsView().ShowEditButtons); };
    const Case cases[] = {
        {"OptionsData.Editing", "True", editing, 1},
        {"OptionsData.Editing", "yes please", editing, 0},
        {"OptionsData.Deleting", "True", [](auto& v) { return int(v.OptionsData().Deleting); }, 1},
        {"OptionsData.Inserting", "True", [](auto& v) { return int(v.OptionsData().Inserting); }, 1},
        {"OptionsView.GroupByBox", "False", [](auto& v) { return int(v.OptionsView().GroupByBox); }, 0},
        {"OptionsView.ShowEditButtons", "gsebAlways", buttons, gsebAlways},
        {"OptionsView.ShowEditButtons", "gsebForFocusedRecord", buttons, gsebForFocusedRecord},
        {"OptionsView.ShowEditButtons", "sometimes", buttons, gsebNever},
        {"OptionsView.IndicatorWidth", "30", indicator, 30},
        {"OptionsView.IndicatorWidth", "wide", indicator, 48},
        {"OptionsView.DataRowHeight", "25", rowHeight, 25},
        {"OptionsView.DataRowHeight", "high", rowHeight, 0},
        {"OptionsView.CellAutoHeight", "True", [](auto& v) { return int(v.OptionsView().CellAutoHeight); },
         1},
        {"OptionsView.Footer", "True", [](auto& v) { return int(v.OptionsView().Footer); }, 1},
        {"OptionsSelection.MultiSelect", "True",
         [](auto& v) { return int(v.OptionsSelection().MultiSelect); }, 1},
        {"OptionsCustomize.ColumnSorting", "False", sorting, 0},
        {"OptionsCustomize.ColumnSorting", "maybe", sorting, 1},
    };
    for (const Case& c : cases) {
        // Cleared first so each case has only its own attribute in effect.
        table.CustomAttributes().Clear();
        table.CustomAttributes().SetValues(QLatin1String(c.attribute), QString::fromUtf8(c.value));
        // Rebuilds the fixture's view; the table was filled on the first case only.
        Build();
        EXPECT_EQ(c.read(view), c.expected) << c.attribute << "=" << c.value;
    }
    // What the options do on the view.
    table.CustomAttributes().Clear();
    table.CustomAttributes().SetValues(QStringLiteral("OptionsView.DataRowHeight"), QStringLiteral("27"));
    table.CustomAttributes().SetValues(QStringLiteral("OptionsSelection.MultiSelect"),
                                       QStringLiteral("True"));
    table.CustomAttributes().SetValues(QStringLiteral("OptionsData.Editing"), QStringLiteral("True"));
    // The surrounding spaces are expected to be trimmed, giving a key of "Id".
    table.CustomAttributes().SetValues(QStringLiteral("KeyFieldNames"), QStringLiteral(" Id "));
    // A separate view built after several attributes at once, to check that they reach the
    // underlying item view and not just the option values.
    TcxGridDBTableView fresh;
    DevExpress->BuildTableView(&fresh, &source);
    // DataRowHeight reaches the site widget: row 0 is 27 pixels high.
    EXPECT_EQ(fresh.Site()->rowHeight(0), 27);
    EXPECT_EQ(fresh.Site()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(fresh.KeyFieldNames(), QStringLiteral("Id"));
    // Focuses the first cell so that ShowEditor has a cell to open.
    fresh.Site()->setCurrentIndex(fresh.Site()->model()->index(0, 0));
    EXPECT_TRUE(fresh.ShowEditor()); // editable although the source does not edit automatically
}

TEST_F(BuildTableView, FieldAttributesSetTheirColumn)
{
    // The style cases need at least one named style in the repository; the first one is used.
    const QString styleName = DevExpress->StyleRepository().StyleNames().value(0);
    ASSERT_FALSE(styleName.isEmpty());
    using Check = std::function<bool(const TcxGridColumn&)>;
    struct Case
    {
        QStringList attributes;
        Check check;
        const char* what;
    };
    // Options.Editing=False leaves focusing on, and an unparsable focusing value falls back to on.
    // DisplayWidth=12 gives 120 pixels (12 x 10). An unknown style name leaves the style null, and
    // skTotal is not a summary kind, so the footer stays skNone.
    const Case cases[] = {
        {{"Options.Editing=False"},
         [](auto& c) { return !c.Options().Editing && c.Options().Focusing; },
         "not editable; focusable again as it has attributes"},
        {{"Options.Focusing=False"},
         [](auto& c) { return c.Options().Editing && !c.Options().Focusing; },
         "not focusable"},
        {{"Options.Focusing=perhaps"},
         [](auto& c) { return c.Options().Focusing; },
         "focusing falls back on"},
        {{"Properties=CheckBox"},
         [](auto& c) { return c.Properties()->Kind() == TcxEditKind::CheckBox; },
         "editor kind"},
        {{"DisplayWidth=12"}, [](auto& c) { return c.Width() == 120; }, "display width x 10"},
        {{"Styles.Content=" + styleName},
         [styleName](auto& c) { return c.Styles().Content == DevExpress->GetStyle(styleName); },
         "content style"},
        {{"Styles.Footer=" + styleName},
         [styleName](auto& c) { return c.Styles().Footer == DevExpress->GetStyle(styleName); },
         "footer style"},
        {{"Styles.Content=NoSuchStyle"},
         [](auto& c) { return c.Styles().Content == nullptr; },
         "unknown style"},
        {{"GroupIndex=1"}, [](auto& c) { return c.GroupIndex() == 1; }, "group index"},
        {{"Summary.FooterKind=skSum", "Summary.FooterFormat=0.00"},
         [](auto& c) {
             return c.Summary().FooterKind == grid::TSummaryKind::skSum && c.Summary().FooterFormat == "0.00";
         },
         "footer sum"},
        {{"Summary.FooterKind=skTotal"},
         [](auto& c) { return c.Summary().FooterKind == grid::TSummaryKind::skNone; },
         "unknown kind"},
        {{"Summary.GroupFooterKind=skCount", "Summary.GroupFooterFormat=#"},
         [](auto& c) {
             return c.Summary().GroupFooterKind == grid::TSummaryKind::skCount &&
                    c.Summary().GroupFooterFormat == "#";
         },
         "group footer"},
    };
    // Each case's lines go onto Fee before the view is rebuilt, and the check reads Fee's column
    // afterwards.
    for (const Case& c : cases) {
        Field("Fee")->CustomAttributes().SetLines(c.attributes);
        Build();
        EXPECT_TRUE(c.check(*Column("Fee"))) << c.what;
    }
}

// An amount is kept with four decimals and shown under its field's picture, two decimals without
// one: in the grid's cells and footer, its export, a tree list and a form editor alike.
TEST_F(BuildTableView, AnAmountShowsItsDisplayFormatInEveryViewAndExport)
{
    // Each case lists Fee's attribute lines and the texts expected for the first record, the
    // second record and the footer sum.
    struct Case
    {
        QStringList attributes;
        const char *first, *second, *footer;
    };
    // The two stored values are 1580.9735 and -781.5575, which sum to 799.416. Two decimals give
    // 1580.97, -781.56 and 799.42. The ",0.000" format gives 1,580.974, -781.558 and 799.416, and
    // a footer format of 0.0 gives 799.4.
    const Case cases[] = {
        {{}, "1580.97", "-781.56", "799.42"},
        {{"Properties=CurrencyEdit"}, "1580.97", "-781.56", "799.42"},
        {{"Properties=SpinEdit"}, "1580.97", "-781.56", "799.42"},
        {{"Properties=CalcEdit"}, "1580.97", "-781.56", "799.42"},
        {{"Properties.DisplayFormat=#,##0.00元"}, "1,580.97元", "-781.56元", "799.42元"},
        {{"Properties=CurrencyEdit", "Properties.DisplayFormat=,0.000"}, "1,580.974", "-781.558", "799.416"},
        {{"Summary.FooterFormat=合计0.0"}, "1580.97", "-781.56", "合计799.4"},
    };
    // The footer gives the export a third row, and the key and parent fields let the same source
    // also build a tree list.
    table.CustomAttributes().SetLines({QStringLiteral("OptionsView.Footer=True"),
                                       QStringLiteral("KeyFieldNames=Name"),
                                       QStringLiteral("ParentField=Kind")});
    // Four decimals are set before Open, so the stored amounts keep all of them.
    Field("Fee")->SetDecimalScale(4);
    table.Open();
    for (const char* fee : {"1580.9735", "-781.5575"}) {
        table.Append();
        // Name holds the amount's text, so the two records have distinct keys for the tree.
        Field("Name")->SetAsString(QString::fromLatin1(fee));
        Field("Fee")->SetAsCurrency(rtl::Currency::Parse(QLatin1String(fee)));
        table.Post();
    }
    table.First();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes.join(QLatin1Char(' ')).toStdString());
        QStringList attributes = c.attributes;
        // Every case also asks for a footer sum, which the footer text expectations depend on.
        attributes << QStringLiteral("Summary.FooterKind=skSum");
        Field("Fee")->CustomAttributes().SetLines(attributes);
        TcxGridDBTableView grid; // a new view for each case, as a data view builds one
        DevExpress->BuildTableView(&grid, &source);
        const std::unique_ptr<gui::IExportSource> exported = grid.ExportSource();
        const std::vector<TcxGridColumn*> shown = grid.VisibleColumns();
        // Export rows are read by the position of Fee among the visible columns, found here from
        // VisibleColumns.
        const auto at =
            std::find(shown.begin(), shown.end(), grid.GetColumnByFieldName(QStringLiteral("Fee"))) -
            shown.begin();
        ASSERT_EQ(exported->RowCount(), 3) << "two records and the footer";
        EXPECT_EQ(exported->Row(0).Texts.value(at), QString::fromUtf8(c.first));
        EXPECT_EQ(exported->Row(1).Texts.value(at), QString::fromUtf8(c.second));
        EXPECT_EQ(exported->Row(2).Texts.value(at), QString::fromUtf8(c.footer));
        // Display formats only change the text: the first record's stored amount still has all
        // four decimals.
        EXPECT_EQ(Field("Fee")->AsCurrency(), rtl::Currency::Parse(QStringLiteral("1580.9735")))
            << "the value keeps its four decimals";

        TcxDBTreeList tree;
        DevExpress->BuildTreeView(&tree, &source);
        const gui::IExportSource& rows = tree.ExportSource();
        // The tree column is found by the caption taken from Fee's display label; it stays -1 if
        // none matches, and the assert below stops the test in that case.
        int treeColumn = -1;
        for (int i = 0; i < rows.ColumnCount(); ++i)
            if (rows.Column(i).Caption == QStringLiteral("费用"))
                treeColumn = i;
        ASSERT_GE(treeColumn, 0);
        ASSERT_GE(rows.RowCount(), 2);
        EXPECT_EQ(rows.Row(0).Texts.value(treeColumn), QString::fromUtf8(c.first)) << "tree list";

        QWidget form;
        // The form editor shows the current record, which is the first one, so its text must equal
        // the first row's text.
        std::unique_ptr<TcxCustomEdit> editor(DevExpress->BuildFormEditor(&source, Field("Fee"), &form, 0));
        EXPECT_EQ(editor->Text(), QString::fromUtf8(c.first)) << "form editor";
    }
}

TEST_F(BuildTableView, BooleanFieldsGetACheckBoxInEveryViewKindAndExportAsBooleans)
{
    // Two Boolean fields are added after the five from SetUp, before the table is opened.
    table.AddField(QStringLiteral("Paid"), TDADataType::datBoolean);
    table.AddField(QStringLiteral("Flag"), TDADataType::datBoolean);
    // A kind of its own wins over the check box.
    Field("Flag")->CustomAttributes().SetLines({QStringLiteral("Properties=TextEdit")});
    table.CustomAttributes().SetLines(
        {QStringLiteral("KeyFieldNames=Name"), QStringLiteral("ParentField=Kind")});
    table.Open();
    for (const bool paid : {true, false}) {
        table.Append();
        Field("Name")->SetAsString(paid ? QStringLiteral("张三") : QStringLiteral("李四"));
        Field("Paid")->SetAsBoolean(paid);
        Field("Flag")->SetAsBoolean(paid);
        table.Post();
    }
    table.First();
    // The table view, banded view, card view, tree list and form editor are all built over the
    // same source.
    Build();
    TcxGridDBBandedTableView band;
    DevExpress->BuildBandView(&band, &source);
    TcxGridDBCardView card;
    DevExpress->BuildCardView(&card, &source);
    TcxDBTreeList tree;
    DevExpress->BuildTreeView(&tree, &source);
    QWidget form;
    std::unique_ptr<TcxCustomEdit> editor(DevExpress->BuildFormEditor(&source, Field("Paid"), &form, 0));

    // A null properties object counts as a plain text editor.
    const auto kind = [](const TcxCustomEditProperties* properties) {
        return properties ? properties->Kind() : TcxEditKind::TextEdit;
    };
    EXPECT_EQ(kind(Column("Paid")->Properties()), TcxEditKind::CheckBox) << "table view";
    EXPECT_EQ(kind(band.GetColumnByFieldName(QStringLiteral("Paid"))->Properties()), TcxEditKind::CheckBox)
        << "banded view";
    EXPECT_EQ(kind(card.RowByFieldName(QStringLiteral("Paid"))->Properties()), TcxEditKind::CheckBox)
        << "card";
    EXPECT_EQ(kind(tree.ColumnByFieldName(QStringLiteral("Paid"))->Properties()), TcxEditKind::CheckBox)
        << "tree";
    EXPECT_EQ(editor->Kind(), TcxEditKind::CheckBox) << "form editor";
    EXPECT_EQ(kind(Column("Flag")->Properties()), TcxEditKind::TextEdit);
    EXPECT_EQ(kind(Column("Name")->Properties()), TcxEditKind::TextEdit);

    // The spreadsheet holds Booleans where the grid shows check boxes: cells t="b" with 1 and 0.
    QTemporaryDir dir;
    // The sheet is written to a temporary folder and its worksheet XML is read through the
    // external unzip tool, whose -p option prints the entry to standard output; the test needs
    // unzip on the path.
    const QString file = dir.filePath(QStringLiteral("paid.xlsx"));
    gui::ExportToXlsx(*view.ExportSource(), file);
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    const std::vector<TcxGridColumn*> shown = view.VisibleColumns();
    const auto paidColumn = std::find(shown.begin(), shown.end(), Column("Paid")) - shown.begin();
    // The cell letter is computed as a single character from A onward, which only works for the
    // first 26 columns.
    ASSERT_LT(paidColumn, 26);
    const QChar letter(char16_t(u'A' + paidColumn));
    // The first record, which is paid, is expected on spreadsheet row 2 as 1, and the second,
    // which is unpaid, on row 3 as 0.
    for (const auto& [row, value] : {std::pair{2, 1}, std::pair{3, 0}}) {
        const QString cell =
            QStringLiteral("<c r=\"%1%2\" t=\"b\"><v>%3</v></c>").arg(letter).arg(row).arg(value);
        EXPECT_TRUE(sheet.contains(cell)) << cell.toStdString() << "\n" << sheet.toStdString();
    }
    // A Boolean cell must not also appear as a shared-string cell.
    EXPECT_FALSE(sheet.contains(QStringLiteral("<c r=\"%1%2\" t=\"s\"").arg(letter).arg(2)));
}

TEST_F(BuildTableView, MultiEditorFieldChoosesTheEditorPerRecord)
{
    // Name's editor is chosen per record from the text held in Kind. Fee names a field that does
    // not exist, so its column is expected to be built as usual from its other lines.
    Field("Name")->CustomAttributes().SetLines({"MultiEditorField=Kind"});
    Field("Fee")->CustomAttributes().SetLines({"MultiEditorField=Missing", "Properties=SpinEdit"});
    Build();
    table.First();
    // Kind is changed after the build; the cell painter reads it when asked for a cell, so the
    // change shows without a rebuild.
    table.Edit();
    table.Fields(3)->SetAsString(QStringLiteral("Properties=CheckBox"));
    table.Post();
    TcxGridColumn* name = Column("Name");
    EXPECT_EQ(name->MultiEditorColumn(), Column("Kind"));
    EXPECT_TRUE(name->HasRecordProperties());
    EXPECT_EQ(name->Properties(), nullptr); // nothing else applies
    // Name is column 0 of the table model, and row 0 is the edited first record.
    const auto first = view.CellPainter()->CellProperties(view.TableModel()->index(0, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Kind(), TcxEditKind::CheckBox);
    // A record without a description keeps the column's plain editor.
    const auto second = view.CellPainter()->CellProperties(view.TableModel()->index(1, 0));
    // The second record's Kind is empty, so it may have no per-cell properties at all, or a plain
    // text editor.
    EXPECT_TRUE(!second || second->Kind() == TcxEditKind::TextEdit);
    // A named field without a column: the column is built as usual.
    EXPECT_EQ(Column("Fee")->MultiEditorColumn(), nullptr);
    EXPECT_EQ(Column("Fee")->Properties()->Kind(), TcxEditKind::SpinEdit);
}

TEST_F(BuildTableView, AFailingColumnIsLoggedAndTheRestIsBuilt)
{
    // GroupIndex=first does not parse and fails Fee's column. The SpinEdit line before it is
    // applied, but the footer sum after it is never reached.
    Field("Fee")->CustomAttributes().SetLines(
        {"Properties=SpinEdit", "GroupIndex=first", "Summary.FooterKind=skSum"});
    Field("Kind")->CustomAttributes().SetLines({"Summary.FooterKind=skMax"});
    // Counts the built callback for this view only; it must fire exactly once even though a column
    // failed.
    int built = 0;
    DevExpress->ChainOnGridViewBuilt([&built, this](QObject* v) {
        if (v == &view)
            ++built;
    });
    Build();
    EXPECT_EQ(AppCore->Logger()->LogType(), mtError);
    // The logged error is tagged with the function that built the column.
    EXPECT_TRUE(AppCore->Logger()->Text().startsWith(QStringLiteral("(BuildGridColumn)")))
        << qPrintable(AppCore->Logger()->Text());
    TcxGridColumn* fee = Column("Fee");
    EXPECT_EQ(fee->Properties()->Kind(), TcxEditKind::SpinEdit);                // set before the failure
    EXPECT_EQ(fee->Summary().FooterKind, grid::TSummaryKind::skNone);           // after it: not reached
    EXPECT_EQ(Column("Kind")->Summary().FooterKind, grid::TSummaryKind::skMax); // later columns build
    EXPECT_EQ(built, 1);
}

TEST_F(BuildTableView, BackgroundPictureComesFromTheImageFolderOnly)
{
    // The same picture is saved inside the image folder and once outside it, in the test root.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(picture.save(AppCore->ImagePath() + QStringLiteral("paper.png")));
    ASSERT_TRUE(picture.save(m_root + QStringLiteral("outside.png")));
    struct Case
    {
        QString name;
        bool shown;
    };
    // Only a plain name inside the image folder loads. Parent-relative paths written with either
    // slash, absolute paths, drive paths and a missing file are refused, and each refusal logs the
    // name it was given.
    const Case cases[] = {
        {QStringLiteral("paper.png"), true},
        {QStringLiteral("../outside.png"), false},
        {QStringLiteral("tool/..\\..\\outside.png"), false},
        {m_root + QStringLiteral("outside.png"), false},
        {QStringLiteral("C:/outside.png"), false},
        {QStringLiteral("missing.png"), false},
    };
    for (const Case& c : cases) {
        table.CustomAttributes().SetValues(QStringLiteral("BackgroundBitmaps"), c.name);
        Build();
        EXPECT_EQ(!view.BackgroundBitmap().isNull(), c.shown) << qPrintable(c.name);
        if (!c.shown) {
            EXPECT_TRUE(AppCore->Logger()->Text().contains(c.name)) << qPrintable(c.name);
        }
    }
}

TEST_F(BuildTableView, WithoutSourceOrTableNothingChanges)
{
    // A source with no table and a null source both raise EAssertionFailed before the view is
    // touched, so it keeps no columns and no source.
    da::TDADataSource empty;
    EXPECT_THROW(DevExpress->BuildTableView(&view, &empty), rtl::EAssertionFailed);
    EXPECT_THROW(DevExpress->BuildTableView(&view, nullptr), rtl::EAssertionFailed);
    EXPECT_EQ(view.ColumnCount(), 0);
    EXPECT_EQ(view.DataSource(), nullptr);
}

TEST_F(BuildTableView, ShiftWheelScrollsAPageSideways)
{
    Build();
    // A narrow view over five columns, so the horizontal range exceeds one page.
    view.resize(200, 300);
    view.show();
    QApplication::processEvents();
    QScrollBar* bar = view.Site()->horizontalScrollBar();
    // The maximum must exceed a page so that a full page step is possible.
    ASSERT_GT(bar->maximum(), bar->pageStep());
    const QPoint at(20, 20);
    // One notch down (-120) with Shift held is sent to the viewport; the bar must move by exactly
    // one page step.
    QWheelEvent wheel(at, view.Site()->viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.Site()->viewport(), &wheel);
    EXPECT_EQ(bar->value(), bar->pageStep());
}

} // namespace
