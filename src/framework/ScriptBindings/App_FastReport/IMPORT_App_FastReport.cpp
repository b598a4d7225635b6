/*
 * Registers the App_FastReport script namespace: a FastReport global variable whose setter refuses
 * nil, and the TReportModule class with its methods and properties. The class is marked as
 * QObject-backed, given its Qt meta-object, and given a destroy hook that goes through ScriptFree
 * and deletes the QObject. Each method resolves self through SelfModule, converts the script
 * arguments to host types and calls the module, and accessor methods back the Printer,
 * DefaultPrinter and ReportFilePath properties. Registration runs once per registry.
 */
#include "framework/ScriptBindings/App_FastReport/IMPORT_App_FastReport.h"

#include "framework/App_Report/views/ReportModule.h"
#include "framework/ScriptBindings/ScriptTypes/ScriptTypes.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/pascal/HostArgs.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/scripting/ScriptOwnership.h"

#include <QIODevice>

#include <vector>

namespace {

using namespace pascal;

TReportModule* SelfModule(HostCall& hc)
{
    // A null self raises an access violation, matching a method call on a nil object in Pascal.
    auto* module = QObjectArg<TReportModule>(hc.self, QStringLiteral("TReportModule"));
    if (!module)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the report module is nil"));
    return module;
}

std::vector<Value> Items(Value& v)
{
    // Only a boxed List gives elements, returned as a copy; nil or any other kind gives an empty
    // vector, so PrintReport then passes no data sets.
    if (v.kind == ValueKind::List && v.box)
        return v.List()->items;
    return {};
}

} // namespace

