// The seven script namespaces together, as the program registers them at start: one import
// table without errors, in the order scripts rely on, holding every declaration text the
// scripts on the server may use, bound to a real routine.
#include "framework/ScriptBindings/App_Class/IMPORT_App_Class.h"
#include "framework/ScriptBindings/App_Common/IMPORT_App_Common.h"
#include "framework/ScriptBindings/App_DAModel/IMPORT_App_DAModel.h"
#include "framework/ScriptBindings/App_DAView/IMPORT_App_DAView.h"
#include "framework/ScriptBindings/App_DevExpress/IMPORT_App_DevExpress.h"
#include "framework/ScriptBindings/App_FastReport/IMPORT_App_FastReport.h"
#include "framework/ScriptBindings/App_Function/IMPORT_App_Function.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "tests/support/DemoScripts.h"
#include "tests/support/ScriptDeclarations.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

void RegisterAll(pascal::Registry& reg)
{
    Register_App_Function(reg);
    Register_App_Common(reg);
    Register_App_DAModel(reg);
    Register_App_DAView(reg);
    Register_App_DevExpress(reg);
    Register_App_Class(reg);
    Register_App_FastReport(reg);
}

// The text of a Sys_Script row of the demo data, quotes unescaped.
QString DemoScript(const QString& scriptID)
{
    return testsupport::DemoScriptRow(scriptID).value(QStringLiteral("Content"));
}

// The demo's data-view script compiles against this namespace and the members of the other
// namespaces it uses (declared here only: this test compiles, it does not run the script).
TEST(ScriptNamespaces, OneImportTableInTheRegistrationOrder)
{
    pascal::Registry reg;
    RegisterAll(reg);
    EXPECT_TRUE(reg.Resolve());
    for (const auto& e : reg.Errors())
        ADD_FAILURE() << e.message.toStdString();
    const QStringList order = reg.Namespaces();
    const QStringList expected = {"App_Function",   "App_Common", "App_DAModel",   "App_DAView",
                                  "App_DevExpress", "App_Class",  "App_FastReport"};
    int last = -1;
    for (const QString& ns : expected) {
        const int at = order.indexOf(ns);
        EXPECT_GT(at, last) << ns.toStdString();
        last = at;
    }
}

TEST(ScriptNamespaces, EveryDeclarationTextIsBoundToARoutine)
{
    pascal::Registry reg;
    RegisterAll(reg);
    ASSERT_TRUE(reg.Resolve());
    int checked = 0;
    EXPECT_EQ(testsupport::UnboundDeclarations(
                  reg, QString(), {"IDataExportWizard", "IDataImportWizard", "IPopupEditorForm"}, &checked),
              QStringList());
    EXPECT_GT(checked, 500);
}

// The reference server's demo script operations compile against the namespaces as the
// client registers them (with the engine's own Println and MyOperation).
TEST(ScriptNamespaces, TheDemoScriptsCompile)
{
    pascal::Registry reg;
    RegisterAll(reg);
    reg.AddRoutine(QStringLiteral("procedure Println(Text: Variant);"),
                   [](pascal::HostCall&) { return pascal::Value(); });
    ASSERT_TRUE(reg.Resolve());
    for (const char* id :
         {"DEMO_HELLO", "DEMO_CALC", "DEMO_VIEW", "DEMO_PLUGIN_BUTTON", "DEMO_ORDER", "DEMO_CLINIC_NO"}) {
        SCOPED_TRACE(id);
        const QString script = DemoScript(QString::fromLatin1(id));
        ASSERT_FALSE(script.isEmpty());
        pascal::Program program(reg);
        program.AddVariable(
            QStringLiteral("MyOperation: TBaseOperation;"), [] { return pascal::Value::Nil(); }, nullptr);
        EXPECT_TRUE(program.Compile(script)) << program.ErrorText().toStdString();
        EXPECT_TRUE(program.HasRoutine(QStringLiteral("DoExecute")));
    }
}

} // namespace
