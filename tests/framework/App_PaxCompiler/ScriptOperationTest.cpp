// The script operation's life cycle: compile once and run the main block once, entry points by
// name, command 2, compile errors and exceptions in both directions, plug-in commands.
#include "tests/framework/App_PaxCompiler/ScriptFixture.h"

#include "framework/App_Common/OperationConsts.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ObjectHandles.h"

#include <QLabel>

#include <memory>

namespace {

using scripttest::Notes;

// Runs is a script global reset by the main block. DoExecute notes the command, the run count and
// the parameter count, then returns the count, and DoClear notes 'clear', so Notes records each
// entry point in call order.
const QString kCountingScript = QStringLiteral(R"(
var Runs: Integer;

function DoExecute(CommandID: Integer; const Param: array of Variant): Variant;
begin
  Inc(Runs);
  TestNote('exec ' + IntToStr(CommandID) + ' run ' + IntToStr(Runs) + ' params ' + IntToStr(Length(Param)));
  Result := Runs;
end;

procedure DoClear;
begin
  TestNote('clear');
end;

begin
  Runs := 0;
  TestNote('main');
end.
)");

class ScriptOperationTest : public ScriptFixture
{
};

TEST_F(ScriptOperationTest, CompilesOnceAndRunsTheMainBlockOnceUntilCleared)
{
    // Operation leaves the object to AppCore's operations, so the tests never delete it.
    TPaxOperation* op = Operation(kCountingScript);
    EXPECT_FALSE(op->Compiled());
    // Nothing is compiled yet, so Clear calls no DoClear and writes no note.
    op->Execute(iOperationCommand_Clear); // never ran: no DOCLEAR
    EXPECT_TRUE(Notes().isEmpty());

    // The first call compiles, runs the main block (Runs = 0, note 'main'), then calls DoExecute
    // with two parameters, so Runs becomes 1.
    EXPECT_EQ(op->Execute(iOperationCommand_Default, {7, QStringLiteral("x")}).toInt(), 1);
    // The main block does not run again, so Runs goes from 1 to 2.
    EXPECT_EQ(op->Execute(iOperationCommand_Custom).toInt(), 2);
    EXPECT_TRUE(op->Compiled());
    // Clear runs DoClear and drops the compiled program while keeping the text.
    op->Execute(iOperationCommand_Clear);
    EXPECT_FALSE(op->Compiled());
    EXPECT_EQ(op->Script(), kCountingScript); // the text stays for the next compile
    // Recompiling runs the main block again, which resets Runs, so the result is 1 and not 3.
    EXPECT_EQ(op->Execute(iOperationCommand_Default).toInt(), 1);

    EXPECT_EQ(Notes(), QStringList({"main", "exec 0 run 1 params 2", "exec 255 run 2 params 0", "clear",
                                    "main", "exec 0 run 1 params 0"}));
    // Two compiles, so the compile log line with the operation ID appears twice.
    EXPECT_EQ(LogLines().filter(QStringLiteral("正在编译脚本:demo_script")).size(), 2);
    // A new text clears the compiled program (DOCLEAR runs) and compiles on the next run.
    op->SetScript(QStringLiteral("begin TestNote('new text') end."));
    EXPECT_EQ(Notes().last(), QStringLiteral("clear"));
    // The new text has no DoExecute, so the result is an invalid variant, but its main block still
    // runs and notes.
    EXPECT_FALSE(op->Execute(iOperationCommand_Default).isValid());
    EXPECT_EQ(Notes().last(), QStringLiteral("new text"));
}

// With no DoExecute, only the first Execute after a compile does anything; the second writes no
// second note.
TEST_F(ScriptOperationTest, WithoutDoExecuteOnlyTheMainBlockRuns)
{
    TPaxOperation* op = Operation(QStringLiteral("begin TestNote('main only') end."));
    op->Execute(iOperationCommand_Default);
    op->Execute(iOperationCommand_Default);
    EXPECT_EQ(Notes(), QStringList({"main only"}));
}

TEST_F(ScriptOperationTest, MyOperationIsTheRunningOperation)
{
    TPaxOperation* op = Operation(QStringLiteral(R"(
function DoExecute(CommandID: Integer; const Param: array of Variant): Variant;
begin
  Result := MyOperation.GUID + '/' + MyOperation.CustomAttributes.Values['Dept'];
end;
begin end.)"),
                                  QStringLiteral("op_dept"));
    // The attributes set by the host are the ones MyOperation shows; GUID equals the ID given to
    // Operation.
    op->CustomAttributes().SetText(QStringLiteral("Dept=0301\nKind=1"));
    EXPECT_EQ(op->Execute(iOperationCommand_Default).toString(), QStringLiteral("op_dept/0301"));
}

// With an empty text and no OnLoadScript handler, Execute throws with a fixed message.
TEST_F(ScriptOperationTest, NoTextAnywhereRaisesWhereIsTheScript)
{
    TPaxOperation* op = Operation(QString());
    try {
        op->Execute(iOperationCommand_Default);
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("脚本在哪里?"));
    }
    // The handler gets the operation's ID and fills in the text; the script notes that ID.
    op->OnLoadScript = [](const QString& id, QString& text) {
        text = QStringLiteral("begin TestNote('%1') end.").arg(id);
    };
    op->Execute(iOperationCommand_Default);
    EXPECT_EQ(Notes(), QStringList({"demo_script"}));
}

