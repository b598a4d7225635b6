// Compile errors: collected with their places, several per compile, and bad input refused cleanly.
#include "tests/platform/pascal/ScriptRunner.h"

#include <gtest/gtest.h>

namespace {

// Compiles in a fresh registry and program, expects the compile to fail and returns every
// collected error; a source that compiles gives a failed expectation and an empty list.
std::vector<pascal::CompileError> errorsOf(const QString& source)
{
    pascal::Registry reg;
    pascal::Program p(reg);
    EXPECT_FALSE(p.Compile(source));
    return p.Errors();
}

// Matches on the 1-based line and a fragment of the message and ignores the column, so any of
// several errors on one line can satisfy it.
bool hasError(const std::vector<pascal::CompileError>& errs, int line, const QString& part)
{
    for (auto& e : errs)
        if (e.line == line && e.message.contains(part))
            return true;
    return false;
}

// Renders each error as module(line,col): message, one per line, for failure output.
QString dump(const std::vector<pascal::CompileError>& errs)
{
    QString s;
    for (auto& e : errs)
        s += QStringLiteral("%1(%2,%3): %4\n").arg(e.module).arg(e.line).arg(e.col).arg(e.message);
    return s;
}

TEST(PascalCompile, ReportsEveryIndependentSemanticError)
{
    // Each bad call stands on its own line and is independent of the others, so the compiler must
    // carry on past each error to report all six.
    const auto errs = errorsOf("procedure P(A: Integer; const S: string); begin end;\n" // 1
                               "var i: Integer; s: string;\n"                           // 2
                               "begin\n"                                                // 3
                               "  P('x', 'y');\n"     // 4 wrong argument type
                               "  P(1);\n"            // 5 too few
                               "  Undeclared := 3;\n" // 6
                               "  i := s;\n"          // 7 incompatible
                               "  IntToStr(1, 2);\n"  // 8 too many
                               "  s.Foo;\n"           // 9 not a class
                               "end.");
    EXPECT_TRUE(hasError(errs, 4, "Incompatible types")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 5, "Not enough actual parameters")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 6, "Undeclared identifier: 'Undeclared'")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 7, "Incompatible types: 'Integer' and 'string'")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 8, "Too many actual parameters")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 9, "Record, object or class type required")) << dump(errs).toStdString();
    // Errors in the main program are attributed to the module named main.
    for (auto& e : errs)
        EXPECT_EQ(e.module, QStringLiteral("main"));
}

TEST(PascalCompile, InitialisersMustFitTheirType)
{
    // The Q constant gives Y before X; once Y is taken, X is no longer accepted and is reported as
    // an unknown field, not as an order error.
    const auto errs = errorsOf("type TP = record X, Y: Integer; end;\n"         // 1
                               "const A: array[0..2] of Integer = (1, 2);\n"    // 2 too few
                               "const P: TP = (X: 1; Z: 2);\n"                  // 3 no such field
                               "const Q: TP = (Y: 1; X: 2);\n"                  // 4 out of order
                               "const N: Integer = (1, 2);\n"                   // 5 scalar
                               "const S: array[0..1] of string = ('a', 3);\n"   // 6 element type
                               "var V: array[0..1] of Integer = (1, 2);\n"      // 7 fine
                               "const R: array[0..0] of TP = ((X: 1; Y: 2));\n" // 8 fine
                               "begin\n"
                               "  WriteLn(1:2);\n" // 10 no console here
                               "end.");
    EXPECT_TRUE(hasError(errs, 2, "Expected 3 elements but 2 found")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 3, "Unknown record field identifier 'Z'")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 4, "Unknown record field identifier 'X'")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 5, "not allowed for this type")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 6, "Incompatible types")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 10, "Undeclared identifier")) << dump(errs).toStdString();
    // The V and R initialisers are valid (a typed var initialiser, and a record nested in an
    // array), so no error may land on them, even after the faults above.
    for (const auto& e : errs)
        EXPECT_TRUE(e.line != 7 && e.line != 8) << dump(errs).toStdString();
}

TEST(PascalCompile, ErrorPlacesPointAtTheFault)
{
    pascal::Registry reg;
    pascal::Program p(reg);
    ASSERT_FALSE(p.Compile("var x: Integer;\r\nbegin\r\n  x := 1;\r\n    x := y;\r\nend."));
    const auto& errs = p.Errors();
    ASSERT_EQ(errs.size(), 1u) << dump(errs).toStdString();
    EXPECT_EQ(errs[0].line, 4);
    EXPECT_EQ(errs[0].col, 10);
    EXPECT_EQ(p.SourceLine(4), QStringLiteral("    x := y;"));
    // A line number past the end gives an empty string rather than an error.
    EXPECT_EQ(p.SourceLine(99), QString());
}

