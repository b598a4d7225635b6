/*
 * Registers the system module's two view operations, script maintenance and print settings; a
 * shared helper gives both the same category and flag.
 */
#include "client/OzyClient_System/views/SystemViews.h"

#include "client/OzyClient_System/views/SysViewReport.h"
#include "client/OzyClient_System/views/SysViewScript.h"

#include "framework/App_Common/OperationConsts.h"
#include "framework/App_Common/views/BaseViewClass.h"
#include "framework/App_Common/views/ViewOperation.h"

namespace {

// Sets the caption, access and order as given, sets the image only when one is named, and always
// sets category "系统" and iOperationFlag_NoTree.
void SystemViewOperation(TViewOperation* AOperation, const QString& ACaption, const QString& AImage,
                         const QString& AAccess, const QString& AOrder)
{
    AOperation->SetCategory(QStringLiteral("系统"));
    AOperation->SetCaption(ACaption);
    if (!AImage.isEmpty())
        AOperation->SetImageName(AImage);
    AOperation->SetAccess(AAccess);
    AOperation->SetOrder(AOrder);
    AOperation->SetFlag(iOperationFlag_NoTree);
}

} // namespace

void RegisterSystemOperations()
{
    SystemViewOperation(new TViewOperation(QStringLiteral("sys_script"), ViewClassOf<TSysViewScript>()),
                        QStringLiteral("脚本维护"), QStringLiteral("script"), QStringLiteral("10"),
                        QStringLiteral("C50"));
    // "sys_report" passes an empty image, so its image name is left as the operation already has
    // it.
    SystemViewOperation(new TViewOperation(QStringLiteral("sys_report"), ViewClassOf<TSysViewReport>()),
                        QStringLiteral("打印设置"), QString(), QStringLiteral("101030"),
                        QStringLiteral("C51"));
}
