// Entry points, exceptions at the host boundary, stopping runaway scripts, report expressions.
#include "tests/platform/pascal/ScriptRunner.h"

#include "platform/pascal/Interp.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(PascalControl, EntryPointsByNameIgnoringCase)
{
    ScriptHost host;
    // Runs is a global that the main block sets to 10; the entry point adds one on each call, so
    // it depends on Run having executed first.
    ASSERT_TRUE(host.program.Compile(
        "var Runs: Integer;\n"
        "function DoExecute(CommandID: Integer; const Param: array of Variant): Variant;\n"
        "begin Runs := Runs + 1; Result := IntToStr(CommandID) + ':' + VarToStr(Param[0]) + ':' + "
        "IntToStr(Length(Param)) + ':' + IntToStr(Runs); end;\n"
        "procedure DoClear; begin WriteLn('cleared'); end;\n"
        "begin Runs := 10; end."))
        << host.program.ErrorText().toStdString();
    EXPECT_TRUE(host.program.HasRoutine("DOEXECUTE"));
    EXPECT_TRUE(host.program.HasRoutine("doclear"));
    EXPECT_FALSE(host.program.HasRoutine("DoOther"));
    host.program.Run();
    // Traced: CommandID 3, Param[0] 'p', Length 2 and Runs 11 give "3:p:2:11"; the QVariantList
    // becomes the open array parameter.
    EXPECT_EQ(host.program.Call("DOEXECUTE", {3, QVariantList{QStringLiteral("p"), 5}}).toString(),
              QStringLiteral("3:p:2:11"));
    // With an empty open array, Param[0] is out of range, and the script's ERangeError reaches the
    // C++ caller as rtl::ERangeError.
    EXPECT_THROW(host.program.Call("doexecute", {4, QVariantList{}}), rtl::ERangeError);
    host.program.Call("DOCLEAR");
    EXPECT_EQ(host.output, QStringLiteral("cleared\n"));
}

TEST(PascalControl, HostExceptionsKeepTheirClassThroughScriptBlocks)
{
    ScriptHost host;
    // The host routine throws a C++ EDatabaseError; the on-clause in the script matches only if
    // that class survives the crossing into the script.
    host.registry.AddRoutine(
        "procedure HostFail(const Msg: string);",
        [](pascal::HostCall& hc) -> pascal::Value { throw rtl::EDatabaseError(hc.StringArg(0)); });
    ScriptRun r = host.run(
        "begin\n"
        "  try HostFail('inner'); except on E: EDatabaseError do WriteLn(E.ClassName, ' ', E.Message); end;\n"
        "  try HostFail('passes'); finally WriteLn('finally'); end;\n"
        "end.");
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    // The first block catches the exception and prints it; the second only runs its finally, so
    // the exception leaves the script with its class and message intact.
    EXPECT_EQ(r.output, QStringLiteral("EDatabaseError inner\nfinally\n"));
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EDatabaseError"));
    EXPECT_EQ(r.exceptionMessage, QStringLiteral("passes"));
}

TEST(PascalControl, ScriptExceptionsReachTheHostWithTheirMessage)
{
    ScriptHost host;
    ScriptRun r = host.run("type EBad = class(Exception); begin raise EBad.Create('脚本在哪里?'); end.");
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EBad"));
    EXPECT_EQ(r.exceptionMessage, QStringLiteral("脚本在哪里?"));
    // Runtime faults map to named classes: indexing an empty dynamic array, writing a field
    // through the unassigned global o, and recursion without end.
    r = host.run("var a: array of Integer; begin WriteLn(a[3]); end.");
    EXPECT_EQ(r.exceptionClass, QStringLiteral("ERangeError"));
    r = host.run("type T = class X: Integer; end; var o: T; begin o.X := 1; end.");
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EAccessViolation"));
    r = host.run("function F(N: Integer): Integer; begin Result := F(N + 1); end; begin F(0); end.");
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EStackOverflow"));
}

TEST(PascalControl, RunawayLoopsStopOnTheBudgetAndHandlersCannotSwallowIt)
{
    ScriptHost host;
    // The step budget must stop the loop even though every iteration sits inside try/except: no
    // "swallowed" output may appear, so script handlers never see the stop.
    host.program.SetStepLimit(200000);
    ScriptRun r = host.run(
        "var i: Integer; begin while True do try i := i + 1; except WriteLn('swallowed'); end; end.");
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EScriptStopped"));
    EXPECT_EQ(r.output, QString());

    ScriptHost timed;
    // Unlike except handlers, finally blocks still run while the time-limit stop unwinds, hence
    // the cleanup line.
    timed.program.SetTimeLimit(50);
    r = timed.run(
        "procedure Spin; begin while True do ; end; begin try Spin; finally WriteLn('cleanup'); end; end.");
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EScriptStopped"));
    EXPECT_EQ(r.output, QStringLiteral("cleanup\n"));
}

