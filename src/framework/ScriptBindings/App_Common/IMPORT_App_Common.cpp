/*
 * Builds the App_Common script namespace in a Pascal registry. The framework script types and
 * platform widgets are registered first, and then the namespace's constants, the AppCore variable
 * and three groups of class members are added under "App_Common". InitializeIMPORT_App_Common
 * applies this to the global registry.
 */
#include "framework/ScriptBindings/App_Common/IMPORT_App_Common.h"

#include "framework/App_Common/AppCore.h"
#include "framework/ScriptBindings/App_Common/CommonBind.h"
#include "framework/ScriptBindings/Controls/views/PlatformWidgets.h"
#include "framework/ScriptBindings/ScriptTypes/ScriptTypes.h"

#include "platform/pascal/Registry.h"
#include "platform/rtl/Exceptions.h"

void Register_App_Common(pascal::Registry& reg)
{
    // A registry that has already been given "IMPORT_App_Common" returns here, so its names are
    // never added twice.
    if (!reg.FirstRegistration(QStringLiteral("IMPORT_App_Common")))
        return;
    RegisterFrameworkScriptTypes(reg);
    // The visual class library's members, which this namespace's widgets are used through.
    scripting::RegisterPlatformWidgets(reg);
    reg.BeginNamespace(QStringLiteral("App_Common"));

    // The flag and BTN values are distinct powers of two, so scripts can combine them, e.g. NoMenu
    // or Start gives 5. The command values are plain codes.
    const std::pair<const char*, QVariant> constants[] = {
        {"sAppCommonVersion", QStringLiteral("0.9")},
        {"sRootImageName", QStringLiteral("root")},
        {"sFolderImageName", QStringLiteral("folder")},
        {"sDefaultImageName", QStringLiteral("default")},
        {"sAppSection", QStringLiteral("Application")},
        {"iOperationFlag_NoMenu", 1},
        {"iOperationFlag_NoTree", 2},
        {"iOperationFlag_Start", 4},
        {"iOperationCommand_Default", 0},
        {"iOperationCommand_Start", 1},
        {"iOperationCommand_Clear", 2},
        {"iOperationCommand_Notify", 3},
        {"iOperationCommand_PluginControl", 4},
        {"iOperationCommand_Custom", 255},
        {"BTN_SHOWCAPTION", 1},
        {"BTN_NOTFLAT", 2},
        {"BTN_CANBEFOCUSED", 4},
        {"BTN_NOTTRANSPARENT", 8},
        {"BTN_NOPOPUPMENU", 16},
        {"BTN_NOTOOLBAR", 32},
        {"iFunctionID_UpdateApp", 1},
        {"sMessageSuccess", QStringLiteral("操作成功.")},
    };
    for (const auto& [name, value] : constants)
        reg.AddConstant(QString::fromLatin1(name), value);

    // The getter wraps whatever AppCore holds at each read. The setter takes nil, which clears
    // AppCore, or a TAppCore.
    reg.AddVariable(
        QStringLiteral("AppCore: TAppCore;"), [&reg] { return reg.WrapQObject(AppCore); },
        [](const pascal::Value& v) {
            QObject* object = commonbind::QObjectArg(v);
            auto* core = qobject_cast<TAppCore*>(object);
            // A non-nil object that is not a TAppCore is rejected, and AppCore keeps its old
            // value.
            if (object && !core)
                throw rtl::EInvalidCast(QStringLiteral("Invalid class typecast: AppCore must be a TAppCore"));
            AppCore = core;
        });

    // The member groups come after the namespace, its constants and AppCore are in place.
    RegisterAppCommonCore(reg);
    RegisterAppCommonViews(reg);
    RegisterAppCommonRest(reg);
}

void InitializeIMPORT_App_Common()
{
    Register_App_Common(pascal::Registry::Global());
}
