#pragma once
// TReportConfigView: the maintenance screen of the report templates the application server
// renders ("Misc_Report", keyed by "ReportName") and of each template's parameters
// ("Misc_ReportParam", the detail of the templates through "ReportName"): the template list
// on the left with a print action, the parameters of the current template on the right.
// Both data come from the data container and are shared, not owned. The system module
// derives its report view from it and prints in DoPrintReport.

#include "framework/App_Class/views/BaseLayoutView.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAView/views/CustomDataView.h"

#include "platform/rtl/Variant.h"

#include <QPointer>

class TReportConfigView : public TBaseLayoutView
{
    Q_OBJECT
public:
    explicit TReportConfigView(QObject* AOwner = nullptr);

    // The two lists: table grid data views (the view class of dvGrid), embedded and owned.
    TCustomDataView* ReportView() const { return m_reportView; }
    TCustomDataView* ParamView() const { return m_paramView; }
    TCustomData* ReportData() const { return m_reportData; }
    TCustomData* ParamData() const { return m_paramData; }

    // "ReportName" of the current template; empty without one.
    QString ReportName();
    // One element per parameter row of the current template, at the row's position: its
    // "ParamName" / "ParamValue" text. Walking leaves the parameter data on its last row.
    rtl::VariantArray GetParamNameArray();
    rtl::VariantArray GetParamValueArray();

    // Prints the current template; nothing here, the system module's view prints. Runs from
    // the print action (Sender) once pending edits are saved and only with a current template.
    virtual void DoPrintReport(QObject* Sender);

protected:
    void BuildView() override;

private:
    void PrintActionExecute(QObject* Sender);
    rtl::VariantArray ParamArray(const QString& AFieldName);
    TCustomDataView* CreateListView(TCustomData* AData, const QString& ACaption);

    QPointer<TCustomData> m_reportData;
    QPointer<TCustomData> m_paramData;
    QPointer<TCustomDataView> m_reportView;
    QPointer<TCustomDataView> m_paramView;
};
