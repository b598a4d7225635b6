// The platform's classes and types as scripts see them: every declaration text of the framework
// bindings resolves once they and the framework's own types are known.
#include "platform/scripting/PlatformClasses.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Types the framework units declare themselves (their bindings register them).
const QStringList kFrameworkTypes = {
    QStringLiteral("IDataExportWizard"),    QStringLiteral("IDataImportWizard"),
    QStringLiteral("TBrowseImageEvent"),    QStringLiteral("TCustomDataClass"),
    QStringLiteral("TCustomDataPrintProc"), QStringLiteral("TCustomDataServiceClass"),
    QStringLiteral("TCustomDataViewClass"), QStringLiteral("TDatasetEnumProc"),
    QStringLiteral("TDataTableEnumProc"),   QStringLiteral("TDataViewType"),
    QStringLiteral("TFunctionDefinition"),  QStringLiteral("TLogType"),
    QStringLiteral("TOnProgress"),          QStringLiteral("TOperationEnumProc"),
    QStringLiteral("TTableFieldEnumProc"),
};

// Collects distinct names from "Undeclared identifier" errors, compared case-insensitively and
// kept in first-seen order; any other error fails the test, since only unknown types are expected.
QStringList UnknownNames(pascal::Registry& reg)
{
    QStringList unknown;
    static const QRegularExpression undeclared(QStringLiteral("Undeclared identifier: '(\\w+)'"));
    for (auto& e : reg.Errors()) {
        auto m = undeclared.match(e.message);
        if (m.hasMatch() && !unknown.contains(m.captured(1), Qt::CaseInsensitive))
            unknown << m.captured(1);
        else if (!m.hasMatch())
            ADD_FAILURE() << e.message.toStdString();
    }
    return unknown;
}

TEST(PlatformClasses, EveryForeignTypeOfTheBindingTextsIsKnown)
{
    // Each line reads namespace|target|declaration: target "var" adds a variable, "-" a routine,
    // and any other target names a class that takes the declaration as a method; text after the
    // second pipe is rejoined because a declaration may hold pipes.
    QFile f(testsupport::SourceDir() + QStringLiteral("/tests/platform/pascal/declarations.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    pascal::Registry reg;
    scripting::RegisterPlatformClasses(reg);
    scripting::RegisterPlatformClasses(reg); // a second call changes nothing
    // Host functions return an empty Value, since only resolution is tested.
    const pascal::HostFn noop = [](pascal::HostCall&) { return pascal::Value(); };
    int count = 0;
    QString ns;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        const QString text = parts.mid(2).join(QLatin1Char('|'));
        // BeginNamespace is called only when the namespace changes, so lines of one namespace are
        // expected to be grouped.
        if (parts[0] != ns)
            reg.BeginNamespace(ns = parts[0]);
        if (parts[1] == QLatin1String("var"))
            reg.AddVariable(
                text, [] { return pascal::Value(); }, [](const pascal::Value&) {});
        else if (parts[1] == QLatin1String("-"))
            reg.AddRoutine(text, noop);
        else
            (reg.FindClass(parts[1]) ? reg.ExtendClass(parts[1])
                                     : reg.AddClass(parts[1], QStringLiteral("TObject")))
                .AddMethod(text, noop);
        ++count;
    }
    // Guards against a truncated or wrongly split file passing with few declarations.
    ASSERT_GT(count, 500);
    reg.Resolve();
    QStringList unknown = UnknownNames(reg);
    unknown.sort(Qt::CaseInsensitive);
    QStringList expected = kFrameworkTypes;
    expected.sort(Qt::CaseInsensitive);
    // Unresolved names must equal exactly kFrameworkTypes; comparing joined strings prints both
    // lists on a mismatch.
    EXPECT_EQ(unknown.join(QLatin1Char(',')).toStdString(), expected.join(QLatin1Char(',')).toStdString());
}

TEST(PlatformClasses, ScriptsSeeTheAncestryAndTheRecords)
{
    pascal::Registry reg;
    scripting::RegisterPlatformClasses(reg);
    pascal::Program program(reg);
    // Compiles only if the record, set, enum and class-reference types are registered; the
    // InheritsFrom checks raise at run time if an ancestry chain is wrong, which EXPECT_NO_THROW
    // then reports.
    ASSERT_TRUE(program.Compile(QStringLiteral(R"(
var R: TRect; M: TMethod; C: TControlClass; S: TLocateOptions; B: TBorderStyle;
begin
  R.Left := 1; R.Bottom := 4;
  M.Code := nil;
  C := TcxButtonEdit;
  S := [loPartialKey];
  B := bsDialog;
  if not C.InheritsFrom(TWinControl) then raise Exception.Create('ancestry');
  if not TcxGridDBBandedTableView.InheritsFrom(TcxCustomGridView) then raise Exception.Create('grid');
  if not TDAMemDataTable.InheritsFrom(TDataSet) then raise Exception.Create('data');
end.)")))
        << program.ErrorText().toStdString();
    EXPECT_NO_THROW(program.Run());
}

} // namespace
