/*
 * Registers the App_DAModel script namespace: constants, global variables bound to the framework's
 * container, connection and wizard globals, and free routines over data tables and custom data.
 * Register_App_DAModel returns early once FirstRegistration reports the registry already has it;
 * otherwise it registers the framework script types and then fills the namespace. A wizard
 * variable accepts a script object, wrapped in a TScriptWizard that checks its program is still
 * loaded before each call. It also accepts a host wizard that was handed out earlier, which
 * KeptWizards holds so the script's handle stays valid. Each routine checks its table, data, list
 * or stream arguments for nil before calling the C++ helper.
 */
#include "framework/ScriptBindings/App_DAModel/IMPORT_App_DAModel.h"

#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAModel/DataTableUtils.h"
#include "framework/ScriptBindings/App_DAModel/DAModelBinding_p.h"
#include "framework/ScriptBindings/ScriptTypes/ScriptTypes.h"

#include "platform/pascal/Registry.h"
#include "platform/rtl/Exceptions.h"

#include <QIODevice>
#include <QSet>

#include <memory>

using namespace pascal;
using namespace damodel_binding;

namespace {

// A script object that implements one of the wizard interfaces, kept with the program it
// belongs to. Once that program is reset or gone the wizard refuses with a clear error.
class TScriptWizard
{
public:
    // The program's lifetime token is held weakly, so the wizard can tell when the program is
    // reset without keeping it alive; the raw program pointer is only safe to use while that token
    // lives.
    TScriptWizard(Program* program, Value object)
        : m_program(program), m_lifetime(program->Lifetime()), m_object(std::move(object))
    {
    }
    bool Alive() const { return !m_lifetime.expired(); }
    const Value& Object() const { return m_object; }

protected:
    // Before anything touches the program.
    void CheckAlive(const QString& method) const
    {
        if (!Alive())
            throw rtl::Exception(
                QStringLiteral("The script that implements %1 is no longer loaded").arg(method));
    }
    // Call does not check liveness itself; each caller runs CheckAlive first, because m_program
    // may no longer be valid.
    void Call(const QString& method, std::vector<Value> args) const
    {
        m_program->CallMethod(m_object, method, std::move(args));
    }
    // Wraps the table as a QObject through the program's own registry on every call.
    Value Table(da::TDADataTable* table) const { return m_program->GetRegistry().WrapQObject(table); }

private:
    Program* m_program;
    std::weak_ptr<const void> m_lifetime;
    Value m_object;
};

class TScriptExportWizard final : public IDataExportWizard, public TScriptWizard
{
public:
    using TScriptWizard::TScriptWizard;
    // Calls the script object's ExportData method by name with the wrapped table and the field
    // list.
    void ExportData(da::TDADataTable* ADataSet, const QString& AExportFields) override
    {
        CheckAlive(QStringLiteral("ExportData"));
        Call(QStringLiteral("ExportData"), {Table(ADataSet), Value::String(AExportFields)});
    }
};

class TScriptImportWizard final : public IDataImportWizard, public TScriptWizard
{
public:
    using TScriptWizard::TScriptWizard;
    // Like ExportData, but passes the key columns as a third string argument.
    void ImportData(da::TDADataTable* ADataSet, const QString& AImportFields,
                    const QString& AKeyColumns) override
    {
        CheckAlive(QStringLiteral("ImportData"));
        Call(QStringLiteral("ImportData"),
             {Table(ADataSet), Value::String(AImportFields), Value::String(AKeyColumns)});
    }
};

// Wizards set from C++ handed to scripts: kept alive while a script may hold them.
template <class I> QSet<std::shared_ptr<I>>& KeptWizards()
{
    // Holds the host wizards handed to scripts. Nothing here removes an entry, so a kept wizard
    // outlives any later reset of the global variable.
    static QSet<std::shared_ptr<I>> kept;
    return kept;
}

// The variable's getter and setter for one wizard interface.
template <class I, class ScriptImpl>
void AddWizardVariable(Registry& reg, const QString& declaration, const QString& interfaceName,
                       std::shared_ptr<I>& global)
{
    // Both accessors capture reg and global by reference, so the wizard global must outlive the
    // registry's variables.
    reg.AddVariable(
        declaration,
        [&reg, &global, interfaceName]() -> Value {
            if (!global)
                return Value::Nil();
            // A script-implemented wizard returns its original script object, or Nil once its
            // program is gone, rather than a host wrapper.
            if (auto* script = dynamic_cast<ScriptImpl*>(global.get()))
                return script->Alive() ? script->Object() : Value::Nil();
            // Kept before wrapping, so the setter can later find the same shared_ptr when the
            // script assigns this handle back.
            KeptWizards<I>().insert(global);
            return reg.Wrap(global.get(), reg.FindClass(interfaceName), false);
        },
        [&global, interfaceName](const Value& v) {
            // An empty value or a nil object clears the global.
            if (v.kind == ValueKind::Empty || v.IsNilObject()) {
                global.reset();
                return;
            }
            // A host handle is accepted only if its pointer matches a kept wizard; the global then
            // shares ownership with that kept entry instead of adopting a raw pointer.
            if (v.kind == ValueKind::Host) {
                for (const auto& kept : KeptWizards<I>())
                    if (kept.get() == v.Host()->ptr) {
                        global = kept;
                        return;
                    }
                throw rtl::EInvalidCast(
                    QStringLiteral("The object does not implement %1").arg(interfaceName));
            }
            // A script object is tied to the program currently running; with no current program,
            // or a value that is not an object, the assignment raises EInvalidCast.
            Program* program = Program::Current();
            if (v.kind != ValueKind::Obj || !program)
                throw rtl::EInvalidCast(QStringLiteral("The value does not implement %1").arg(interfaceName));
            // Each assignment makes a new wrapper, which replaces the previous wizard held by the
            // global.
            global = std::make_shared<ScriptImpl>(program, v);
        });
}

// Tells a nil handle apart from a freed one, and raises EInvalidCast when the live object is not a
// data table.
da::TDADataTable* DataSetArg(Value& v)
{
    if (v.kind != ValueKind::Host || !v.box)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the data set is nil"));
    if (!v.Host()->Valid())
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the data set was freed"));
    auto* table = v.Host()->isQObject ? qobject_cast<da::TDADataTable*>(v.Host()->qobject.data()) : nullptr;
    if (!table)
        throw rtl::EInvalidCast(QStringLiteral("The data set is not a data table"));
    return table;
}

template <class I> I* WizardSelf(HostCall& hc)
{
    // The stored pointer is cast without a type check; correctness rests on the method being
    // registered only on the matching interface class.
    if (hc.self.kind != ValueKind::Host || !hc.self.box || !hc.self.Host()->Valid())
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the interface is nil"));
    return static_cast<I*>(hc.self.Host()->ptr);
}

void CheckTable(const da::TDADataTable* table)
{
    if (!table)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the data table is nil"));
}

void CheckData(const TCustomData* data)
{
    if (!data)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the data is nil"));
}

void RegisterConstantsAndVariables(Registry& reg)
{
    reg.AddConstant(QStringLiteral("sTargetListSection"), QStringLiteral("TargetList"));
    reg.AddConstant(QStringLiteral("sDataAdapterNotSet"), QStringLiteral("没有设置数据适配器:%s"));
    reg.AddConstant(QStringLiteral("sDataDefinitionDuplicate"), QStringLiteral("重复定义逻辑数据:%s"));
    reg.AddConstant(QStringLiteral("sCommonDataContainerNotExists"), QStringLiteral("没有找到公共数据:%s"));
    reg.AddConstant(QStringLiteral("sCommonDataIndexOutOfRange"), QStringLiteral("公共数据索引超出范围"));
    reg.AddConstant(QStringLiteral("sWorkerNoAccess"), QStringLiteral("没有操作权限"));
    reg.AddConstant(QStringLiteral("DD_DICTIONARY"), 1);

    // The getter wraps the current C++ global on every read, so a change made from C++ shows up in
    // the script; the setter converts through HostConv.
    reg.AddVariable(
        QStringLiteral("DataContainer: TDataContainer;"),
        [&reg]() { return reg.Wrap(DataContainer, reg.FindClass(QStringLiteral("TDataContainer")), false); },
        [&reg](const Value& v) {
            DataContainer = HostConv<TDataContainer*>::From(const_cast<Value&>(v), reg);
        });
    // Wrapped as a QObject, unlike DataContainer, which goes through FindClass.
    reg.AddVariable(
        QStringLiteral("DataConnection: TDataConnection;"),
        [&reg]() { return reg.WrapQObject(DataConnection); },
        [&reg](const Value& v) {
            DataConnection = HostConv<TDataConnection*>::From(const_cast<Value&>(v), reg);
        });
    AddWizardVariable<IDataExportWizard, TScriptExportWizard>(
        reg, QStringLiteral("DataExportWizard: IDataExportWizard;"), QStringLiteral("IDataExportWizard"),
        DataExportWizard);
    AddWizardVariable<IDataImportWizard, TScriptImportWizard>(
        reg, QStringLiteral("DataImportWizard: IDataImportWizard;"), QStringLiteral("IDataImportWizard"),
        DataImportWizard);

    // Called on a wizard the application set (a script's own implementation answers for itself).
    reg.ExtendClass(QStringLiteral("IDataExportWizard"))
        .AddMethod("procedure ExportData(ADataSet: TDataSet; AExportFields: string);", [](HostCall& hc) {
            // The data set argument is checked by DataSetArg before the host wizard sees it.
            WizardSelf<IDataExportWizard>(hc)->ExportData(DataSetArg(hc.Arg(0)), hc.StringArg(1));
            return Value();
        });
    reg.ExtendClass(QStringLiteral("IDataImportWizard"))
        .AddMethod("procedure ImportData(ADataSet: TDataSet; AImportFields, AKeyColumns: string);",
                   [](HostCall& hc) {
                       WizardSelf<IDataImportWizard>(hc)->ImportData(DataSetArg(hc.Arg(0)), hc.StringArg(1),
                                                                     hc.StringArg(2));
                       return Value();
                   });
}

void RegisterRoutines(Registry& reg)
{
    using T = da::TDADataTable;
    reg.AddRoutine(
        "procedure EnumDataTable(ADataTable: TDADataTable;    AEnumProc: TDataTableEnumProc; AParam: "
        "Variant);",
        [](HostCall& hc) {
            // The callback captures the registry by reference and the procedure value by copy; it
            // is used only during EnumDataTable.
            Registry& r = hc.program->GetRegistry();
            T* table = HostConv<T*>::From(hc.Arg(0), r);
            CheckTable(table);
            const Value proc = hc.Arg(1);
            Program* program = hc.program;
            EnumDataTable(
                table,
                [program, proc, &r](T* t, const rtl::Variant& param) {
                    // Each table is wrapped as a QObject, and the parameter goes from Variant to a
                    // script value and back through FromVariant.
                    program->Invoke(proc, {r.WrapQObject(t), FromVariant(param, nullptr, r)});
                },
                ToVariant(hc.Arg(2)));
            return Value();
        });
    reg.AddRoutine(
        "procedure EnumDataTableField(ADataTable: TDADataTable;    AEnumProc: TTableFieldEnumProc; "
        "AParam: Variant);",
        [](HostCall& hc) {
            Registry& r = hc.program->GetRegistry();
            T* table = HostConv<T*>::From(hc.Arg(0), r);
            CheckTable(table);
            const Value proc = hc.Arg(1);
            Program* program = hc.program;
            EnumDataTableField(
                table,
                [program, proc, table, &r](da::TDAField* field, const rtl::Variant& param) {
                    // Fields are wrapped with the table as owner, so a field handle the script
                    // keeps raises once the table is destroyed.
                    program->Invoke(proc, {WrapOwned(r, field, QStringLiteral("TDAField"), table),
                                           FromVariant(param, nullptr, r)});
                },
                ToVariant(hc.Arg(2)));
            return Value();
        });
    reg.AddRoutine(
        "procedure DataTable_CopyFieldsDefinition(ASource, ADest: TDADataTable;    AIgnoreAutoInc: "
        "Boolean);",
        BindFunction([](T* source, T* dest, bool ignoreAutoInc) {
            CheckTable(source);
            CheckTable(dest);
            DataTable_CopyFieldsDefinition(source, dest, ignoreAutoInc);
        }));
    reg.AddRoutine("procedure DataTable_CopyAllData(ASource, ADest: TCustomData);",
                   BindFunction([](TCustomData* source, TCustomData* dest) {
                       CheckData(source);
                       CheckData(dest);
                       DataTable_CopyAllData(source, dest);
                   }));
    reg.AddRoutine(
        "procedure DataTable_CopySelectedData(ASource, ADest: TCustomData;    AMultiSelectField: string); "
        "overload;",
        BindFunction([](TCustomData* source, TCustomData* dest, QString field) {
            CheckData(source);
            CheckData(dest);
            DataTable_CopySelectedData(source, dest, field);
        }));
    reg.AddRoutine(
        "procedure DataTable_GetSelectedList(ADataTable: TDADataTable; AResultList: TStrings;    const "
        "AResultField, ACompareField: string; ACompareValue: Variant);",
        BindFunction([](T* table, rtl::TStrings* list, QString result, QString compare, QVariant value) {
            CheckTable(table);
            // The result list is checked here because CheckTable and CheckData cover only tables
            // and data.
            if (!list)
                throw rtl::EAccessViolation(QStringLiteral("Access violation: the result list is nil"));
            DataTable_GetSelectedList(table, list, result, compare, value);
        }));
    reg.AddRoutine("function DataTable_GetSelectedCommaText(ADataTable: TDADataTable; const AResultField,    "
                   "ACompareField: string; ACompareValue: Variant): string;",
                   BindFunction([](T* table, QString result, QString compare, QVariant value) {
                       CheckTable(table);
                       return DataTable_GetSelectedCommaText(table, result, compare, value);
                   }));
    // Streams reach the host as Qt devices; a pending edit is posted only when that stays local.
    reg.AddRoutine(
        "procedure DataTable_SaveToStream(ADataTable: TDADataTable; AStream: TStream);", [](HostCall& hc) {
            Registry& r = hc.program->GetRegistry();
            T* table = HostConv<T*>::From(hc.Arg(0), r);
            CheckTable(table);
            Value& s = hc.Arg(1);
            // A stream must be a live host handle; a nil or freed one raises an access violation.
            if (s.kind != ValueKind::Host || !s.box || !s.Host()->Valid())
                throw rtl::EAccessViolation(QStringLiteral("Access violation: the stream is nil"));
            // Only streams backed by a QIODevice can be written; any other stream class raises
            // NotAvailable with its script class name.
            auto* device = s.Host()->isQObject ? qobject_cast<QIODevice*>(s.Host()->qobject.data()) : nullptr;
            if (!device)
                NotAvailable(QStringLiteral("DataTable_SaveToStream to a %1").arg(s.Host()->cls->name));
            DataTable_SaveToStream(table, device, -1, TXmlPendingEdit::xpePostLocalOnly);
            return Value();
        });
    reg.AddRoutine("function DataTable_GetXmlText(ADataTable: TDADataTable): string;",
                   BindFunction([](T* table) {
                       CheckTable(table);
                       // Like the stream save, the XML text posts a pending edit only when that
                       // stays local.
                       return DataTable_GetXmlText(table, TXmlPendingEdit::xpePostLocalOnly);
                   }));
    reg.AddRoutine("procedure DataTable_SaveToXmlFile(ADataTable: TDADataTable; AFileName: string);",
                   BindFunction([](T* table, QString file) {
                       CheckTable(table);
                       DataTable_SaveToXmlFile(table, file, TXmlPendingEdit::xpePostLocalOnly);
                   }));
    reg.AddRoutine("procedure DataTable_LoadFromXmlFile(ADataTable: TDADataTable; AFileName: string);",
                   BindFunction([](T* table, QString file) {
                       CheckTable(table);
                       DataTable_LoadFromXmlFile(table, file);
                   }));
    reg.AddRoutine(
        "function DataTable_GetSelectedSum(ADataTable: TDADataTable; const ASumField,    ACompareField: "
        "string; ACompareValue: Variant): Double;",
        BindFunction([](T* table, QString sum, QString compare, QVariant value) {
            CheckTable(table);
            return DataTable_GetSelectedSum(table, sum, compare, value);
        }));
    reg.AddRoutine("procedure DataTable_IntoEditState(ADataTable: TDADataTable);", BindFunction([](T* table) {
                       CheckTable(table);
                       DataTable_IntoEditState(table);
                   }));
    reg.AddRoutine("procedure DataTable_UpdateFieldValue(ADataTable: TDADataTable;    const AField: string; "
                   "AValue: Variant);",
                   BindFunction([](T* table, QString field, QVariant value) {
                       CheckTable(table);
                       DataTable_UpdateFieldValue(table, field, value);
                   }));
}

} // namespace

void Register_App_DAModel(pascal::Registry& reg)
{
    // Returns early when FirstRegistration reports this registry already holds the namespace.
    if (!reg.FirstRegistration(QStringLiteral("IMPORT_App_DAModel")))
        return;
    // Framework script types are registered first, before BeginNamespace, so the declarations
    // below can name them.
    RegisterFrameworkScriptTypes(reg);
    reg.BeginNamespace(QStringLiteral("App_DAModel"));
    RegisterConstantsAndVariables(reg);
    RegisterRoutines(reg);
    // Class members come from the other binding files, after the routines and variables.
    RegisterConnectionMembers(reg);
    RegisterCustomDataMembers(reg);
    RegisterContainerMembers(reg);
}

void InitializeIMPORT_App_DAModel()
{
    // Registers into the process-wide global registry.
    Register_App_DAModel(pascal::Registry::Global());
}
