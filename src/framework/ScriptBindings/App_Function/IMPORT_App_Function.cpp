/*
 * Binds the App_Function routines to the Pascal script engine so that scripts can call them by
 * their declared signatures. Each lambda unpacks HostCall arguments by position, calls the
 * matching global routine and converts the result back into a Value. Var parameters are read
 * before the call and written back with SetArg after it. Nil object arguments that the routine
 * would dereference raise EAccessViolation. Widgets built for a script are marked as
 * script-created and wrapped under a script class. Register_App_Function runs once per registry:
 * it adds the shared types and widget classes first, then this namespace's routines in three
 * groups.
 */
#include "framework/ScriptBindings/App_Function/IMPORT_App_Function.h"

#include "framework/App_Function/App_Function.h"
#include "framework/App_Function/views/FunctionControls.h"
#include "framework/App_Function/views/FunctionDialogs.h"
#include "framework/ScriptBindings/App_Function/ScriptPointers.h"
#include "framework/ScriptBindings/Controls/views/PlatformWidgets.h"
#include "framework/ScriptBindings/ScriptTypes/ScriptTypes.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/pascal/HostArgs.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Cp936.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Strings.h"
#include "platform/scripting/ScriptOwnership.h"

#include <QFont>
#include <QGroupBox>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

using namespace pascal;

// Shortcut to the registry of the program making the call, which is used to find classes and wrap
// objects.
Registry& Reg(HostCall& hc)
{
    return hc.program->GetRegistry();
}

// A widget made for a script, seen as the script class the declaration names; the script may free it.
Value WrapAs(HostCall& hc, QObject* object, const char* scriptClass)
{
    scripting::MarkScriptCreated(object);
    return Reg(hc).Wrap(object, Reg(hc).FindClass(QString::fromLatin1(scriptClass)), true);
}

// A script's progress handler as the routine's callback; AAbort is a var parameter.
TOnProgress ProgressHandler(HostCall& hc, int index)
{
    // Only a bound method value with a box becomes a callback; any other value yields an empty
    // TOnProgress, so Compress and Decompress get no callback.
    Value handler = hc.Arg(index);
    if (handler.kind != ValueKind::Method || !handler.box)
        return {};
    Program* program = hc.program;
    // The program and handler are captured by value, so the callback may only be called while that
    // program is alive.
    return [program, handler](int BlockCount, int BlockIndex, bool& Abort) {
        // Abort is copied into a boxed Boolean and passed by reference, so the script can set it.
        // A nonzero result is copied back into the caller's Abort, which lets the script stop the
        // block loop.
        Value abort = Value::Boolean(Abort);
        program->Invoke(handler,
                        {Value::Integer(BlockCount), Value::Integer(BlockIndex), Value::Reference(&abort)});
        Abort = abort.intValue != 0;
    };
}

QIODevice* StreamArg(HostCall& hc, int index, const QString& what)
{
    // A nil or missing stream raises EAccessViolation with the given label, so Compress and
    // Decompress never dereference a null device.
    QIODevice* stream = QObjectArg<QIODevice>(hc.Arg(index), what);
    if (!stream)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: %1 is nil").arg(what));
    return stream;
}

// CreateControl makes the plain controls it knows; another class is refused by name.
QWidget* NewControl(const QString& scriptClass)
{
    // The class name is matched case-insensitively. For example, "TLabel" becomes "tlabel" and
    // gives a QLabel. An exact name is needed, so a class derived from TLabel gets nullptr, and
    // CreateControl turns that into EInvalidOperation.
    const QString name = scriptClass.toLower();
    if (name == QLatin1String("tlabel"))
        return new QLabel;
    if (name == QLatin1String("tedit"))
        return new QLineEdit;
    if (name == QLatin1String("tbutton"))
        return new QPushButton;
    if (name == QLatin1String("tgroupbox"))
        return new QGroupBox;
    // A form is a parentless top-level window; AdoptControl later decides its parent.
    if (name == QLatin1String("tform"))
        return new QWidget(nullptr, Qt::Window);
    return nullptr;
}

