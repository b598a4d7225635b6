// The App_FastReport script namespace: the FastReport variable (made on a script's first use)
// and the report module's members called from scripts; RMB the same in a script and in a
// report expression.
#include "framework/IMPORT_App_FastReport/IMPORT_App_FastReport.h"
#include "framework/IMPORT_App_Function/IMPORT_App_Function.h"

#include "platform/pascal/Lexer.h"
#include "platform/pascal/Parser.h"
#include "tests/framework/App_Report/views/ModuleFixture.h"
#include "tests/platform/pascal/ScriptRunner.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace pascal;

// The second call must add nothing: every count below is taken after both calls, so a second set
// of declarations would show up as doubled counts.
TEST(AppFastReportNamespace, RegistersTheModuleVariableAndMembers)
{
    Registry reg;
    Register_App_FastReport(reg);
    Register_App_FastReport(reg); // once per registry
    // The streamed message reads Errors().front(), and gtest builds it only when Resolve fails, so
    // it assumes a failing Resolve leaves at least one error.
    ASSERT_TRUE(reg.Resolve()) << reg.Errors().front().message.toStdString();

    // By hand: one variable, the class declared with the types, five methods and three
    // properties (Printer, DefaultPrinter read only, ReportFilePath) with five accessors.
    const NamespaceCounts c = reg.Counts(QStringLiteral("App_FastReport"));
    // Pairs each counter with its expected value so that one loop checks them all, and the failing
    // row names itself through what.
    const struct
    {
        const char* what;
        int actual, expected;
    } counts[] = {{"constants", c.constants, 0},       {"variables", c.variables, 1},
                  {"enumerations", c.enumerations, 0}, {"interfaces", c.interfaces, 0},
                  {"classes", c.classes, 1},           {"classReferences", c.classReferences, 0},
                  {"methods", c.methods, 10},          {"properties", c.properties, 3},
                  {"routines", c.routines, 0}};
    for (const auto& k : counts)
        EXPECT_EQ(k.actual, k.expected) << k.what;

    // Each line of the list has the form namespace|kind|declaration; kind is either var or the
    // name of the class that owns the declared method, and only lines of App_FastReport are
    // checked.
    QFile f(testsupport::SourceDir() + QStringLiteral("/tests/platform/pascal/declarations.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int checked = 0;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts[0] != QLatin1String("App_FastReport"))
            continue;
        // Joining the fields after the second back together with '|' keeps any '|' inside the
        // declaration; for example "App_FastReport|var|X: T;" gives the text "X: T;".
        const QString text = parts.mid(2).join(QLatin1Char('|'));
        SCOPED_TRACE(text.toStdString());
        ++checked;
        // Collects the parser's syntax errors; a method header counts as parsed only if this stays
        // empty.
        std::vector<SyntaxError> se;
        Lexer lx(text);
        Parser p(lx.tokenize(), se);
        // A var line must name a registered symbol of kind HostVar; the lookup lower-cases the
        // name, so the symbol table is keyed by lower-case names.
        if (parts[1] == QLatin1String("var")) {
            auto vars = p.parseVarText();
            ASSERT_EQ(vars.size(), 1u);
            auto it = reg.Symbols().constFind(vars[0].first.toLower());
            EXPECT_TRUE(it != reg.Symbols().constEnd() && it->kind == SymKind::HostVar);
            continue;
        }
        // Any other line is a method header of the class named in the second field; the count adds
        // up the names in each ParamDecl, so "A, B: Integer" counts as two parameters.
        auto h = p.parseHeaderText();
        ASSERT_TRUE(h && se.empty());
        int params = 0;
        for (const ParamDecl& pd : h->params)
            params += int(pd.names.size());
        ClassInfo* cls = reg.FindClass(parts[1]);
        ASSERT_NE(cls, nullptr);
        bool found = false;
        // A header is bound only if some overload under the lower-cased name is owned by this
        // class itself, not inherited, is a host routine, and has the same number of parameters;
        // overloads are matched by count alone, not by types.
        if (const std::vector<Routine*>* ms = cls->findMethods(h->name.toLower()))
            for (const Routine* r : *ms)
                found = found || (r->owner == cls && r->host && int(r->signature.params.size()) == params);
        EXPECT_TRUE(found);
    }
    // Six lines of the list belong to App_FastReport; a smaller number means lines were skipped,
    // and the loop above would then pass without checking them.
    EXPECT_EQ(checked, 6);
}

// Registers the namespace into the script host's registry for each test; TearDown clears the
// global module before the base TearDown, so the global never points at a module that test has
// already freed.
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
        SetFastReport(nullptr);
        modfix::ModuleTest::TearDown();
    }
    // Compile errors and any script exception count as non-fatal failures; the written output is
    // returned either way, and an empty exceptionMessage means no exception was raised.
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
    // Starting with no module makes the script's first read of FastReport the one that creates it,
    // and FastReport = FastReport shows that two reads return one object.
    FreeFastReport();
    EXPECT_EQ(Run(QStringLiteral("begin Write(FastReport.ClassName, ' ', FastReport = FastReport); end.")),
              QStringLiteral("TReportModule TRUE"));
    TReportModule* made = FastReport();
    EXPECT_EQ(made->parent(), QCoreApplication::instance());
    // Pascal strings start at 1, so Copy(S, Length(S) - 6, 7) takes the last seven characters; for
    // a path of length 20 that is characters 14 to 20, which must be "report/".
    EXPECT_EQ(
        Run(QStringLiteral("begin Write(Copy(FastReport.ReportFilePath, Length(FastReport.ReportFilePath) "
                           "- 6, 7)); end.")),
        QStringLiteral("report/"));
    EXPECT_EQ(FastReport(), made); // the same module, not one per use
    // The module made by the script is freed here, so the next test starts with none.
    FreeFastReport();
}

