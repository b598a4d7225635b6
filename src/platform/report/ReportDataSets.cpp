/*
 * Resolves report parameters and substitutes them into a data set's where tree. ReportParamValue
 * looks in the print request first, then at the template's variable defaults; Bind walks the tree
 * and turns each parameter node into a string constant.
 */
#include "platform/report/ReportDataSets.h"

#include "platform/report/ReportFunctions.h"
#include "platform/rtl/Variant.h"

namespace report {

namespace {

da::TDAWhereExpressionPtr Bind(const da::TDAWhereExpressionPtr& e, const TReportTemplate& report,
                               const TDataSetDecl& dataSet, const TReportParams& params)
{
    if (!e)
        return e;
    // A parameter node becomes a string constant whatever the column's type; an unknown name
    // throws, naming the template, the data set and its line.
    if (e->Kind == da::TDAWhereExpression::TKind::Parameter) {
        const std::optional<QString> value = ReportParamValue(report, params, e->FieldName);
        if (!value)
            throw EReportError(
                QStringLiteral("template %1, data set %2 (line %3): the where clause needs parameter :%4, "
                               "which the print request does not give")
                    .arg(report.Name, dataSet.Name)
                    .arg(dataSet.Line)
                    .arg(e->FieldName));
        return da::TDAWhereExpression::NewConstant(*value, da::TDADataType::datString);
    }
    // Leaves and null trees are returned shared, not copied.
    if (e->Items.empty())
        return e;
    // Nodes with children are copied before their items are replaced, so the template's own tree
    // never changes and can be bound again for the next request.
    auto copy = std::make_shared<da::TDAWhereExpression>(*e);
    for (auto& item : copy->Items)
        item = Bind(item, report, dataSet, params);
    return copy;
}

} // namespace

std::optional<QString> ReportParamValue(const TReportTemplate& report, const TReportParams& params,
                                        const QString& name)
{
    // The first request pair whose name matches wins.
    for (const auto& [n, v] : params)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    // A variable whose default is blank is passed over and the search goes on; an evaluation error
    // is thrown again, naming the template and the variable.
    for (const TVariableDecl& v : report.Variables)
        if (v.Name.compare(name, Qt::CaseInsensitive) == 0 && !v.Default.trimmed().isEmpty()) {
            try {
                return rtl::VarToStr(EvaluateReportExpression(v.Default));
            } catch (const EReportError& e) {
                throw EReportError(
                    QStringLiteral("template %1, variable %2: %3").arg(report.Name, v.Name, e.Message()));
            }
        }
    return std::nullopt;
}

da::TDAWhereExpressionPtr BindDataSetWhere(const TReportTemplate& report, const TDataSetDecl& dataSet,
                                           const TReportParams& params)
{
    return Bind(dataSet.WhereTree, report, dataSet, params);
}

} // namespace report
