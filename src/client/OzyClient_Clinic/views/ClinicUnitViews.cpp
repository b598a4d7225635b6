/*
 * At start-up, gives the outpatient print routines a report printer that forwards each request to
 * PrintServerReport; at shut-down, replaces it with an empty one.
 */
#include "client/OzyClient_Clinic/views/ClinicUnitViews.h"

#include "client/OzyClient_Classes/views/ServerReportPrint.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"

void InitializeOzyClient_Clinic_Views()
{
    SetClinReportPrinter([](const QString& AReportName, const rtl::VariantArray& AParamNames,
                            const rtl::VariantArray& AParamValues, bool APreview,
                            const QString& APrinterName) {
        // Report name, parameter names and values, preview and printer name pass through
        // unchanged, with nullptr in the fourth place.
        PrintServerReport(AReportName, AParamNames, AParamValues, nullptr, APreview, APrinterName);
    });
}

void FinalizeOzyClient_Clinic_Views()
{
    SetClinReportPrinter({});
}
