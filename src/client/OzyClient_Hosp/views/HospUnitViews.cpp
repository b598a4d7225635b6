/*
 * Installs at start-up a report printer that sends each print request of the inpatient unit to
 * PrintServerReport, and removes it at shut-down by installing an empty one.
 */
#include "client/OzyClient_Hosp/views/HospUnitViews.h"

#include "client/OzyClient_Classes/views/ServerReportPrint.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"

void InitializeOzyClient_Hosp_Views()
{
    SetHospReportPrinter([](const QString& AReportName, const rtl::VariantArray& AParamNames,
                            const rtl::VariantArray& AParamValues, bool APreview,
                            const QString& APrinterName) {
        PrintServerReport(AReportName, AParamNames, AParamValues, nullptr, APreview, APrinterName);
    });
}

void FinalizeOzyClient_Hosp_Views()
{
    SetHospReportPrinter({});
}
