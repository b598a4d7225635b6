#pragma once
// Renders a template with opened data sets and variables into prepared pages: bands in
// order, pagination with page header and footer on every page, group breaks, master and
// detail data, aggregates, [Page] and [TotalPages].

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportTemplate.h"

#include <QVariant>

#include <utility>
#include <vector>

namespace da {
class TDADataTable;
}

namespace report {

// A data set under the name the template uses; the table is open. The renderer moves its
// cursor and leaves it on the last record it read.
struct TReportDataSet
{
    QString Name;
    da::TDADataTable* Table = nullptr;
};
using TReportDataSets = std::vector<TReportDataSet>;
// Values of the template's variables (and of names it does not declare), by name.
using TReportVariables = std::vector<std::pair<QString, QVariant>>;

// EReportError naming the template and the object for an unknown data set, field,
// routine or variable, an expression that fails, or a bar code that cannot be made;
// nothing is returned half rendered.
TPreparedReport RenderReport(const TReportTemplate& report, const TReportDataSets& dataSets,
                             const TReportVariables& variables = {});

} // namespace report
