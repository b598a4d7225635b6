/*
 * Keeps a start-up list of routine installers under a mutex and applies them to registries built
 * for report expressions. EvaluateReportExpression builds a fresh pure-function registry for each
 * call, installs the hooks on it and evaluates one expression.
 */
#include "platform/report/ReportFunctions.h"

#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/report/ReportTemplate.h"

#include <mutex>
#include <vector>

namespace report {

namespace {

std::mutex& InstallersLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<TReportFunctionInstaller>& Installers()
{
    static std::vector<TReportFunctionInstaller> installers;
    return installers;
}

} // namespace

void AddReportFunctions(TReportFunctionInstaller installer)
{
    std::lock_guard<std::mutex> hold(InstallersLock());
    Installers().push_back(std::move(installer));
}

void InstallReportFunctions(pascal::Registry& registry)
{
    // A new registry already holds the runtime's routines; the hooks come on top.
    std::vector<TReportFunctionInstaller> installers;
    {
        std::lock_guard<std::mutex> hold(InstallersLock());
        // The list is copied under the lock and the installers run without it. An installer may
        // therefore call AddReportFunctions itself without deadlocking on the non-recursive mutex.
        installers = Installers();
    }
    for (const TReportFunctionInstaller& install : installers)
        install(registry);
}

QVariant EvaluateReportExpression(const QString& expression)
{
    pascal::Registry registry(pascal::TRuntimeAccess::PureFunctions);
    InstallReportFunctions(registry);
    try {
        return pascal::EvaluateExpression(expression, registry);
    } catch (const rtl::Exception& e) {
        throw EReportError(QStringLiteral("expression %1: %2").arg(expression, e.Message()));
    }
}

} // namespace report