// General routines. In each binding, hc.Arg(i) is the i-th declared parameter counted from 0, and
// a lambda with typed parameters lets BindFunction convert the arguments.
void RegisterRoutines(Registry& reg)
{
    reg.AddRoutine(QStringLiteral("procedure EnumDataSet(ADataSet: TDataSet; AEnumProc: TDatasetEnumProc; "
                                  "AParam: Variant);"),
                   BindFunction([](HostCall& hc) {
                       auto* table = QObjectArg<da::TDADataTable>(hc.Arg(0), QStringLiteral("EnumDataSet"));
                       // The script's Value for AParam is kept as it is and handed back unchanged
                       // to each callback. EnumDataSet only receives its QVariant copy, and the
                       // lambda ignores that copy.
                       Value proc = hc.Arg(1);
                       Value param = hc.Arg(2);
                       Program* program = hc.program;
                       TDatasetEnumProc each;
                       // If AEnumProc is not a bound method, `each` stays empty and EnumDataSet
                       // gets no per-row callback.
                       if (proc.kind == ValueKind::Method && proc.box)
                           each = [program, proc, param](da::TDADataTable* ADataSet, const QVariant&) {
                               // Each dataset given to the callback is wrapped again through the
                               // registry, so the script sees a TDataSet object.
                               program->Invoke(proc, {program->GetRegistry().WrapQObject(ADataSet), param});
                           };
                       ::EnumDataSet(table, each, ToVariant(param));
                       return Value();
                   }));
    reg.AddRoutine(QStringLiteral("function DamerauLevenshteinDistance(const Str1, Str2: string): Integer;"),
                   BindFunction([](QString a, QString b) { return ::DamerauLevenshteinDistance(a, b); }));
    reg.AddRoutine(
        QStringLiteral(
            "function StringSimilarityRatio(const Str1, Str2: string; IgnoreCase: Boolean): Double;"),
        BindFunction(
            [](QString a, QString b, bool ignoreCase) { return ::StringSimilarityRatio(a, b, ignoreCase); }));
    reg.AddRoutine(
        QStringLiteral("function MakeMethod(ACode: Pointer): TMethod;"),
        BindFunction([](HostCall& hc) { return scriptargs::ScriptPointers::MakeMethod(hc.Arg(0)); }));
    reg.AddRoutine(QStringLiteral("function GetTempFile(APrefix: string): string; overload;"),
                   BindFunction([](QString prefix) { return ::GetTempFile(prefix); }));
    reg.AddRoutine(QStringLiteral("function GetTempFile(ATempPath, APrefix: string): string; overload;"),
                   BindFunction([](QString path, QString prefix) { return ::GetTempFile(path, prefix); }));
    reg.AddRoutine(QStringLiteral("function GetTempDirectory(): string;"),
                   BindFunction([] { return ::GetTempDirectory(); }));
    reg.AddRoutine(QStringLiteral("function DelDirectory(const Source: string): Integer;"),
                   BindFunction([](QString source) { return ::DelDirectory(source); }));
    reg.AddRoutine(
        QStringLiteral("function SelectFile(const AFilter: string; var AFileName: string): Boolean;"),
        BindFunction([](HostCall& hc) {
            // AFileName is a var parameter. Its current text is the dialog's starting value, and
            // the chosen name is written back whatever the result.
            QString fileName = hc.StringArg(1);
            const bool ok = ::SelectFile(hc.StringArg(0), fileName);
            hc.SetArg(1, Value::String(fileName));
            return Value::Boolean(ok);
        }));
    reg.AddRoutine(QStringLiteral("function RefString(const S: string): Pointer;"),
                   BindFunction([](QString s) { return scriptargs::ScriptPointers::RefString(s); }));
    reg.AddRoutine(QStringLiteral("procedure ReleaseString(P: Pointer);"), BindFunction([](HostCall& hc) {
                       scriptargs::ScriptPointers::ReleaseString(hc.Arg(0));
                       return Value();
                   }));
    reg.AddRoutine(QStringLiteral("procedure Compress(Source, Dest: TStream; BlockSize: Integer; "
                                  "OnProgress: TOnProgress = nil);"),
                   BindFunction([](HostCall& hc) {
                       // Both streams are checked before any work begins. BlockSize is narrowed to
                       // int, and OnProgress is argument 3 and may be nil.
                       QIODevice* source = StreamArg(hc, 0, QStringLiteral("Compress: Source"));
                       QIODevice* dest = StreamArg(hc, 1, QStringLiteral("Compress: Dest"));
                       ::Compress(*source, *dest, int(hc.IntArg(2)), ProgressHandler(hc, 3));
                       return Value();
                   }));
    reg.AddRoutine(
        QStringLiteral("procedure Decompress(Source, Dest: TStream; OnProgress: TOnProgress = nil);"),
        BindFunction([](HostCall& hc) {
            QIODevice* source = StreamArg(hc, 0, QStringLiteral("Decompress: Source"));
            QIODevice* dest = StreamArg(hc, 1, QStringLiteral("Decompress: Dest"));
            ::Decompress(*source, *dest, ProgressHandler(hc, 2));
            return Value();
        }));
    reg.AddRoutine(QStringLiteral("procedure ShowOK(Msg: string);"),
                   BindFunction([](QString m) { ::ShowOK(m); }));
    reg.AddRoutine(QStringLiteral("procedure ShowHelp(Content: string);"),
                   BindFunction([](QString m) { ::ShowHelp(m); }));
    reg.AddRoutine(QStringLiteral("procedure ShowAbout(Content: string);"),
                   BindFunction([](QString m) { ::ShowAbout(m); }));
    reg.AddRoutine(QStringLiteral("procedure ShowWarning(Msg: string);"),
                   BindFunction([](QString m) { ::ShowWarning(m); }));
    reg.AddRoutine(QStringLiteral("procedure ShowError(Msg: string);"),
                   BindFunction([](QString m) { ::ShowError(m); }));
    reg.AddRoutine(QStringLiteral("function ShowYesNo(Msg: string; YesOrNo: Boolean = True): Boolean;"),
                   BindFunction([](QString m, bool yes) { return ::ShowYesNo(m, yes); }));
    reg.AddRoutine(QStringLiteral("function ShowYesNoCancel(Msg: string): Integer;"),
                   BindFunction([](QString m) { return ::ShowYesNoCancel(m); }));
    reg.AddRoutine(
        QStringLiteral("function ShowSave(ATitle, AFilter: string; var AFileName: string; ADefaultExt: "
                       "string = 'xls'): Boolean;"),
        BindFunction([](HostCall& hc) {
            // AFileName is argument 2 here because ATitle and AFilter come first. It is passed in
            // and written back like SelectFile's AFileName.
            QString fileName = hc.StringArg(2);
            // ADefaultExt is argument 3. The declaration gives it the default 'xls' for scripts
            // that leave it out.
            const bool ok = ::ShowSave(hc.StringArg(0), hc.StringArg(1), fileName, hc.StringArg(3));
            hc.SetArg(2, Value::String(fileName));
            return Value::Boolean(ok);
        }));
    reg.AddRoutine(
        QStringLiteral("function ShowOpen(ATitle, AFilter: string; var AFileName: string): Boolean;"),
        BindFunction([](HostCall& hc) {
            QString fileName = hc.StringArg(2);
            const bool ok = ::ShowOpen(hc.StringArg(0), hc.StringArg(1), fileName);
            hc.SetArg(2, Value::String(fileName));
            return Value::Boolean(ok);
        }));
    reg.AddRoutine(QStringLiteral("function AlreadyRunning(): Boolean;"),
                   BindFunction([] { return ::AlreadyRunning(); }));
    reg.AddRoutine(QStringLiteral("procedure AllowProgramTwiceOpen();"),
                   BindFunction([] { ::AllowProgramTwiceOpen(); }));
    reg.AddRoutine(QStringLiteral("function StrToXML(const s: string): string;"),
                   BindFunction([](QString s) { return ::StrToXML(s); }));
    reg.AddRoutine(
        QStringLiteral("procedure GetComponents(Owner: TComponent; ClassRef: TClass; List: TStrings; "
                       "Skip: TComponent);"),
        BindFunction([](HostCall& hc) {
            const QString what = QStringLiteral("GetComponents");
            QObject* owner = QObjectArg<QObject>(hc.Arg(0), what);
            // ClassRef counts only when it really is a class reference; anything else, nil
            // included, leaves `wanted` null, and every component is then kept.
            auto* wanted =
                hc.Arg(1).kind == ValueKind::ClassRef ? static_cast<ClassInfo*>(hc.Arg(1).address) : nullptr;
            // List is converted through the registry and must not be nil, but Owner and Skip may
            // be nil and are passed through to GetComponents.
            auto* list = HostConv<rtl::TStrings*>::From(hc.Arg(2), Reg(hc));
            QObject* skip = QObjectArg<QObject>(hc.Arg(3), what);
            if (!list)
                throw rtl::EAccessViolation(QStringLiteral("Access violation: GetComponents: List is nil"));
            // The class test is the script's: every object, then those whose script class
            // derives from ClassRef.
            rtl::TStringList found;
            ::GetComponents(owner, &QObject::staticMetaObject, found, skip);
            // The whole clear-and-refill runs inside one BeginUpdate/EndUpdate pair. The list is
            // emptied even when nothing matches.
            list->BeginUpdate();
            list->Clear();
            for (int i = 0; i < found.Count(); ++i) {
                // Each object is wrapped to learn its script class. For example, with ClassRef
                // TButton, a component that wraps as TButton or a subclass is kept and a TLabel is
                // dropped. An object that wraps to no box is dropped whenever a class is given.
                Value v = Reg(hc).WrapQObject(found.Objects(i));
                if (!wanted || (v.box && v.Host()->cls->inheritsFrom(wanted)))
                    list->AddObject(found.Strings(i), found.Objects(i));
            }
            list->EndUpdate();
            return Value();
        }));
    reg.AddRoutine(QStringLiteral("function RMB(Num: Currency): string;"),
                   BindFunction([](rtl::Currency num) { return ::RMB(num); }));
}

