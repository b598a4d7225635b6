/*
 * Exposes a group of application C++ objects and helper functions to the Pascal-style script
 * engine by filling a Registry with constants, class-type links, global variables and routines
 * under the App_Class namespace. Register_App_Class runs the steps in a fixed order. It first
 * registers the framework types and platform widgets it depends on, then opens the namespace, adds
 * constants and links non-QObject classes to their C++ types, and only then adds variables,
 * routines and class members that convert arguments through those links. Each routine reads script
 * arguments from a HostCall, calls the matching C++ builder, and wraps the result back into a
 * script Value. NotifyEvent and WrapMember are helpers shared with the class-member bindings.
 */
#include "framework/ScriptBindings/App_Class/IMPORT_App_Class.h"

#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Class/HttpDownload.h"
#include "framework/App_Class/JpegFiles.h"
#include "framework/App_Class/views/ControlWrappers.h"
#include "framework/App_Class/views/FileCursorList.h"
#include "framework/App_Class/views/PrinterDialogs.h"
#include "framework/App_Class/views/ProgressForm.h"
#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/ScriptBindings/App_Class/ClassBindSupport.h"
#include "framework/ScriptBindings/Controls/views/PlatformWidgets.h"
#include "framework/ScriptBindings/ScriptTypes/ScriptTypes.h"

#include "platform/gui/Colors.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Strings.h"
#include "platform/widgets/bars/BarManager.h"

#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QWidget>

