// The dataset, field, data source and parameter classes on the in-memory table.
//
// TDataSet and TDADataTable are both the one C++ table: a table reaches scripts as a
// TDADataTable (with TDAField fields), and as a TDataSet (with TField fields) where a data
// source or a dataset parameter hands it out. Both carry the same members.
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DAParams.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/scripting/PlatformMembers.h"
#include "platform/scripting/PlatformMembers_p.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

namespace scripting {

using pascal::HostCall;
using pascal::Registry;
using pascal::Value;

namespace {

// Fields handed to scripts and the table each belongs to, so a field the table dropped is
// caught before it is touched. Only pointers are compared; nothing is read through them.
struct FieldOwners
{
    // Guards the map. It is a function-local static, so every registry and every thread that wraps
    // or checks fields shares it.
    QMutex lock;
    // Maps a field address to the table it belonged to when it was wrapped. The QPointer becomes
    // null once that table is destroyed.
    QHash<const da::TDAField*, QPointer<da::TDADataTable>> tables;
};
FieldOwners& fieldOwners()
{
    // Built on first use and shared for the rest of the process.
    static FieldOwners owners;
    return owners;
}

// Holds what a bookmark handle stands for: the table it was taken from, watched through a
// QPointer, and that table's own bookmark value.
struct BookmarkEntry
{
    QPointer<const da::TDADataTable> table;
    da::TBookmark bookmark;
};
struct Bookmarks
{
    QMutex lock;
    // Maps a handle number to its entry. The number is what scripts hold as the TBookmark pointer
    // value.
    QHash<quintptr, BookmarkEntry> entries;
    quintptr next = 1; // never reused: a freed handle stays unknown
};
Bookmarks& bookmarks()
{
    static Bookmarks b;
    return b;
}

// Recovers a handle number from a script value. A Pointer gives its address and an Integer gives
// its value. Anything else gives 0, which no handle has, because next starts at 1.
quintptr HandleOf(const Value& v)
{
    if (v.kind == pascal::ValueKind::Ptr)
        return quintptr(v.address);
    if (v.kind == pascal::ValueKind::Int)
        return quintptr(v.intValue);
    return 0;
}

} // namespace

// Records the field's owning table before wrapping, so CheckedField can later refuse a field that
// the table no longer lists. asField selects TField for TDataSet callers and TDAField otherwise. A
// nil field gives nil without touching the map.
Value WrapField(Registry& reg, da::TDAField* field, bool asField)
{
    if (!field)
        return Value::Nil();
    {
        FieldOwners& o = fieldOwners();
        QMutexLocker lock(&o.lock);
        // Entries of freed tables stay (a handle may still name the field); a field's entry
        // replaces that of an earlier field at the same address, so the table stays small.
        o.tables.insert(field, field->DataTable());
    }
    return reg.Wrap(field, reg.FindClass(asField ? QStringLiteral("TField") : QStringLiteral("TDAField")),
                    false);
}

// Hands a table out as TDataSet. The cast to QObject* matches the QObject deletion in that class's
// destroy op.
Value WrapDataSet(Registry& reg, da::TDADataTable* table)
{
    return reg.Wrap(static_cast<QObject*>(table), reg.FindClass(QStringLiteral("TDataSet")), true);
}

// Issues a fresh handle for a table bookmark. Once 4096 entries exist, each new issue first drops
// the entries whose table is gone. Entries of live tables stay until FreeBookmark, so the map can
// grow past 4096.
Value BookmarkHandle(da::TDADataTable* table, da::TBookmark bookmark)
{
    Bookmarks& b = bookmarks();
    QMutexLocker lock(&b.lock);
    // Bookmarks a script never freed go with their table.
    if (b.entries.size() >= 4096)
        for (auto it = b.entries.begin(); it != b.entries.end();)
            it = it->table.isNull() ? b.entries.erase(it) : std::next(it);
    // Post-increment makes the first handle 1, and every later handle is one higher than the last.
    const quintptr handle = b.next++;
    b.entries.insert(handle, BookmarkEntry{table, bookmark});
    // The handle reaches the script as a Pointer value whose address is the handle number.
    return Value::Pointer(reinterpret_cast<void*>(handle));
}

// Turns a script handle back into the table's bookmark. It raises EDatabaseError when the handle
// is unknown, already freed, or from a destroyed table, and with a separate message when it comes
// from another table. For example, a handle taken from table A and passed to B.GotoBookmark gets
// the second message.
da::TBookmark ResolveBookmark(const da::TDADataTable* table, const Value& handle)
{
    Bookmarks& b = bookmarks();
    QMutexLocker lock(&b.lock);
    auto it = b.entries.constFind(HandleOf(handle));
    if (it == b.entries.cend() || it->table.isNull())
        throw rtl::EDatabaseError(QStringLiteral("Invalid bookmark: it was freed or never given out"));
    if (it->table != table)
        throw rtl::EDatabaseError(QStringLiteral("Invalid bookmark: it belongs to another table"));
    return it->bookmark;
}

void FreeBookmarkHandle(const da::TDADataTable* table, const Value& handle)
{
    // Validates first, so freeing an unknown, freed or foreign handle raises instead of silently
    // doing nothing. The lock is released between validating and removing.
    ResolveBookmark(table, handle);
    Bookmarks& b = bookmarks();
    QMutexLocker lock(&b.lock);
    b.entries.remove(HandleOf(handle));
}

namespace detail {

namespace {

// Returns self for a field member after checking it against its owning table. A field that never
// went through WrapField is accepted as it is. A field whose table was destroyed, or that the
// table no longer lists, raises EAccessViolation.
da::TDAField* CheckedField(HostCall& hc)
{
    auto* field = SelfOf<da::TDAField>(hc);
    FieldOwners& o = fieldOwners();
    QMutexLocker lock(&o.lock);
    auto it = o.tables.constFind(field);
    if (it == o.tables.cend())
        return field; // handed out by C++ code that did not go through WrapField
    // data() is null once the table is destroyed, which skips the scan below and falls through to
    // the throw.
    const da::TDADataTable* table = it->data();
    // Compares pointers against the table's current fields in a linear scan up to FieldCount.
    if (table)
        for (int i = 0; i < table->FieldCount(); ++i)
            if (table->Fields(i) == field)
                return field;
    throw rtl::EAccessViolation(QStringLiteral("Access violation: the field was removed from its table"));
}

// Works like Bind, except that self comes from CheckedField, so every field member checks
// ownership before it runs.
template <class F> pascal::HostFn BindField(F f)
{
    using Args = typename pascal::detail::Traits<F>::Args;
    return [f](HostCall& hc) mutable -> Value {
        // The index sequence covers all lambda parameters but the first. CheckedField supplies the
        // first, and the rest come from the script arguments.
        return pascal::detail::callRest<F, Args>(f, CheckedField(hc), hc,
                                                 std::make_index_sequence<std::tuple_size_v<Args> - 1>{});
    };
}

// Maps a script TDADataType ordinal to the C++ data type. An ordinal with no counterpart raises
// EConvertError.
da::TDADataType DataTypeArg(int ordinal)
{
    if (auto t = DataTypeOfScriptOrdinal(ordinal))
        return *t;
    throw rtl::EConvertError(
        QStringLiteral("The data type %1 has no counterpart in this client").arg(ordinal));
}

// The members both TDataSet and TDADataTable carry; fieldClass names the field class each hands out.
void BindDataSetMembers(Registry& reg, const QString& cls, const QString& fieldClass)
{
    using T = da::TDADataTable;
    // TDataSet callers get TField wrappers and TDADataTable callers get TDAField wrappers, both
    // around the same da::TDAField.
    const bool asField = fieldClass == QLatin1String("TField");
    // Wraps through the calling program's registry, so the field is looked up and registered
    // there.
    auto wrapField = [asField](HostCall& hc, da::TDAField* f) {
        return WrapField(hc.program->GetRegistry(), f, asField);
    };
    pascal::ClassBinder binder = reg.ExtendClass(cls);
    // Captures the binder by reference, so every method lands on the one ClassBinder for cls.
    auto method = [&](const QString& text, pascal::HostFn fn) { binder.AddMethod(text, std::move(fn)); };

    method(QStringLiteral("procedure Open;"), Bind([](T* t) { t->Open(); }));
    method(QStringLiteral("procedure Close;"), Bind([](T* t) { t->Close(); }));
    method(QStringLiteral("procedure First;"), Bind([](T* t) { t->First(); }));
    method(QStringLiteral("procedure Next;"), Bind([](T* t) { t->Next(); }));
    method(QStringLiteral("procedure Prior;"), Bind([](T* t) { t->Prior(); }));
    method(QStringLiteral("procedure Last;"), Bind([](T* t) { t->Last(); }));
    method(QStringLiteral("procedure Append;"), Bind([](T* t) { t->Append(); }));
    method(QStringLiteral("procedure Insert;"), Bind([](T* t) { t->Insert(); }));
    method(QStringLiteral("procedure Edit;"), Bind([](T* t) { t->Edit(); }));
    method(QStringLiteral("procedure Post;"), Bind([](T* t) { t->Post(); }));
    method(QStringLiteral("procedure Cancel;"), Bind([](T* t) { t->Cancel(); }));
    method(QStringLiteral("procedure Delete;"), Bind([](T* t) { t->Delete(); }));
    method(QStringLiteral("function IsEmpty: Boolean;"), Bind([](T* t) { return t->IsEmpty(); }));
    method(QStringLiteral("procedure DisableControls;"), Bind([](T* t) { t->DisableControls(); }));
    method(QStringLiteral("procedure EnableControls;"), Bind([](T* t) { t->EnableControls(); }));
    // The declared return type follows fieldClass. A null field pointer reaches the script as nil
    // through WrapField.
    method(QStringLiteral("function FieldByName(const FieldName: string): %1;").arg(fieldClass),
           pascal::BindFunction([wrapField](HostCall& hc) {
               return wrapField(hc, SelfOf<T>(hc)->FieldByName(hc.StringArg(0)));
           }));
    method(QStringLiteral("function FindField(const FieldName: string): %1;").arg(fieldClass),
           pascal::BindFunction([wrapField](HostCall& hc) {
               return wrapField(hc, SelfOf<T>(hc)->FindField(hc.StringArg(0)));
           }));
    // The options arrive as a raw script set value, and LocateOptionsOfScriptSet converts them.
    method(QStringLiteral("function Locate(const KeyFields: string; const KeyValues: Variant; "
                          "Options: TLocateOptions): Boolean;"),
           Bind([](T* t, QString keyFields, QVariant keyValues, Value options) {
               return t->Locate(keyFields, keyValues, LocateOptionsOfScriptSet(options));
           }));
    // Stores the table's bookmark in the process-wide map. The script receives only the handle.
    method(QStringLiteral("function GetBookmark: TBookmark;"), pascal::BindFunction([](HostCall& hc) {
               T* t = SelfOf<T>(hc);
               return BookmarkHandle(t, t->GetBookmark());
           }));
    method(QStringLiteral("procedure GotoBookmark(Bookmark: TBookmark);"),
           pascal::BindFunction([](HostCall& hc) {
               T* t = SelfOf<T>(hc);
               // ResolveBookmark raises before GotoBookmark is called, so a bad handle leaves the
               // table where it was.
               t->GotoBookmark(ResolveBookmark(t, hc.Arg(0)));
               return Value();
           }));
    method(QStringLiteral("procedure FreeBookmark(Bookmark: TBookmark);"),
           pascal::BindFunction([](HostCall& hc) {
               FreeBookmarkHandle(SelfOf<T>(hc), hc.Arg(0));
               return Value();
           }));
    // Answers false for an unknown, freed or other-table handle instead of raising. For a handle
    // that resolves, it returns the table's own BookmarkValid result.
    method(QStringLiteral("function BookmarkValid(Bookmark: TBookmark): Boolean;"),
           pascal::BindFunction([](HostCall& hc) {
               T* t = SelfOf<T>(hc);
               try {
                   // Only EDatabaseError, which ResolveBookmark raises, is caught here. Any other
                   // exception still propagates.
                   return Value::Boolean(t->BookmarkValid(ResolveBookmark(t, hc.Arg(0))));
               } catch (const rtl::EDatabaseError&) {
                   return Value::Boolean(false); // a freed or foreign bookmark is not valid here
               }
           }));

    // Properties registered with an empty setter ({}) are read-only to scripts. Active and RecNo
    // can also be written.
    binder.AddAccessorProperty(QStringLiteral("Active"), QStringLiteral("Boolean"),
                               Bind([](T* t) { return t->Active(); }),
                               Bind([](T* t, bool v) { t->SetActive(v); }));
    binder.AddAccessorProperty(QStringLiteral("Eof"), QStringLiteral("Boolean"),
                               Bind([](T* t) { return t->Eof(); }), {});
    binder.AddAccessorProperty(QStringLiteral("Bof"), QStringLiteral("Boolean"),
                               Bind([](T* t) { return t->Bof(); }), {});
    binder.AddAccessorProperty(QStringLiteral("RecordCount"), QStringLiteral("Integer"),
                               Bind([](T* t) { return t->RecordCount(); }), {});
    binder.AddAccessorProperty(QStringLiteral("RecNo"), QStringLiteral("Integer"),
                               Bind([](T* t) { return t->RecNo(); }),
                               Bind([](T* t, int r) { t->SetRecNo(r); }));
    binder.AddAccessorProperty(QStringLiteral("FieldCount"), QStringLiteral("Integer"),
                               Bind([](T* t) { return t->FieldCount(); }), {});
    binder.AddAccessorProperty(QStringLiteral("State"), QStringLiteral("TDataSetState"),
                               Bind([](T* t) { return ScriptOrdinalOfDatasetState(t->State()); }), {});
    // An indexed, read-only property. With 3 fields, index 3 raises EListError before Fields is
    // called.
    binder.AddAccessorProperty(
        QStringLiteral("Fields"), fieldClass, pascal::BindFunction([wrapField](HostCall& hc) {
            T* t = SelfOf<T>(hc);
            // The index is range-checked before the int cast.
            const auto index = hc.IntArg(0);
            if (index < 0 || index >= t->FieldCount())
                throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
            return wrapField(hc, t->Fields(int(index)));
        }),
        {}, QStringLiteral("Index: Integer"));
    // Several ";"-separated fields read and write a variant array, as in the class library.
    binder.AddAccessorProperty(
        QStringLiteral("FieldValues"), QStringLiteral("Variant"), Bind([](T* t, QString names) -> QVariant {
            // A single name returns that field's value directly. Several names return a
            // QVariantList in FieldList order, so "A;B" yields [A, B].
            const auto fields = t->FieldList(names);
            if (fields.size() == 1)
                return fields.front()->Value();
            QVariantList values;
            for (da::TDAField* f : fields)
                values << f->Value();
            return values;
        }),
        Bind([](T* t, QString names, QVariant value) {
            const auto fields = t->FieldList(names);
            if (fields.size() == 1) {
                fields.front()->SetValue(value);
                return;
            }
            // With several fields, the value must be a list of exactly that many items. "A;B"
            // given three values raises EDatabaseError before any field is set.
            const QVariantList values = value.toList();
            if (values.size() != int(fields.size()))
                throw rtl::EDatabaseError(QStringLiteral("%1 fields need as many values, not %2")
                                              .arg(fields.size())
                                              .arg(values.size()));
            // Assigns in field order. If SetValue fails partway, the earlier fields keep their new
            // values.
            for (std::size_t i = 0; i < fields.size(); ++i)
                fields[i]->SetValue(values.at(int(i)));
        }),
        QStringLiteral("const FieldName: string"), QStringLiteral("; default;"));
}

// Every member goes through BindField, so each read or write first checks that the field is still
// in its table.
void BindFieldMembers(Registry& reg, const QString& cls)
{
    using F = da::TDAField;
    auto binder = reg.ExtendClass(cls);
    binder.AddMethod(QStringLiteral("procedure Clear;"), BindField([](F* f) { f->Clear(); }));
    binder.AddAccessorProperty(QStringLiteral("FieldName"), QStringLiteral("string"),
                               BindField([](F* f) { return f->FieldName(); }), {});
    binder.AddAccessorProperty(QStringLiteral("DisplayLabel"), QStringLiteral("string"),
                               BindField([](F* f) { return f->DisplayLabel(); }),
                               BindField([](F* f, QString s) { f->SetDisplayLabel(s); }));
    // Reports DataType as a script ordinal through ScriptOrdinalOfDataType. Fields give no way to
    // set it.
    binder.AddAccessorProperty(QStringLiteral("DataType"), QStringLiteral("TDADataType"),
                               BindField([](F* f) { return ScriptOrdinalOfDataType(f->DataType()); }), {});
    binder.AddAccessorProperty(QStringLiteral("Size"), QStringLiteral("Integer"),
                               BindField([](F* f) { return f->Size(); }), {});
    binder.AddAccessorProperty(QStringLiteral("Value"), QStringLiteral("Variant"),
                               BindField([](F* f) { return f->Value(); }),
                               BindField([](F* f, QVariant v) { f->SetValue(v); }));
    binder.AddAccessorProperty(QStringLiteral("AsVariant"), QStringLiteral("Variant"),
                               BindField([](F* f) { return f->AsVariant(); }),
                               BindField([](F* f, QVariant v) { f->SetAsVariant(v); }));
    binder.AddAccessorProperty(QStringLiteral("AsString"), QStringLiteral("string"),
                               BindField([](F* f) { return f->AsString(); }),
                               BindField([](F* f, QString v) { f->SetAsString(v); }));
    binder.AddAccessorProperty(QStringLiteral("AsInteger"), QStringLiteral("Integer"),
                               BindField([](F* f) { return f->AsInteger(); }),
                               BindField([](F* f, int v) { f->SetAsInteger(v); }));
    binder.AddAccessorProperty(QStringLiteral("AsFloat"), QStringLiteral("Double"),
                               BindField([](F* f) { return f->AsFloat(); }),
                               BindField([](F* f, double v) { f->SetAsFloat(v); }));
    binder.AddAccessorProperty(QStringLiteral("AsCurrency"), QStringLiteral("Currency"),
                               BindField([](F* f) { return f->AsCurrency(); }),
                               BindField([](F* f, rtl::Currency v) { f->SetAsCurrency(v); }));
    binder.AddAccessorProperty(QStringLiteral("AsDateTime"), QStringLiteral("TDateTime"),
                               BindField([](F* f) { return f->AsDateTime(); }),
                               BindField([](F* f, QDateTime v) { f->SetAsDateTime(v); }));
    binder.AddAccessorProperty(QStringLiteral("AsBoolean"), QStringLiteral("Boolean"),
                               BindField([](F* f) { return f->AsBoolean(); }),
                               BindField([](F* f, bool v) { f->SetAsBoolean(v); }));
    binder.AddAccessorProperty(QStringLiteral("IsNull"), QStringLiteral("Boolean"),
                               BindField([](F* f) { return f->IsNull(); }), {});
    binder.AddAccessorProperty(QStringLiteral("ReadOnly"), QStringLiteral("Boolean"),
                               BindField([](F* f) { return f->ReadOnly(); }),
                               BindField([](F* f, bool v) { f->SetReadOnly(v); }));
    binder.AddAccessorProperty(QStringLiteral("Required"), QStringLiteral("Boolean"),
                               BindField([](F* f) { return f->Required(); }),
                               BindField([](F* f, bool v) { f->SetRequired(v); }));
    binder.AddAccessorProperty(QStringLiteral("Visible"), QStringLiteral("Boolean"),
                               BindField([](F* f) { return f->Visible(); }),
                               BindField([](F* f, bool v) { f->SetVisible(v); }));
}

} // namespace

// Registers the DB classes and then the uDADataTable classes, binding one member set onto both
// script views of the table and its fields.
void RegisterDataMembers(Registry& reg)
{
    reg.BeginNamespace(QStringLiteral("DB"));
    // State reads map to these names by ordinal through ScriptOrdinalOfDatasetState.
    reg.AddEnumeration(QStringLiteral("TDataSetState"),
                       {QStringLiteral("dsInactive"), QStringLiteral("dsBrowse"), QStringLiteral("dsEdit"),
                        QStringLiteral("dsInsert"), QStringLiteral("dsSetKey"),
                        QStringLiteral("dsCalcFields"), QStringLiteral("dsFilter"),
                        QStringLiteral("dsNewValue"), QStringLiteral("dsOldValue"),
                        QStringLiteral("dsCurValue"), QStringLiteral("dsBlockRead"),
                        QStringLiteral("dsInternalCalc"), QStringLiteral("dsOpening")});
    // To scripts TBookmark is a plain Pointer, carrying the handle number from BookmarkHandle.
    reg.AddTypeAlias(QStringLiteral("TBookmark"), QStringLiteral("Pointer"));

    // One deleter serves both table classes. It deletes through QObject*, whose destructor is
    // virtual, so the table's own destructor runs.
    auto destroyTable =
        ScriptFree(QStringLiteral("TDADataTable"), [](void* p) { delete static_cast<QObject*>(p); });
    reg.FindClass(QStringLiteral("TDataSet"))->ops.destroy = destroyTable;
    reg.FindClass(QStringLiteral("TDADataTable"))->ops.destroy = destroyTable;
    reg.FindClass(QStringLiteral("TDataSource"))->ops.destroy =
        ScriptFree(QStringLiteral("TDADataSource"), [](void* p) { delete static_cast<QObject*>(p); });
    // TDADataTable and TDADataSource are matched by meta-object, while TDAField and TDAParam are
    // matched by C++ type.
    reg.SetClassMetaObject(reg.FindClass(QStringLiteral("TDADataTable")),
                           &da::TDADataTable::staticMetaObject);
    reg.SetClassMetaObject(reg.FindClass(QStringLiteral("TDADataSource")),
                           &da::TDADataSource::staticMetaObject);
    reg.SetClassType(reg.FindClass(QStringLiteral("TDAField")), std::type_index(typeid(da::TDAField)));
    reg.SetClassType(reg.FindClass(QStringLiteral("TDAParam")), std::type_index(typeid(da::TDAParam)));

    // The DB view binds TField wrappers. The same binders run again below for uDADataTable with
    // TDAField.
    BindDataSetMembers(reg, QStringLiteral("TDataSet"), QStringLiteral("TField"));
    BindFieldMembers(reg, QStringLiteral("TField"));
    reg.ExtendClass(QStringLiteral("TDataSource"))
        .AddMethod(QStringLiteral("function TDataSource_GetDataSet: TDataSet;"),
                   pascal::BindFunction([](HostCall& hc) {
                       return WrapDataSet(hc.program->GetRegistry(),
                                          SelfOf<da::TDADataSource>(hc)->DataTable());
                   }))
        .AddMethod(
            QStringLiteral("procedure TDataSource_PutDataSet(const Value: TDataSet);"),
            Bind([](da::TDADataSource* s, Checked<da::TDADataTable> table) { s->SetDataTable(table.ptr); }))
        .AddProperty(QStringLiteral(
            "property DataSet: TDataSet read TDataSource_GetDataSet write TDataSource_PutDataSet"))
        .AddMethod(QStringLiteral("function TDataSource_GetEnabled: Boolean;"),
                   Bind([](da::TDADataSource* s) { return s->Enabled(); }))
        .AddMethod(QStringLiteral("procedure TDataSource_PutEnabled(const Value: Boolean);"),
                   Bind([](da::TDADataSource* s, bool v) { s->SetEnabled(v); }))
        .AddProperty(QStringLiteral(
            "property Enabled: Boolean read TDataSource_GetEnabled write TDataSource_PutEnabled"));

    // Switches namespace so the classes below are found and extended under uDADataTable.
    reg.BeginNamespace(QStringLiteral("uDADataTable"));
    reg.ExtendClass(QStringLiteral("TDADataTable"))
        .AddMethod(QStringLiteral("constructor Create(AOwner: TComponent);"),
                   pascal::BindFunction([](HostCall& hc) {
                       // The owner argument is converted with CheckedArg and passed to the new
                       // table's constructor.
                       QObject* owner = CheckedArg<QObject>(hc.Arg(0), hc.program->GetRegistry());
                       return WrapCreated(hc, static_cast<QObject*>(new da::TDADataTable(owner)));
                   }));
    BindDataSetMembers(reg, QStringLiteral("TDADataTable"), QStringLiteral("TDAField"));
    BindFieldMembers(reg, QStringLiteral("TDAField"));
    reg.ExtendClass(QStringLiteral("TDADataSource"))
        .AddMethod(QStringLiteral("constructor Create(AOwner: TComponent);"),
                   pascal::BindFunction([](HostCall& hc) {
                       // The data source constructor converts its owner the same way as the table
                       // constructor above.
                       QObject* owner = CheckedArg<QObject>(hc.Arg(0), hc.program->GetRegistry());
                       return WrapCreated(hc, static_cast<QObject*>(new da::TDADataSource(owner)));
                   }))
        .AddMethod(QStringLiteral("function TDADataSource_GetDataTable: TDADataTable;"),
                   Bind([](da::TDADataSource* s) { return s->DataTable(); }))
        .AddMethod(
            QStringLiteral("procedure TDADataSource_PutDataTable(const Value: TDADataTable);"),
            Bind([](da::TDADataSource* s, Checked<da::TDADataTable> table) { s->SetDataTable(table.ptr); }))
        .AddProperty(QStringLiteral("property DataTable: TDADataTable read TDADataSource_GetDataTable write "
                                    "TDADataSource_PutDataTable"));

    using P = da::TDAParam;
    // TDAParam members read and write the param's public fields directly. Setting DataType goes
    // through DataTypeArg, so an unmapped ordinal raises EConvertError and leaves the old type in
    // place.
    reg.ExtendClass(QStringLiteral("TDAParam"))
        .AddMethod(QStringLiteral("function TDAParam_GetName: string;"), Bind([](P* p) { return p->Name; }))
        .AddMethod(QStringLiteral("procedure TDAParam_PutName(const Value: string);"),
                   Bind([](P* p, QString n) { p->Name = n; }))
        .AddProperty(QStringLiteral("property Name: string read TDAParam_GetName write TDAParam_PutName"))
        .AddMethod(QStringLiteral("function TDAParam_GetValue: Variant;"),
                   Bind([](P* p) { return p->Value; }))
        .AddMethod(QStringLiteral("procedure TDAParam_PutValue(const Value: Variant);"),
                   Bind([](P* p, QVariant v) { p->Value = v; }))
        .AddProperty(QStringLiteral("property Value: Variant read TDAParam_GetValue write TDAParam_PutValue"))
        .AddMethod(QStringLiteral("function TDAParam_GetDataType: TDADataType;"),
                   Bind([](P* p) { return ScriptOrdinalOfDataType(p->DataType); }))
        .AddMethod(QStringLiteral("procedure TDAParam_PutDataType(const Value: TDADataType);"),
                   Bind([](P* p, int t) { p->DataType = DataTypeArg(t); }))
        .AddProperty(QStringLiteral(
            "property DataType: TDADataType read TDAParam_GetDataType write TDAParam_PutDataType"));
}

} // namespace detail
} // namespace scripting
