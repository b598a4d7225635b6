// A sample page for looking at a card view and a tree list built from attributes: patient
// cards with a category row and layered rows, and a three-level department tree with a
// footer and group footers. "card" or "tree" as argument shows only that one. Not part of
// the client.

#include "framework/App_Common/AppCore.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/widgets/cardview/CardView.h"
#include "platform/widgets/treelist/TreeList.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

using T = da::TDADataType;

// Adds a field sized 40 when it is a string and 0 otherwise, then sets its caption and attaches
// the attribute lines.
void AddField(da::TDADataTable& table, const char* name, const char* label, T type,
              const QStringList& attributes)
{
    da::TDAField* f = table.AddField(QString::fromLatin1(name), type, type == T::datString ? 40 : 0);
    f->SetDisplayLabel(QString::fromUtf8(label));
    f->CustomAttributes().SetLines(attributes);
}

void FillPatients(da::TDADataTable& table)
{
    AddField(table, "Name", "姓名", T::datString, {"DisplayWidth=12"});
    AddField(table, "Sex", "性别", T::datString, {"BeginsLayer=False"});
    AddField(table, "Dept", "科室", T::datString, {"BandCaption=就诊信息"});
    AddField(table, "Insured", "医保", T::datInteger, {"Properties=CheckBox", "BeginsLayer=False"});
    AddField(table, "Fee", "费用", T::datCurrency, {"Properties=CurrencyEdit", "BeginsLayer=True"});
    AddField(table, "Note", "备注", T::datString, {"Position.LineCount=2", "BeginsLayer=True"});
    // Table-level attributes set the card width, the caption width and the border width.
    table.CustomAttributes().SetLines(
        {"OptionsView.CardWidth=260", "OptionsView.CaptionWidth=56", "OptionsView.CardBorderWidth=1"});
    // The table is opened only after all fields exist, then filled.
    table.Open();
    const char* rows[][6] = {
        {"张伟", "男", "内科", "1", "128.5", "高血压复诊，需复查血脂"},
        {"李娜", "女", "外科", "0", "3200", "阑尾炎术后"},
        {"王芳", "女", "儿科", "1", "86", ""},
        {"刘洋", "男", "急诊", "1", "560", "夜间急诊，观察留院"},
        {"陈静", "女", "妇产科", "1", "1500", ""},
    };
    // Each row sets its six values by field index, so the columns of rows must follow the order of
    // the AddField calls.
    for (const auto& r : rows) {
        table.Append();
        for (int f = 0; f < 6; ++f)
            table.Fields(f)->SetAsString(QString::fromUtf8(r[f]));
        table.Post();
    }
    // Moves back to the first record so the view starts on it.
    table.First();
}

// Parent holds the parent's Code, and an empty Parent marks a root. KeyFieldNames and ParentField
// link the rows into levels, so 111 sits under 11, which sits under 1.
void FillDepartments(da::TDADataTable& table)
{
    AddField(table, "Code", "编码", T::datString, {"DisplayWidth=8"});
    AddField(table, "Parent", "上级", T::datString, {});
    AddField(table, "Name", "名称", T::datString, {"DisplayWidth=14"});
    // Upper-level rows hold 0 beds, so the footer sum comes only from the wards: 40+36+42+12 =
    // 130.
    AddField(table, "Beds", "床位", T::datInteger,
             {"Summary.FooterKind=skSum", "Summary.FooterFormat=合计 0 床", "Summary.GroupFooterKind=skSum"});
    // Parent is hidden but stays in the table, which still names it as the ParentField.
    table.FieldByName(QStringLiteral("Parent"))->SetVisible(false);
    table.CustomAttributes().SetLines(
        {"KeyFieldNames=Code", "ParentField=Parent", "OptionsView.Footer=True"});
    table.Open();
    const char* rows[][4] = {
        {"1", "", "人民医院", "0"},      {"11", "1", "内科", "0"},  {"111", "11", "心内一病区", "40"},
        {"112", "11", "消化病区", "36"}, {"12", "1", "外科", "0"},  {"121", "12", "普外病区", "42"},
        {"2", "", "门诊部", "0"},        {"21", "2", "急诊", "12"},
    };
    for (const auto& r : rows) {
        table.Append();
        for (int f = 0; f < 4; ++f)
            table.Fields(f)->SetAsString(QString::fromUtf8(r[f]));
        table.Post();
    }
    table.First();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // An empty argument shows both views; "card" or "tree" hides the other one.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + QStringLiteral("/bin"));
    // The core is given a program path inside a throwaway directory that has a bin folder.
    new TAppCore(tmp.path() + QStringLiteral("/bin/demo"));
    InitializeApp_DevExpress();
    // Family 0 is chosen so the views receive sheets rather than none.
    DevExpress->SetStyle(0);

    da::TDADataTable patients, departments;
    da::TDADataSource patientSource(nullptr, &patients), departmentSource(nullptr, &departments);
    FillPatients(patients);
    FillDepartments(departments);

    QWidget page;
    page.setWindowTitle(QStringLiteral("卡片与树"));
    auto* layout = new QHBoxLayout(&page);
    auto* cards = new TcxGridDBCardView(&page);
    auto* tree = new TcxDBTreeList(&page);
    DevExpress->BuildCardView(cards, &patientSource);
    DevExpress->BuildTreeView(tree, &departmentSource);
    // Expanding after the build shows all three levels at once.
    tree->FullExpand();
    if (only != QLatin1String("tree"))
        layout->addWidget(cards, 1);
    else
        cards->hide();
    if (only != QLatin1String("card"))
        layout->addWidget(tree, 1);
    else
        tree->hide();
    // The page is wider when both views share it.
    page.resize(only.isEmpty() ? 1100 : 640, 480);
    page.show();
    const int result = app.exec();
    // Finalizing runs after the event loop returns, before the page and tables are destroyed at
    // the end of main.
    FinalizeApp_DevExpress();
    return result;
}