namespace {

using namespace pascal;
using scriptbind::HostArg;
using scriptbind::ObjectArg;

// A shortcut of the class library (virtual-key code in the low byte; shift $2000, ctrl $4000,
// alt $8000) as a key sequence; 0 is none.
QKeySequence ShortCutToKeySequence(int AShortCut)
{
    if (AShortCut == 0)
        return {};
    // Only the low byte is read as the key; bits outside it and the three modifier bits are
    // ignored. For example, $4041 gives vk $41 ('A') plus ctrl, which yields Ctrl+A.
    const int vk = AShortCut & 0xFF;
    int key = 0;
    // Letters and digits pass through unchanged because Qt's key codes for them equal their ASCII
    // codes. The F-key range maps $70..$7B to F1..F12, so $72 gives F3. The numeric-keypad range
    // $60..$69 maps onto the plain digit keys.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        key = vk;
    else if (vk >= 0x70 && vk <= 0x7B)
        key = Qt::Key_F1 + (vk - 0x70);
    else if (vk >= 0x60 && vk <= 0x69)
        key = Qt::Key_0 + (vk - 0x60);
    else {
        // Every other virtual key is looked up in this table. Anything not listed falls to 0.
        static const QHash<int, int> keys = {
            {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},    {0x0D, Qt::Key_Return},
            {0x1B, Qt::Key_Escape},    {0x20, Qt::Key_Space},  {0x21, Qt::Key_PageUp},
            {0x22, Qt::Key_PageDown},  {0x23, Qt::Key_End},    {0x24, Qt::Key_Home},
            {0x25, Qt::Key_Left},      {0x26, Qt::Key_Up},     {0x27, Qt::Key_Right},
            {0x28, Qt::Key_Down},      {0x2D, Qt::Key_Insert}, {0x2E, Qt::Key_Delete},
            {0x6A, Qt::Key_Asterisk},  {0x6B, Qt::Key_Plus},   {0x6D, Qt::Key_Minus},
            {0x6E, Qt::Key_Period},    {0x6F, Qt::Key_Slash}};
        key = keys.value(vk, 0);
    }
    // An unrecognized key raises a conversion error, so a bad shortcut is never turned into an
    // empty sequence.
    if (!key)
        throw rtl::EConvertError(QStringLiteral("Invalid shortcut %1").arg(AShortCut));
    int modifiers = 0;
    if (AShortCut & 0x2000)
        modifiers |= Qt::SHIFT;
    if (AShortCut & 0x4000)
        modifiers |= Qt::CTRL;
    if (AShortCut & 0x8000)
        modifiers |= Qt::ALT;
    // The modifiers are OR-ed into the key code to form a single-key sequence.
    return QKeySequence(key | modifiers);
}

// Each script global gets a getter and a setter bound to the C++ global of the same name. The
// lambdas capture the registry by reference, so it must outlive any script access to these
// variables.
void RegisterVariables(Registry& reg)
{
    // Non-QObject globals are wrapped through the class found by name, and their setters convert
    // back with HostArg under the same class name. That conversion relies on the SetClassType
    // links made in Register_App_Class before this runs.
    reg.AddVariable(
        QStringLiteral("CursorList: TFileCursorList;"),
        [&reg] { return reg.Wrap(CursorList, reg.FindClass(QStringLiteral("TFileCursorList")), false); },
        [&reg](const Value& v) { CursorList = HostArg<TFileCursorList>(v, reg, "TFileCursorList"); });
    reg.AddVariable(
        QStringLiteral("TableViewPopupMenuWrapper: TTableViewPopupMenuWrapper;"),
        [&reg] {
            return reg.Wrap(TableViewPopupMenuWrapper,
                            reg.FindClass(QStringLiteral("TTableViewPopupMenuWrapper")), false);
        },
        [&reg](const Value& v) {
            TableViewPopupMenuWrapper =
                HostArg<TTableViewPopupMenuWrapper>(v, reg, "TTableViewPopupMenuWrapper");
        });
    // TTableViewColorWrapper is a QObject, so it uses the QObject wrap and conversion instead of a
    // class lookup.
    reg.AddVariable(
        QStringLiteral("TableViewColorWrapper: TTableViewColorWrapper;"),
        [&reg] { return reg.WrapQObject(TableViewColorWrapper); },
        [](const Value& v) { TableViewColorWrapper = ObjectArg<TTableViewColorWrapper>(v); });
    reg.AddVariable(
        QStringLiteral("BusinessPrinters: TBusinessPrinters;"),
        [&reg] {
            return reg.Wrap(BusinessPrinters, reg.FindClass(QStringLiteral("TBusinessPrinters")), false);
        },
        [&reg](const Value& v) {
            BusinessPrinters = HostArg<TBusinessPrinters>(v, reg, "TBusinessPrinters");
        });
}

void RegisterRoutines(Registry& reg)
{
    reg.AddRoutine(
        QStringLiteral("procedure Bitmap32ToJpg(ABitmap32: TBitmap32; const AFileName: string;  AQuality: "
                       "Integer; AHorzRes, AVertRes: Integer);"),
        [](HostCall& hc) {
            // A nil bitmap is rejected here because the call below dereferences it.
            QImage* bitmap = HostArg<QImage>(hc.Arg(0), hc.program->GetRegistry(), "TBitmap32");
            if (!bitmap)
                throw rtl::EAccessViolation(QStringLiteral("Access violation: the bitmap is nil"));
            Bitmap32ToJpg(*bitmap, hc.StringArg(1), int(hc.IntArg(2)), int(hc.IntArg(3)), int(hc.IntArg(4)));
            return Value();
        });
    // The caller frees the picture, as with any object a function makes; nil when the reply is
    // no picture.
    reg.AddRoutine(QStringLiteral("function DownloadImage(const URL: string): TdxGPImage;"),
                   [](HostCall& hc) {
                       // A null image from the download becomes script nil instead of an empty
                       // picture object.
                       QImage picture = DownloadImage(hc.StringArg(0));
                       if (picture.isNull())
                           return Value::Nil();
                       Registry& r = hc.program->GetRegistry();
                       // The picture is moved into a heap copy marked as made by the script.
                       // Register_App_Class installs the TdxGPImage destroy operation that deletes
                       // it as a QImage.
                       return r.Wrap(scripting::MadeByScript(new QImage(std::move(picture))),
                                     r.FindClass(QStringLiteral("TdxGPImage")), false);
                   });
    reg.AddRoutine(
        QStringLiteral("function BuildLayoutButton(AItem: TdxLayoutItem; AAction: TAction): TcxButton;"),
        [](HostCall& hc) {
            return hc.program->GetRegistry().WrapQObject(
                BuildLayoutButton(ObjectArg<TdxLayoutItem>(hc.Arg(0)), ObjectArg<TAction>(hc.Arg(1))));
        });
    reg.AddRoutine(
        QStringLiteral("function BuildLayoutDropDownButton(AItem: TdxLayoutItem;  AActions: array of "
                       "TAction; AFlag: Integer): TcxButton;"),
        [](HostCall& hc) {
            return hc.program->GetRegistry().WrapQObject(
                BuildLayoutDropDownButton(ObjectArg<TdxLayoutItem>(hc.Arg(0)),
                                          scriptbind::ObjectListArg<TAction>(hc.Arg(1)), int(hc.IntArg(2))));
        });
    reg.AddRoutine(
        QStringLiteral("procedure BuildDropDownButton(AButton: TcxButton; AActions: array of TAction);"),
        [](HostCall& hc) {
            BuildDropDownButton(ObjectArg<TcxButton>(hc.Arg(0)),
                                scriptbind::ObjectListArg<TAction>(hc.Arg(1)));
            return Value();
        });
    reg.AddRoutine(QStringLiteral("function BuildLayoutDropDownOperation(AItem: TdxLayoutItem; AOperation: "
                                  "TBaseOperation;  AOwner: TBaseView): TOperationAction;"),
                   [](HostCall& hc) {
                       return hc.program->GetRegistry().WrapQObject(BuildLayoutDropDownOperation(
                           ObjectArg<TdxLayoutItem>(hc.Arg(0)), ObjectArg<TBaseOperation>(hc.Arg(1)),
                           ObjectArg<TBaseView>(hc.Arg(2))));
                   });
    reg.AddRoutine(QStringLiteral("procedure CreateBarPopupMenuSeparator(AOwner: TComponent; ALinks: "
                                  "TdxBarItemLinks; ACaption: string);"),
                   [](HostCall& hc) {
                       // The links are passed by reference below, so nil raises an access
                       // violation first.
                       auto* links =
                           HostArg<TdxBarItemLinks>(hc.Arg(1), hc.program->GetRegistry(), "TdxBarItemLinks");
                       if (!links)
                           throw rtl::EAccessViolation(QStringLiteral("Access violation: the links are nil"));
                       CreateBarPopupMenuSeparator(ObjectArg<QObject>(hc.Arg(0)), *links, hc.StringArg(2));
                       return Value();
                   });
    reg.AddRoutine(
        QStringLiteral("function CreateBarManager(AOwner: TForm): TdxBarManager;"), [](HostCall& hc) {
            return hc.program->GetRegistry().WrapQObject(CreateBarManager(ObjectArg<QWidget>(hc.Arg(0))));
        });
    reg.AddRoutine(
        QStringLiteral("function CreateBar(ABarManager: TdxBarManager; const ACaption: string): TdxBar;"),
        [](HostCall& hc) {
            return hc.program->GetRegistry().WrapQObject(
                CreateBar(ObjectArg<TdxBarManager>(hc.Arg(0)), hc.StringArg(1)));
        });
    reg.AddRoutine(
        QStringLiteral("function BuildAction(AOwner: TActionList; ACaption, AImageName, AHint: string;  "
                       "AOnUpdate, AOnExecute: TNotifyEvent; AShortCut: TShortCut = 0;  ATag: Integer = "
                       "0; AVisible: Boolean = True): TAction;"),
        [](HostCall& hc) {
            // A nil action list is refused before building. The owner argument of the other
            // builders is passed through unchecked.
            auto* list = ObjectArg<TActionList>(hc.Arg(0));
            if (!list)
                throw rtl::EAccessViolation(QStringLiteral("Access violation: the action list is nil"));
            // All arguments are evaluated before BuildAction runs, so an invalid shortcut raises
            // EConvertError and no action is built. The script signature supplies 0, 0 and True
            // when the last three arguments are omitted.
            return hc.program->GetRegistry().WrapQObject(
                BuildAction(list, hc.StringArg(1), hc.StringArg(2), hc.StringArg(3),
                            classbind::NotifyEvent(hc, 4), classbind::NotifyEvent(hc, 5),
                            ShortCutToKeySequence(int(hc.IntArg(6))), int(hc.IntArg(7)), hc.BoolArg(8)));
        });
    reg.AddRoutine(QStringLiteral("function BuildDXButton(AOwner: TComponent; ACaption: string;  AOnClick: "
                                  "TNotifyEvent): TcxButton;"),
                   [](HostCall& hc) {
                       return hc.program->GetRegistry().WrapQObject(BuildDXButton(
                           ObjectArg<QObject>(hc.Arg(0)), hc.StringArg(1), classbind::NotifyEvent(hc, 2)));
                   });
    reg.AddRoutine(QStringLiteral("function BuildDXCheckBox(AOwner: TComponent; ACaption: string; AOnClick: "
                                  "TNotifyEvent; AChecked: Boolean; AColor: TColor): TcxCheckBox;"),
                   [](HostCall& hc) {
                       // The script passes the color as a TColor integer, which is converted to a
                       // GUI color here.
                       return hc.program->GetRegistry().WrapQObject(BuildDXCheckBox(
                           ObjectArg<QObject>(hc.Arg(0)), hc.StringArg(1), classbind::NotifyEvent(hc, 2),
                           hc.BoolArg(3), gui::ColorFromTColor(gui::TColor(hc.IntArg(4)))));
                   });
    reg.AddRoutine(
        QStringLiteral("function DX_InputQuery(const ACaption, APrompt, AEditMask: string; var Value: "
                       "string): Boolean;"),
        [](HostCall& hc) {
            // Var parameter: the current script value seeds the dialog's edit. The result is
            // written back to argument 3 whether or not the query succeeded.
            QString value = hc.StringArg(3);
            const bool ok = DX_InputQuery(hc.StringArg(0), hc.StringArg(1), hc.StringArg(2), value);
            hc.SetArg(3, Value::String(value));
            return Value::Boolean(ok);
        });
    reg.AddRoutine(
        QStringLiteral("function DX_SelectQuery(const ACaption: string; ASource: TStrings; var Index: "
                       "Integer): Boolean;"),
        [](HostCall& hc) {
            // TStrings goes through HostConv, and nil is refused because the dialog takes it by
            // reference.
            auto* source = HostConv<rtl::TStrings*>::From(hc.Arg(1), hc.program->GetRegistry());
            if (!source)
                throw rtl::EAccessViolation(QStringLiteral("Access violation: the source list is nil"));
            // The index is a var parameter, read in and written back to argument 2 after the
            // dialog regardless of the returned flag.
            int index = int(hc.IntArg(2));
            const bool ok = DX_SelectQuery(hc.StringArg(0), *source, index);
            hc.SetArg(2, Value::Integer(index));
            return Value::Boolean(ok);
        });
    reg.AddRoutine(QStringLiteral("function  ProgressForm(): TProgressForm;"),
                   [](HostCall& hc) { return hc.program->GetRegistry().WrapQObject(ProgressForm()); });
    reg.AddRoutine(QStringLiteral("function ReporterDialog: TReporterSelectDialog;"),
                   [](HostCall& hc) { return hc.program->GetRegistry().WrapQObject(ReporterDialog()); });
}

} // namespace

