// The bindings and the script engine in the program's order: App_Common is registered at start-up,
// the engine comes later and leaves the operation class to the bindings. A script operation then
// works against the full class.
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_PaxCompiler/PaxCompiler.h"
#include "framework/ScriptBindings/App_Common/IMPORT_App_Common.h"
#include "tests/framework/ScriptBindings/App_Common/OneSetOfMembers.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AppCommonBeforeTheEngine, TheBindingsKeepTheOperationClass)
{
    InitializeIMPORT_App_Common();
    TScriptEngine::Instance();
    ExpectOneSetOfMembers(pascal::Registry::Global(), true);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TAppCore core(testsupport::MakeAppTree(dir) + QStringLiteral("bin/x"));
    QList<QObject*> changed;
    TObserver watcher([&changed](QObject* sender) { changed << sender; });
    core.Operations()->OperationChanged()->Attach(&watcher);
    auto* operation = new TPaxOperation(QStringLiteral("rename_me"));
    operation->SetScript(QStringLiteral(R"(
function DoExecute(CommandID: Integer; const Param: array of Variant): Variant;
begin
  MyOperation.Caption := 'Renamed by ' + MyOperation.GUID;
  MyOperation.Hint := 'full binding';
  Result := AppCore.Operations.Count;
end;
begin end.)"));
    EXPECT_EQ(operation->Execute(iOperationCommand_Default).toInt(), 1);
    EXPECT_EQ(operation->Caption(), QStringLiteral("Renamed by rename_me"));
    EXPECT_EQ(operation->Hint(), QStringLiteral("full binding"));
    EXPECT_TRUE(changed.contains(operation))
        << "the caption's own notification reached the registry's subject";
    core.Operations()->OperationChanged()->Detach(&watcher);
}
