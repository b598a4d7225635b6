/*
 * Serves print requests for report templates. PrintReport checks the flag and parameter counts,
 * resolves the template through TemplateFile so it stays inside the report folder, and keeps each
 * parameter name's first value. For each data set the template declares, it asks the data services
 * for that logical table with the caller's identity and loads the reply into a client table built
 * from the schema. It then renders the template over those tables with the parameters as
 * variables. Refusals, and report or wire failures, leave as EReportServiceError;
 * RegisterServerReportFunctions adds the RMB routine once per process.
 */
#include "core/ReportService.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/remote/DAWire.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/report/ReportDataSets.h"
#include "platform/report/ReportFunctions.h"
#include "platform/report/ReportRenderer.h"
#include "platform/rtl/MoneyWords.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <mutex>

namespace ozyserver {

Q_LOGGING_CATEGORY(lcReport, "ozy.server.report")

using namespace remoting;

namespace {

const QString ReportServiceName = QStringLiteral("OzyService_Report");

// Marked noreturn so a path can end on it without a return value, as TemplateFile does at its end.
[[noreturn]] void Refuse(const QString& message)
{
    throw EReportServiceError(message);
}

// A client table shaped as the service's schema describes the logical table.
std::unique_ptr<da::TDADataTable> TableFor(const da::TDASchemaTable& schema)
{
    // Built from the schema rather than from the reply, so the rows loaded later land in fields
    // carrying the schema's types, sizes, labels and numeric formats.
    auto table = std::make_unique<da::TDADataTable>();
    table->SetLogicalName(schema.Name);
    for (const da::TDASchemaField& sf : schema.Fields) {
        da::TDAField* f = table->AddField(sf.Name, sf.DataType, sf.Size);
        f->SetDisplayLabel(sf.DisplayLabel);
        f->SetAlignment(sf.Alignment);
        f->SetDecimalPrecision(sf.DecimalPrecision);
        f->SetDecimalScale(sf.DecimalScale);
        f->CustomAttributes() = sf.CustomAttributes;
    }
    table->CustomAttributes() = schema.CustomAttributes;
    return table;
}

} // namespace

ReportService::ReportService(DataServices& data, QString folder) : m_data(data), m_folder(std::move(folder))
{
}

QString ReportService::TemplateFile(const QString& reportName) const
{
    const QString name = reportName.trimmed();
    if (name.isEmpty())
        Refuse(QStringLiteral("没有给出报表名称"));
    if (m_folder.isEmpty())
        Refuse(QStringLiteral("服务器没有设置报表文件夹，不能打印报表 %1").arg(name));
    // Canonical form resolves links and dot steps and is empty when the folder does not exist;
    // every later containment check compares against it.
    const QString root = QFileInfo(m_folder).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        Refuse(QStringLiteral("服务器的报表文件夹 %1 不存在").arg(m_folder));
    // A name is a path below the folder: no drive, no absolute path, no step up, no
    // backslashes that another system would read as separators, no control characters.
    const bool outside = QDir::isAbsolutePath(name) || name.contains(QLatin1Char('\\')) ||
                         name.contains(QLatin1Char(':')) ||
                         std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 32; }) ||
                         name.split(QLatin1Char('/')).contains(QStringLiteral(".."));
    if (outside)
        Refuse(QStringLiteral("报表名称 %1 不在报表文件夹内").arg(name));
    // A name without the .fr3 suffix is tried as given first, then with it: "sales" tries "sales"
    // and "sales.fr3", while "sales.FR3" tries only itself.
    QStringList candidates{name};
    if (QFileInfo(name).suffix().compare(QLatin1String("fr3"), Qt::CaseInsensitive) != 0)
        candidates << name + QStringLiteral(".fr3");
    for (const QString& c : candidates) {
        const QFileInfo info(root + QLatin1Char('/') + c);
        if (!info.exists())
            continue;
        // A link inside the folder may still point out of it.
        const QString real = info.canonicalFilePath();
        // Compared with a trailing slash so a sibling folder such as "report2" beside "report"
        // does not pass; an escaping link refuses the whole request rather than falling to the
        // next candidate.
        if (!real.startsWith(root + QLatin1Char('/')))
            Refuse(QStringLiteral("报表名称 %1 不在报表文件夹内").arg(name));
        // A directory named like the report is passed over, so a folder "sales" still lets
        // "sales.fr3" be found.
        if (!info.isFile())
            continue;
        return real;
    }
    Refuse(QStringLiteral("报表模板 %1 不存在").arg(name));
}