TEST_F(ScriptOperationTest, TwoCompileErrorsMakeOneMessageAndTheTextIsFetchedAnew)
{
    TPaxOperation* op = Operation(QStringLiteral("begin\n  Missing1 := 1;\n    Missing2 := 2;\nend."));
    try {
        op->Execute(iOperationCommand_Default);
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        // One message holds both errors: a header line, then for each error the location with its
        // source line and the error text, all joined by CRLF.
        EXPECT_EQ(e.Message(),
                  QStringLiteral("编译出错: \r\nmain-[2, 3]:   Missing1 := 1;\r\nUndeclared identifier: "
                                 "'Missing1'\r\nmain-[3, 5]:     Missing2 := 2;\r\nUndeclared "
                                 "identifier: 'Missing2'"));
    }
    // A failed compile clears the text as well, so the next run must fetch it again.
    EXPECT_TRUE(op->Script().isEmpty());
    EXPECT_FALSE(op->Compiled());
    int fetches = 0;
    op->OnLoadScript = [&fetches](const QString&, QString& text) {
        ++fetches;
        text = QStringLiteral("begin TestNote('fixed') end.");
    };
    op->Execute(iOperationCommand_Default);
    op->Execute(iOperationCommand_Default);
    // The fetched text stays after compiling, so two runs call OnLoadScript only once.
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(Notes(), QStringList({"fixed"}));
}

TEST_F(ScriptOperationTest, ExceptionsCrossTheBoundaryBothWays)
{
    // Command 0 catches a host EConvertError inside the script, command 10 lets it escape, and
    // command 11 raises a class declared in the script.
    TPaxOperation* op = Operation(QStringLiteral(R"(
type EMyError = class(Exception);

function DoExecute(CommandID: Integer; const Param: array of Variant): Variant;
begin
  case CommandID of
    0: try
         TestRaise('from the host');
       except
         on E: EConvertError do Result := E.ClassName + ': ' + E.Message;
       end;
    10: TestRaise('not handled');
    11: raise EMyError.Create('from the script');
  end;
end;
begin end.)"));
    // A host exception raised into the script keeps its class and message, and the script can
    // catch it by class.
    EXPECT_EQ(op->Execute(0).toString(), QStringLiteral("EConvertError: from the host"));
    // An exception the script does not handle reaches C++ as rtl::EConvertError with the message
    // unchanged; the inner catch checks the message, then rethrows for EXPECT_THROW.
    EXPECT_THROW(
        {
            try {
                op->Execute(10);
            } catch (const rtl::EConvertError& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("not handled"));
                throw;
            }
        },
        rtl::EConvertError);
    try {
        op->Execute(11);
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        // A script-defined class has no C++ counterpart; it arrives as rtl::Exception whose
        // ClassName is the script's class name.
        EXPECT_EQ(e.ClassName(), QStringLiteral("EMyError"));
        EXPECT_EQ(e.Message(), QStringLiteral("from the script"));
    }
    // The operation stays usable after both.
    EXPECT_EQ(op->Execute(0).toString(), QStringLiteral("EConvertError: from the host"));
}

// Param[0] is the host view's handle, cast back to TTestHostView. The three commands note or
// return something about the view: a label captioned from its name, or a timer when the name is
// 'timer'.
const QString kPluginScript = QStringLiteral(R"(
function DoExecute(CommandID: Integer; const Param: array of Variant): Variant;
var View: TTestHostView;
begin
  View := TTestHostView(Param[0]);
  case CommandID of
    3: TestNote('notify ' + View.HostName);
    4: if View.HostName = 'timer' then Result := View.MakeTimer
       else Result := View.MakeLabel('from ' + View.HostName);
    5: TestNote('close ' + View.HostName);
  end;
end;
begin end.)");

TEST_F(ScriptOperationTest, PluginCommandsGetTheHostViewAndReturnACheckedControl)
{
    TPaxOperation* op = Operation(kPluginScript, QStringLiteral("plugin"));
    // The test owns the view, so resetting the pointer later frees it and leaves the handle stale.
    auto host = std::make_unique<TTestHostView>();
    host->setObjectName(QStringLiteral("patients"));
    // HostName in the script follows objectName, as the 'patients' notes show.
    const rtl::Variant handle = rtl::ObjectHandles::ToVariant(host.get());

    op->Execute(iOperationCommand_Notify, {handle});
    const rtl::Variant answer = op->Execute(iOperationCommand_PluginControl, {handle});
    // FromVariant gives nullptr unless the handle names a live QLabel.
    auto* label = rtl::ObjectHandles::FromVariant<QLabel>(answer);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("from patients"));
    // The script's label is parented to the host view, so it goes away with the view.
    EXPECT_EQ(label->parentWidget(), host.get());
    op->Execute(iOperationCommand_PluginClose, {handle});
    EXPECT_EQ(Notes(), QStringList({"notify patients", "close patients"}));

    host->setObjectName(QStringLiteral("timer"));
    // A timer is refused as a plugin control, and the message names the operation ID "plugin".
    try {
        op->Execute(iOperationCommand_PluginControl, {handle});
        FAIL() << "a timer is no control";
    } catch (const rtl::Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("plugin"))) << e.Message().toStdString();
    }

    host.reset(); // the handle is stale from now on
    // Once its object is freed, the handle is rejected with EInvalidHandle.
    EXPECT_THROW(op->Execute(iOperationCommand_PluginControl, {handle}), rtl::EInvalidHandle);
    // A number never issued as a handle is rejected in the same way.
    EXPECT_THROW(op->Execute(iOperationCommand_PluginControl, {qint64(987654321)}), rtl::EInvalidHandle);
}

} // namespace