namespace classbind {

// Turns the script event at the given argument index into a C++ callback. Exceptions thrown by the
// script handler go to the application core's handler when one exists, and otherwise only produce
// a warning.
std::function<void(QObject*)> NotifyEvent(HostCall& hc, int index)
{
    return scriptbind::ScriptNotifyEvent(hc.program, hc.Arg(index),
                                         [](QObject* sender, const std::exception& e) {
                                             if (AppCore)
                                                 AppCore->HandleException(sender, e);
                                             else
                                                 qWarning("Script event failed: %s", e.what());
                                         });
}

Value WrapMember(Registry& reg, QObject* AOwner, void* AMember, const char* scriptClass)
{
    // A missing owner or member yields nil instead of a wrapper.
    if (!AOwner || !AMember)
        return Value::Nil();
    // The marker property name is built from the member's address in decimal, for example a member
    // at 0x1000 gives "ozyScriptMember4096". This gives one marker per member on each owner.
    const QByteArray mark = "ozyScriptMember" + QByteArray::number(quintptr(AMember));
    // The marker ensures the destroyed connection is made only once, however many times the same
    // member is wrapped.
    if (!AOwner->property(mark.constData()).toBool()) {
        AOwner->setProperty(mark.constData(), true);
        // When the owner is destroyed, the registry is told the member's address is gone, since
        // the member is not a QObject and cannot signal this itself.
        QObject::connect(AOwner, &QObject::destroyed, [AMember] { Registry::ObjectDestroyed(AMember); });
    }
    return reg.Wrap(AMember, reg.FindClass(QString::fromLatin1(scriptClass)), false);
}

} // namespace classbind