// Control builders: each creates a widget, puts it under AOwner and AParent with the ABounds
// rectangle, and returns it wrapped as the declared script class.
void RegisterControlRoutines(Registry& reg)
{
    reg.AddRoutine(
        QStringLiteral("function CreateLabel(AOwner: TComponent; AParent: TWinControl; const ATitle: "
                       "string; ABounds: TRect): TLabel;"),
        BindFunction([](HostCall& hc) {
            const QString what = QStringLiteral("CreateLabel");
            // The result is always wrapped as TLabel, whatever type CreateLabel builds.
            return WrapAs(hc,
                          ::CreateLabel(QObjectArg<QObject>(hc.Arg(0), what),
                                        QObjectArg<QWidget>(hc.Arg(1), what), hc.StringArg(2),
                                        RectArg(hc.Arg(3))),
                          "TLabel");
        }));
    reg.AddRoutine(
        QStringLiteral("function CreateControl(AOwner: TComponent; AParent: TWinControl; AClass: "
                       "TControlClass; ABounds: TRect): TControl;"),
        BindFunction([](HostCall& hc) {
            const QString what = QStringLiteral("CreateControl");
            QObject* owner = QObjectArg<QObject>(hc.Arg(0), what);
            QWidget* parent = QObjectArg<QWidget>(hc.Arg(1), what);
            auto* cls =
                hc.Arg(2).kind == ValueKind::ClassRef ? static_cast<ClassInfo*>(hc.Arg(2).address) : nullptr;
            // AClass is required, unlike the owner and parent, which may be nil and are passed
            // through.
            if (!cls)
                throw rtl::EAccessViolation(QStringLiteral("Access violation: CreateControl: AClass is nil"));
            // The widget is chosen by the script class's own name, and the wrapper below uses that
            // same ClassInfo. The script therefore gets back exactly the class it asked for.
            QWidget* control = NewControl(cls->name);
            if (!control)
                throw rtl::EInvalidOperation(
                    QStringLiteral("CreateControl: controls of class %1 cannot be created this way")
                        .arg(cls->name));
            ::AdoptControl(control, owner, parent, RectArg(hc.Arg(3)));
            // MadeByScript marks the control so that the script may free it, as WrapAs does for
            // the other builders.
            return Reg(hc).Wrap(scripting::MadeByScript(control), cls, true);
        }));
    reg.AddRoutine(
        QStringLiteral("function CreateForm(AOwner: TComponent; AParent: TWinControl; const ATitle: "
                       "string; ABounds: TRect; ABorderStyle: TBorderStyle): TForm;"),
        BindFunction([](HostCall& hc) {
            const QString what = QStringLiteral("CreateForm");
            return WrapAs(hc,
                          ::CreateForm(QObjectArg<QObject>(hc.Arg(0), what),
                                       QObjectArg<QWidget>(hc.Arg(1), what), hc.StringArg(2),
                                       RectArg(hc.Arg(3)), TFormBorderStyle(hc.IntArg(4))),
                          "TForm");
        }));
    reg.AddRoutine(
        QStringLiteral("function CreateEdit(AOwner: TComponent; AParent: TWinControl; ABounds: TRect): "
                       "TEdit;"),
        BindFunction([](HostCall& hc) {
            const QString what = QStringLiteral("CreateEdit");
            return WrapAs(hc,
                          ::CreateEdit(QObjectArg<QObject>(hc.Arg(0), what),
                                       QObjectArg<QWidget>(hc.Arg(1), what), RectArg(hc.Arg(2))),
                          "TEdit");
        }));
    reg.AddRoutine(
        QStringLiteral("function CreateButton(AOwner: TComponent; AParent: TWinControl; const ATitle: "
                       "string; ABounds: TRect): TButton;"),
        BindFunction([](HostCall& hc) {
            const QString what = QStringLiteral("CreateButton");
            return WrapAs(hc,
                          ::CreateButton(QObjectArg<QObject>(hc.Arg(0), what),
                                         QObjectArg<QWidget>(hc.Arg(1), what), hc.StringArg(2),
                                         RectArg(hc.Arg(3))),
                          "TButton");
        }));
    reg.AddRoutine(
        QStringLiteral("function CreateGroupBox(AOwner: TComponent; AParent: TWinControl; const ATitle: "
                       "string; ABounds: TRect): TGroupBox;"),
        BindFunction([](HostCall& hc) {
            const QString what = QStringLiteral("CreateGroupBox");
            return WrapAs(hc,
                          ::CreateGroupBox(QObjectArg<QObject>(hc.Arg(0), what),
                                           QObjectArg<QWidget>(hc.Arg(1), what), hc.StringArg(2),
                                           RectArg(hc.Arg(3))),
                          "TGroupBox");
        }));
}

