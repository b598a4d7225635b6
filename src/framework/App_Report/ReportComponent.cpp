/*
 * Holds the report's variables, data sets and prepared pages for the report module. SetVariable
 * replaces an existing name regardless of letter case. SetPreparedPages stamps the current report
 * name on the pages, so set the name first.
 */
#include "framework/App_Report/ReportComponent.h"

TReportComponent::TReportComponent(QObject* owner) : QObject(owner) {}

void TReportComponent::SetVariable(const QString& name, const QString& expression)
{
    for (auto& [existing, value] : m_variables)
        if (existing.compare(name, Qt::CaseInsensitive) == 0) {
            value = expression;
            return;
        }
    m_variables.emplace_back(name, expression);
}

void TReportComponent::AddDataSet(const QString& userName, da::TDADataTable* table)
{
    m_dataSets.push_back({userName, table});
}

void TReportComponent::SetPreparedPages(report::TPreparedReport pages)
{
    m_prepared = std::move(pages);
    m_prepared.Name = m_reportName;
}
