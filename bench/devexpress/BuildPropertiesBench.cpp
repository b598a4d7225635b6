// Editor properties of a 40-column grid built from the fields' attributes, as the grid
// builder does for every column when a view opens. Runs offscreen unless a platform is given.

#include "bench/support/WidgetBenchMain.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <vector>

namespace {

// ColumnKind pairs a field's data type with its attribute text; GridFields splits that text on
// '\n' with empty parts skipped, so a trailing newline adds no empty attribute line.
struct ColumnKind
{
    da::TDADataType Type;
    const char* Attributes; // "\n"-separated lines
};

// A mix of the kinds a registration or charge grid holds, each with typical attributes.
const ColumnKind kColumnKinds[] = {
    {da::TDADataType::datString, "Properties.LookupItems=门诊;住院;急诊\nProperties.ImeMode=imOpen"},
    {da::TDADataType::datInteger, "Properties=CheckBox"},
    {da::TDADataType::datCurrency,
     "Properties=CurrencyEdit\nProperties.MaxValue=100000\nProperties.MinValue=0"},
    {da::TDADataType::datDateTime, "Properties=DateEdit\nProperties.SaveTime=True"},
    {da::TDADataType::datString, "Properties=ComboBox\nProperties.Items=自费;医保;农合;公费\n"
                                 "Properties.DropDownListStyle=lsFixedList"},
    {da::TDADataType::datInteger,
     "Properties=ImageComboBox\nProperties.ImageItems=male,男,1;female,女,2;,未知,9"},
    {da::TDADataType::datInteger, "Properties=LookupComboBox\nProperties.ListSource=Sys_Department\n"
                                  "Properties.ListFieldNames=DeptName;PinYin\nProperties.ListFieldIndex=0"},
    {da::TDADataType::datString, "Properties=ButtonEdit\nProperties.Buttons=search,查找;,清除"},
    {da::TDADataType::datFloat, "Properties=SpinEdit\nProperties.DisplayFormat=0.0\nProperties.MaxValue=300"},
    {da::TDADataType::datMemo,
     "Properties=Memo\nProperties.VisibleLineCount=3\nProperties.ScrollBars=ssBoth\n"
     "Options.Editing=False"},
};

// Column c takes kind c % 10, so with 40 columns each of the ten kinds appears four times (columns
// 3, 13, 23 and 33 are all date editors).
constexpr int kColumns = 40;

class GridFields
{
public:
    // The department table is set up first, with the logical name Sys_Department that the
    // LookupComboBox kind names as its ListSource and DeptID as its key field, so that lookup
    // column has a source to resolve.
    GridFields()
    {
        m_departments.SetLogicalName(QStringLiteral("Sys_Department"));
        m_departments.CustomAttributes().SetValues(QStringLiteral("KeyFieldNames"), QStringLiteral("DeptID"));
        m_departmentSource = std::make_unique<da::TDADataSource>(nullptr, &m_departments);
        m_table.SetLogicalName(QStringLiteral("Reg_Register"));
        for (int c = 0; c < kColumns; ++c) {
            const ColumnKind& kind = kColumnKinds[c % std::size(kColumnKinds)];
            // String fields get size 40 and every other type gets size 0.
            da::TDAField* field = m_table.AddField(QStringLiteral("Field%1").arg(c), kind.Type,
                                                   kind.Type == da::TDADataType::datString ? 40 : 0);
            field->CustomAttributes().SetLines(
                QString::fromUtf8(kind.Attributes).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
            // These are raw pointers returned by AddField, kept in column order and valid only
            // while this GridFields and its table live.
            m_fields.push_back(field);
        }
        m_source = std::make_unique<da::TDADataSource>(nullptr, &m_table);
    }

    const std::vector<da::TDAField*>& Fields() const { return m_fields; }
    da::TDADataSource* Source() const { return m_source.get(); }
    da::TDADataSource* DepartmentSource() const { return m_departmentSource.get(); }

private:
    // Each data source is declared after the table it points to, so members are destroyed in
    // reverse order and a source never outlives its table.
    da::TDADataTable m_departments;
    std::unique_ptr<da::TDADataSource> m_departmentSource;
    da::TDADataTable m_table;
    std::unique_ptr<da::TDADataSource> m_source;
    std::vector<da::TDAField*> m_fields;
};

// Each iteration looks up the prototype named by a field's "Properties" attribute, clones it,
// fills it from that field, and keeps all 40 results in a vector. The vector is freed at the end
// of the iteration, so releasing them is timed too.
void BM_BuildGridColumnProperties(benchmark::State& state)
{
    GridFields grid;
    // The callback captures grid by reference and returns the department source for any name. It
    // is cleared again before grid goes out of scope.
    DevExpress->OnGetDataSource = [&grid](const QString&) { return grid.DepartmentSource(); };
    const QString kindAttribute = QStringLiteral("Properties");
    for (auto _ : state) {
        std::vector<std::unique_ptr<TcxCustomEditProperties>> columns;
        // Reserving up front keeps vector growth out of the measured time.
        columns.reserve(kColumns);
        for (da::TDAField* field : grid.Fields()) {
            std::unique_ptr<TcxCustomEditProperties> properties =
                DevExpress->GetProperties(field->CustomAttributes().Values(kindAttribute))->Clone();
            DevExpress->BuildProperties(nullptr, properties.get(), field, grid.Source());
            columns.push_back(std::move(properties));
        }
        benchmark::DoNotOptimize(columns.data());
    }
    DevExpress->OnGetDataSource = nullptr;
    // Items count columns, not iterations, so the report is a per-column rate; for example, 1,000
    // iterations give 40,000 items.
    state.SetItemsProcessed(state.iterations() * kColumns);
}
BENCHMARK(BM_BuildGridColumnProperties)->Unit(benchmark::kMicrosecond);

// A per-record editor column: one cell's properties from the other field's text.
void BM_BuildPerRecordEditor(benchmark::State& state)
{
    // The cell field is the first one, Field0, and all the editor's attributes come from the
    // description text.
    GridFields grid;
    da::TDAField* cellField = grid.Fields().front();
    // This description uses "\r\n" separators. It is split by AttributeLines inside the loop, so
    // the splitting is part of each measured build.
    const QString description =
        QStringLiteral("Properties=ComboBox\r\nProperties.Items=自费;医保;农合;公费\r\n"
                       "Properties.DropDownListStyle=lsFixedList\r\nProperties.ImmediatePost=True");
    for (auto _ : state) {
        std::unique_ptr<TcxCustomEditProperties> properties = DevExpress->BuildMultiEditorProperties(
            nullptr, TDevExpressModule::AttributeLines(description), cellField, grid.Source());
        benchmark::DoNotOptimize(properties.get());
    }
}
BENCHMARK(BM_BuildPerRecordEditor)->Unit(benchmark::kMicrosecond);

} // namespace

// Platform setup and the benchmark run are left to RunWidgetBenchmarks.
int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
