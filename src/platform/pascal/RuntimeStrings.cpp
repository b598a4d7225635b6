// TStrings / TStringList for scripts, bound to the class library's string list.
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Ownership.h"
#include "platform/rtl/Strings.h"

namespace pascal {

namespace {

// A script frees only the lists it made: one the application hands out (a data's attributes,
// a list box's items) stays the application's.
std::function<void(void*)> FreeScriptList(const QString& className)
{
    // ReleaseScriptMade tells whether p was marked by MarkScriptMade, as TStringList.Create does
    // at 122. When it was not, RaiseNotScriptMade gets the class name captured for this class.
    return [className](void* p) {
        if (!ReleaseScriptMade(p))
            RaiseNotScriptMade(className);
        // The pointer is cast back to rtl::TStrings*, the same type Create converts to before
        // marking it.
        delete static_cast<rtl::TStrings*>(p);
    };
}

} // namespace

// Registers TStrings and then TStringList, whose parent is TStrings, so script TStringList objects
// also get every method and property bound on TStrings.
void installStringList(Registry& reg)
{
    // The namespace is opened before both AddClass calls, so both classes are declared in Classes.
    reg.BeginNamespace(QStringLiteral("Classes"));
    using SL = rtl::TStrings;
    HostClassOps ops;
    // Each class gets its own deleter carrying its own name, so the reported name is that of the
    // class registered with it.
    ops.destroy = FreeScriptList(QStringLiteral("TStrings"));
    auto strings = reg.AddClass(QStringLiteral("TStrings"), QStringLiteral("TPersistent"), ops);
    // Every TStrings method below takes self as SL*. The TStringList methods at 125 to 145 cast it
    // down to L*, which assumes the object behind a TStringList script value is an
    // rtl::TStringList.
    reg.SetClassType(strings.Info(), std::type_index(typeid(rtl::TStrings)));
    // Each property is added after the accessor methods named in its read and write clauses.
    // Strings is marked as the default property, so a script's L[i] reads and writes Strings[i].
    strings
        .AddMethod("function Add(const S: string): Integer; virtual;",
                   BindMethod([](SL* l, QString s) { return l->Add(s); }))
        .AddMethod("procedure Append(const S: string);", BindMethod([](SL* l, QString s) { l->Append(s); }))
        .AddMethod("procedure Insert(Index: Integer; const S: string); virtual;",
                   BindMethod([](SL* l, int i, QString s) { l->Insert(i, s); }))
        .AddMethod("procedure Delete(Index: Integer); virtual;",
                   BindMethod([](SL* l, int i) { l->Delete(i); }))
        .AddMethod("procedure Clear; virtual;", BindMethod([](SL* l) { l->Clear(); }))
        .AddMethod("function IndexOf(const S: string): Integer; virtual;",
                   BindMethod([](SL* l, QString s) { return l->IndexOf(s); }))
        .AddMethod("function IndexOfName(const Name: string): Integer;",
                   BindMethod([](SL* l, QString s) { return l->IndexOfName(s); }))
        .AddMethod("procedure AddStrings(Strings: TStrings);", BindMethod([](SL* l, SL* o) {
                       // A nil argument makes AddStrings do nothing instead of dereferencing it.
                       if (o)
                           l->AddStrings(*o);
                   }))
        .AddMethod("procedure Assign(Source: TPersistent);", BindMethod([](SL* l, SL* o) {
                       // Assign is declared with a TPersistent parameter but is bound as SL*, and
                       // nil is ignored here as in AddStrings.
                       if (o)
                           l->Assign(*o);
                   }))
        .AddMethod("procedure Exchange(Index1, Index2: Integer);",
                   BindMethod([](SL* l, int a, int b) { l->Exchange(a, b); }))
        .AddMethod("procedure Move(CurIndex, NewIndex: Integer);",
                   BindMethod([](SL* l, int a, int b) { l->Move(a, b); }))
        .AddMethod("procedure BeginUpdate;", BindMethod([](SL* l) { l->BeginUpdate(); }))
        .AddMethod("procedure EndUpdate;", BindMethod([](SL* l) { l->EndUpdate(); }))
        .AddMethod("function TStrings_GetCount: Integer;", BindMethod([](SL* l) { return l->Count(); }))
        .AddProperty("property Count: Integer read TStrings_GetCount")
        .AddMethod("function TStrings_GetStrings(Index: Integer): string;",
                   BindMethod([](SL* l, int i) { return l->Strings(i); }))
        .AddMethod("procedure TStrings_PutStrings(Index: Integer; const Value: string);",
                   BindMethod([](SL* l, int i, QString s) { l->SetStrings(i, s); }))
        .AddProperty("property Strings[Index: Integer]: string read TStrings_GetStrings write "
                     "TStrings_PutStrings; default;")
        .AddMethod("function TStrings_GetNames(Index: Integer): string;",
                   BindMethod([](SL* l, int i) { return l->Names(i); }))
        .AddProperty("property Names[Index: Integer]: string read TStrings_GetNames")
        .AddMethod("function TStrings_GetValueFromIndex(Index: Integer): string;",
                   BindMethod([](SL* l, int i) { return l->ValueFromIndex(i); }))
        .AddMethod("procedure TStrings_PutValueFromIndex(Index: Integer; const Value: string);",
                   BindMethod([](SL* l, int i, QString s) { l->SetValueFromIndex(i, s); }))
        .AddProperty("property ValueFromIndex[Index: Integer]: string read TStrings_GetValueFromIndex write "
                     "TStrings_PutValueFromIndex")
        .AddMethod("function TStrings_GetValues(const Name: string): string;",
                   BindMethod([](SL* l, QString n) { return l->Values(n); }))
        .AddMethod("procedure TStrings_PutValues(const Name: string; const Value: string);",
                   BindMethod([](SL* l, QString n, QString v) { l->SetValues(n, v); }))
        .AddProperty(
            "property Values[const Name: string]: string read TStrings_GetValues write TStrings_PutValues")
        .AddMethod("function TStrings_GetText: string;", BindMethod([](SL* l) { return l->Text(); }))
        .AddMethod("procedure TStrings_PutText(const Value: string);",
                   BindMethod([](SL* l, QString s) { l->SetText(s); }))
        .AddProperty("property Text: string read TStrings_GetText write TStrings_PutText")
        .AddMethod("function TStrings_GetCommaText: string;",
                   BindMethod([](SL* l) { return l->CommaText(); }))
        .AddMethod("procedure TStrings_PutCommaText(const Value: string);",
                   BindMethod([](SL* l, QString s) { l->SetCommaText(s); }))
        .AddProperty("property CommaText: string read TStrings_GetCommaText write TStrings_PutCommaText")
        .AddMethod("function TStrings_GetDelimitedText: string;",
                   BindMethod([](SL* l) { return l->DelimitedText(); }))
        .AddMethod("procedure TStrings_PutDelimitedText(const Value: string);",
                   BindMethod([](SL* l, QString s) { l->SetDelimitedText(s); }))
        .AddProperty(
            "property DelimitedText: string read TStrings_GetDelimitedText write TStrings_PutDelimitedText")
        .AddMethod("function TStrings_GetDelimiter: Char;", BindMethod([](SL* l) { return l->Delimiter(); }))
        .AddMethod("procedure TStrings_PutDelimiter(const Value: Char);",
                   BindMethod([](SL* l, QChar c) { l->SetDelimiter(c); }))
        .AddProperty("property Delimiter: Char read TStrings_GetDelimiter write TStrings_PutDelimiter")
        .AddMethod("function TStrings_GetStrictDelimiter: Boolean;",
                   BindMethod([](SL* l) { return l->StrictDelimiter(); }))
        .AddMethod("procedure TStrings_PutStrictDelimiter(const Value: Boolean);",
                   BindMethod([](SL* l, bool b) { l->SetStrictDelimiter(b); }))
        .AddProperty("property StrictDelimiter: Boolean read TStrings_GetStrictDelimiter write "
                     "TStrings_PutStrictDelimiter");

    // LoadFromFile and SaveToFile reach the file system, so they are declared only when the
    // registry grants full runtime access. Otherwise scripts do not see them at all.
    if (reg.RuntimeAccess() == TRuntimeAccess::Full)
        strings
            .AddMethod("function LoadFromFile(const FileName: string): Boolean;",
                       BindMethod([](SL* l, QString f) { return l->LoadFromFile(f); }))
            .AddMethod("procedure SaveToFile(const FileName: string);",
                       BindMethod([](SL* l, QString f) { l->SaveToFile(f); }));

    using L = rtl::TStringList;
    HostClassOps lops;
    // TStringList gets its own ops, so freeing one reports the name TStringList.
    lops.destroy = FreeScriptList(QStringLiteral("TStringList"));
    auto list = reg.AddClass(QStringLiteral("TStringList"), QStringLiteral("TStrings"), lops);
    reg.SetClassType(list.Info(), std::type_index(typeid(rtl::TStringList)));
    // Create is a host function because there is no self yet. It allocates the list, marks it
    // script-made so the deleter at 117 frees it, and returns the wrapped object.
    list.AddMethod("constructor Create;", BindFunction([](HostCall& hc) {
                       // The new list is converted to TStrings* before marking and wrapping, so
                       // the marked pointer matches the one the deleter casts back at 18.
                       auto* made = static_cast<rtl::TStrings*>(new rtl::TStringList);
                       MarkScriptMade(made);
                       // The list is wrapped with the class the constructor was called through,
                       // hc.cls, which may be nullptr.
                       return hc.program->GetRegistry().Wrap(made, hc.cls ? hc.cls : nullptr, false);
                   }))
        .AddMethod("procedure Sort; virtual;", BindMethod([](SL* l) { static_cast<L*>(l)->Sort(); }))
        .AddMethod("function Find(const S: string; var Index: Integer): Boolean; virtual;",
                   BindFunction([](HostCall& hc) {
                       // Find has a var Index parameter, so it is bound as a raw host function.
                       // Self is converted to SL* and cast down to L*, and the argument is written
                       // back through SetArg.
                       auto* l = static_cast<L*>(
                           static_cast<SL*>(HostConv<SL*>::From(hc.self, hc.program->GetRegistry())));
                       // index starts at 0, and whatever Find leaves in it goes into the script's
                       // Index at 132, whether or not the string was found.
                       int index = 0;
                       bool ok = l->Find(hc.StringArg(0), index);
                       hc.SetArg(1, Value::Integer(index));
                       return Value::Boolean(ok);
                   }))
        .AddMethod("function TStringList_GetSorted: Boolean;",
                   BindMethod([](SL* l) { return static_cast<L*>(l)->Sorted(); }))
        .AddMethod("procedure TStringList_PutSorted(const Value: Boolean);",
                   BindMethod([](SL* l, bool b) { static_cast<L*>(l)->SetSorted(b); }))
        .AddProperty("property Sorted: Boolean read TStringList_GetSorted write TStringList_PutSorted")
        .AddMethod("function TStringList_GetCaseSensitive: Boolean;",
                   BindMethod([](SL* l) { return static_cast<L*>(l)->CaseSensitive(); }))
        .AddMethod("procedure TStringList_PutCaseSensitive(const Value: Boolean);",
                   BindMethod([](SL* l, bool b) { static_cast<L*>(l)->SetCaseSensitive(b); }))
        .AddProperty("property CaseSensitive: Boolean read TStringList_GetCaseSensitive write "
                     "TStringList_PutCaseSensitive");
}

} // namespace pascal