void Register_App_Class(pascal::Registry& reg)
{
    // Repeat calls return at once, so constants, variables and routines are never added twice.
    if (!reg.FirstRegistration(QStringLiteral("IMPORT_App_Class")))
        return;
    // Dependencies are registered first because the class lookups and conversions below need their
    // classes to exist.
    RegisterFrameworkScriptTypes(reg);
    // The visual class library's members, which this namespace's widgets are used through.
    scripting::RegisterPlatformWidgets(reg);
    reg.BeginNamespace(QStringLiteral("App_Class"));

    reg.AddConstant(QStringLiteral("sIconArrowLeft"), QStringLiteral("left.ico"));
    reg.AddConstant(QStringLiteral("sIconArrowRight"), QStringLiteral("right.ico"));
    // Unlike the other constants, this value comes from a function call at registration time.
    reg.AddConstant(QStringLiteral("sDefaultPrinter"), DefaultBusinessPrinterKind());
    reg.AddConstant(QStringLiteral("sInterfaceSection"), QStringLiteral("InterfaceSection"));
    reg.AddConstant(QStringLiteral("sPrinterSection"), QStringLiteral("BusinessPrinters"));
    reg.AddConstant(QStringLiteral("sReporterPrinterSection"), QStringLiteral("ReporterPrinter"));

    // Classes that are no QObject convert through their C++ type.
    reg.SetClassType(reg.FindClass(QStringLiteral("TFileCursorList")),
                     std::type_index(typeid(TFileCursorList)));
    reg.SetClassType(reg.FindClass(QStringLiteral("TBusinessPrinters")),
                     std::type_index(typeid(TBusinessPrinters)));
    reg.SetClassType(reg.FindClass(QStringLiteral("TTableViewPopupMenuWrapper")),
                     std::type_index(typeid(TTableViewPopupMenuWrapper)));
    reg.SetClassType(reg.FindClass(QStringLiteral("TWrapInfo")), std::type_index(typeid(TWrapInfo)));
    reg.SetClassType(reg.FindClass(QStringLiteral("TdxBarItemLinks")),
                     std::type_index(typeid(TdxBarItemLinks)));
    reg.SetClassType(reg.FindClass(QStringLiteral("TBitmap32")), std::type_index(typeid(QImage)));
    // The destroy operation is set only if the class exists and has none yet, so an existing one
    // is kept. It deletes the object as a QImage, which matches how DownloadImage allocates it.
    if (ClassInfo* picture = reg.FindClass(QStringLiteral("TdxGPImage")); picture && !picture->ops.destroy)
        picture->ops.destroy = scripting::ScriptFree(QStringLiteral("TdxGPImage"),
                                                     [](void* p) { delete static_cast<QImage*>(p); });

    // Variables, routines and members come last because their conversions depend on the class
    // types linked above.
    RegisterVariables(reg);
    RegisterRoutines(reg);
    classbind::RegisterClassMembers(reg);
}

// Registers into the process-wide global registry. The FirstRegistration guard makes repeated
// initialization harmless.
void InitializeIMPORT_App_Class()
{
    Register_App_Class(pascal::Registry::Global());
}
