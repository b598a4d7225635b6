/*
 * Prints the current report by running the base print behaviour first, then passing the report's
 * name and its parameter arrays to PrintServerReport.
 */
#include "client/OzyClient_System/views/SysViewReport.h"

#include "client/OzyClient_Classes/views/ServerReportPrint.h"

TSysViewReport::TSysViewReport(QObject* AOwner) : TReportConfigView(AOwner) {}

void TSysViewReport::DoPrintReport(QObject* Sender)
{
    TReportConfigView::DoPrintReport(Sender);
    const QString reportName = ReportName();
    const rtl::VariantArray names = GetParamNameArray();
    const rtl::VariantArray values = GetParamValueArray();
    PrintServerReport(reportName, names, values, nullptr, true, QString());
}
