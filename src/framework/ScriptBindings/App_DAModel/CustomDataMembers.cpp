// TCustomData for scripts.
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/ScriptBindings/App_DAModel/DAModelBinding_p.h"

#include "platform/dataaccess/DAAttributes.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Decimal.h"
#include "platform/rtl/Exceptions.h"

#include <map>
#include <memory>

namespace damodel_binding {

using namespace pascal;

namespace {

// Custom attributes seen as a TStrings: every change goes to the attributes themselves.
class TAttributeStrings final : public rtl::TStrings
{
public:
    // Holds a reference to the attributes, not a copy. AttributeList keys each instance to its
    // data object and erases it when that object is destroyed.
    explicit TAttributeStrings(da::TDAAttributes& attributes) : m_attributes(attributes) {}

    // Read live on every call, so changes made to the attributes through other paths show up at
    // once.
    int Count() const override { return m_attributes.Count(); }
    QString Strings(int index) const override
    {
        // Valid indexes run from 0 to Count-1; with three attributes, index 3 raises
        // EStringListError.
        Check(index, Count());
        return m_attributes.Strings(index);
    }
    void SetStrings(int index, const QString& s) override
    {
        Check(index, Count());
        // Every edit copies all the lines, changes the copy and writes the whole set back. For
        // example, lines a,b,c with SetStrings(1, "x") become a,x,c and are stored through
        // SetLines.
        QStringList lines = m_attributes.Lines();
        lines[index] = s;
        m_attributes.SetLines(lines);
    }
    QObject* Objects(int index) const override
    {
        // Always nil for a valid index, but a bad index still raises, as the other accessors do.
        Check(index, Count());
        return nullptr;
    }
    void SetObjects(int, QObject*) override
    {
        // Raises for every index, valid or not, since there is nowhere to store an object.
        throw rtl::EStringListError(QStringLiteral("Custom attributes hold no objects"));
    }
    void Insert(int index, const QString& s) override
    {
        // The bound is Count()+1 so that inserting at Count appends. With three lines, index 3 is
        // accepted and index 4 raises.
        Check(index, Count() + 1);
        QStringList lines = m_attributes.Lines();
        lines.insert(index, s);
        m_attributes.SetLines(lines);
    }
    void Delete(int index) override
    {
        Check(index, Count());
        QStringList lines = m_attributes.Lines();
        lines.removeAt(index);
        m_attributes.SetLines(lines);
    }
    // Goes straight to the attributes without copying the lines.
    void Clear() override { m_attributes.Clear(); }

private:
    // The upper bound is exclusive; callers pass Count(), or Count()+1 when inserting.
    static void Check(int index, int count)
    {
        if (index < 0 || index >= count)
            throw rtl::EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
    da::TDAAttributes& m_attributes;
};

// One list per attributes object, alive as long as the data object.
Value AttributeList(Registry& reg, TCustomData* data, da::TDAAttributes& attributes)
{
    // A function-local static, keyed first by data object and then by the address of the
    // attributes object, so one data object can hold several lists (its own attributes plus
    // per-field ones).
    static std::map<TCustomData*, std::map<const void*, std::unique_ptr<TAttributeStrings>>> lists;
    auto it = lists.find(data);
    if (it == lists.end()) {
        it = lists.emplace(data, std::map<const void*, std::unique_ptr<TAttributeStrings>>{}).first;
        // Connected only when a data object's first list is made, so each data object gets one
        // connection. When the object is destroyed, all of its lists are erased together.
        QObject::connect(data, &QObject::destroyed, [data] { lists.erase(data); });
    }
    // Repeated reads for the same attributes object return the same TAttributeStrings, so two
    // script handles see one list. The first read creates an empty slot that is filled just below.
    auto& slot = it->second[&attributes];
    if (!slot)
        slot = std::make_unique<TAttributeStrings>(attributes);
    // The list is wrapped with the data object passed as its owner, under the TStrings script
    // class.
    return WrapOwned(reg, static_cast<rtl::TStrings*>(slot.get()), QStringLiteral("TStrings"), data);
}

// The C++ data class a script class reference stands for: the nearest registered one.
TCustomDataClass DataClassFor(Registry& reg, ClassInfo* cls)
{
    // Same walk as DataClassOfRef in ContainerMembers.cpp, but it takes a ClassInfo directly. If
    // cls is TCustomData itself or null, the loop does not run and the base data class is
    // returned.
    ClassInfo* base = reg.FindClass(QStringLiteral("TCustomData"));
    for (ClassInfo* c = cls; c && c != base; c = c->parent) {
        if (!c->isHost)
            NotAvailable(QStringLiteral("A data class declared in a script (%1)").arg(cls->name));
        if (TCustomDataClass found = FindDataClass(c->name))
            return found;
    }
    return TCustomData::ClassOf<TCustomData>();
}

Value DestroySelf(HostCall& hc)
{
    // Destroy goes through the interpreter's destroyObject for self and returns an empty Value.
    hc.program->GetInterpreter().destroyObject(hc.self);
    return Value();
}

using CD = TCustomData;

// Properties of TCustomData whose accessors take the object as their first parameter.
template <class G> void ReadOnly(ClassBinder& b, const QString& name, const QString& type, G get)
{
    // The getter takes the data object as its first parameter, and BindMethod supplies it from
    // self.
    b.AddAccessorProperty(name, type, BindMethod(get));
}

template <class G, class P>
void ReadWrite(ClassBinder& b, const QString& name, const QString& type, G get, P put)
{
    // The setter is bound the same way and receives the object first, then the value.
    b.AddAccessorProperty(name, type, BindMethod(get), BindMethod(put));
}

// Indexed by a field or parameter name; put is nullptr for a read-only one.
template <class G, class P>
void Indexed(ClassBinder& b, const QString& name, const QString& index, const QString& type, G get, P put)
{
    // Left empty when put is nullptr. The if constexpr keeps BindMethod from ever being
    // instantiated with nullptr_t, and the property is registered without a writer.
    HostFn setter;
    if constexpr (!std::is_same_v<P, std::nullptr_t>)
        setter = BindMethod(put);
    // The index parameter is declared as, for example, "const FieldName: string", so every indexed
    // property here takes a string key.
    b.AddAccessorProperty(name, type, BindMethod(get), std::move(setter),
                          QStringLiteral("const %1: string").arg(index));
}

// Converts each ordinal in a script array to an operator through BinaryOperatorFromScript, keeping
// the order. An empty array gives an empty list.
QList<TDABinaryOperator> Operators(Registry& reg, const Value& list)
{
    QList<TDABinaryOperator> out;
    for (std::int64_t o : Ordinals(list))
        out << BinaryOperatorFromScript(reg, o);
    return out;
}

} // namespace

void RegisterCustomDataMembers(Registry& reg)
{
    // Deleted through QObject*, whose virtual destructor runs the destructor of the concrete data
    // class.
    scripting::SetScriptFree(reg, QStringLiteral("TCustomData"),
                             [](void* p) { delete static_cast<QObject*>(p); });
    // Kept in a variable because the helper templates further down add properties to the same
    // binder in separate statements.
    ClassBinder b = reg.ExtendClass(QStringLiteral("TCustomData"));
    b.AddMethod("constructor Create(AOwner: TComponent; ADataConnection: TDataConnection;      const "
                "AServiceName, ALogicalName: string); virtual;",
                BindFunction([](HostCall& hc) {
                    Registry& r = hc.program->GetRegistry();
                    Value& ownerArg = hc.Arg(0);
                    QObject* owner = nullptr;
                    // An unassigned owner leaves owner null. A host owner that is no longer valid,
                    // or is not a QObject, raises EInvalidCast before anything is built.
                    if (ownerArg.kind == ValueKind::Host && ownerArg.box) {
                        if (!ownerArg.Host()->Valid() || !ownerArg.Host()->isQObject)
                            throw rtl::EInvalidCast(QStringLiteral("The owner is not a live component"));
                        owner = ownerArg.Host()->qobject.data();
                    }
                    // DataClassFor resolves hc.cls to a registered C++ data class; a
                    // script-declared class there raises NotAvailable before any object exists.
                    TCustomDataClass cls = DataClassFor(r, hc.cls);
                    // Built through the resolved class's Create, so the C++ object has the
                    // registered type found above, not necessarily TCustomData.
                    TCustomData* data = cls->Create(owner, HostConv<TDataConnection*>::From(hc.Arg(1), r),
                                                    hc.StringArg(2), hc.StringArg(3));
                    // Marked as script-created, matching the free hook registered at the top of
                    // this function.
                    scripting::MarkScriptCreated(data);
                    return r.WrapQObject(data);
                }))
        .AddMethod("destructor Destroy(); override;", DestroySelf)
        .AddMethod("procedure InitData();", BindMethod([](CD* d) { d->InitData(); }))
        .AddMethod("function CanEdit(): Boolean; virtual;", BindMethod([](CD* d) { return d->CanEdit(); }))
        .AddMethod("function CanInsert(): Boolean; virtual;",
                   BindMethod([](CD* d) { return d->CanInsert(); }))
        .AddMethod("function CanDelete(): Boolean; virtual;",
                   BindMethod([](CD* d) { return d->CanDelete(); }))
        .AddMethod("function CanSave(): Boolean; virtual;", BindMethod([](CD* d) { return d->CanSave(); }))
        .AddMethod("function CanCancel(): Boolean; virtual;",
                   BindMethod([](CD* d) { return d->CanCancel(); }))
        .AddMethod("function CanQuery(): Boolean; virtual;", BindMethod([](CD* d) { return d->CanQuery(); }))
        .AddMethod("function CanPrint(): Boolean; virtual;", BindMethod([](CD* d) { return d->CanPrint(); }))
        .AddMethod("procedure Edit(); virtual;", BindMethod([](CD* d) { d->Edit(); }))
        .AddMethod("procedure Insert(); virtual;", BindMethod([](CD* d) { d->Insert(); }))
        .AddMethod("procedure Delete(); virtual;", BindMethod([](CD* d) { d->Delete(); }))
        .AddMethod("procedure Save(); virtual;", BindMethod([](CD* d) { d->Save(); }))
        .AddMethod("procedure Cancel(); virtual;", BindMethod([](CD* d) { d->Cancel(); }))
        .AddMethod("procedure First();", BindMethod([](CD* d) { d->First(); }))
        .AddMethod("procedure Prior();", BindMethod([](CD* d) { d->Prior(); }))
        .AddMethod("procedure Next();", BindMethod([](CD* d) { d->Next(); }))
        .AddMethod("procedure Last();", BindMethod([](CD* d) { d->Last(); }))
        .AddMethod("function Eof: Boolean;", BindMethod([](CD* d) { return d->Eof(); }))
        .AddMethod("function RecID: Integer;", BindMethod([](CD* d) { return d->RecID(); }))
        .AddMethod("function RecordCount(): Integer;", BindMethod([](CD* d) { return d->RecordCount(); }))
        .AddMethod("function FieldByName(AName: string): TDAField;", BindFunction([](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       CD* d = HostConv<CD*>::From(hc.self, r);
                       // A nil receiver is caught here and raises EAccessViolation, because the
                       // result depends on d->Table().
                       if (!d)
                           throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
                       // The field is wrapped with the data object's table passed as its owner.
                       return WrapOwned(r, d->FieldByName(hc.StringArg(0)), QStringLiteral("TDAField"),
                                        d->Table());
                   }))
        .AddMethod("function GetBookmark(): Pointer;",
                   BindMethod([](CD* d) { return NewBookmarkHandle(d, d->GetBookmark()); }))
        .AddMethod("procedure GotoBookmark(Bookmark: Pointer);",
                   BindMethod([](CD* d, Value h) { d->GotoBookmark(BookmarkOfHandle(d, h)); }))
        .AddMethod("procedure FreeBookmark(Bookmark: Pointer);", BindMethod([](CD* d, Value h) {
                       // BookmarkOfHandle needs the handle while it is still registered, so the
                       // data object frees its bookmark first and the handle is released only
                       // afterwards.
                       d->FreeBookmark(BookmarkOfHandle(d, h));
                       FreeBookmarkHandle(d, h);
                   }))
        .AddMethod(
            "function Locate(const KeyFields: string; const KeyValues: Variant; Options: TLocateOptions): "
            "Boolean;",
            BindMethod([](CD* d, QString keys, QVariant values, Value options) {
                // The script's TLocateOptions set is converted by LocateOptionsFromScript before
                // the call.
                return d->Locate(keys, values, LocateOptionsFromScript(options));
            }))
        .AddMethod("procedure BindMaster(AMaster: TCustomData; const AForeignField: string);",
                   BindMethod([](CD* d, CD* master, QString field) { d->BindMaster(master, field); }))
        .AddMethod("procedure QueryAfterMasterScroll(); virtual;",
                   BindMethod([](CD* d) { d->QueryAfterMasterScroll(); }))
        .AddMethod("procedure TriggerScroll();", BindMethod([](CD* d) { d->TriggerScroll(); }))
        .AddMethod("procedure DisableScroll();", BindMethod([](CD* d) { d->DisableScroll(); }))
        .AddMethod("procedure EnableScroll();", BindMethod([](CD* d) { d->EnableScroll(); }))
        .AddMethod("procedure DisableControls();", BindMethod([](CD* d) { d->DisableControls(); }))
        .AddMethod("procedure EnableControls();", BindMethod([](CD* d) { d->EnableControls(); }))
        .AddMethod("procedure EnableBatchUpdate();", BindMethod([](CD* d) { d->EnableBatchUpdate(); }))
        .AddMethod("procedure DisableBatchUpdate();", BindMethod([](CD* d) { d->DisableBatchUpdate(); }))
        .AddMethod("procedure ApplyUpdates(); virtual;", BindMethod([](CD* d) { d->ApplyUpdates(); }))
        .AddMethod("procedure Open(); virtual;", BindMethod([](CD* d) { d->Open(); }))
        .AddMethod("procedure Close(); virtual;", BindMethod([](CD* d) { d->Close(); }))
        .AddMethod("procedure Refresh(); virtual;", BindMethod([](CD* d) { d->Refresh(); }))
        .AddMethod(
            "procedure EditWithNoLogChanges(FieldNames: array of string; FieldValues: array of Variant);",
            BindMethod([](CD* d, QStringList names, QVariantList values) {
                d->EditWithNoLogChanges(names, values);
            }))
        .AddMethod("function GetFixFilterWhereText(): string;",
                   BindMethod([](CD* d) { return d->GetFixFilterWhereText(); }))
        .AddMethod("procedure DoLocalFilter(const AFilterText: string); virtual;",
                   BindMethod([](CD* d, QString t) { d->DoLocalFilter(t); }))
        .AddMethod("procedure DoServerFilter(const AFilterText: string); virtual;",
                   BindMethod([](CD* d, QString t) { d->DoServerFilter(t); }))
        .AddMethod(
            "procedure BuildDynamicWhere(const AFieldNames: array of string;      const AFieldValues: array "
            "of Variant;      const AOperators: array of TDABinaryOperator;      const AListOperator: array "
            "of TDABinaryOperator);",
            BindFunction([](HostCall& hc) {
                Registry& r = hc.program->GetRegistry();
                CD* d = HostConv<CD*>::From(hc.self, r);
                // The operator arrays arrive as enum ordinals and are converted by Operators. The
                // four arrays are passed on without checking that their lengths match.
                d->BuildDynamicWhere(HostConv<QStringList>::From(hc.Arg(0), r),
                                     HostConv<QVariantList>::From(hc.Arg(1), r), Operators(r, hc.Arg(2)),
                                     Operators(r, hc.Arg(3)));
                return Value();
            }))
        .AddMethod(
            "procedure OpenByList(const AFieldNames: array of string;      const AFieldValues: array of "
            "Variant;      const AOperators: array of TDABinaryOperator;      const AListOperator: array of "
            "TDABinaryOperator);",
            BindFunction([](HostCall& hc) {
                Registry& r = hc.program->GetRegistry();
                CD* d = HostConv<CD*>::From(hc.self, r);
                // Same argument handling as BuildDynamicWhere: names and values are converted by
                // HostConv, operators by Operators.
                d->OpenByList(HostConv<QStringList>::From(hc.Arg(0), r),
                              HostConv<QVariantList>::From(hc.Arg(1), r), Operators(r, hc.Arg(2)),
                              Operators(r, hc.Arg(3)));
                return Value();
            }))
        .AddMethod(
            "procedure OpenByPeriod(const ADateFieldName: string;      ABeginDate, AEndDate: TDateTime);",
            BindMethod([](CD* d, QString f, QDateTime from, QDateTime to) { d->OpenByPeriod(f, from, to); }))
        .AddMethod("procedure OpenByKeyValue(AValue: Variant);",
                   BindMethod([](CD* d, QVariant v) { d->OpenByKeyValue(v); }))
        .AddMethod("procedure OpenByWhereText(const AText: string);",
                   BindMethod([](CD* d, QString t) { d->OpenByWhereText(t); }))
        .AddMethod(
            "procedure OpenByParam(const AParamNames: array of string;      const AParamValues: array of "
            "Variant);",
            BindMethod([](CD* d, QStringList names, QVariantList values) { d->OpenByParam(names, values); }))
        .AddMethod(
            "procedure CreateLocalTableFields(const ATableAttributes: string;      const AFieldNames: array "
            "of string;      const AFieldTypes: array of TDADataType;      const AFieldSizes: array of "
            "Integer;      const AFieldAttributes: array of string);",
            BindFunction([](HostCall& hc) {
                Registry& r = hc.program->GetRegistry();
                CD* d = HostConv<CD*>::From(hc.self, r);
                QList<da::TDADataType> types;
                // Each field type ordinal becomes a TDADataType through DataTypeFromScript, in
                // order.
                for (std::int64_t o : Ordinals(hc.Arg(2)))
                    types << DataTypeFromScript(r, o);
                QList<int> sizes;
                for (std::int64_t s : Ordinals(hc.Arg(3)))
                    sizes << int(s);
                d->CreateLocalTableFields(hc.StringArg(0), HostConv<QStringList>::From(hc.Arg(1), r), types,
                                          sizes, HostConv<QStringList>::From(hc.Arg(4), r));
                return Value();
            }))
        .AddMethod(
            "function GetRecordText(const AFieldNames: string; ASeperator: string=' '): string;",
            BindMethod([](CD* d, QString names, QString sep) { return d->GetRecordText(names, sep); }));

    // Shorthand for the most common property type in the calls below.
    const QString S = QStringLiteral("string");
    ReadOnly(b, QStringLiteral("DataConnection"), QStringLiteral("TDataConnection"),
             [](CD* d) { return d->DataConnection(); });
    ReadOnly(b, QStringLiteral("Table"), QStringLiteral("TDAMemDataTable"), [](CD* d) { return d->Table(); });
    ReadOnly(b, QStringLiteral("Source"), QStringLiteral("TDADataSource"), [](CD* d) { return d->Source(); });
    ReadWrite(
        b, QStringLiteral("LogicalName"), S, [](CD* d) { return d->LogicalName(); },
        [](CD* d, QString v) { d->SetLogicalName(v); });
    ReadOnly(b, QStringLiteral("KeyFieldNames"), S, [](CD* d) { return d->KeyFieldNames(); });
    ReadOnly(b, QStringLiteral("KeyValue"), QStringLiteral("Variant"), [](CD* d) { return d->KeyValue(); });
    // Returned as int, so the script sees the ordinal of TDataViewType.
    ReadOnly(b, QStringLiteral("DefaultViewType"), QStringLiteral("TDataViewType"),
             [](CD* d) { return int(d->DefaultViewType()); });
    ReadWrite(
        b, QStringLiteral("IndexFieldNames"), S, [](CD* d) { return d->IndexFieldNames(); },
        [](CD* d, QString v) { d->SetIndexFieldNames(v); });
    ReadOnly(b, QStringLiteral("Description"), S, [](CD* d) { return d->Description(); });
    ReadWrite(
        b, QStringLiteral("LogChanges"), QStringLiteral("Boolean"), [](CD* d) { return d->LogChanges(); },
        [](CD* d, bool v) { d->SetLogChanges(v); });
    ReadOnly(b, QStringLiteral("Category"), S, [](CD* d) { return d->Category(); });
    ReadOnly(b, QStringLiteral("Access"), S, [](CD* d) { return d->Access(); });
    ReadOnly(b, QStringLiteral("DialogImage"), S, [](CD* d) { return d->DialogImage(); });
    b.AddMethod("function TCustomData_GetReporterNames: TStrings;", BindFunction([](HostCall& hc) {
                    Registry& r = hc.program->GetRegistry();
                    CD* d = HostConv<CD*>::From(hc.self, r);
                    // The reporter names are wrapped with the data object passed as their owner.
                    return WrapOwned(r, d->ReporterNames(), QStringLiteral("TStrings"), d);
                }))
        .AddProperty("property ReporterNames: TStrings read TCustomData_GetReporterNames");
    // The data class keeps this setting from its schema and offers no setter.
    ReadWrite(
        b, QStringLiteral("ReporterTypeField"), S, [](CD* d) { return d->ReporterTypeField(); },
        [](CD*, QString) { NotAvailable(QStringLiteral("TCustomData.ReporterTypeField (writing)")); });
    ReadOnly(b, QStringLiteral("MasterData"), QStringLiteral("TCustomData"),
             [](CD* d) { return d->MasterData(); });
    ReadOnly(b, QStringLiteral("MasterKey"), QStringLiteral("Variant"), [](CD* d) { return d->MasterKey(); });
    ReadWrite(
        b, QStringLiteral("CreateParam"), QStringLiteral("Variant"), [](CD* d) { return d->CreateParam(); },
        [](CD* d, QVariant v) { d->SetCreateParam(v); });
    ReadWrite(
        b, QStringLiteral("MaxRecords"), QStringLiteral("Integer"), [](CD* d) { return d->MaxRecords(); },
        [](CD* d, int v) { d->SetMaxRecords(v); });
    b.AddMethod("function TCustomData_GetFilterFields: TStrings;", BindFunction([](HostCall& hc) {
                    Registry& r = hc.program->GetRegistry();
                    CD* d = HostConv<CD*>::From(hc.self, r);
                    return WrapOwned(r, d->FilterFields(), QStringLiteral("TStrings"), d);
                }))
        .AddProperty("property FilterFields: TStrings read TCustomData_GetFilterFields");
    // Readable, but any assignment from a script raises NotAvailable when it runs, since the
    // setter only reports that writing is not available.
    ReadWrite(
        b, QStringLiteral("FilterFromServer"), QStringLiteral("Boolean"),
        [](CD* d) { return d->FilterFromServer(); },
        [](CD*, bool) { NotAvailable(QStringLiteral("TCustomData.FilterFromServer (writing)")); });
    b.AddMethod("function TCustomData_GetCustomAttributes: TStrings;", BindFunction([](HostCall& hc) {
                    Registry& r = hc.program->GetRegistry();
                    CD* d = HostConv<CD*>::From(hc.self, r);
                    // Goes through AttributeList, so every read returns the same list for this
                    // data object, and edits are written back to its attributes.
                    return AttributeList(r, d, d->CustomAttributes());
                }))
        .AddProperty("property CustomAttributes: TStrings read TCustomData_GetCustomAttributes");
    b.AddMethod("function TCustomData_GetFieldCustomAttributes(const FieldName: string): TStrings;",
                BindFunction([](HostCall& hc) {
                    Registry& r = hc.program->GetRegistry();
                    CD* d = HostConv<CD*>::From(hc.self, r);
                    // Each field's attributes object gets its own list, keyed by its address under
                    // the same data object. Reading two fields therefore gives two separate lists.
                    return AttributeList(r, d, d->FieldCustomAttributes(hc.StringArg(0)));
                }))
        .AddProperty("property FieldCustomAttributes[const FieldName: string]: TStrings read "
                     "TCustomData_GetFieldCustomAttributes");
    // The index name used in the declarations of the field-keyed properties below.
    const QString F = QStringLiteral("FieldName");
    Indexed(
        b, QStringLiteral("FieldLogChanges"), F, QStringLiteral("Boolean"),
        [](CD* d, QString f) { return d->FieldLogChanges(f); },
        [](CD* d, QString f, bool v) { d->SetFieldLogChanges(f, v); });
    Indexed(
        b, QStringLiteral("FieldDisplayLabel"), F, S,
        [](CD* d, QString f) { return d->FieldDisplayLabel(f); },
        [](CD* d, QString f, QString v) { d->SetFieldDisplayLabel(f, v); });
    // Keyed by parameter name rather than field name, so its index is declared as ParamName.
    Indexed(
        b, QStringLiteral("ParamValue"), QStringLiteral("ParamName"), QStringLiteral("Variant"),
        [](CD* d, QString p) { return d->ParamValue(p); },
        [](CD* d, QString p, QVariant v) { d->SetParamValue(p, v); });
    // Read-only: nullptr leaves the property without a writer.
    Indexed(
        b, QStringLiteral("OldValue"), F, QStringLiteral("Variant"),
        [](CD* d, QString f) { return d->OldValue(f); }, nullptr);
    Indexed(
        b, QStringLiteral("AsString"), F, S, [](CD* d, QString f) { return d->AsString(f); },
        [](CD* d, QString f, QString v) { d->SetAsString(f, v); });
    Indexed(
        b, QStringLiteral("AsBoolean"), F, QStringLiteral("Boolean"),
        [](CD* d, QString f) { return d->AsBoolean(f); },
        [](CD* d, QString f, bool v) { d->SetAsBoolean(f, v); });
    Indexed(
        b, QStringLiteral("AsInteger"), F, QStringLiteral("Integer"),
        [](CD* d, QString f) { return d->AsInteger(f); },
        [](CD* d, QString f, int v) { d->SetAsInteger(f, v); });
    Indexed(
        b, QStringLiteral("AsFloat"), F, QStringLiteral("Double"),
        [](CD* d, QString f) { return d->AsFloat(f); },
        [](CD* d, QString f, double v) { d->SetAsFloat(f, v); });
    Indexed(
        b, QStringLiteral("AsDateTime"), F, QStringLiteral("TDateTime"),
        [](CD* d, QString f) { return d->AsDateTime(f); },
        [](CD* d, QString f, QDateTime v) { d->SetAsDateTime(f, v); });
    // Currency values pass through unchanged here. AsDecimal, below, converts between decimal and
    // Currency, which keeps four decimal places.
    Indexed(
        b, QStringLiteral("AsCurrency"), F, QStringLiteral("Currency"),
        [](CD* d, QString f) { return d->AsCurrency(f); },
        [](CD* d, QString f, rtl::Currency v) { d->SetAsCurrency(f, v); });
    Indexed(
        b, QStringLiteral("AsVariant"), F, QStringLiteral("Variant"),
        [](CD* d, QString f) { return d->AsVariant(f); },
        [](CD* d, QString f, QVariant v) { d->SetAsVariant(f, v); });
    // TBCD is the script's Currency: four decimals.
    Indexed(
        b, QStringLiteral("AsDecimal"), F, QStringLiteral("TBCD"),
        [](CD* d, QString f) { return d->AsDecimal(f).ToCurrency(); },
        [](CD* d, QString f, rtl::Currency v) { d->SetAsDecimal(f, rtl::Decimal(v)); });
}

} // namespace damodel_binding
