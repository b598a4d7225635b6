#pragma once
// OzyService_Report: PrintReport renders a template of the server's report folder with the
// caller's text parameters and answers the prepared report (docs/protocol.md). The data
// sets the template declares are fetched through the data services with the caller's
// session, as GetData would give them to that caller.

#include "core/DataService.h"
#include "core/ServerErrors.h"

#include "platform/remoting/Dispatcher.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ozyserver {

// A refused or failed print request; the message names the report and the reason.
RTL_DECLARE_EXCEPTION(EReportServiceError, RtlException)

class ReportService
{
public:
    // folder: the report folder of the settings; empty refuses every request.
    ReportService(DataServices& data, QString folder);

    // The template file a request names: the name as given or with ".fr3" added, inside
    // the folder. Raises EReportServiceError for a name that leaves the folder (absolute,
    // "..", a link pointing out) or that names no template.
    QString TemplateFile(const QString& reportName) const;

    // Renders and answers the prepared-report stream; EReportServiceError on any failure.
    QByteArray PrintReport(const QString& reportName, const QStringList& paramNames,
                           const QStringList& paramValues, int flag, const CallerInfo& caller);

    void Register(remoting::Dispatcher& dispatcher);

private:
    DataServices& m_data;
    QString m_folder;
};

// Adds RMB (money in Chinese capital numerals) to report expressions, once per process.
void RegisterServerReportFunctions();

} // namespace ozyserver