QByteArray ReportService::PrintReport(const QString& reportName, const QStringList& paramNames,
                                      const QStringList& paramValues, int flag, const CallerInfo& caller)
{
    if (flag != 0)
        Refuse(QStringLiteral("打印报表 %1 的标志 %2 不受支持 (只有 0)").arg(reportName).arg(flag));
    if (paramNames.size() != paramValues.size())
        Refuse(QStringLiteral("报表 %1 的参数名称 (%2 个) 与参数值 (%3 个) 个数不同")
                   .arg(reportName)
                   .arg(paramNames.size())
                   .arg(paramValues.size()));
    const QString file = TemplateFile(reportName);
    // Started once the template file is resolved, so the logged time covers loading, fetching and
    // rendering.
    QElapsedTimer timer;
    timer.start();
    // A name sent twice keeps its first value, for the data sets' clauses and the variables
    // alike (names compare without case, as the template's references do).
    report::TReportParams params;
    QSet<QString> seen;
    // Names are trimmed before comparing; e.g. names ["Year", " year"] with values ["2020",
    // "2021"] keep only Year=2020.
    for (int i = 0; i < paramNames.size(); ++i) {
        const QString name = paramNames[i].trimmed();
        if (!seen.contains(name.toLower())) {
            seen.insert(name.toLower());
            params.push_back({name, paramValues[i]});
        }
    }
    try {
        const report::TReportTemplate t = report::LoadTemplate(file);
        // The declared data sets, masters first (the template reader keeps that order).
        std::vector<std::unique_ptr<da::TDADataTable>> tables;
        report::TReportDataSets dataSets;
        for (const report::TDataSetDecl& d : t.DataSets) {
            if (d.Table.isEmpty() || d.Service.isEmpty())
                Refuse(QStringLiteral("报表 %1 的数据集 %2 (第 %3 行) 没有声明数据服务和逻辑表")
                           .arg(reportName, d.Name)
                           .arg(d.Line));
            const da::TDASchema schema = m_data.Schema(d.Service);
            const da::TDASchemaTable* st = schema.FindTable(d.Table);
            if (!st)
                Refuse(QStringLiteral("报表 %1 的数据集 %2: 数据服务 %3 没有表 %4")
                           .arg(reportName, d.Name, d.Service, d.Table));
            da::TDATableRequest request;
            request.LogicalName = st->Name;
            // Parameters the logical table declares take the report's values of those names.
            for (const da::TDASchemaParam& sp : st->Params)
                if (const auto value = report::ReportParamValue(t, params, sp.Name))
                    request.Params.Add(sp.Name, da::TDADataType::datString, *value);
            request.Where.SetExpression(report::BindDataSetWhere(t, d, params));
            const QByteArray data =
                m_data.GetData(d.Service, {st->Name}, da::EncodeTableRequests({request}), caller);
            // The reply must start with a 12-byte little-endian header: a 32-bit count that must
            // be 1, then a 64-bit length equal to the bytes after the header; a 500-byte reply
            // needs a length of 488.
            if (data.size() < 12 || qFromLittleEndian<quint32>(data.constData()) != 1 ||
                qFromLittleEndian<quint64>(data.constData() + 4) != quint64(data.size() - 12))
                Refuse(QStringLiteral("报表 %1 的数据集 %2 没有得到数据").arg(reportName, d.Name));
            auto table = TableFor(*st);
            table->Open();
            // fromRawData wraps the rows without copying, which holds because data outlives the
            // call.
            da::LoadRowStream(QByteArray::fromRawData(data.constData() + 12, data.size() - 12), *table);
            table->First();
            dataSets.push_back({d.Name, table.get()});
            tables.push_back(std::move(table));
        }
        report::TReportVariables variables;
        for (const auto& [name, value] : params)
            variables.push_back({name, value});
        report::TPreparedReport prepared = report::RenderReport(t, dataSets, variables);
        // The prepared report is named by the file's base name without folder or last suffix:
        // "sub/sales.fr3" gives "sales".
        prepared.Name = QFileInfo(reportName).completeBaseName();
        const QByteArray stream = prepared.SaveToBytes();
        qCInfo(lcReport).noquote() << "report" << reportName << "for" << caller.OpID << ":"
                                   << prepared.PageCount() << "pages," << stream.size() << "bytes in"
                                   << timer.elapsed() << "ms";
        return stream;
    } catch (const report::EReportError& e) {
        Refuse(QStringLiteral("报表 %1 无法生成: %2").arg(reportName, e.Message()));
    } catch (const da::EDAWireError& e) {
        Refuse(QStringLiteral("报表 %1 的数据无法读取: %2").arg(reportName, e.Message()));
    }
}

void ReportService::Register(Dispatcher& dispatcher)
{
    dispatcher.Register(
        ReportServiceName, QStringLiteral("PrintReport"),
        [this](CallContext& ctx) {
            // Each array parameter arrives as a variant list whose items are read as text.
            auto texts = [&](const QString& name) {
                QStringList out;
                for (const QVariant& v : ctx.Param(name).toList())
                    out << v.toString();
                return out;
            };
            ctx.SetResult(
                PrintReport(ctx.ParamString(QStringLiteral("ReportName")),
                            texts(QStringLiteral("ParamNames")), texts(QStringLiteral("ParamValues")),
                            ctx.ParamInt(QStringLiteral("Flag")), CallerInfo::FromSession(*ctx.Session())),
                rtBinary);
        },
        MethodOptions{true,
                      {InputDef{QStringLiteral("ReportName"), rtString, {}},
                       InputDef{QStringLiteral("ParamNames"), rtArray, QStringLiteral("StringArray")},
                       InputDef{QStringLiteral("ParamValues"), rtArray, QStringLiteral("StringArray")},
                       InputDef{QStringLiteral("Flag"), rtInteger, {}}}});
}

void RegisterServerReportFunctions()
{
    static std::once_flag once;
    // call_once lets any number of servers in one process call this while RMB is added only once.
    std::call_once(once, [] {
        report::AddReportFunctions([](pascal::Registry& r) {
            r.AddRoutine(QStringLiteral("function RMB(Num: Currency): string;"),
                         pascal::BindFunction([](rtl::Currency num) { return rtl::RMB(num); }));
        });
    });
}

} // namespace ozyserver
