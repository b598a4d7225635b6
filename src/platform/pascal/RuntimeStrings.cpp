// TStrings / TStringList for scripts, bound to the class library's string list.
#include "platform/pascal/HostBind.h"
#include "platform/rtl/Strings.h"

namespace pascal {

void installStringList(Registry& reg)
{
    reg.beginNamespace(QStringLiteral("Classes"));
    using SL = rtl::TStrings;
    HostClassOps ops;
    ops.destroy = [](void* p) { delete static_cast<rtl::TStrings*>(p); };
    auto strings = reg.hostClass(QStringLiteral("TStrings"), QStringLiteral("TPersistent"), ops);
    reg.setClassType(strings.info(), std::type_index(typeid(rtl::TStrings)));
    strings
        .method("function Add(const S: string): Integer; virtual;",
                method([](SL* l, QString s) { return l->Add(s); }))
        .method("procedure Append(const S: string);", method([](SL* l, QString s) { l->Append(s); }))
        .method("procedure Insert(Index: Integer; const S: string); virtual;",
                method([](SL* l, int i, QString s) { l->Insert(i, s); }))
        .method("procedure Delete(Index: Integer); virtual;", method([](SL* l, int i) { l->Delete(i); }))
        .method("procedure Clear; virtual;", method([](SL* l) { l->Clear(); }))
        .method("function IndexOf(const S: string): Integer; virtual;",
                method([](SL* l, QString s) { return l->IndexOf(s); }))
        .method("function IndexOfName(const Name: string): Integer;",
                method([](SL* l, QString s) { return l->IndexOfName(s); }))
        .method("procedure AddStrings(Strings: TStrings);", method([](SL* l, SL* o) {
                    if (o)
                        l->AddStrings(*o);
                }))
        .method("procedure Assign(Source: TPersistent);", method([](SL* l, SL* o) {
                    if (o)
                        l->Assign(*o);
                }))
        .method("procedure Exchange(Index1, Index2: Integer);",
                method([](SL* l, int a, int b) { l->Exchange(a, b); }))
        .method("procedure Move(CurIndex, NewIndex: Integer);",
                method([](SL* l, int a, int b) { l->Move(a, b); }))
        .method("procedure BeginUpdate;", method([](SL* l) { l->BeginUpdate(); }))
        .method("procedure EndUpdate;", method([](SL* l) { l->EndUpdate(); }))
        .method("function LoadFromFile(const FileName: string): Boolean;",
                method([](SL* l, QString f) { return l->LoadFromFile(f); }))
        .method("procedure SaveToFile(const FileName: string);",
                method([](SL* l, QString f) { l->SaveToFile(f); }))
        .method("function TStrings_GetCount: Integer;", method([](SL* l) { return l->Count(); }))
        .property("property Count: Integer read TStrings_GetCount")
        .method("function TStrings_GetStrings(Index: Integer): string;",
                method([](SL* l, int i) { return l->Strings(i); }))
        .method("procedure TStrings_PutStrings(Index: Integer; const Value: string);",
                method([](SL* l, int i, QString s) { l->SetStrings(i, s); }))
        .property("property Strings[Index: Integer]: string read TStrings_GetStrings write "
                  "TStrings_PutStrings; default;")
        .method("function TStrings_GetNames(Index: Integer): string;",
                method([](SL* l, int i) { return l->Names(i); }))
        .property("property Names[Index: Integer]: string read TStrings_GetNames")
        .method("function TStrings_GetValueFromIndex(Index: Integer): string;",
                method([](SL* l, int i) { return l->ValueFromIndex(i); }))
        .method("procedure TStrings_PutValueFromIndex(Index: Integer; const Value: string);",
                method([](SL* l, int i, QString s) { l->SetValueFromIndex(i, s); }))
        .property("property ValueFromIndex[Index: Integer]: string read TStrings_GetValueFromIndex write "
                  "TStrings_PutValueFromIndex")
        .method("function TStrings_GetValues(const Name: string): string;",
                method([](SL* l, QString n) { return l->Values(n); }))
        .method("procedure TStrings_PutValues(const Name: string; const Value: string);",
                method([](SL* l, QString n, QString v) { l->SetValues(n, v); }))
        .property(
            "property Values[const Name: string]: string read TStrings_GetValues write TStrings_PutValues")
        .method("function TStrings_GetText: string;", method([](SL* l) { return l->Text(); }))
        .method("procedure TStrings_PutText(const Value: string);",
                method([](SL* l, QString s) { l->SetText(s); }))
        .property("property Text: string read TStrings_GetText write TStrings_PutText")
        .method("function TStrings_GetCommaText: string;", method([](SL* l) { return l->CommaText(); }))
        .method("procedure TStrings_PutCommaText(const Value: string);",
                method([](SL* l, QString s) { l->SetCommaText(s); }))
        .property("property CommaText: string read TStrings_GetCommaText write TStrings_PutCommaText")
        .method("function TStrings_GetDelimitedText: string;",
                method([](SL* l) { return l->DelimitedText(); }))
        .method("procedure TStrings_PutDelimitedText(const Value: string);",
                method([](SL* l, QString s) { l->SetDelimitedText(s); }))
        .property(
            "property DelimitedText: string read TStrings_GetDelimitedText write TStrings_PutDelimitedText")
        .method("function TStrings_GetDelimiter: Char;", method([](SL* l) { return l->Delimiter(); }))
        .method("procedure TStrings_PutDelimiter(const Value: Char);",
                method([](SL* l, QChar c) { l->SetDelimiter(c); }))
        .property("property Delimiter: Char read TStrings_GetDelimiter write TStrings_PutDelimiter")
        .method("function TStrings_GetStrictDelimiter: Boolean;",
                method([](SL* l) { return l->StrictDelimiter(); }))
        .method("procedure TStrings_PutStrictDelimiter(const Value: Boolean);",
                method([](SL* l, bool b) { l->SetStrictDelimiter(b); }))
        .property("property StrictDelimiter: Boolean read TStrings_GetStrictDelimiter write "
                  "TStrings_PutStrictDelimiter");

    using L = rtl::TStringList;
    HostClassOps lops;
    lops.destroy = [](void* p) { delete static_cast<rtl::TStrings*>(p); };
    auto list = reg.hostClass(QStringLiteral("TStringList"), QStringLiteral("TStrings"), lops);
    reg.setClassType(list.info(), std::type_index(typeid(rtl::TStringList)));
    list.method("constructor Create;", fn([](HostCall& hc) {
                    return hc.program->GetRegistry().wrap(static_cast<rtl::TStrings*>(new rtl::TStringList),
                                                          hc.cls ? hc.cls : nullptr, false);
                }))
        .method("procedure Sort; virtual;", method([](SL* l) { static_cast<L*>(l)->Sort(); }))
        .method("function Find(const S: string; var Index: Integer): Boolean; virtual;", fn([](HostCall& hc) {
                    auto* l = static_cast<L*>(
                        static_cast<SL*>(HostConv<SL*>::from(hc.self, hc.program->GetRegistry())));
                    int index = 0;
                    bool ok = l->Find(hc.StringArg(0), index);
                    hc.SetArg(1, Value::integer(index));
                    return Value::boolean(ok);
                }))
        .method("function TStringList_GetSorted: Boolean;",
                method([](SL* l) { return static_cast<L*>(l)->Sorted(); }))
        .method("procedure TStringList_PutSorted(const Value: Boolean);",
                method([](SL* l, bool b) { static_cast<L*>(l)->SetSorted(b); }))
        .property("property Sorted: Boolean read TStringList_GetSorted write TStringList_PutSorted")
        .method("function TStringList_GetCaseSensitive: Boolean;",
                method([](SL* l) { return static_cast<L*>(l)->CaseSensitive(); }))
        .method("procedure TStringList_PutCaseSensitive(const Value: Boolean);",
                method([](SL* l, bool b) { static_cast<L*>(l)->SetCaseSensitive(b); }))
        .property("property CaseSensitive: Boolean read TStringList_GetCaseSensitive write "
                  "TStringList_PutCaseSensitive");
}

} // namespace pascal