TEST(PascalCompile, SyntaxErrorsRecoverAndGoOn)
{
    // After each missing expression the parser must resynchronise, because the undeclared y is
    // reported only if the statement after the syntax errors is still checked.
    const auto errs = errorsOf("var x: Integer;\nbegin\n  x := ;\n  x := 1 +;\n  y := 2;\nend.");
    EXPECT_TRUE(hasError(errs, 3, "Expression expected")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 4, "Expression expected")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 5, "Undeclared identifier")) << dump(errs).toStdString();
}

TEST(PascalCompile, ClassAndOverloadErrors)
{
    const auto errs = errorsOf(
        "type TA = class procedure M; virtual; procedure N; end;\n"           // 1
        "TB = class(TA) procedure M; override; procedure Q; override; end;\n" // 2 Q overrides nothing
        "procedure TA.M; begin end;\n"
        "procedure TB.M; begin end;\n"
        "procedure TB.Q; begin end;\n"
        "function F(A: Integer): Integer; overload; begin Result := A; end;\n"
        "function F(A: string): string; overload; begin Result := A; end;\n"
        "var b: TB;\n"
        "begin b := TB.Create; F(True); b.Nope; end."); // 9
    EXPECT_TRUE(hasError(errs, 2, "Method 'Q' not found in base class")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 1, "Unsatisfied forward or external declaration: 'TA.N'"))
        << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 9, "There is no overloaded version of 'F'")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 9, "Undeclared identifier: 'Nope'")) << dump(errs).toStdString();
}

TEST(PascalCompile, UnknownUnitAndMisplacedStatements)
{
    // A uses clause naming an unknown unit, Break outside a loop and a bare raise outside an
    // except block must all be rejected at compile time.
    const auto errs = errorsOf("uses NoSuchUnit;\nbegin\n  Break;\n  raise;\nend.");
    EXPECT_TRUE(hasError(errs, 1, "Unit 'NoSuchUnit' not found")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 3, "BREAK or CONTINUE outside of loop")) << dump(errs).toStdString();
    EXPECT_TRUE(hasError(errs, 4, "Re-raising")) << dump(errs).toStdString();
}

TEST(PascalCompile, DeepNestingAndHugeLiteralsAreRefused)
{
    // 5000 nested parentheses must be refused with a nesting error; the 3000 nested begin blocks
    // below must be refused the same way.
    QString deep = QStringLiteral("var x: Integer; begin x := ") + QString(5000, QLatin1Char('(')) +
                   QLatin1Char('1') + QString(5000, QLatin1Char(')')) + QStringLiteral("; end.");
    auto errs = errorsOf(deep);
    EXPECT_TRUE(hasError(errs, 1, "Nesting too deep")) << dump(errs).toStdString();

    QString blocks = QStringLiteral("begin ") + QStringLiteral("begin ").repeated(3000) +
                     QStringLiteral("end; ").repeated(3000) + QStringLiteral("end.");
    errs = errorsOf(blocks);
    EXPECT_TRUE(hasError(errs, 1, "Nesting too deep")) << dump(errs).toStdString();

    // Thirty digits is beyond the 64-bit range, which ends at nineteen digits; only the presence
    // of some error is checked, not its wording.
    errs = errorsOf(QStringLiteral("var x: Integer; begin x := 123456789012345678901234567890; end."));
    EXPECT_FALSE(errs.empty());
    // 2 << 20 is 2097152 characters in one literal, which must be refused as too long.
    errs = errorsOf(QStringLiteral("var s: string; begin s := '") + QString(2 << 20, QLatin1Char('a')) +
                    QStringLiteral("'; end."));
    EXPECT_TRUE(hasError(errs, 1, "String literal too long")) << dump(errs).toStdString();
}

TEST(PascalCompile, ResetAndCompileAgain)
{
    // The failed compile leaves no code. The later compile through the same host must succeed,
    // produce output and clear the earlier errors, so Compile resets the state left by the last
    // attempt.
    ScriptHost host;
    EXPECT_FALSE(host.program.Compile("begin x := 1; end."));
    EXPECT_FALSE(host.program.HasCode());
    ScriptRun r = host.run("begin WriteLn('ok'); end.");
    EXPECT_TRUE(r.compiled);
    EXPECT_EQ(r.output, QStringLiteral("ok\n"));
    EXPECT_TRUE(host.program.Errors().empty());
}

} // namespace
