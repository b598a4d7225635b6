// Scripts against the live objects of App_Common: a member of every class called on a real object,
// the namespace's edge cases, handles that outlive their objects, and handlers that outlive
// their scripts.
#include "tests/framework/App_LoginForm/FakeLoginServer.h"
#include "tests/framework/ScriptBindings/App_Common/TestMainView.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FunctionContainer.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/ScriptBindings/App_Common/IMPORT_App_Common.h"

#include "platform/pascal/Program.h"
#include "platform/rtl/Exceptions.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The main block creates H before any test calls a routine; each function returns a string that
// the tests compare, while each procedure only prepares state for a later call. KeptLogger and
// KeptObserver hold objects across calls, so a test can free what they point to and then call
// again.
const QString kScript = QStringLiteral(R"(
type
  THandler = class
  public
    Log: string;
    procedure Updated(Sender: TObject);
    procedure EachOp(AOperation: TBaseOperation);
  end;

var
  H: THandler;
  KeptLogger: TLogger;
  KeptObserver: TObserver;

procedure THandler.Updated(Sender: TObject);
begin
  if Sender = nil then Log := Log + 'nil;' else Log := Log + Sender.ClassName + ';';
end;

procedure THandler.EachOp(AOperation: TBaseOperation);
begin
  Log := Log + AOperation.GUID + ';';
end;

function Twice(const AParam: array of Variant): Variant;
begin
  Result := AParam[0] * 2;
end;

function HandlerLog: string;
begin
  Result := H.Log;
end;

function Constants: string;
begin
  Result := IntToStr(iOperationCommand_Custom) + ',' + IntToStr(BTN_NOTOOLBAR) + ',' + sMessageSuccess + ',' +
    sAppCommonVersion + ',' + IntToStr(iOperationCommand_PluginControl);
end;

function SubjectAndObserver: string;
var S: TSubject; O: TObserver;
begin
  H.Log := '';
  S := TSubject.Create;
  O := TObserver.Create(H.Updated);
  S.Attach(O);
  S.Notify(MyOperation);
  S.Detach(O);
  S.Notify(nil);
  O.Free;
  S.Free;
  Result := H.Log;
end;

function ImageList: string;
var L: TFileImageList;
begin
  L := TFileImageList.Create(nil, AppCore.ImagePath, '', 'default', 16, 16);
  Result := IntToStr(L.IndexOf('ok')) + ',' + IntToStr(L.IndexOf('missing')) + ',' + L.ImageNames.Values['ok'];
  L.Free;
end;

function PictureCache: string;
var C: TImageCenter;
begin
  C := TImageCenter.Create(AppCore.ImagePath);
  try
    C.Get('ok.png');
    Result := 'no error';
  except
    on E: Exception do Result := E.Message;
  end;
  C.Free;
end;

function LogRecord: string;
var A, B: TLogInfo;
begin
  A := TLogInfo.Create;
  A.Text := 'abc';
  A.Code := 7;
  A.LogType := mtWarning;
  B := TLogInfo.Create;
  B.Assign(A);
  Result := B.Text + IntToStr(B.Code) + IntToStr(Ord(B.LogType));
  A.Free;
  B.Free;
end;

function LogWriteFmt: string;
begin
  AppCore.Logger.WriteFmt('%s-%d', ['a', 5], mtWarning, 9);
  Result := AppCore.Logger.Text + '|' + IntToStr(AppCore.Logger.Code) + '|' + IntToStr(Ord(AppCore.Logger.LogType));
end;

function BaseView: string;
var V: TBaseView;
begin
  V := TBaseView.Create(nil);
  V.HelpContent := 'help';
  V.Operation := MyOperation;
  Result := V.HelpContent + ',' + V.Operation.GUID;
  V.Free;
end;

procedure AddViewAction;
begin
  HostView.BuildAction('Go', '', 'hint', nil, H.Updated, $4000 + Ord('L'), 5);
end;

function PluginManager: string;
var M: TBaseViewPluginManager;
begin
  M := TBaseViewPluginManager.Create(nil);
  M.PluginFlag := $100;
  MyOperation.Flag := $100;
  M.PluginOperation(MyOperation);
  H.Log := '';
  M.ForEach(H.EachOp);
  Result := IntToStr(M.PluginFlag) + '[' + H.Log + ']' + M.DefaultOperation.GUID;
  M.Free;
end;

function LogView: string;
var V: TLogView;
begin
  V := TLogView.Create(nil);
  Result := V.ClassName;
  V.Free;
end;

function MainView: string;
begin
  AppCore.MainView.ShowView(HostView);
  Result := IntToStr(AppCore.MainView.ViewCount) + ',' + AppCore.MainView.ActiveView.HelpContent;
end;

function OperationAction: string;
var A: TOperationAction;
begin
  A := TOperationAction.Create(nil);
  A.Operation := MyOperation;
  A.NotifySender := HostView;
  Result := A.Operation.GUID + ',' + A.NotifySender.ClassName;
  A.Free;
end;

function Operations: string;
var B: TBaseOperation;
begin
  B := TBaseOperation.Create('script_op');
  B.Caption := 'Made';
  Result := AppCore.Operations.SearchOperation('SCRIPT_OP').Caption;
  H.Log := '';
  AppCore.Operations.ForEach(H.EachOp);
  Result := Result + ',' + IntToStr(AppCore.Operations.Count) + ',' + AppCore.Operations[1].GUID + ',' + H.Log;
  B.Free;
  Result := Result + ',' + BoolToStr(AppCore.Operations.SearchOperation('script_op') = nil, True);
end;

function ProcOperation: string;
var P: TProcOperation;
begin
  P := TProcOperation.Create('proc_op');
  P.ShortKey := $4000 + Ord('P');
  Result := P.ClassName + ',' + IntToStr(P.ShortKey) + ',' + VarToStr(P.Execute(iOperationCommand_Default, []));
  P.Free;
end;

function ViewOperation: string;
var O: TViewOperation;
begin
  O := TViewOperation.Create('view_op');
  O.ViewClass := TLogView;
  Result := O.View.ClassName + ',' + O.View.Operation.GUID;
  O.Free;
end;

function Functions: string;
begin
  AppCore.Functions.Register(300, Twice);
  Result := VarToStr(AppCore.Functions.Execute(300, [21]));
end;

function UserAttributes: string;
begin
  Result := AppCore.User.CustomAttributes.Values['UserName'] + ',' + AppCore.User.CustomAttributes[0] + ',' +
    AppCore.User.Password + ',' + AppCore.User.TBaseUser_GetPassword + ',' + BoolToStr(AppCore.User.IsLogined, True);
  AppCore.User.Password := 'changed';
end;

function AccessDenied: string;
begin
  try
    AppCore.User.CheckAccess('ZZ');
    Result := 'allowed';
  except
    on E: Exception do Result := 'caught:' + E.Message;
  end;
end;

function Core: string;
begin
  Result := AppCore.ID + ',' + AppCore.ExeName + ',' + IntToStr(Ord(AppCore.State));
end;

function FreeRegistry: string;
begin
  try
    AppCore.Operations.Free;
    Result := 'freed';
  except
    on E: Exception do Result := E.ClassName + ':' + E.Message;
  end;
end;

procedure DropCore;
begin
  AppCore := nil;
end;

procedure KeepLogger;
begin
  KeptLogger := AppCore.Logger;
end;

function UseKeptLogger: string;
begin
  Result := KeptLogger.Text;
end;

procedure WatchState;
begin
  KeptObserver := TObserver.Create(H.Updated);
  AppCore.StateSubject.Attach(KeptObserver);
end;

procedure WatchChanges;
begin
  KeptObserver := TObserver.Create(H.Updated);
  AppCore.Operations.OperationChanged.Attach(KeptObserver);
  H.Log := '';
  MyOperation.Caption := 'Renamed';
end;

procedure WatchLog;
begin
  KeptObserver := TObserver.Create(H.Updated);
  AppCore.Logger.LogSubject.Attach(KeptObserver);
  H.Log := '';
end;

procedure FreeObserver;
begin
  KeptObserver.Free;
end;

begin
  H := THandler.Create;
end.
)");

class AppCommonScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The executable path ends in bin/x, which the Core routine reads back as ExeName "x".
        core = std::make_unique<TAppCore>(testsupport::MakeAppTree(m_dir) + QStringLiteral("bin/x"));
        core->SetID(QStringLiteral("OZY"));
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::red);
        // ok.png in the image path is what ImageList finds at index 0, while 'missing' gives -1.
        ASSERT_TRUE(image.save(core->ImagePath() + QStringLiteral("ok.png")));
        core->SetMainView(&mainView);

        // The connection talks to the in-process fake login server, so DoLogin in a test needs no
        // network.
        connection = std::make_unique<TDataConnection>(nullptr, QString());
        connection->SetLoginServiceName(QStringLiteral("OzyService_Login"));
        connection->SetSystemServiceName(QStringLiteral("OzyService_System"));
        connection->ConnectLocalServer(&server.local);
        user = std::make_unique<TUser>(connection.get());

        // Held by a QPointer because the core's registry frees the operation, so the pointer reads
        // null afterwards instead of dangling.
        operation = new TProcOperation(QStringLiteral("demo_op")); // AppCore's registry frees it
        hostView = CreateView<TBaseView>(nullptr);
        hostView->SetHelpContent(QStringLiteral("host"));

        Register_App_Common(reg);
        program = std::make_unique<pascal::Program>(reg);
        program->AddVariable(
            QStringLiteral("MyOperation: TBaseOperation;"),
            [this] { return reg.WrapQObject(operation.data()); }, nullptr);
        program->AddVariable(
            QStringLiteral("HostView: TBaseView;"), [this] { return reg.WrapQObject(hostView.data()); },
            nullptr);
        // Compile and Run both happen in SetUp, so the main block has made H before any test calls
        // a routine.
        ASSERT_TRUE(program->Compile(kScript)) << program->ErrorText().toStdString();
        program->Run();
    }
    // The program goes first, then the host view, the user, its connection and finally the core,
    // so each object is gone before the objects it was built on.
    void TearDown() override
    {
        program.reset();
        delete hostView.data();
        user.reset();
        connection.reset();
        core.reset();
    }
    QString Call(const char* routine) { return program->Call(QString::fromLatin1(routine)).toString(); }

    pascal::Registry reg;
    std::unique_ptr<pascal::Program> program;
    FakeLoginServer server;
    std::unique_ptr<TDataConnection> connection;
    std::unique_ptr<TUser> user;
    QPointer<TProcOperation> operation;
    QPointer<TBaseView> hostView;
    TTestMainView mainView;
    std::unique_ptr<TAppCore> core;

