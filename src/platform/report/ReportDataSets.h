#pragma once
// The data sets a template declares for rendering on the server: their where clauses bound
// to the report's text parameters.

#include "platform/dataaccess/DAWhere.h"
#include "platform/report/ReportTemplate.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace report {

// The parameters of a print request, by name (text values, as the client sends them).
using TReportParams = std::vector<std::pair<QString, QString>>;

// The value of a parameter ignoring case; else the evaluated default of the template's
// variable of that name; nullopt when neither exists.
std::optional<QString> ReportParamValue(const TReportTemplate& report, const TReportParams& params,
                                        const QString& name);

// The data set's where tree with every ":Name" replaced by the parameter's text as a bound
// constant (the server coerces it to the compared column's type); null when the data set
// has no where clause. EReportError naming the template, the data set and the parameter
// when a parameter is missing.
da::TDAWhereExpressionPtr BindDataSetWhere(const TReportTemplate& report, const TDataSetDecl& dataSet,
                                           const TReportParams& params);

} // namespace report
