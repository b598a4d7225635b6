/*
 * Turns report parameters into text and has the server render the report. PrintCustomData picks
 * the report, printer and preview, either from a type field of the data or from the shared report
 * dialog, and builds seven names and seven values. PrintServerReport passes them to RenderAndShow.
 * RenderAndShow turns each value into text, adds the shown rows of the print-parameter data for
 * that report, fetches the rendered bytes from the server and hands them to the report engine.
 */
#include "client/OzyClient_Classes/views/ServerReportPrint.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "framework/App_Class/views/PrinterDialogs.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_Function/FunctionText.h"
#include "framework/App_Function/views/FunctionDialogs.h"
#include "framework/App_Report/views/ReportModule.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"

#include <QBuffer>

namespace {

// A function-local static exists from its first use, whatever the start-up order; it stays an
// empty function until SetPrintParamsSource stores one.
TPrintParamsSource& PrintParamsSource()
{
    static TPrintParamsSource source;
    return source;
}

bool IsDateTime(const rtl::Variant& AValue)
{
    return rtl::VarType(AValue) == rtl::varDate;
}

// A date-time value goes in the one form the server reads, whatever the local date settings.
QString ParamText(const rtl::Variant& AValue)
{
    const QString text = rtl::VarToStr(AValue);
    return IsDateTime(AValue) ? FormatDateTimeText(text) : text;
}

// The rows of AParamData as it shows them (the report dialog filters them to one report) that
// belong to AReportName.
void AppendPrintParams(TCustomData* AParamData, const QString& AReportName, QStringList& ANames,
                       QStringList& AValues)
{
    da::TDADataTable* table = AParamData->Table();
    // An inactive table adds nothing, and the names and values passed in stay as they are.
    if (!table->Active())
        return;
    // A value typed into the dialog's grid and not yet posted is the one the user sees.
    if (table->State() == da::TDatasetState::dsEdit || table->State() == da::TDatasetState::dsInsert)
        table->Post();
    const int reportField = table->FieldByName(QStringLiteral("ReportName"))->Index();
    const int nameField = table->FieldByName(QStringLiteral("ParamName"))->Index();
    const int valueField = table->FieldByName(QStringLiteral("ParamValue"))->Index();
    const int editorField = table->FieldByName(QStringLiteral("ParamEditor"))->Index();
    for (int row = 0; row < table->ViewCount(); ++row) {
        const QString report = rtl::VarToStr(table->ViewValue(row, reportField));
        if (report.compare(AReportName, Qt::CaseInsensitive) != 0)
            continue;
        const QString value = rtl::VarToStr(table->ViewValue(row, valueField));
        const bool isDate =
            rtl::VarToStr(table->ViewValue(row, editorField)).contains(QLatin1String("Properties=DateEdit"));
        // Name and value are appended together, so entry i of ANames always pairs with entry i of
        // AValues.
        ANames << rtl::VarToStr(table->ViewValue(row, nameField));
        AValues << (isDate ? FormatDateTimeText(value) : value);
    }
}

void RenderAndShow(const QString& AReportName, const rtl::VariantArray& AParamNames,
                   const rtl::VariantArray& AParamValues, TCustomData* AParamData, bool APreview,
                   const QString& APrinterName)
{
    // With a null AppCore the log line is skipped, but the report is still rendered.
    if (AppCore)
        AppCore->Logger()->Write(QString(QStringLiteral("正在打印") + AReportName), mtInfo, 0);
    QStringList names;
    QStringList values;
    for (const rtl::Variant& name : AParamNames)
        names << ParamText(name);
    for (const rtl::Variant& value : AParamValues)
        values << ParamText(value);
    // The dialog's rows come after the caller's own parameters, so the server receives them in
    // that order.
    if (AParamData)
        AppendPrintParams(AParamData, AReportName, names, values);
    QBuffer stream;
    stream.setData(GetOzyService_Report(OzyConnection)->PrintReport(AReportName, names, values, 0));
    // The buffer wraps the server's bytes and is opened read-only before the engine reads it; it
    // lives only for this call.
    stream.open(QIODevice::ReadOnly);
    FastReport()->PrintStream(stream, AReportName, APreview, APrinterName);
}

} // namespace

void SetPrintParamsSource(TPrintParamsSource ASource)
{
    PrintParamsSource() = std::move(ASource);
}

void PrintServerReport(const QString& AReportName, const rtl::VariantArray& AParamNames,
                       const rtl::VariantArray& AParamValues, TCustomData* AParamData, bool APreview,
                       const QString& APrinterName)
{
    // Only exceptions derived from std::exception become a warning here; any other kind leaves
    // this function.
    try {
        RenderAndShow(AReportName, AParamNames, AParamValues, AParamData, APreview, APrinterName);
    } catch (const std::exception& e) {
        ShowWarning(rtl::ExceptionMessage(e));
    }
}

void PrintCustomData(TCustomData* AData, bool AShowDialog)
{
    // With no source installed, params is null: the dialog's parameter data is not replaced and no
    // rows are appended.
    TCustomData* params = PrintParamsSource() ? PrintParamsSource()() : nullptr;
    QString report;
    QString printer;
    bool preview = true;
    const QString typeField = AData->ReporterTypeField();
    if (!typeField.isEmpty()) {
        // An unmapped type gives an empty name: the server refuses it and the warning says so.
        report = AData->ReporterNames()->Values(AData->AsString(typeField));
    } else {
        TReporterSelectDialog* dialog = ReporterDialog();
        if (AShowDialog) {
            if (params)
                dialog->SetParamData(params);
            const QStringList names = AData->ReporterNames()->ToStringList();
            // The list and selection are reset only when the names differ, so printing from the
            // same data again keeps the user's last chosen report.
            if (dialog->Selections() != names) {
                dialog->SetSelections(names);
                dialog->SetSelectIndex(0);
            }
            // A cancel raises EAbort here, outside PrintServerReport's handler, so it reaches the
            // caller and stops the run.
            if (!dialog->Execute())
                rtl::Abort();
        }
        // When AShowDialog is false the dialog is not shown, and the choices made on its last
        // showing are read back.
        report = dialog->ReporterName();
        preview = dialog->PrintPreview();
        printer = dialog->PrinterName();
    }
    // Seven names face one key value plus six user values, so both lists hold seven entries;
    // without a user, six empty strings keep the pairs aligned.
    rtl::VariantArray names{AData->KeyFieldNames(),       QStringLiteral("UserID"),
                            QStringLiteral("UserName"),   QStringLiteral("OfficeID"),
                            QStringLiteral("OfficeName"), QStringLiteral("UnitID"),
                            QStringLiteral("UnitName")};
    rtl::VariantArray values{AData->GetKeyValue()}; // Null on an empty table
    if (OzyUser)
        values << OzyUser->ID() << OzyUser->Name() << OzyUser->OfficeID() << OzyUser->OfficeName()
               << OzyUser->UnitID() << OzyUser->UnitName();
    else
        values << QString() << QString() << QString() << QString() << QString() << QString();
    PrintServerReport(report, names, values, params, preview, printer);
}
