// A sample edit form for looking at the data-aware editors on screen: a registration table
// with field attributes, laid out by BuildFormView2, and a grid of the same table whose cells
// edit through the cell-editor delegate. Not part of the client.

#include "framework/App_Common/AppCore.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/widgets/controls/EnterKeyFilter.h"
#include "platform/widgets/dbeditors/DBComboEdits.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"
#include "platform/widgets/dbeditors/EditDelegate.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Describes one field: its name, caption, data type and attribute lines.
struct FieldDef
{
    const char* name;
    const char* label;
    da::TDADataType type;
    QStringList attributes;
};

void Fill(da::TDADataTable& table)
{
    using T = da::TDADataType;
    // Properties picks the editor kind, and the Properties.* keys tune it. Item lists separate
    // entries with ";" and may pair a caption with its stored value using "=", as in Sex's 男=1 and
    // 女=2.
    const QList<FieldDef> fields{
        {"PatientName", "姓名", T::datString, {}},
        {"Sex",
         "性别",
         T::datInteger,
         {"Properties=RadioGroup", "Properties.Items=男=1;女=2", "Properties.Columns=2",
          "BeginsLayer=False"}},
        {"BirthDate", "出生日期", T::datDateTime, {"Properties=DateEdit"}},
        {"Age", "年龄", T::datInteger, {"Properties=SpinEdit", "BeginsLayer=False", "ControlWidth=60"}},
        {"IdCard", "身份证号", T::datString, {"Properties=MaskEdit", "Properties.EditMask=\\d{17}[\\dX]"}},
        {"VisitKind",
         "就诊类别",
         T::datString,
         {"Properties=ComboBox", "Properties.Items=门诊;住院;急诊",
          "Properties.DropDownListStyle=lsFixedList", "BeginsLayer=False"}},
        {"Insured", "医保", T::datInteger, {"Properties=CheckBox"}},
        {"Fee",
         "挂号费",
         T::datCurrency,
         {"BandCaption=费用", "Properties=CurrencyEdit", "Style.TextStyle.fsBold=True"}},
        {"Payment",
         "支付方式",
         T::datString,
         {"Properties=CheckGroup", "Properties.Items=现金;医保卡;微信;支付宝", "Properties.Columns=4",
          "BeginsLayer=False"}},
        {"Note",
         "备注",
         T::datMemo,
         {"Properties=Memo", "Properties.VisibleLineCount=2", "AlignHorz=True", "Style.Color=clInfoBk"}},
    };
    // String fields get size 40 and all others 0; each then receives its caption and attribute
    // lines.
    for (const FieldDef& f : fields) {
        da::TDAField* field =
            table.AddField(QString::fromLatin1(f.name), f.type, f.type == T::datString ? 40 : 0);
        field->SetDisplayLabel(QString::fromUtf8(f.label));
        field->CustomAttributes().SetLines(f.attributes);
    }
    // FormControlWidth is set once for the whole table.
    table.CustomAttributes().SetLines({QStringLiteral("FormControlWidth=160")});
    table.Open();
    // Holds one registration row; Age and Insured are not stored here but derived from it below.
    struct Row
    {
        const char* name;
        int sex;
        QDate birth;
        const char* id;
        const char* kind;
        double fee;
        const char* payment;
    };
    // Each payment value is a string of four 0/1 characters, one for each of the four CheckGroup
    // items.
    for (const Row& r : {Row{"张伟", 1, QDate(1980, 1, 1), "11010519800101001X", "门诊", 12.5, "0110"},
                         Row{"李娜", 2, QDate(1992, 6, 18), "310104199206180026", "住院", 300, "1000"},
                         Row{"王芳", 2, QDate(2001, 11, 3), "440106200111030041", "急诊", 50, "0001"}}) {
        table.Append();
        table.FieldByName(QStringLiteral("PatientName"))->SetAsString(QString::fromUtf8(r.name));
        table.FieldByName(QStringLiteral("Sex"))->SetAsInteger(r.sex);
        table.FieldByName(QStringLiteral("BirthDate"))->SetAsDateTime(QDateTime(r.birth, QTime(0, 0)));
        // Age is the current year minus the birth year, so birthdays later in the year are not
        // counted.
        table.FieldByName(QStringLiteral("Age"))->SetAsInteger(QDate::currentDate().year() - r.birth.year());
        table.FieldByName(QStringLiteral("IdCard"))->SetAsString(QString::fromLatin1(r.id));
        table.FieldByName(QStringLiteral("VisitKind"))->SetAsString(QString::fromUtf8(r.kind));
        // Insured is 1 exactly when sex is 1.
        table.FieldByName(QStringLiteral("Insured"))->SetAsInteger(r.sex == 1 ? 1 : 0);
        table.FieldByName(QStringLiteral("Fee"))->SetAsFloat(r.fee);
        table.FieldByName(QStringLiteral("Payment"))->SetAsString(QString::fromLatin1(r.payment));
        table.Post();
    }
    // Moves back to the first record so the form and grid start on it.
    table.First();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + QStringLiteral("/bin"));
    new TAppCore(tmp.path() + QStringLiteral("/bin/demo"));
    InitializeApp_DevExpress();

    da::TDADataTable table;
    da::TDADataSource source(nullptr, &table);
    Fill(table);

    QWidget page;
    page.setWindowTitle(QStringLiteral("患者登记"));
    page.setFont(DevExpress->EditFont());
    auto* pageLayout = new QVBoxLayout(&page);
    // The layout control takes the module's layout look.
    auto* layout = new TdxLayoutControl(&page);
    layout->SetLookAndFeel(DevExpress->dxLayoutPage());
    pageLayout->addWidget(layout);
    TdxLayoutGroup* form = layout->CreateGroup(QStringLiteral("基本信息"));
    QStringList names;
    // The field names are collected in table order, so the form follows the order of the field
    // definitions.
    for (int i = 0; i < table.FieldCount(); ++i)
        names.append(table.Fields(i)->Name());
    DevExpress->BuildFormView2(form, &source, names, 0, false);

    // The model reads through the same data source as the form, so both show the same current
    // record.
    da::TDATableModel model(&source);
    auto* grid = new QTableView(&page);
    auto* delegate = new TcxEditDelegate(&source, &model, grid);
    // For each column, the properties named by the field's Properties attribute are cloned, built
    // for that field, and then handed to the delegate.
    for (int c = 0; c < model.columnCount(); ++c) {
        da::TDAField* field = model.FieldOfColumn(c);
        auto properties =
            DevExpress->GetProperties(field->CustomAttributes().Values(QStringLiteral("Properties")))
                ->Clone();
        DevExpress->BuildProperties(grid, properties.get(), field, &source);
        delegate->SetColumnProperties(c, std::move(properties));
    }
    // Edit buttons show only on the focused record.
    delegate->SetShowEditButtons(gsebForFocusedRecord);
    grid->setModel(&model);
    grid->setItemDelegate(delegate);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->horizontalHeader()->setStretchLastSection(true);
    // When the table's current row changes, the grid selection follows while keeping its current
    // column.
    QObject::connect(&model, &da::TDATableModel::currentRowChanged, grid, [grid, &model](int row) {
        grid->setCurrentIndex(model.index(row, grid->currentIndex().column()));
    });
    // Grid selection moves the table. SetRecNo counts from 1 while row() counts from 0, and the
    // call is skipped when the table is already on that row.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [&table](const QModelIndex& index) {
                         if (index.isValid() && table.CurrentPosition() != index.row())
                             table.SetRecNo(index.row() + 1);
                     });
    pageLayout->addWidget(grid, 1);
    // The filter is installed on the whole page, so the form editors and the grid both get it.
    TEnterKeyFilter::Install(&page);

    page.resize(900, 640);
    page.show();
    // Focus starts on the PatientName editor when it is found.
    if (TcxCustomEdit* first = DevExpress->FindDBControl(layout, QStringLiteral("PatientName")))
        first->setFocus();
    const int result = app.exec();
    // Finalizing runs after the event loop returns, while the page and table still exist.
    FinalizeApp_DevExpress();
    return result;
}