private:
    QTemporaryDir m_dir;
};

TEST_F(AppCommonScripts, EveryClassAnswersOnALiveObject)
{
    // The fake server's reply makes the login succeed with UserName set, which UserAttributes then
    // reads together with IsLogined True.
    server.LoginReply = QStringLiteral("OK\r\nUserID=0101\r\nUserName=张三");
    user->DoLogin(QStringLiteral("0101"), QStringLiteral("secret-word"));

    const struct
    {
        const char* routine;
        const char* expected;
    } table[] = {
        {"Constants", "255,32,操作成功.,0.9,4"},
        {"SubjectAndObserver", "TProcOperation;"},
        {"ImageList", "0,-1,0"},
        {"PictureCache", "TImageCenter.Get is not available in this client"},
        {"LogRecord", "abc72"},
        {"LogWriteFmt", "a-5|9|2"},
        {"BaseView", "help,demo_op"},
        {"PluginManager", "256[demo_op;]demo_op"},
        {"LogView", "TLogView"},
        {"MainView", "1,host"},
        {"OperationAction", "demo_op,TBaseView"},
        {"Operations", "Made,2,script_op,demo_op;script_op;,True"},
        {"ProcOperation", "TProcOperation,16464,"},
        {"ViewOperation", "TLogView,view_op"},
        {"Functions", "42"},
        {"UserAttributes", "张三,OK,,,True"},
        {"AccessDenied", "caught:没有执行权限"},
        {"Core", "OZY,x,0"},
    };
    // Worked rows: PluginFlag $100 is 256; $4000 + Ord('P') is 16384 + 80 = 16464, and the
    // trailing empty field is the operation's empty Execute result; "abc72" is the text, code 7
    // and Ord(mtWarning) = 2; SearchOperation('SCRIPT_OP') finds 'script_op', so the lookup
    // ignores case, and Operations[1] is the script's operation after demo_op at index 0.
    for (const auto& row : table)
        EXPECT_EQ(Call(row.routine), QString::fromUtf8(row.expected)) << row.routine;

    // Written by UserAttributes after it read the attributes, so the C++ user shows the script's
    // assignment.
    EXPECT_EQ(user->Password(), QStringLiteral("changed")) << "the password is still written";
    ASSERT_EQ(AppCore->Operations()->Count(), 1) << "the script's operations are gone with their Free";
}

TEST_F(AppCommonScripts, AViewActionCallsTheScriptsHandlerWithItsShortcut)
{
    program->Call(QStringLiteral("AddViewAction"));
    ASSERT_EQ(hostView->ViewActions()->Count(), 1);
    auto* action = qobject_cast<TAction*>(hostView->ViewActions()->Actions(0));
    ASSERT_NE(action, nullptr);
    // $4000 + Ord('L') becomes Ctrl+L, and the last argument, 5, becomes the action's Tag.
    EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    EXPECT_EQ(action->Tag(), 5);
    // Executing the action calls the script's H.Updated with the action as the sender, which logs
    // "TAction;".
    EXPECT_TRUE(action->Execute());
    EXPECT_EQ(Call("HandlerLog"), QStringLiteral("TAction;"));
}