// Settings, pinyin, workstation and text routines.
void RegisterTextRoutines(Registry& reg)
{
    // Shared by ReadFromIni and WriteToIni. It unpacks a plain (non-QObject) TIniFile argument and
    // raises if it is nil.
    auto iniArg = [](HostCall& hc, int index, const QString& what) {
        auto* ini = PlainArg<rtl::TIniFile>(hc.Arg(index), Reg(hc), QStringLiteral("TIniFile"), what);
        if (!ini)
            throw rtl::EAccessViolation(QStringLiteral("Access violation: %1: IniFile is nil").arg(what));
        return ini;
    };
    reg.AddRoutine(
        QStringLiteral("procedure ReadFromIni(Self: TPersistent; IniFile: TIniFile; const Section: string);"),
        BindFunction([iniArg](HostCall& hc) {
            const QString what = QStringLiteral("ReadFromIni");
            QObject* self = QObjectArg<QObject>(hc.Arg(0), what);
            // The ini file is checked before Self, so a nil IniFile raises even when Self is nil.
            rtl::TIniFile* ini = iniArg(hc, 1, what);
            // A nil Self is skipped without error, so the section is neither read nor written.
            if (self)
                ::ReadFromIni(self, *ini, hc.StringArg(2));
            return Value();
        }));
    reg.AddRoutine(
        QStringLiteral("procedure WriteToIni(Self: TPersistent; IniFile: TIniFile; const Section: string);"),
        BindFunction([iniArg](HostCall& hc) {
            const QString what = QStringLiteral("WriteToIni");
            QObject* self = QObjectArg<QObject>(hc.Arg(0), what);
            rtl::TIniFile* ini = iniArg(hc, 1, what);
            if (self)
                ::WriteToIni(self, *ini, hc.StringArg(2));
            return Value();
        }));
    // PChar arguments: the code page 936 bytes of the text, zero-terminated.
    reg.AddRoutine(QStringLiteral("function GetPyOfHz(HzChar: PChar): string;"),
                   BindFunction([](QString hz) { return ::GetPyOfHz(rtl::ToGBK(hz).constData()); }));
    reg.AddRoutine(QStringLiteral("function GetPyHeadOfHz(HzChar: PChar): string;"),
                   BindFunction([](QString hz) { return ::GetPyHeadOfHz(rtl::ToGBK(hz).constData()); }));
    reg.AddRoutine(QStringLiteral("function GetPyHeadOfHzs(HzChars: string): string;"),
                   BindFunction([](QString hz) { return ::GetPyHeadOfHzs(hz); }));
    reg.AddRoutine(QStringLiteral("function GetPyOfHzs(HzChars, Seperator: string): string;"),
                   BindFunction([](QString hz, QString sep) { return ::GetPyOfHzs(hz, sep); }));
    // A character beyond one byte is double-byte by the same rule (its value is above 128).
    reg.AddRoutine(QStringLiteral("function IsDouByte(C: Char): Boolean;"), BindFunction([](QChar c) {
                       // A character above U+00FF counts as double-byte without the native call.
                       // For example, U+4E2D gives True at once, while 'A' (0x41) goes to
                       // IsDouByte as the byte 0x41.
                       return c.unicode() > 0xFF || ::IsDouByte(char(c.unicode()));
                   }));
    reg.AddRoutine(QStringLiteral("function GetPY(AStr: WideString): string;"),
                   BindFunction([](QString s) { return ::GetPY(s); }));
    reg.AddRoutine(QStringLiteral("function GetLocalName(): string;"),
                   BindFunction([] { return ::GetLocalName(); }));
    reg.AddRoutine(QStringLiteral("function GetLocalIP: string;"),
                   BindFunction([] { return ::GetLocalIP(); }));
    reg.AddRoutine(QStringLiteral("function GetNetBIOSAddress: string;"),
                   BindFunction([] { return ::GetNetBIOSAddress(); }));
    reg.AddRoutine(QStringLiteral("function Inch2Cm(const Inch: Extended): Extended;"),
                   BindFunction([](double inch) { return ::Inch2Cm(inch); }));
    reg.AddRoutine(QStringLiteral("function Cm2Inch(const Cm: Extended): Extended;"),
                   BindFunction([](double cm) { return ::Cm2Inch(cm); }));
    reg.AddRoutine(QStringLiteral("procedure GetJpgResolution(JPGFile: string; var HorzRes, VertRes: Word);"),
                   BindFunction([](HostCall& hc) {
                       // Both outputs start at 0 and are always written back, so the script gets 0
                       // for any value GetJpgResolution leaves unset.
                       quint16 horz = 0, vert = 0;
                       ::GetJpgResolution(hc.StringArg(0), horz, vert);
                       hc.SetArg(1, Value::Integer(horz));
                       hc.SetArg(2, Value::Integer(vert));
                       return Value();
                   }));
    reg.AddRoutine(QStringLiteral("procedure SetJpgResolution(JPGFile: string; dpix, dpiy: Word);"),
                   BindFunction([](QString file, int dpix, int dpiy) {
                       ::SetJpgResolution(file, quint16(dpix), quint16(dpiy));
                   }));
    reg.AddRoutine(QStringLiteral("function GetCmdLineParam(const Param: string): string;"),
                   BindFunction([](QString p) { return ::GetCmdLineParam(p); }));
    reg.AddRoutine(
        QStringLiteral("function GetTextWidth(const AText: string; AFont: TFont): Integer;"),
        BindFunction([](HostCall& hc) {
            auto* font =
                PlainArg<QFont>(hc.Arg(1), Reg(hc), QStringLiteral("TFont"), QStringLiteral("GetTextWidth"));
            // The font is a plain TFont object. A nil font raises instead of falling back to a
            // default font.
            if (!font)
                throw rtl::EAccessViolation(QStringLiteral("Access violation: GetTextWidth: AFont is nil"));
            return Value::Integer(::GetTextWidth(hc.StringArg(0), *font));
        }));
    reg.AddRoutine(QStringLiteral("function HexToString(str: string): string;"),
                   BindFunction([](QString s) { return ::HexToString(s); }));
    reg.AddRoutine(QStringLiteral("function StringToHex(str: string): string;"),
                   BindFunction([](QString s) { return ::StringToHex(s); }));
    reg.AddRoutine(QStringLiteral("function GetCharCount(const AText: string): Integer;"),
                   BindFunction([](QString s) { return ::GetCharCount(s); }));
    reg.AddRoutine(QStringLiteral("function StringListToArray(Source: TStrings): TStringDynArray;"),
                   BindFunction([](rtl::TStrings* source) {
                       // A nil list raises and does not yield an empty array.
                       if (!source)
                           throw rtl::EAccessViolation(
                               QStringLiteral("Access violation: StringListToArray: Source is nil"));
                       return ::StringListToArray(*source);
                   }));
    reg.AddRoutine(
        QStringLiteral(
            "function DelimitedTextToArray(DelimitedText: string; Delimiter: Char=';'): TStringDynArray;"),
        BindFunction([](QString text, QChar delimiter) { return ::DelimitedTextToArray(text, delimiter); }));
    reg.AddRoutine(QStringLiteral("procedure PlaceFormBelowControl(ATarget: TForm; AControl: TControl);"),
                   BindFunction([](HostCall& hc) {
                       const QString what = QStringLiteral("PlaceFormBelowControl");
                       QWidget* target = QObjectArg<QWidget>(hc.Arg(0), what);
                       // Only ATarget must be non-nil; a nil AControl is passed on to
                       // PlaceFormBelowControl.
                       if (!target)
                           throw rtl::EAccessViolation(
                               QStringLiteral("Access violation: PlaceFormBelowControl: ATarget is nil"));
                       ::PlaceFormBelowControl(target, QObjectArg<QWidget>(hc.Arg(1), what));
                       return Value();
                   }));
}

} // namespace

void Register_App_Function(pascal::Registry& reg)
{
    // The name is the registry's once-only key, so later calls for the same registry return here.
    if (!reg.FirstRegistration(QStringLiteral("IMPORT_App_Function")))
        return;
    // The shared framework types and the widget classes come before BeginNamespace, so the
    // declarations below can name TDataSet, TStrings, TForm and the other types they use.
    RegisterFrameworkScriptTypes(reg);
    // The visual class library's members, which this namespace's widgets are used through.
    scripting::RegisterPlatformWidgets(reg);
    reg.BeginNamespace(QStringLiteral("App_Function"));
    // In the order of the declarations: the general routines, the control builders, then the
    // settings, pinyin, workstation and text routines.
    RegisterRoutines(reg);
    RegisterControlRoutines(reg);
    RegisterTextRoutines(reg);
}

void InitializeIMPORT_App_Function()
{
    // Adds the namespace to the global registry that all scripts compile against.
    Register_App_Function(pascal::Registry::Global());
}
