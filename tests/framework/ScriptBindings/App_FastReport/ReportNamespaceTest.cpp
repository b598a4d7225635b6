// The App_FastReport script namespace: the FastReport variable (made on a script's first use)
// and the report module's members called from scripts; RMB the same in a script and in a
// report expression.
#include "framework/ScriptBindings/App_FastReport/IMPORT_App_FastReport.h"
#include "framework/ScriptBindings/App_Function/IMPORT_App_Function.h"

#include "tests/framework/App_Report/views/ModuleFixture.h"
#include "tests/platform/pascal/ScriptRunner.h"
#include "tests/support/ScriptDeclarations.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace pascal;

// Resolve has to succeed before the counts mean anything; if it fails, the first error message is
// streamed into the assertion so the failure names it.
TEST(AppFastReportNamespace, RegistersTheModuleVariableAndMembers)
{
    Registry reg;
    Register_App_FastReport(reg);
    Register_App_FastReport(reg); // once per registry
    ASSERT_TRUE(reg.Resolve()) << reg.Errors().front().message.toStdString();

    // By hand: one variable, the class declared with the types, five methods and three
    // properties (Printer, DefaultPrinter read only, ReportFilePath) with five accessors.
    testsupport::ExpectCounts(reg.Counts(QStringLiteral("App_FastReport")),
                              {.variables = 1, .classes = 1, .methods = 10, .properties = 3});

    // UnboundDeclarations fills checked with how many declarations it looked at, so an empty
    // result cannot come from checking nothing.
    int checked = 0;
    EXPECT_EQ(testsupport::UnboundDeclarations(reg, QStringLiteral("App_FastReport"), {}, &checked),
              QStringList());
    EXPECT_EQ(checked, 6);
}

// Each test gets the module fixture's objects plus its own ScriptHost, whose registry gets the
// App_FastReport declarations after the base SetUp has run.
class FastReportScript : public modfix::ModuleTest
{
protected:
    void SetUp() override
    {
        modfix::ModuleTest::SetUp();
        Register_App_FastReport(host.registry);
    }
    void TearDown() override
    {
        // Clears the global module pointer, because tests point it at m_module or at modules a
        // script made, and none of these may be seen by the next test.
        SetFastReport(nullptr);
        modfix::ModuleTest::TearDown();
    }
    // Checks that the source compiled and raised no script exception, printing the compile errors
    // or the exception class if not, and returns only what the script wrote.
    QString Run(const QString& source)
    {
        ScriptRun r = host.run(source);
        EXPECT_TRUE(r.compiled) << r.errors.toStdString();
        EXPECT_EQ(r.exceptionMessage, QString()) << r.exceptionClass.toStdString();
        return r.output;
    }
    ScriptHost host;
};

TEST_F(FastReportScript, TheModuleIsMadeOnAScriptsFirstUse)
{
    // Starts from an empty global, so the script's first read of FastReport is the one that has to
    // make the module.
    FreeFastReport();
    // FastReport = FastReport compares two reads within one statement, so TRUE means both reads
    // gave the same object.
    EXPECT_EQ(Run(QStringLiteral("begin Write(FastReport.ClassName, ' ', FastReport = FastReport); end.")),
              QStringLiteral("TReportModule TRUE"));
    TReportModule* made = FastReport();
    // The made module is parented to the application object, so Qt's ownership keeps it beyond the
    // script run.
    EXPECT_EQ(made->parent(), QCoreApplication::instance());
    // Copy from Length - 6 for 7 characters takes the last seven characters: for a path of length
    // 20, that is characters 14 to 20, which is exactly "report/" when the path ends that way.
    EXPECT_EQ(
        Run(QStringLiteral("begin Write(Copy(FastReport.ReportFilePath, Length(FastReport.ReportFilePath) "
                           "- 6, 7)); end.")),
        QStringLiteral("report/"));
    EXPECT_EQ(FastReport(), made); // the same module, not one per use
    // Frees the module made on first use, so no global module is left for later tests.
    FreeFastReport();
}

