// What keeps downloaded scripts in bounds: the time budget of a script operation (read from an
// injected clock), the updater refused to script code, freed host objects.
#include "tests/framework/App_PaxCompiler/ScriptFixture.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FunctionContainer.h"
#include "framework/App_Common/OperationConsts.h"

#include "platform/rtl/Exceptions.h"

namespace {

using scripttest::ClockNow;
using scripttest::Notes;

class ScriptSafetyTest : public ScriptFixture
{
protected:
    // Stores the limit in the ini under PaxCompiler/ScriptTimeLimit, where TScriptBudget looks for
    // it.
    void SetLimitSeconds(int seconds)
    {
        AppCore->IniFile()->WriteInteger(QStringLiteral("PaxCompiler"), QStringLiteral("ScriptTimeLimit"),
                                         seconds);
    }
};

TEST_F(ScriptSafetyTest, TheBudgetIsGenerousByDefault)
{
    // Nothing is written to the ini, so the default limit applies.
    EXPECT_EQ(TScriptBudget::LimitSeconds(), TScriptBudget::DefaultLimitSeconds);
    EXPECT_GE(TScriptBudget::DefaultLimitSeconds, 60);
}

TEST_F(ScriptSafetyTest, AScriptThatNeverEndsIsStoppedWithItsName)
{
    SetLimitSeconds(2);
    TPaxOperation* op =
        Operation(QStringLiteral("begin while True do TestTick; end."), QStringLiteral("loop_op"));
    op->SetCaption(QStringLiteral("死循环"));
    try {
        op->Execute(iOperationCommand_Default);
        FAIL() << "not stopped";
    } catch (const rtl::Exception& e) {
        // The stop message carries the caption, the ID in parentheses and the limit in seconds.
        EXPECT_EQ(e.Message(), QStringLiteral("脚本 死循环(loop_op) 运行超过 2 秒, 已被停止"));
    }
    // Script handlers cannot swallow the stop.
    TPaxOperation* stubborn = Operation(QStringLiteral(
        "begin repeat try while True do TestTick; except TestNote('caught') end until False; end."));
    // The except block never runs ('caught' is never noted), so the stop goes through script
    // handlers.
    EXPECT_THROW(stubborn->Execute(iOperationCommand_Default), rtl::Exception);
    EXPECT_TRUE(Notes().isEmpty());
}

TEST_F(ScriptSafetyTest, TimeInAModalDialogDoesNotCount)
{
    SetLimitSeconds(1);
    // Each case runs a wait before the work: 30000 ms of modal waiting is not counted, 30000 ms of
    // busy time exceeds the 1 s limit, and 900 ms stays under it.
    const struct
    {
        const char* wait;
        bool stopped;
    } cases[] = {
        {"TestWaitModal(30000)", false}, // the user took 30 s to answer
        {"TestSeamWait(30000)", false},  // the same in a window of the modal seam
        {"TestBusy(30000)", true},       // the script itself took 30 s
        {"TestBusy(900)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        TPaxOperation* op = Operation(QStringLiteral("var I, N: Integer; begin %1; for I := 1 to 100000 do "
                                                     "N := N + I; TestNote('done'); end.")
                                          .arg(QString::fromLatin1(c.wait)));
        // Cleared for each case, since the fixture clears notes only in SetUp.
        Notes().clear();
        bool stopped = false;
        try {
            op->Execute(iOperationCommand_Default);
        } catch (const rtl::Exception& e) {
            // Only the budget's message counts as a stop; any other exception leaves stopped
            // false.
            stopped = e.Message().contains(QStringLiteral("运行超过"));
        }
        EXPECT_EQ(stopped, c.stopped);
        EXPECT_EQ(Notes().contains(QStringLiteral("done")), !c.stopped);
    }
}

TEST_F(ScriptSafetyTest, ScriptsCannotStartTheUpdater)
{
    int updates = 0, lookups = 0;
    // Counters show whether each host function was reached from the script.
    AppCore->Functions()->Register(iFunctionID_UpdateApp, [&updates](const rtl::VariantArray&) {
        ++updates;
        return rtl::Variant();
    });
    AppCore->Functions()->Register(iFunctionID_InputCardNo, [&lookups](const rtl::VariantArray&) {
        ++lookups;
        return rtl::Variant(QStringLiteral("card"));
    });
    TPaxOperation* op = Operation(QStringLiteral(R"(
function DoExecute(CommandID: Integer; const Param: array of Variant): Variant;
begin
  Result := TestCallFunction(CommandID);
end;
begin end.)"));
    EXPECT_EQ(op->Execute(iFunctionID_InputCardNo).toString(), QStringLiteral("card"));
    // The updater call throws inside TestCallFunction and its handler never runs, while the card
    // lookup above passes through.
    EXPECT_THROW(op->Execute(iFunctionID_UpdateApp), rtl::Exception);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(lookups, 1);
    // The menu's own operation still starts it.
    AppCore->Functions()->Execute(iFunctionID_UpdateApp, {});
    // Called from the host, the same function ID reaches the handler.
    EXPECT_EQ(updates, 1);
}

TEST_F(ScriptSafetyTest, AFreedHostObjectRaisesAScriptError)
{
    // The script makes a view, notes its name, frees it and then reads it again: command 0 catches
    // the EAccessViolation in the script, and command 1 lets it reach the host.
    TPaxOperation* op = Operation(QStringLiteral(R"(
function DoExecute(CommandID: Integer; const Param: array of Variant): Variant;
var View: TTestHostView;
begin
  View := TestNewView('ward');
  TestNote(View.HostName);
  TestDeleteView(View);
  if CommandID = 1 then
    Result := View.HostName
  else
    try
      Result := View.HostName;
    except
      on E: EAccessViolation do Result := 'caught ' + E.ClassName;
    end;
end;
begin end.)"));
    EXPECT_EQ(op->Execute(0).toString(), QStringLiteral("caught EAccessViolation"));
    EXPECT_THROW(op->Execute(1), rtl::EAccessViolation);
    // Each of the two runs notes 'ward' before the freed view is read.
    EXPECT_EQ(Notes(), QStringList({"ward", "ward"}));
}

} // namespace
