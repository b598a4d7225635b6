#pragma once
// The routines report expressions can call: the script runtime's pure routines (dates,
// formatting, strings, conversions) and whatever the programs add through the hook (the
// client and the server add RMB, money in Chinese capital numerals). Report expressions
// never see the global script registry: nothing they call reaches windows or data.

#include <QString>
#include <QVariant>

#include <functional>

namespace pascal {
class Registry;
}

namespace report {

using TReportFunctionInstaller = std::function<void(pascal::Registry&)>;

// Adds routines to every report expression compiled from now on (at start-up). The
// installer registers routines on the registry it is given; they must be pure.
void AddReportFunctions(TReportFunctionInstaller installer);

// Fills a fresh registry with the report routines (the runtime and the hooks').
void InstallReportFunctions(pascal::Registry& registry);

// Evaluates one expression with the report routines and no data (print parameter defaults);
// EReportError with the expression and the engine's message when it fails.
QVariant EvaluateReportExpression(const QString& expression);

} // namespace report
