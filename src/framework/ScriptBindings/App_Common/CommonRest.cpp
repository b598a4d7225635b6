// App_Common for scripts: the operation registry, numbered functions, the user and the core.
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/BaseUser.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/FunctionContainer.h"
#include "framework/App_Common/ImageCenter.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/ScriptBindings/App_Common/CommonBind.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"

using namespace pascal;
using namespace commonbind;

namespace {

// Turns a nil ini argument into a script-visible EAccessViolation before LoadOperation or
// SaveOperation receive it, so the host method is never handed a null TIniFile; a non-null pointer
// is returned unchanged.
rtl::TIniFile* CheckedIni(rtl::TIniFile* ini)
{
    if (!ini)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the ini file is nil"));
    return ini;
}

// Extends the script class TOperations with its constructor and destructor, sorting, lookup,
// enumeration, the three event subjects, Count and the indexed Items property; the class info is
// also tied to the C++ type before any member is added.
void RegisterOperations(Registry& reg)
{
    auto cls = reg.ExtendClass(QStringLiteral("TOperations"));
    // Records the C++ type behind the script class through its type_index, next to the free
    // operation set on the following line.
    reg.SetClassType(cls.Info(), std::type_index(typeid(TOperations)));
    SetFreeOperation<TOperations>(reg, QStringLiteral("TOperations"));
    // Makes one getter per subject member: given a pointer-to-member such as
    // &TOperations::BeforeExecute, the returned handler calls it on the script's TOperations and
    // wraps the TSubject as a part of that object, not as a free-standing object.
    auto subject = [](TSubject* (TOperations::*which)()) {
        return [which](HostCall& hc) {
            auto* self = Self<TOperations>(hc);
            return WrapPart(hc.program->GetRegistry(), self, (self->*which)(), QStringLiteral("TSubject"));
        };
    };
    cls.AddMethod(QStringLiteral("constructor Create();"),
                  [](HostCall& hc) {
                      // The new registry is marked with ScriptMade before it is wrapped with
                      // hc.cls, the class the script called Create on, so the handle carries the
                      // calling class rather than always TOperations.
                      auto* operations = new TOperations;
                      ScriptMade(operations);
                      return hc.program->GetRegistry().Wrap(operations, hc.cls, false);
                  })
        .AddMethod(QStringLiteral("destructor Destroy(); override;"),
                   DestroyMethod<TOperations>(QStringLiteral("TOperations")))
        .AddMethod(
            QStringLiteral("procedure LoadOperation(AConfig: TIniFile); virtual;"),
            BindMethod([](TOperations* self, rtl::TIniFile* ini) { self->LoadOperation(CheckedIni(ini)); }))
        .AddMethod(
            QStringLiteral("procedure SaveOperation(AConfig: TIniFile); virtual;"),
            BindMethod([](TOperations* self, rtl::TIniFile* ini) { self->SaveOperation(CheckedIni(ini)); }))
        .AddMethod(QStringLiteral("procedure SortByClick();"),
                   BindMethod([](TOperations* self) { self->SortByClick(); }))
        .AddMethod(QStringLiteral("procedure SortByOrder();"),
                   BindMethod([](TOperations* self) { self->SortByOrder(); }))
        .AddMethod(QStringLiteral("procedure SortByCaption();"),
                   BindMethod([](TOperations* self) { self->SortByCaption(); }))
        .AddMethod(QStringLiteral("procedure ForEach(AEnumProc: TOperationEnumProc);"),
                   [](HostCall& hc) {
                       auto* self = Self<TOperations>(hc);
                       // An unassigned callback makes ForEach do nothing and still return an empty
                       // Value; otherwise each operation TOperations::ForEach visits is wrapped as
                       // a QObject and passed as the script procedure's only argument.
                       TScriptHandler handler(hc, hc.Arg(0));
                       if (handler.Assigned())
                           self->ForEach([&handler](TBaseOperation* op) {
                               handler.Call({handler.Registry().WrapQObject(op)});
                           });
                       return Value();
                   })
        .AddMethod(QStringLiteral("function SearchOperation(const OperationID: string): TBaseOperation;"),
                   BindMethod([](TOperations* self, QString id) { return self->SearchOperation(id); }))
        .AddMethod(QStringLiteral("procedure StartOperation();"),
                   BindMethod([](TOperations* self) { self->StartOperation(); }));
    // The three subject properties get a getter only, so a script can read them but not assign
    // them.
    cls.AddAccessorProperty(QStringLiteral("BeforeExecute"), QStringLiteral("TSubject"),
                            subject(&TOperations::BeforeExecute));
    cls.AddAccessorProperty(QStringLiteral("AfterExecute"), QStringLiteral("TSubject"),
                            subject(&TOperations::AfterExecute));
    cls.AddAccessorProperty(QStringLiteral("OperationChanged"), QStringLiteral("TSubject"),
                            subject(&TOperations::OperationChanged));
    cls.AddAccessorProperty(QStringLiteral("Count"), QStringLiteral("Integer"),
                            BindMethod([](TOperations* self) { return self->Count(); }));
    // The getter is registered as a named method first because the Items declaration below names
    // it in its read clause; the default directive lets a script write Operations[i] for
    // Operations.Items[i].
    cls.AddMethod(QStringLiteral("function TOperations_GetItems(Index: Integer): TBaseOperation;"),
                  BindMethod([](TOperations* self, int index) {
                      // With Count() = 3, index 3 or -1 raises EListError "List index out of
                      // bounds (3)" or "(-1)" here, so Items is only ever asked for 0..Count()-1.
                      if (index < 0 || index >= self->Count())
                          throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
                      return self->Items(index);
                  }))
        .AddProperty(QStringLiteral(
            "property Items[Index: Integer]: TBaseOperation read TOperations_GetItems; default;"));
}

// Extends TFunctionContainer so scripts can create containers, register script functions under
// integer IDs and execute any registered function by ID.
void RegisterFunctionContainer(Registry& reg)
{
    auto cls = reg.ExtendClass(QStringLiteral("TFunctionContainer"));
    reg.SetClassType(cls.Info(), std::type_index(typeid(TFunctionContainer)));
    SetFreeOperation<TFunctionContainer>(reg, QStringLiteral("TFunctionContainer"));
    cls.AddMethod(QStringLiteral("constructor Create();"),
                  [](HostCall& hc) {
                      auto* functions = new TFunctionContainer;
                      ScriptMade(functions);
                      return hc.program->GetRegistry().Wrap(functions, hc.cls, false);
                  })
        .AddMethod(QStringLiteral("destructor Destroy(); override;"),
                   DestroyMethod<TFunctionContainer>(QStringLiteral("TFunctionContainer")))
        .AddMethod(
            QStringLiteral("procedure Register(AFunctionID: Integer; AFunction: TFunctionDefinition);"),
            [](HostCall& hc) {
                auto* self = Self<TFunctionContainer>(hc);
                // The integer argument is narrowed to int, the type of the function ID passed to
                // Register.
                const int id = int(hc.IntArg(0));
                // The handler is held by shared_ptr because the lambda given to Register is stored
                // past this call; each copy of it keeps the same handler alive, and Alive reports
                // later whether the script behind it still exists.
                auto handler = std::make_shared<TScriptHandler>(hc, hc.Arg(1));
                if (!handler->Assigned())
                    throw rtl::EAccessViolation(QStringLiteral("Access violation: the function is nil"));
                // A caller expects a result: once the script is gone the call fails instead.
                self->Register(id, [handler, id](const rtl::VariantArray& param) -> rtl::Variant {
                    if (!handler->Alive())
                        throw rtl::Exception(QStringLiteral("%1号函数的脚本已不在内存中").arg(id));
                    Registry& r = handler->Registry();
                    // The whole VariantArray becomes one QVariantList argument for the script
                    // function, and the script's returned value is converted back to a Variant for
                    // the host caller.
                    return ToVariant(handler->Call({HostConv<QVariantList>::To(param, r)}));
                });
                return Value();
            })
        .AddMethod(QStringLiteral(
                       "function Execute(AFunctionID: Integer; const AParam: array of Variant): Variant;"),
                   BindMethod([](TFunctionContainer* self, int id, QVariantList param) {
                       // Execute looks up whatever was registered under the ID, host or script
                       // function alike, and its Variant result is handed back to the script as a
                       // QVariant.
                       return QVariant(self->Execute(id, param));
                   }));
}

// Extends TBaseUser with login, password change, logout and access checks, its user and office
// fields, and two parts, LoginSubject and CustomAttributes, that stay tied to the user object.
void RegisterBaseUser(Registry& reg)
{
    auto cls = reg.ExtendClass(QStringLiteral("TBaseUser"));
    SetFreeOperation<TBaseUser>(reg, QStringLiteral("TBaseUser"));
    cls.AddMethod(QStringLiteral("constructor Create(); virtual;"),
                  [](HostCall& hc) {
                      // Unlike TOperations.Create, the new user is wrapped through WrapQObject
                      // rather than with the calling class hc.cls; the static_cast selects the
                      // QObject overload of ScriptMade.
                      auto* user = new TBaseUser;
                      ScriptMade(static_cast<QObject*>(user));
                      return hc.program->GetRegistry().WrapQObject(user);
                  })
        .AddMethod(QStringLiteral("destructor Destroy(); override;"),
                   DestroyMethod<TBaseUser>(QStringLiteral("TBaseUser")))
        .AddMethod(QStringLiteral("function DoLogin(const AUserID, APassword: string): Boolean; virtual;"),
                   BindMethod([](TBaseUser* self, QString id, QString password) {
                       return self->DoLogin(id, password);
                   }))
        .AddMethod(
            QStringLiteral("function DoChangePassword(const AOldPassword, ANewPassword: string): Boolean; "
                           "virtual;"),
            BindMethod([](TBaseUser* self, QString oldPassword, QString newPassword) {
                return self->DoChangePassword(oldPassword, newPassword);
            }))
        .AddMethod(QStringLiteral("procedure Logout(); virtual;"),
                   BindMethod([](TBaseUser* self) { self->Logout(); }))
        .AddMethod(QStringLiteral("function HaveAccess(const AAccessID: string): Boolean; virtual;"),
                   BindMethod([](TBaseUser* self, QString access) { return self->HaveAccess(access); }))
        .AddMethod(QStringLiteral("procedure CheckAccess(AAccessID: string); virtual;"),
                   BindMethod([](TBaseUser* self, QString access) { self->CheckAccess(access); }));
    // Each of these fields has both getter and setter, so scripts may write login state, identity,
    // admin flag and office data directly without going through DoLogin.
    cls.AddAccessorProperty(QStringLiteral("IsLogined"), QStringLiteral("Boolean"),
                            BindMethod([](TBaseUser* self) { return self->IsLogined(); }),
                            BindMethod([](TBaseUser* self, bool v) { self->SetIsLogined(v); }));
    cls.AddAccessorProperty(QStringLiteral("ID"), QStringLiteral("string"),
                            BindMethod([](TBaseUser* self) { return self->ID(); }),
                            BindMethod([](TBaseUser* self, QString v) { self->SetID(v); }));
    cls.AddAccessorProperty(QStringLiteral("Name"), QStringLiteral("string"),
                            BindMethod([](TBaseUser* self) { return self->Name(); }),
                            BindMethod([](TBaseUser* self, QString v) { self->SetName(v); }));
    // The stored password never reaches script code: it reads as empty; a script may still set it.
    cls.AddAccessorProperty(QStringLiteral("Password"), QStringLiteral("string"),
                            BindMethod([](TBaseUser*) { return QString(); }),
                            BindMethod([](TBaseUser* self, QString v) { self->SetPassword(v); }));
    cls.AddAccessorProperty(QStringLiteral("IsAdmin"), QStringLiteral("Boolean"),
                            BindMethod([](TBaseUser* self) { return self->IsAdmin(); }),
                            BindMethod([](TBaseUser* self, bool v) { self->SetIsAdmin(v); }));
    cls.AddAccessorProperty(QStringLiteral("OfficeID"), QStringLiteral("string"),
                            BindMethod([](TBaseUser* self) { return self->OfficeID(); }),
                            BindMethod([](TBaseUser* self, QString v) { self->SetOfficeID(v); }));
    cls.AddAccessorProperty(QStringLiteral("OfficeName"), QStringLiteral("string"),
                            BindMethod([](TBaseUser* self) { return self->OfficeName(); }),
                            BindMethod([](TBaseUser* self, QString v) { self->SetOfficeName(v); }));
    cls.AddAccessorProperty(QStringLiteral("LoginSubject"), QStringLiteral("TSubject"), [](HostCall& hc) {
        auto* self = Self<TBaseUser>(hc);
        // As in CorePart, WatchOwner is called on the user before the subject is wrapped as its
        // part, so the handle is linked to the user that owns it.
        WatchOwner(self);
        return WrapPart(hc.program->GetRegistry(), self, self->LoginSubject(), QStringLiteral("TSubject"));
    });
    cls.AddAccessorProperty(QStringLiteral("CustomAttributes"), QStringLiteral("TStrings"), [](HostCall& hc) {
        auto* self = Self<TBaseUser>(hc);
        WatchOwner(self);
        // The cast takes the TStrings view of the attribute list so the part is wrapped under the
        // script class TStrings; WatchOwner above links it to the user.
        return WrapPart(hc.program->GetRegistry(), self,
                        static_cast<rtl::TStrings*>(&self->CustomAttributes()), QStringLiteral("TStrings"));
    });
}

// A part of the core: its handle reads as freed once the core goes.
template <class T> HostFn CorePart(T* (TAppCore::*which)() const, const char* className)
{
    // The returned getter reads one member of the core through the pointer-to-member and wraps the
    // result under className; WatchOwner runs on every read, before the wrap.
    return [which, className](HostCall& hc) {
        auto* self = Self<TAppCore>(hc);
        WatchOwner(self);
        return WrapPart(hc.program->GetRegistry(), self, (self->*which)(), QString::fromLatin1(className));
    };
}

// Extends TAppCore with a guarded constructor, path and identity strings, the core's parts
// (operations, functions, ini files, images, logger, state subject) and read-write links to the
// main view, toolbar images and user.
void RegisterAppCore(Registry& reg)
{
    auto cls = reg.ExtendClass(QStringLiteral("TAppCore"));
    cls.AddMethod(QStringLiteral("constructor Create(); virtual;"),
                  [](HostCall& hc) {
                      // The client has one core; a second one would take the global from under it.
                      if (AppCore)
                          throw rtl::EInvalidOperation(QStringLiteral(
                              "TAppCore.Create: the application core exists already; use AppCore"));
                      // Reached only while the global AppCore is nil; the check above stops a
                      // script from making a second core.
                      auto* core = new TAppCore;
                      ScriptMade(static_cast<QObject*>(core));
                      return hc.program->GetRegistry().WrapQObject(core);
                  })
        .AddMethod(QStringLiteral("destructor Destroy(); override;"),
                   DestroyMethod<TAppCore>(QStringLiteral("TAppCore")));
    SetFreeOperation<TAppCore>(reg, QStringLiteral("TAppCore"));
    // ID and Version are read-write; ExeName, LogFileName and the path properties below have a
    // getter only.
    cls.AddAccessorProperty(QStringLiteral("ID"), QStringLiteral("string"),
                            BindMethod([](TAppCore* self) { return self->ID(); }),
                            BindMethod([](TAppCore* self, QString v) { self->SetID(v); }));
    cls.AddAccessorProperty(QStringLiteral("Version"), QStringLiteral("string"),
                            BindMethod([](TAppCore* self) { return self->Version(); }),
                            BindMethod([](TAppCore* self, QString v) { self->SetVersion(v); }));
    cls.AddAccessorProperty(QStringLiteral("ExeName"), QStringLiteral("string"),
                            BindMethod([](TAppCore* self) { return self->ExeName(); }));
    cls.AddAccessorProperty(QStringLiteral("LogFileName"), QStringLiteral("string"),
                            BindMethod([](TAppCore* self) { return self->LogFileName(); }));
    cls.AddAccessorProperty(QStringLiteral("AppPath"), QStringLiteral("string"),
                            BindMethod([](TAppCore* self) { return self->AppPath(); }));
    cls.AddAccessorProperty(QStringLiteral("BinPath"), QStringLiteral("string"),
                            BindMethod([](TAppCore* self) { return self->BinPath(); }));
    cls.AddAccessorProperty(QStringLiteral("DataPath"), QStringLiteral("string"),
                            BindMethod([](TAppCore* self) { return self->DataPath(); }));
    cls.AddAccessorProperty(QStringLiteral("ImagePath"), QStringLiteral("string"),
                            BindMethod([](TAppCore* self) { return self->ImagePath(); }));
    cls.AddAccessorProperty(QStringLiteral("TempPath"), QStringLiteral("string"),
                            BindMethod([](TAppCore* self) { return self->TempPath(); }));
    // Members passed to CorePart come back as parts of the core, while MainView, SmallImage,
    // LargeImage, ToolBarImage and User go through BindMethod's plain conversion with no
    // WatchOwner call.
    cls.AddAccessorProperty(QStringLiteral("Operations"), QStringLiteral("TOperations"),
                            CorePart(&TAppCore::Operations, "TOperations"));
    cls.AddAccessorProperty(QStringLiteral("Functions"), QStringLiteral("TFunctionContainer"),
                            CorePart(&TAppCore::Functions, "TFunctionContainer"));
    cls.AddAccessorProperty(QStringLiteral("IniFile"), QStringLiteral("TIniFile"),
                            CorePart(&TAppCore::IniFile, "TIniFile"));
    cls.AddAccessorProperty(QStringLiteral("Config"), QStringLiteral("TIniFile"),
                            CorePart(&TAppCore::Config, "TIniFile"));
    cls.AddAccessorProperty(QStringLiteral("UserIni"), QStringLiteral("TIniFile"),
                            CorePart(&TAppCore::UserIni, "TIniFile"));
    cls.AddAccessorProperty(QStringLiteral("MainView"), QStringLiteral("TMainView"),
                            BindMethod([](TAppCore* self) { return self->MainView(); }),
                            BindMethod([](TAppCore* self, TMainView* v) { self->SetMainView(v); }));
    cls.AddAccessorProperty(QStringLiteral("SmallImage"), QStringLiteral("TFileImageList"),
                            BindMethod([](TAppCore* self) { return self->SmallImage(); }));
    cls.AddAccessorProperty(QStringLiteral("LargeImage"), QStringLiteral("TFileImageList"),
                            BindMethod([](TAppCore* self) { return self->LargeImage(); }));
    cls.AddAccessorProperty(QStringLiteral("ToolBarImage"), QStringLiteral("TFileImageList"),
                            BindMethod([](TAppCore* self) { return self->ToolBarImage(); }),
                            BindMethod([](TAppCore* self, TFileImageList* v) { self->SetToolBarImage(v); }));
    cls.AddAccessorProperty(QStringLiteral("ImageCenter"), QStringLiteral("TImageCenter"),
                            CorePart(&TAppCore::ImageCenter, "TImageCenter"));
    cls.AddAccessorProperty(QStringLiteral("Logger"), QStringLiteral("TLogger"),
                            CorePart(&TAppCore::Logger, "TLogger"));
    cls.AddAccessorProperty(
        QStringLiteral("State"), QStringLiteral("TAppState"),
        BindMethod([](TAppCore* self) { return int(self->State()); }), BindMethod([](TAppCore* self, int v) {
            // The state is written as an integer and only asNone..asEnding is accepted; for
            // example -1 raises "Range check error: application state -1" and SetState is not
            // called.
            if (v < asNone || v > asEnding)
                throw rtl::ERangeError(QStringLiteral("Range check error: application state %1").arg(v));
            self->SetState(TAppState(v));
        }));
    cls.AddAccessorProperty(QStringLiteral("StateSubject"), QStringLiteral("TSubject"),
                            CorePart(&TAppCore::StateSubject, "TSubject"));
    cls.AddAccessorProperty(QStringLiteral("User"), QStringLiteral("TBaseUser"),
                            BindMethod([](TAppCore* self) { return self->User(); }),
                            BindMethod([](TAppCore* self, TBaseUser* v) { self->SetUser(v); }));
}

} // namespace

// Extends the four classes in turn; TAppCore's properties name TOperations, TFunctionContainer and
// TBaseUser, which are extended before it.
void RegisterAppCommonRest(Registry& reg)
{
    RegisterOperations(reg);
    RegisterFunctionContainer(reg);
    RegisterBaseUser(reg);
    RegisterAppCore(reg);
}