TEST_F(AppCommonScripts, SettingTheCaptionAnnouncesTheChangeOfTheOperation)
{
    QList<QObject*> senders;
    TObserver watcher([&senders](QObject* sender) { senders << sender; });
    AppCore->Operations()->OperationChanged()->Attach(&watcher);
    // WatchChanges attaches a script observer and then renames MyOperation, so a single caption
    // change must reach both the C++ watcher and the script's observer.
    program->Call(QStringLiteral("WatchChanges"));
    EXPECT_EQ(operation->Caption(), QStringLiteral("Renamed"));
    EXPECT_EQ(senders, QList<QObject*>({operation.data()})) << "the menu and the tree hear of it";
    EXPECT_EQ(Call("HandlerLog"), QStringLiteral("TProcOperation;")) << "and so does a script's observer";
    // The script's observer is freed, and the stack watcher is detached before it goes out of
    // scope.
    program->Call(QStringLiteral("FreeObserver"));
    AppCore->Operations()->OperationChanged()->Detach(&watcher);
}

TEST_F(AppCommonScripts, TheCoreVariableIsTheGlobalItself)
{
    // Assigning nil in the script writes the C++ global itself, so the core is restored here for
    // TearDown and later tests.
    TAppCore* core = AppCore;
    program->Call(QStringLiteral("DropCore"));
    EXPECT_EQ(AppCore, nullptr);
    AppCore = core;
}

TEST_F(AppCommonScripts, ObjectsOfTheApplicationCannotBeFreedByAScript)
{
    // The script catches the refusal, so Call returns the exception's class and message instead of
    // throwing.
    EXPECT_EQ(Call("FreeRegistry"),
              QStringLiteral("EInvalidOperation:TOperations.Destroy: the object belongs to "
                             "the application and cannot be freed by a script"));
    // Only the fixture's demo_op remains, which shows the registry was not freed.
    EXPECT_EQ(AppCore->Operations()->Count(), 1);
}

TEST_F(AppCommonScripts, APartOfAFreedCoreReadsAsFreed)
{
    // While the core lives, the kept handle reads normally; once the user and the core are reset,
    // the same handle raises EAccessViolation, which the script does not catch, so it reaches the
    // C++ caller.
    program->Call(QStringLiteral("KeepLogger"));
    EXPECT_NO_THROW(Call("UseKeptLogger"));
    user.reset();
    core.reset();
    EXPECT_THROW(Call("UseKeptLogger"), rtl::EAccessViolation);
}

TEST_F(AppCommonScripts, HandlersOfAScriptThatIsGoneAreNotCalled)
{
    // WatchState attaches an observer to the core's state, and Functions registers function 300 as
    // the script's Twice.
    program->Call(QStringLiteral("WatchState"));
    program->Call(QStringLiteral("Functions"));
    AppCore->SetState(asBeginning);
    EXPECT_EQ(Call("HandlerLog"), QStringLiteral("TAppCore;")) << "called while the script is loaded";

    // Compiling another program unloads the first script; its observer is then skipped, and
    // function 300 raises an rtl::Exception with the checked message instead of calling into the
    // gone script.
    ASSERT_TRUE(program->Compile(QStringLiteral("begin end.")));
    EXPECT_NO_THROW(AppCore->SetState(asRunning)) << "the observer of the unloaded script is skipped";
    try {
        AppCore->Functions()->Execute(300, {1});
        ADD_FAILURE() << "a function of an unloaded script answered";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("300号函数的脚本已不在内存中"));
    }
}

TEST_F(AppCommonScripts, ALogEntryOfAnotherThreadReachesTheScriptOnItsOwnThread)
{
    core->SetState(asRunning); // entries are announced while the application runs
    program->Call(QStringLiteral("WatchLog"));
    // join makes sure the write has finished; the handler has still not run, because delivery to
    // the script waits for this thread's event loop.
    std::thread writer([] { AppCore->Logger()->Write(QStringLiteral("from a worker"), mtInfo, 0); });
    writer.join();
    EXPECT_EQ(Call("HandlerLog"), QString()) << "the script never runs on the writer's thread";
    // processEvents delivers the queued entry; by then the entry is gone, so the handler sees nil.
    QCoreApplication::processEvents();
    EXPECT_EQ(Call("HandlerLog"), QStringLiteral("nil;")) << "called later; the entry itself is gone by then";

    // A write on the script's own thread reaches the handler before Write returns, with the
    // TLogInfo as sender.
    AppCore->Logger()->Write(QStringLiteral("from here"), mtInfo, 0);
    EXPECT_EQ(Call("HandlerLog"), QStringLiteral("nil;TLogInfo;")) << "on its own thread at once";
    // Frees the observer kept in KeptObserver, which is still attached to the logger's subject.
    program->Call(QStringLiteral("FreeObserver"));
}

} // namespace
