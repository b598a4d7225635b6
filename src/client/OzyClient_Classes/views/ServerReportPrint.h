#pragma once
// Printing of documents the application server renders from a template: PrintServerReport is
// the one routine every module prints slips, invoices and lists through, and PrintCustomData is
// the data views' print handler (CustomDataPrintProc) for the selected records.
//
// Parameters travel as text (docs/protocol.md, "Server-rendered reports"): a value is its
// variant text ("True"/"False", "." decimals, "" for Null); date-times take the form
// "YYYY-MM-DD hh:mm:ss", or "YYYY-MM-DD" when they have no time of day.

#include "platform/rtl/Variant.h"

#include <QString>

#include <functional>

class TCustomData;

// Asks the server to render AReportName and previews it (APreview, when it has pages) or prints
// it at once on APrinterName (the default printer when empty). The names and values go as text
// in their order; then, from AParamData (may be null), the rows it shows whose "ReportName" is
// AReportName (case ignored): "ParamName" and "ParamValue", the latter rewritten as a date when
// "ParamEditor" holds "Properties=DateEdit". Logs "正在打印" + the name first. Any failure ends
// in the warning box and a normal return, so the caller carries on. Runs in the caller's print
// scope (TPrintScope) and opens none.
void PrintServerReport(const QString& AReportName, const rtl::VariantArray& AParamNames,
                       const rtl::VariantArray& AParamValues, TCustomData* AParamData, bool APreview,
                       const QString& APrinterName);

// CustomDataPrintProc: prints the current record of AData. With the table attribute
// "ReporterTypeField" the report is the "ReporterNames" value under that field's text, with the
// preview and the default printer, and no dialog. Otherwise the shared report dialog chooses the
// report, the printer and the preview: shown when AShowDialog (the first record of a run), with
// the print parameters and the data's report names (replacing a different list, first line
// selected); a cancel raises EAbort, which ends the run without a message; later records reuse
// the choice. Sends the key field and the user's ID, name, office and unit.
void PrintCustomData(TCustomData* AData, bool AShowDialog);

// Where PrintCustomData takes the print-parameter data from: the organizer installs its
// PrintParams at start-up (it sits above this unit); without a source no rows are shown or sent.
using TPrintParamsSource = std::function<TCustomData*()>;
void SetPrintParamsSource(TPrintParamsSource ASource);
