// The pivot data view over the drug sales statistics of the reference server: the grid built
// from the field attributes, its place in the layout, its rights (no insert, edit or delete
// whatever the switches say; export with an open table only) and rebinding.

#include "tests/framework/App_DAView/DemoServerFixture.h"

#include "framework/App_DAView/views/PivotDataView.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/bars/BarManager.h"

#include <QTableView>

using ozyserver::DatabaseKind;

namespace {

using PivotDataViewServer = DemoServerFixture;

std::unique_ptr<TPivotDataView> PivotOver(TCustomData* data)
{
    TCustomDataView* view = GetDataViewClass(DataViewTypeOf(data)).Create(nullptr);
    auto* pivot = qobject_cast<TPivotDataView*>(view);
    EXPECT_NE(pivot, nullptr) << "Stat_DrugSales's DefaultViewType is dvPivot";
    if (!pivot) {
        delete view;
        return nullptr;
    }
    pivot->SetViewData(data);
    return std::unique_ptr<TPivotDataView>(pivot);
}

// The registry maps dvPivot to the pivot class by class name, independently of any data registered
// afterwards.
TEST_P(PivotDataViewServer, BuildsTheGridFromTheFieldAttributes)
{
    EXPECT_EQ(GetDataViewClass(TDataViewType::dvPivot).ClassName(), QStringLiteral("TPivotDataView"));
    TCustomData* data = Register(QStringLiteral("Stat_DrugSales"));
    auto view = PivotOver(data);
    ASSERT_TRUE(view);
    // The message names the case this guards against: the view binding to a table that was still
    // closed.
    ASSERT_TRUE(data->Table()->Active()) << "binding queried the closed table";
    TcxDBPivotGrid* grid = view->PivotGrid();
    EXPECT_EQ(view->PivotLayoutItem()->Control(), grid);
    EXPECT_TRUE(view->PeriodGroup()->Visible());
    EXPECT_EQ(view->ViewPopupMenu()->ItemLinks().Count(), 0) << "the pivot makes no menu entries";
    EXPECT_EQ(grid->DataSource(), data->Source());
    // Equal counts mean the grid gets one field per table field, hidden ones included, such as
    // SaleID below.
    ASSERT_EQ(grid->FieldCount(), data->Table()->FieldCount());

    struct Case
    {
        const char* field;
        TcxPivotGridFieldArea area;
    };
    // The area of each listed field comes from its field attributes. SCOPED_TRACE in the loop
    // makes a failure report the field name.
    const Case cases[] = {
        {"SaleMonth", TcxPivotGridFieldArea::faColumn}, {"DeptName", TcxPivotGridFieldArea::faRow},
        {"Category", TcxPivotGridFieldArea::faRow},     {"DrugName", TcxPivotGridFieldArea::faFilter},
        {"Quantity", TcxPivotGridFieldArea::faData},    {"Amount", TcxPivotGridFieldArea::faData}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TcxDBPivotGridField* field = grid->FieldByName(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->Area(), c.area);
    }
    // SaleID still gets a grid field, since FieldByName finds it, but that field is not shown.
    EXPECT_FALSE(grid->FieldByName(QStringLiteral("SaleID"))->Visible()) << "a hidden field";
    // More than one row means at least one department row plus the total row.
    EXPECT_GT(grid->RowCount(), 1) << "departments and a total";

    // Binding again rebuilds the fields, not twice; binding nil leaves the grid empty.
    view->SetViewData(data);
    // The count matches the one before, so binding the same data again replaces the fields rather
    // than adding a second set.
    EXPECT_EQ(grid->FieldCount(), data->Table()->FieldCount());
    // Binding null both clears the fields and detaches the grid from any data source, as the next
    // two checks require.
    view->SetViewData(nullptr);
    EXPECT_EQ(grid->FieldCount(), 0);
    EXPECT_EQ(grid->DataSource(), nullptr);
}

TEST_P(PivotDataViewServer, ReadOnlyWhateverTheSwitchesAndExportsAnOpenTable)
{
    TCustomData* data = Register(QStringLiteral("Stat_DrugSales"));
    auto view = PivotOver(data);
    ASSERT_TRUE(view);
    // All editing switches and data rights are turned on first, so the false results below come
    // from the pivot view itself and not from the switches or the data.
    view->SetDataEditing(true);
    ASSERT_TRUE(view->Inserting() && view->Editing() && view->Deleting());
    ASSERT_TRUE(data->CanInsert() && data->CanEdit() && data->CanDelete());

    struct Case
    {
        const char* state;
        bool exporting;
        bool open;
        bool canExport;
    };
    const Case cases[] = {{"open", true, true, true},
                          {"open, exporting off", false, true, true},
                          {"closed", true, false, false}};
    // Exporting on and open gives true. Exporting off and open still gives true, so the exporting
    // switch does not gate export for this view. A closed table gives false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        view->SetExporting(c.exporting);
        if (c.open)
            data->Open();
        else
            data->Close();
        // Action enabled flags are recomputed only here, after the switch and the table state
        // change, so the isEnabled checks read the new state.
        view->ViewActions()->UpdateActions();
        EXPECT_FALSE(view->CanInsert());
        EXPECT_FALSE(view->CanEdit());
        EXPECT_FALSE(view->CanDelete());
        EXPECT_FALSE(view->InsertAction()->isEnabled());
        EXPECT_FALSE(view->EditAction()->isEnabled());
        EXPECT_FALSE(view->DeleteAction()->isEnabled());
        EXPECT_EQ(view->CanExport(), c.canExport);
    }
    // Unbinding leaves the view with no table at all, which is a different case from the closed
    // table in the last loop pass.
    view->SetViewData(nullptr);
    EXPECT_FALSE(view->CanExport()) << "no data";
}

// Each test runs once for SQLite and once for PostgreSQL. testsupport::BackendName gives each
// instance its name.
INSTANTIATE_TEST_SUITE_P(Db, PivotDataViewServer,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         testsupport::BackendName);

} // namespace
