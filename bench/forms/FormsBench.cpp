// Building an edit form of 60 fields from their attributes, and the cell editors of a grid
// of 40 columns (properties from attributes, one editor per column). Runs offscreen unless a
// platform is given.

#include "bench/support/WidgetBenchMain.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/widgets/dbeditors/DBComboEdits.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"
#include "platform/widgets/dbeditors/EditDelegate.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStyleOptionViewItem>

#include <memory>

namespace {

// Attribute sets of the kinds a registration form mixes, taken in turn.
const QList<QStringList>& Kinds()
{
    // Field i takes set i % 12. The first set is empty, so fields F0, F12, F24 and so on have no
    // attributes.
    static const QList<QStringList> kinds{
        {},
        {QStringLiteral("Properties=ComboBox"), QStringLiteral("Properties.Items=门诊;住院;急诊")},
        {QStringLiteral("Properties=CurrencyEdit"), QStringLiteral("Properties.DisplayFormat=,0.00")},
        {QStringLiteral("Properties=DateEdit")},
        {QStringLiteral("Properties=CheckBox")},
        {QStringLiteral("Properties=RadioGroup"), QStringLiteral("Properties.Items=男=1;女=2"),
         QStringLiteral("Properties.Columns=2")},
        {QStringLiteral("Properties=SpinEdit"), QStringLiteral("BeginsLayer=False")},
        {QStringLiteral("Properties=Memo"), QStringLiteral("Properties.VisibleLineCount=2"),
         QStringLiteral("AlignHorz=True")},
        {QStringLiteral("Properties=ButtonEdit"), QStringLiteral("Properties.Buttons=,选择")},
        {QStringLiteral("Properties=CheckComboBox"), QStringLiteral("Properties.Items=甲;乙;丙")},
        {QStringLiteral("Properties=MaskEdit"), QStringLiteral("Properties.EditMask=[0-9]{11}"),
         QStringLiteral("Style.TextStyle.fsBold=True")},
        {QStringLiteral("BandCaption=其他"), QStringLiteral("Properties=TextEdit")},
    };
    return kinds;
}

// source is declared after table, so it is built after the table and destroyed before it.
struct Table
{
    da::TDADataTable table;
    da::TDADataSource source{nullptr, &table};
    QStringList names;

    explicit Table(int fields)
    {
        for (int i = 0; i < fields; ++i) {
            const QStringList& attributes = Kinds().at(i % Kinds().size());
            // Fields using currency, spin, checkbox or radio-group editors become integers and all
            // others become strings. Every field passes size 40.
            const bool number = attributes.contains(QStringLiteral("Properties=CurrencyEdit")) ||
                                attributes.contains(QStringLiteral("Properties=SpinEdit")) ||
                                attributes.contains(QStringLiteral("Properties=CheckBox")) ||
                                attributes.contains(QStringLiteral("Properties=RadioGroup"));
            da::TDAField* f =
                table.AddField(QStringLiteral("F%1").arg(i),
                               number ? da::TDADataType::datInteger : da::TDADataType::datString, 40);
            f->SetDisplayLabel(QStringLiteral("字段%1").arg(i));
            f->CustomAttributes().SetLines(attributes);
            // Field names are kept in creation order, and this list drives the form layout.
            names.append(f->Name());
        }
        table.Open();
        // Only field 0, a string field because its set is empty, is filled in each of the 20
        // records.
        for (int r = 0; r < 20; ++r) {
            table.Append();
            table.Fields(0)->SetAsString(QStringLiteral("病人%1").arg(r));
            table.Post();
        }
        table.First();
    }
};

void BM_BuildForm60Fields(benchmark::State& state)
{
    Table data(60);
    for (auto _ : state) {
        // A new layout each iteration means tearing down the previous form's items is also timed.
        TdxLayoutControl layout;
        DevExpress->BuildFormView2(layout.Items(), &data.source, data.names, 0, false);
        benchmark::DoNotOptimize(layout.Items()->Count());
    }
}
BENCHMARK(BM_BuildForm60Fields)->Unit(benchmark::kMillisecond);

void BM_GridEditors40Columns(benchmark::State& state)
{
    Table data(40);
    // The model's columns are the table's fields, so columnCount() here is 40.
    da::TDATableModel model(&data.source);
    QWidget host;
    QStyleOptionViewItem option;
    for (auto _ : state) {
        // Each iteration builds a new delegate and fills per-column properties the same way the
        // grid builder does.
        TcxEditDelegate delegate(&data.source, &model);
        for (int c = 0; c < model.columnCount(); ++c) {
            da::TDAField* field = model.FieldOfColumn(c);
            auto properties =
                DevExpress->GetProperties(field->CustomAttributes().Values(QStringLiteral("Properties")))
                    ->Clone();
            DevExpress->BuildProperties(&delegate, properties.get(), field, &data.source);
            delegate.SetColumnProperties(c, std::move(properties));
        }
        for (int c = 0; c < model.columnCount(); ++c)
            delete delegate.createEditor(&host, option, model.index(c % 20, c));
    }
}
BENCHMARK(BM_GridEditors40Columns)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
