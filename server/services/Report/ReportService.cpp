/*
 * Builds the Report module: on start it registers the report functions, creates one ReportService
 * and registers its methods; Keep holds it alive.
 */
#include "services/Report/ReportService.h"

#include "core/ReportService.h"

namespace ozyserver {

ServiceModule ReportServiceModule()
{
    return {QStringLiteral("Report"), [](ServiceContext& c) {
                RegisterServerReportFunctions();
                auto reports = std::make_shared<ReportService>(c.Data, c.Settings.ReportFolder);
                reports->Register(c.Dispatcher);
                c.Keep.push_back(reports);
            }};
}

} // namespace ozyserver
