// The App_DevExpress namespace: what it registers, and scripts driving the real view builder.
#include "framework/ScriptBindings/App_DevExpress/IMPORT_App_DevExpress.h"
#include "tests/framework/App_DevExpress/BuildFixture.h"
#include "tests/support/ScriptDeclarations.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <gtest/gtest.h>

namespace {

using da::TDADataType;

TEST(DevExpressNamespace, RegistersEveryDeclarationWithTheCountsOfTheList)
{
    pascal::Registry reg;
    Register_App_DevExpress(reg);
    Register_App_DevExpress(reg); // once per registry
    ASSERT_TRUE(reg.Resolve());
    // Any recorded error fails the test, even when Resolve succeeded.
    for (const auto& e : reg.Errors())
        ADD_FAILURE() << e.message.toStdString();

    const pascal::NamespaceCounts c = reg.Counts(QStringLiteral("App_DevExpress"));
    EXPECT_EQ(c.constants, 4);
    EXPECT_EQ(c.variables, 1);
    EXPECT_EQ(c.routines, 0);
    // 14 accessor methods come from 7 properties times two accessors.
    EXPECT_EQ(c.methods, 46 + 14); // the listed methods and two accessors per property
    EXPECT_EQ(c.properties, 7);

    int checked = 0;
    const QStringList missing =
        testsupport::UnboundDeclarations(reg, QStringLiteral("App_DevExpress"), {}, &checked);
    // `checked` counts the declarations that UnboundDeclarations examined. `missing` must be
    // empty.
    EXPECT_EQ(checked, 47);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

// Each test gets a registry with the App_DevExpress namespace, an open three-field table behind a
// data source, and a table view. The view and the source are exposed to scripts as View and
// Source.
class DevExpressScript : public BuildFixture
{
protected:
    void SetUp() override
    {
        BuildFixture::SetUp();
        Register_App_DevExpress(reg);
        // The table is opened with its three fields before any script runs, so BuildTableView
        // finds three columns to create.
        table.AddField(QStringLiteral("Name"), TDADataType::datString, 20);
        table.AddField(QStringLiteral("Fee"), TDADataType::datCurrency);
        table.AddField(QStringLiteral("Born"), TDADataType::datDateTime);
        table.Open();
        program.AddVariable(
            QStringLiteral("View: TcxGridDBTableView;"), [this] { return reg.WrapQObject(&view); }, nullptr);
        program.AddVariable(
            QStringLiteral("Source: TDADataSource;"), [this] { return reg.WrapQObject(&source); }, nullptr);
    }
    // Compiles the program text and calls its function Check.
    QVariant Check(const QString& text)
    {
        // When compiling fails, the error is reported and an empty QVariant is returned, so the
        // caller's comparison fails instead of running stale code.
        if (!program.Compile(text)) {
            ADD_FAILURE() << program.ErrorText().toStdString();
            return {};
        }
        // The main block runs before Check; the scripts here leave it empty.
        program.Run();
        return program.Call(QStringLiteral("Check"));
    }

    // Member order matters. reg is constructed before program, which refers to it, and table
    // before source, which is given &table.
    pascal::Registry reg;
    pascal::Program program{reg};
    da::TDADataTable table;
    da::TDADataSource source{nullptr, &table};
    TcxGridDBTableView view;
};

TEST_F(DevExpressScript, BuildsATableViewOverADataSourceWithTheWidthsTheScriptSets)
{
    const QVariant result = Check(QStringLiteral(R"(
function Check: Integer;
begin
  DevExpress.NumColumnWidth := 150;
  DevExpress.TextColumnWidth := 90;
  DevExpress.BuildTableView(View, Source);
  Result := DevExpress.NumColumnWidth + iNumColumnWidth;
end;
begin end.)"));
    // The script set 150 and then added the constant iNumColumnWidth. The expected 150 + 60 shows
    // that the constant is 60.
    EXPECT_EQ(result.toInt(), 150 + 60);
    EXPECT_EQ(view.DataSource(), &source);
    ASSERT_EQ(view.ColumnCount(), 3);
    // Wider than the column's longest value, so the width the script set stands.
    EXPECT_EQ(view.GetColumnByFieldName(QStringLiteral("Fee"))->Width(), 150);
    // Name is the text column, so it takes the TextColumnWidth of 90 that the script set.
    EXPECT_EQ(view.GetColumnByFieldName(QStringLiteral("Name"))->Width(), 90);
}

TEST_F(DevExpressScript, ReachesTheSharedBuilderAndItsEditorsAndStyles)
{
    // The IME set from C++ is what the script reads back, and the skin index and grid style the
    // script writes are read back from C++. Both sides use the one shared module.
    DevExpress->SetDefaultIME(QStringLiteral("fcitx"));
    const QVariant result = Check(QStringLiteral(R"(
function Check: string;
var Names: TStringList;
begin
  Names := TStringList.Create;
  DevExpress.FillSkinNames(Names);
  DevExpress.SetSkinIndex(1);
  DevExpress.GridStyle := 2;
  Result := DevExpress.DefaultIME + '|' + IntToStr(DevExpress.GetSkinIndex) + '|' + IntToStr(DevExpress.GridStyle);
  if Names.Count > 0 then Result := Result + '|skins';
  if DevExpress.GetProperties('DateEdit') <> nil then Result := Result + '|properties';
  if DevExpress.GetRepositoryItem('nothing such') = nil then Result := Result + '|no item';
  if DevExpress.GetGridStyle <> nil then Result := Result + '|sheet';
  Names.Free;
end;
begin end.)"));
    EXPECT_EQ(result.toString(), QStringLiteral("fcitx|1|2|skins|properties|no item|sheet"));
    EXPECT_EQ(DevExpress->GetSkinIndex(), 1);
    EXPECT_EQ(DevExpress->GridStyle(), 2);
}

TEST_F(DevExpressScript, MembersWithoutACounterpartAndTheSharedModuleRaiseClearErrors)
{
    struct Case
    {
        const char* statement;
        const char* message;
    };
    const Case cases[] = {
        {"DevExpress.cxTableViewCustomDrawCell(nil, nil, nil, Done)",
         "TDevExpressModule.cxTableViewCustomDrawCell is not available in this client"},
        {"DevExpress.cxTableViewCustomDrawIndicatorCell(nil, nil, nil, Done)",
         "TDevExpressModule.cxTableViewCustomDrawIndicatorCell is not available in this client"},
        {"DevExpress.DataModuleCreate(nil)",
         "TDevExpressModule.DataModuleCreate is not available in this client"},
        {"DevExpress.DataModuleDestroy(nil)",
         "TDevExpressModule.DataModuleDestroy is not available in this client"},
        {"DevExpress.Free", "The shared DevExpress module cannot be freed by a script"},
        {"DevExpress.BuildTableView(TcxGridDBTableView(Source), Source)", "Invalid class typecast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Each statement is spliced into the try block through %1. Done is a local Boolean that
        // the custom draw members take as their last argument.
        const QVariant result = Check(QStringLiteral(R"(
function Check: string;
var Done: Boolean;
begin
  Done := False;
  try
    %1;
    Result := 'no error';
  except
    on E: Exception do Result := E.Message;
  end;
end;
begin end.)")
                                          .arg(QString::fromUtf8(c.statement)));
        // Messages are matched by prefix, so any text after them does not matter.
        EXPECT_TRUE(result.toString().startsWith(QString::fromUtf8(c.message)))
            << result.toString().toStdString();
    }
    ASSERT_NE(DevExpress, nullptr);
    // The shared module survived the script's attempt to free it and still holds the default width
    // of 60.
    EXPECT_EQ(DevExpress->NumColumnWidth(), 60) << "the shared module is still alive";
}

TEST_F(DevExpressScript, AScriptsOwnModuleIsMadeAndFreedAndTheVariableFollowsTheGlobal)
{
    TDevExpressModule* shared = DevExpress;
    // Assigning DevExpress in the script replaces the C++ global, so reading through it returns
    // the script's own module. The script then restores the previous module before freeing its
    // own.
    const QVariant result = Check(QStringLiteral(R"(
function Check: Integer;
var Own, Before: TDevExpressModule;
begin
  Own := TDevExpressModule.Create(nil);
  Own.NumColumnWidth := 33;
  Before := DevExpress;
  DevExpress := Own;
  Result := DevExpress.NumColumnWidth;
  DevExpress := Before;
  Own.Free;
end;
begin end.)"));
    EXPECT_EQ(result.toInt(), 33);
    // After Check, the global is the shared module again, because the script put Before back.
    EXPECT_EQ(DevExpress, shared);
}

} // namespace