TEST_F(FastReportScript, AScriptAssignsAndUsesTheModule)
{
    SetFastReport(m_module.get());
    // The expected output shows the module's default printer "Counter A"; assigning 'counter b'
    // reads back as "Counter B", and assigning 'Ward 9' leaves "Counter B" in place.
    EXPECT_EQ(Run(QStringLiteral(
                  "begin Write(FastReport.DefaultPrinter, '|', FastReport.Printer);\n"
                  "  FastReport.Printer := 'counter b'; Write('|', FastReport.Printer);\n"
                  "  FastReport.Printer := 'Ward 9'; Write('|', FastReport.Printer);\n"
                  "  FastReport.ReportFilePath := '/tmp/tpl/'; Write('|', FastReport.ReportFilePath);\n"
                  "end.")),
              QStringLiteral("Counter A|Counter A|Counter B|Counter B|/tmp/tpl/"));
    // The path assigned by the script is visible on the C++ module itself.
    EXPECT_EQ(m_module->ReportFilePath(), QStringLiteral("/tmp/tpl/"));

    // A module of the script's own becomes the global one.
    Run(QStringLiteral(
        "var M: TReportModule; begin M := TReportModule.Create(nil); M.ReportFilePath := 'own/';\n"
        "  FastReport := M; end."));
    // The module the script created with a nil owner is now the global, and the test deletes it
    // because nothing else does.
    EXPECT_EQ(FastReport()->ReportFilePath(), QStringLiteral("own/"));
    delete FastReport();
}

TEST_F(FastReportScript, PrintReportAndPrintStreamFromAScript)
{
    SetFastReport(m_module.get());
    Registry& reg = host.registry;
    da::TDADataTable* items = m_items.get();
    // The getter wraps the fixture's data table as the script's Items; the setter ignores
    // assignments.
    host.program.AddVariable(
        QStringLiteral("Items: TDataSet;"), [&reg, items] { return reg.WrapQObject(items); },
        [](const Value&) {});
    Run(QStringLiteral("begin FastReport.PrintReport('发票.fr3', [Items], ['Items'], ['Patient'], ['李四'],\n"
                       "  False, 'Counter B'); end."));
    // The printer argument 'Counter B' sends the job to B alone, not to the default printer A.
    EXPECT_EQ(Printed("B").size(), 1);
    EXPECT_TRUE(Printed("A").isEmpty());

    QByteArray pages = LastPagesStream();
    QBuffer stream(&pages);
    stream.open(QIODevice::ReadOnly);
    // The getter holds a reference to the QBuffer on this stack frame, so the Pages variable is
    // usable only within this test.
    host.program.AddVariable(
        QStringLiteral("Pages: TStream;"),
        [&reg, &stream] { return reg.Wrap(&stream, reg.FindClass(QStringLiteral("TMemoryStream")), true); },
        [](const Value&) {});
    Run(QStringLiteral("begin FastReport.PrintStream(Pages, '发票', False); end."));
    EXPECT_EQ(Printed("A").size(), 1); // the default printer

    // Run directly rather than through Run, because this call is expected to raise: a template
    // path containing ".." must fail with a script exception instead of printing.
    ScriptRun r =
        host.run(QStringLiteral("begin FastReport.PrintReport('../发票.fr3', [], [], [], [], False); end."));
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_FALSE(r.exceptionClass.isEmpty()); // templates are named, not picked from anywhere
    // DataModuleCreate is declared but raises ENotSupportedException when called.
    r = host.run(QStringLiteral("begin FastReport.DataModuleCreate(nil); end."));
    EXPECT_EQ(r.exceptionClass, QStringLiteral("ENotSupportedException"));
    EXPECT_TRUE(r.exceptionMessage.contains(QStringLiteral("not available in this client")));
}

TEST_F(FastReportScript, RMBIsTheSameInAScriptAndInAReportExpression)
{
    // RMB comes from App_Function's registration; each amount goes through a script and through
    // the report module's expression evaluator, and both results must match.
    Register_App_Function(host.registry);
    const char* amounts[] = {"0", "0.05", "1234.5", "100000000", "-56.78", "1005.07"};
    for (const char* amount : amounts) {
        SCOPED_TRACE(amount);
        const QString fromScript =
            Run(QStringLiteral("begin Write(RMB(%1)); end.").arg(QLatin1String(amount)));
        const QString fromReport =
            m_module->EvaluateExpression(QStringLiteral("RMB(%1)").arg(QLatin1String(amount))).toString();
        EXPECT_FALSE(fromScript.isEmpty());
        EXPECT_EQ(fromScript, fromReport);
    }
    // A fixed expected text for one amount, because equality alone would also pass if both paths
    // were wrong in the same way.
    EXPECT_EQ(Run(QStringLiteral("begin Write(RMB(1234.5)); end.")), QStringLiteral("壹仟贰佰叁拾肆元伍角"));
}

} // namespace