TEST_F(FastReportScript, AScriptAssignsAndUsesTheModule)
{
    // Points the global at the fixture's module, so the script's assignments can be checked
    // through m_module afterwards.
    SetFastReport(m_module.get());
    // 'counter b' reads back as 'Counter B', and the unknown 'Ward 9' leaves 'Counter B' in place,
    // so a name is matched against the known printers without regard to case and is otherwise
    // ignored.
    EXPECT_EQ(Run(QStringLiteral(
                  "begin Write(FastReport.DefaultPrinter, '|', FastReport.Printer);\n"
                  "  FastReport.Printer := 'counter b'; Write('|', FastReport.Printer);\n"
                  "  FastReport.Printer := 'Ward 9'; Write('|', FastReport.Printer);\n"
                  "  FastReport.ReportFilePath := '/tmp/tpl/'; Write('|', FastReport.ReportFilePath);\n"
                  "end.")),
              QStringLiteral("Counter A|Counter A|Counter B|Counter B|/tmp/tpl/"));
    EXPECT_EQ(m_module->ReportFilePath(), QStringLiteral("/tmp/tpl/"));

    // A module of the script's own becomes the global one.
    Run(QStringLiteral(
        "var M: TReportModule; begin M := TReportModule.Create(nil); M.ReportFilePath := 'own/';\n"
        "  FastReport := M; end."));
    // After the script assigned its own module, the C++ accessor returns that module, with the
    // path the script gave it.
    EXPECT_EQ(FastReport()->ReportFilePath(), QStringLiteral("own/"));
    // The script created the module with a nil owner, so the test deletes it; TearDown then clears
    // the pointer that still names it.
    delete FastReport();
}

TEST_F(FastReportScript, PrintReportAndPrintStreamFromAScript)
{
    SetFastReport(m_module.get());
    Registry& reg = host.registry;
    da::TDADataTable* items = m_items.get();
    // Scripts see the fixture's m_items table as Items through WrapQObject; the setter drops
    // assignments, so Items always stands for the same table.
    host.program.AddVariable(
        QStringLiteral("Items: TDataSet;"), [&reg, items] { return reg.WrapQObject(items); },
        [](const Value&) {});
    // The dataset array and the name arrays are passed in matching order, and the last argument
    // names the printer, so exactly one job reaches printer B and none reaches A.
    Run(QStringLiteral("begin FastReport.PrintReport('发票.fr3', [Items], ['Items'], ['Patient'], ['李四'],\n"
                       "  False, 'Counter B'); end."));
    EXPECT_EQ(Printed("B").size(), 1);
    EXPECT_TRUE(Printed("A").isEmpty());

    // The pages of the print just made are read into a read-only QBuffer, so PrintStream can print
    // them again.
    QByteArray pages = LastPagesStream();
    QBuffer stream(&pages);
    stream.open(QIODevice::ReadOnly);
    host.program.AddVariable(
        QStringLiteral("Pages: TStream;"),
        [&reg, &stream] { return reg.Wrap(&stream, reg.FindClass(QStringLiteral("TMemoryStream")), true); },
        [](const Value&) {});
    // No printer is named here, so the job goes to the default printer; the existing comment on
    // the next line records which one that is.
    Run(QStringLiteral("begin FastReport.PrintStream(Pages, '发票', False); end."));
    EXPECT_EQ(Printed("A").size(), 1); // the default printer

    // host.run is used directly because Run would count the expected exception as a failure.
    ScriptRun r =
        host.run(QStringLiteral("begin FastReport.PrintReport('../发票.fr3', [], [], [], [], False); end."));
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_FALSE(r.exceptionClass.isEmpty()); // templates are named, not picked from anywhere
    // DataModuleCreate is declared, so the script compiles, but calling it raises
    // ENotSupportedException.
    r = host.run(QStringLiteral("begin FastReport.DataModuleCreate(nil); end."));
    EXPECT_EQ(r.exceptionClass, QStringLiteral("ENotSupportedException"));
    EXPECT_TRUE(r.exceptionMessage.contains(QStringLiteral("not available in this client")));
}

TEST_F(FastReportScript, RMBIsTheSameInAScriptAndInAReportExpression)
{
    // RMB belongs to App_Function, so it has to be registered for a script to call it.
    Register_App_Function(host.registry);
    // The amounts cover zero, a value below one, a value with a fraction, a large whole number, a
    // negative value and a zero digit in the middle.
    const char* amounts[] = {"0", "0.05", "1234.5", "100000000", "-56.78", "1005.07"};
    for (const char* amount : amounts) {
        SCOPED_TRACE(amount);
        const QString fromScript =
            Run(QStringLiteral("begin Write(RMB(%1)); end.").arg(QLatin1String(amount)));
        const QString fromReport =
            m_module->EvaluateExpression(QStringLiteral("RMB(%1)").arg(QLatin1String(amount))).toString();
        EXPECT_FALSE(fromScript.isEmpty());
        // The loop only compares the two paths with each other, so the check after it fixes the
        // text itself for one amount.
        EXPECT_EQ(fromScript, fromReport);
    }
    EXPECT_EQ(Run(QStringLiteral("begin Write(RMB(1234.5)); end.")), QStringLiteral("壹仟贰佰叁拾肆元伍角"));
}

} // namespace