void Register_App_FastReport(pascal::Registry& reg)
{
    if (!reg.FirstRegistration(QStringLiteral("IMPORT_App_FastReport")))
        return;
    RegisterFrameworkScriptTypes(reg);
    reg.BeginNamespace(QStringLiteral("App_FastReport"));

    // The module's global reference: the module is made on a script's first use, as on the
    // client's; a script may also put its own module there.
    reg.AddVariable(
        QStringLiteral("FastReport: TReportModule;"), [&reg] { return reg.WrapQObject(FastReport()); },
        [](const Value& v) {
            // QObjectArg takes a non-const Value, so the const argument is copied first.
            Value copy = v;
            auto* module = QObjectArg<TReportModule>(copy, QStringLiteral("FastReport"));
            if (!module)
                throw rtl::EInvalidOperation(QStringLiteral("FastReport cannot be set to nil"));
            SetFastReport(module);
        });

    ClassBinder cls = reg.ExtendClass(QStringLiteral("TReportModule"));
    cls.Info()->ops.isQObject = true;
    // Freeing the object from a script deletes the QObject through the ScriptFree wrapper.
    cls.Info()->ops.destroy = scripting::ScriptFree(QStringLiteral("TReportModule"),
                                                    [](void* p) { delete static_cast<QObject*>(p); });
    // Ties the script class to the Qt meta-object, so wrapped modules can be matched to this
    // class.
    reg.SetClassMetaObject(cls.Info(), &TReportModule::staticMetaObject);
    cls.AddMethod(QStringLiteral("procedure DataModuleCreate(Sender: TObject);"),
                  [](HostCall&) -> Value {
                      // The module sets itself up when it is made; there is no design-time event to run
                      // again.
                      throw rtl::ENotSupportedException(
                          QStringLiteral("TReportModule.DataModuleCreate is not available in this client"));
                  })
        .AddMethod(
            QStringLiteral("procedure PrintReport(AReportName: string;      const ADataSets: array of "
                           "TDataSet;      const ADataSetName: array of string;      const AParams, "
                           "AValues: array of Variant;      APreviewIt: Boolean = True;      const "
                           "APrinter: string = '');"),
            [](HostCall& hc) {
                TReportModule* module = SelfModule(hc);
                std::vector<da::TDADataTable*> dataSets;
                // Every element must resolve to a data table; one nil entry aborts the call before
                // anything is printed.
                for (Value& v : Items(hc.Arg(1))) {
                    auto* table = QObjectArg<da::TDADataTable>(v, QStringLiteral("PrintReport: ADataSets"));
                    if (!table)
                        throw rtl::EAccessViolation(
                            QStringLiteral("Access violation: PrintReport: a data set is nil"));
                    dataSets.push_back(table);
                }
                Registry& r = hc.program->GetRegistry();
                // Arguments map in declaration order: names through HostConv as a QStringList,
                // parameter names and values as variant lists, then the preview flag and printer
                // name.
                module->PrintReport(hc.StringArg(0), dataSets, HostConv<QStringList>::From(hc.Arg(2), r),
                                    ToVariant(hc.Arg(3)).toList(), ToVariant(hc.Arg(4)).toList(),
                                    hc.BoolArg(5), hc.StringArg(6));
                return Value();
            })
        .AddMethod(
            QStringLiteral("procedure PrintStream(AStream: TStream;      const AReportName: string;      "
                           "APreviewIt: Boolean = True;      const APrinter: string = '');"),
            [](HostCall& hc) {
                TReportModule* module = SelfModule(hc);
                // A nil stream raises an access violation before the module is called.
                auto* stream = QObjectArg<QIODevice>(hc.Arg(0), QStringLiteral("PrintStream: AStream"));
                if (!stream)
                    throw rtl::EAccessViolation(
                        QStringLiteral("Access violation: PrintStream: AStream is nil"));
                module->PrintStream(*stream, hc.StringArg(1), hc.BoolArg(2), hc.StringArg(3));
                return Value();
            })
        .AddMethod(QStringLiteral("procedure SetupPrinter();"),
                   BindMethod([](TReportModule* m) { m->SetupPrinter(); }))
        .AddMethod(QStringLiteral("constructor Create(AOwner: TComponent); virtual;"),
                   [](HostCall& hc) {
                       // The owner argument is converted through QObjectArg and passed straight to
                       // the new module.
                       QObject* owner =
                           QObjectArg<QObject>(hc.Arg(0), QStringLiteral("TReportModule.Create"));
                       // MadeByScript marks the new module as created by a script before it is
                       // wrapped and returned.
                       return hc.program->GetRegistry().WrapQObject(
                           scripting::MadeByScript(new TReportModule(owner)));
                   })
        .AddMethod(QStringLiteral("function TReportModule_GetPrinter: string;"),
                   BindMethod([](TReportModule* m) { return m->Printer(); }))
        .AddMethod(QStringLiteral("procedure TReportModule_PutPrinter(const Value: string);"),
                   BindMethod([](TReportModule* m, QString v) { m->SetPrinter(v); }))
        .AddProperty(QStringLiteral("property Printer: string read TReportModule_GetPrinter write "
                                    "TReportModule_PutPrinter"))
        .AddMethod(QStringLiteral("function TReportModule_GetDefaultPrinter: string;"),
                   BindMethod([](TReportModule* m) { return m->DefaultPrinter(); }))
        .AddProperty(QStringLiteral("property DefaultPrinter: string read TReportModule_GetDefaultPrinter"))
        .AddMethod(QStringLiteral("function TReportModule_GetReportFilePath: string;"),
                   BindMethod([](TReportModule* m) { return m->ReportFilePath(); }))
        .AddMethod(QStringLiteral("procedure TReportModule_PutReportFilePath(const Value: string);"),
                   BindMethod([](TReportModule* m, QString v) { m->SetReportFilePath(v); }))
        .AddProperty(
            QStringLiteral("property ReportFilePath: string read TReportModule_GetReportFilePath write "
                           "TReportModule_PutReportFilePath"));
}

void InitializeIMPORT_App_FastReport()
{
    // Registers into the process-wide registry; repeat calls are ignored by the FirstRegistration
    // guard.
    Register_App_FastReport(pascal::Registry::Global());
}
