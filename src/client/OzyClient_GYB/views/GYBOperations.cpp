/*
 * Registers the module's menu operations: four procedure operations that call the installer or
 * GYBCore, and one view operation that opens the log query screen. Each operation is created with
 * new and then described from a TGYBOperationRow of C strings. The Chinese category and caption
 * are decoded as UTF-8, and the ASCII fields as Latin-1.
 */
#include "client/OzyClient_GYB/views/GYBOperations.h"

#include "client/OzyClient_GYB/GYBCore.h"
#include "client/OzyClient_GYB/views/GYBInstaller.h"
#include "client/OzyClient_GYB/views/GYBLogQueryView.h"

#include "framework/App_Common/OperationConsts.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_Common/views/ViewOperation.h"

#include <functional>

namespace {

// One operation's attributes as literals; ID is the code by which an operation is found.
struct TGYBOperationRow
{
    const char* ID;
    const char* Category;
    const char* Caption;
    const char* ImageName;
    const char* Order;
    // iOperationFlag_NoTree for the four procedures, 0 for the log view.
    int Flag;
    // Empty for the procedures; "10" for the log view.
    const char* Access;
};

void Describe(TBaseOperation* AOperation, const TGYBOperationRow& ARow)
{
    // UTF-8 because these two fields hold Chinese text.
    AOperation->SetCategory(QString::fromUtf8(ARow.Category));
    AOperation->SetCaption(QString::fromUtf8(ARow.Caption));
    AOperation->SetImageName(QString::fromLatin1(ARow.ImageName));
    AOperation->SetOrder(QString::fromLatin1(ARow.Order));
    AOperation->SetFlag(ARow.Flag);
    AOperation->SetAccess(QString::fromLatin1(ARow.Access));
}

void ProcedureOperation(const TGYBOperationRow& ARow, std::function<void()> ARun)
{
    auto* operation = new TProcOperation(QString::fromLatin1(ARow.ID));
    // The lambda owns the moved function, ignores the operation, index and arguments, and returns
    // an empty Variant.
    operation->ExecuteProc = [run = std::move(ARun)](TProcOperation*, int, const rtl::VariantArray&) {
        run();
        return rtl::Variant();
    };
    Describe(operation, ARow);
}

} // namespace

void RegisterGYBOperations()
{
    // The password change has a code of its own: the main window's last item and the
    // automation find operations by code, and the sign-out's code would find the sign-out.
    ProcedureOperation({"GYB_Update", "帮助", "医保控件升级", "yb", "z00", iOperationFlag_NoTree, ""},
                       [] { UpdateGYBControl(); });
    // GYBCore() is called each time the operation runs, not at registration.
    ProcedureOperation({"GYB_SignIn", "帮助", "医保平台签到", "yb", "Z01", iOperationFlag_NoTree, ""},
                       [] { GYBCore()->SignIn(); });
    ProcedureOperation({"GYB_SignOut", "帮助", "医保平台签退", "yb", "Z02", iOperationFlag_NoTree, ""},
                       [] { GYBCore()->SignOut(); });
    ProcedureOperation(
        {"GYB_ChangePassword", "帮助", "医保平台密码修改", "yb", "Z03", iOperationFlag_NoTree, ""},
        [] { GYBCore()->ChangeGYBPassword(); });
    // Rows of the module's later screens come here in their place.
    const TGYBOperationRow log = {"gyb_log_query", "医保查询", "医保交易日志查询", "yb", "Y11", 0, "10"};
    // A view operation registered with the log view's class rather than a procedure.
    Describe(new TViewOperation(QString::fromLatin1(log.ID), ViewClassOf<TGYBLogQueryView>()), log);
}
