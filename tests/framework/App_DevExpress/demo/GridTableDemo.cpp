// A table view built from attributes over a local table, to look at (/work/shared/tools/shot);
// not a test. Fee has a footer style and a display width; the view sorts by Dept then Fee.

#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/widgets/gridbase/Grid.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InitializeApp_DevExpress();
    da::TDADataTable table;
    // Fields are reached by position below, in the order they are added here: 0 Name, 1 Dept, 2
    // Fee, 3 Paid, 4 Visit. Columns(1), Columns(2) and the footer's column 2 use the same
    // positions, so reordering these calls changes what each of them refers to.
    table.AddField(QStringLiteral("Name"), da::TDADataType::datString, 20);
    table.AddField(QStringLiteral("Dept"), da::TDADataType::datString, 20);
    table.AddField(QStringLiteral("Fee"), da::TDADataType::datCurrency);
    table.AddField(QStringLiteral("Paid"), da::TDADataType::datBoolean);
    table.AddField(QStringLiteral("Visit"), da::TDADataType::datDateTime);
    table.Fields(0)->SetDisplayLabel(QStringLiteral("姓名"));
    table.Fields(1)->SetDisplayLabel(QStringLiteral("科室"));
    table.Fields(2)->SetDisplayLabel(QStringLiteral("费用"));
    table.Fields(3)->SetDisplayLabel(QStringLiteral("已付"));
    table.Fields(4)->SetDisplayLabel(QStringLiteral("就诊时间"));
    table.Fields(1)->CustomAttributes().SetLines({"DisplayWidth=12", "Options.Editing=False"});
    table.Fields(2)->CustomAttributes().SetLines({"Properties=CurrencyEdit", "Summary.FooterKind=skSum"});
    table.Fields(3)->CustomAttributes().SetLines({"Properties=CheckBox"});
    table.CustomAttributes().SetValues(QStringLiteral("OptionsView.Footer"), QStringLiteral("True"));
    table.CustomAttributes().SetValues(QStringLiteral("OptionsSelection.MultiSelect"),
                                       QStringLiteral("True"));
    table.Open();
    const QStringList names{"张三", "李四", "王五", "赵六", "钱七", "孙八", "周九", "吴十"};
    const QStringList depts{"内科", "外科", "儿科"};
    for (int i = 0; i < 24; ++i) {
        table.Append();
        // Example: i = 9 gives names[9 % 8], the second name, with suffix 9 / 8 + 1 = 2, so the 24
        // rows use each of the eight names with the suffixes 1 to 3.
        table.Fields(0)->SetAsString(names[i % names.size()] + QString::number(i / names.size() + 1));
        table.Fields(1)->SetAsString(depts[i % depts.size()]);
        // For i = 9 the fee is 12.5 * (9 % 7) + 9 = 34. Paid is true for i = 0, 3, 6 and so on,
        // one row in three.
        table.Fields(2)->SetAsFloat(12.5 * (i % 7) + i);
        table.Fields(3)->SetAsBoolean(i % 3 == 0);
        table.Fields(4)->SetAsDateTime(QDateTime(QDate(2026, 12, 1 + i % 14), QTime(8 + i % 9, 30)));
        table.Post();
    }
    table.First();
    da::TDADataSource source(nullptr, &table);
    source.SetAutoEdit(false);

    TcxGrid grid;
    grid.setFont(DevExpress->EditFont());
    auto* view = new TcxGridDBTableView;
    grid.CreateLevel(QStringLiteral("数据"))->SetGridView(view);
    DevExpress->BuildTableView(view, &source);
    // By the field order above, Columns(1) is Dept and Columns(2) is Fee, and Dept is given its
    // sort first.
    view->SortByColumn(view->Columns(1), false);
    view->SortByColumn(view->Columns(2), true);
    // Only column 2, the Fee field, gets footer text. It adds up column 2 over the table's
    // ViewCount rows and prints two decimals, so a sum of 1234.5 becomes 1234.50 after the prefix.
    // The lambda holds a reference to table, which is declared before grid and so outlives it.
    view->DataController()->Summary().FooterText = [&table](int column) {
        if (column != 2)
            return QString();
        double sum = 0;
        for (int r = 0; r < table.ViewCount(); ++r)
            sum += table.ViewValue(r, 2).toDouble();
        return QStringLiteral("合计 %1").arg(sum, 0, 'f', 2);
    };
    view->DataController()->SelectRecord(2);
    view->DataController()->SelectRecord(5);
    grid.resize(760, 520);
    grid.show();
    const int result = app.exec();
    FinalizeApp_DevExpress();
    return result;
}