// Calls of routines that are no methods take a shorter path: it must keep every check, wherever
// the call stands (statement, condition, argument, assigned value, operand).
TEST(PascalControl, PlainCallsKeepTheDepthLimitAndTheBudget)
{
    // The first four cases recurse with the call in a different position and hit the depth limit
    // long before 300000 steps. The last recurses only 40 deep but makes about 2^41 calls, so the
    // budget ends it.
    struct Case
    {
        const char* script;
        const char* exceptionClass;
    } cases[] = {
        {"procedure P(N: Integer); begin P(N + 1); end; begin P(0); end.", "EStackOverflow"},
        {"function F(N: Integer): Integer; begin if F(N + 1) > 0 then Result := 1; end; begin F(0); end.",
         "EStackOverflow"},
        {"function G(N: Integer): Integer; begin Result := N; end;\n"
         "function F(N: Integer): Integer; begin Result := G(F(N - 1)); end; begin F(0); end.",
         "EStackOverflow"},
        {"function F(const S: string): string; var T: string; begin T := S + 'x'; Result := F(T); end;\n"
         "begin F(''); end.",
         "EStackOverflow"},
        // no loop at all: only the calls count against the budget
        {"function F(N: Integer): Integer; begin if N = 0 then Result := 0 else Result := F(N - 1) + F(N - "
         "1); "
         "end; begin F(40); end.",
         "EScriptStopped"},
    };
    for (const Case& c : cases) {
        ScriptHost host;
        host.program.SetStepLimit(300000);
        ScriptRun r = host.run(QString::fromUtf8(c.script));
        ASSERT_TRUE(r.compiled) << c.script << "\n" << r.errors.toStdString();
        EXPECT_EQ(r.exceptionClass, QString::fromLatin1(c.exceptionClass)) << c.script;
        // the frames and the depth were given back: the same program runs again to the same end
        r = host.run(QString::fromUtf8(c.script));
        EXPECT_EQ(r.exceptionClass, QString::fromLatin1(c.exceptionClass)) << c.script;
    }

    // frames with and without string locals, entered and left many times, keep their values
    ScriptHost host;
    // Digits(90210) builds "90210" one digit per frame, using a string local in each; Fib(20) is
    // 6765.
    ScriptRun r = host.run(
        "function Digits(N: Integer): string; var T: string; begin if N = 0 then Result := '' else "
        "begin T := IntToStr(N mod 10); Result := Digits(N div 10) + T; end; end;\n"
        "function Fib(N: Integer): Integer; begin if N < 2 then Result := N else Result := Fib(N - 1) + "
        "Fib(N - 2); end;\n"
        "begin WriteLn(Digits(90210), ' ', Fib(20)); end.");
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.exceptionClass, QString()) << r.exceptionMessage.toStdString();
    EXPECT_EQ(r.output, QStringLiteral("90210 6765\n"));
}

TEST(PascalControl, HostCanStopARunningScript)
{
    ScriptHost host;
    int polls = 0;
    // Stop is called from inside the third Poll; the stop must take effect before a fourth call,
    // so polls stays at 3.
    host.registry.AddRoutine("procedure Poll;", [&](pascal::HostCall&) {
        if (++polls == 3)
            host.program.Stop();
        return pascal::Value();
    });
    ScriptRun r = host.run("begin while True do Poll; end.");
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EScriptStopped"));
    EXPECT_EQ(polls, 3);
}

TEST(PascalControl, ReportExpressions)
{
    pascal::Registry reg;
    // Expressions are evaluated against a registry without any program; precedence gives 1 + 6 =
    // 7, and malformed input or an unknown routine raises rtl::Exception.
    EXPECT_EQ(pascal::EvaluateExpression("1 + 2 * 3", reg).toInt(), 7);
    EXPECT_EQ(pascal::EvaluateExpression("'a' + UpperCase('b')", reg).toString(), QStringLiteral("aB"));
    EXPECT_EQ(pascal::EvaluateExpression("FormatFloat('0.00', 2.5)", reg).toString(), QStringLiteral("2.50"));
    EXPECT_THROW(pascal::EvaluateExpression("1 +", reg), rtl::Exception);
    EXPECT_THROW(pascal::EvaluateExpression("Nope(1)", reg), rtl::Exception);
}

} // namespace
