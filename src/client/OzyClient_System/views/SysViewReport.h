#pragma once
// The print settings: the report list and its parameters (TReportConfigView over
// "Misc_Report" and "Misc_ReportParam"), whose print action renders the current report on
// the server with its configured parameters and previews it.

#include "framework/App_DAView/views/ReportConfigView.h"

class TSysViewReport : public TReportConfigView
{
    Q_OBJECT
public:
    explicit TSysViewReport(QObject* AOwner = nullptr);

    // PrintServerReport(ReportName, GetParamNameArray, GetParamValueArray, no print-parameter
    // data, preview, default printer). Failures end in PrintServerReport's warning box.
    void DoPrintReport(QObject* Sender) override;
};
