/*
 * Rules the report module applies before it touches a printer or a template: the missing-template
 * message, resolving a template name inside the template folder, quoting a print parameter,
 * picking an installed printer, and evaluating an expression in a registry built for that call
 * only. AddReportRMB adds the RMB routine to the report routines, once per process.
 */
#include "framework/App_Report/ReportRules.h"

#include "framework/App_Function/FunctionText.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Lexer.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/report/ReportFunctions.h"
#include "platform/report/ReportTemplate.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Variant.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

QString MissingTemplateMessage(const QString& fileName)
{
    return rtl::Format(QStringLiteral("找不到打印模版文件 %s."), {fileName});
}

QString TemplateFileName(const QString& folder, const QString& reportName)
{
    QString name = reportName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The containment test works on cleaned paths, and root loses its trailing separator. Example:
    // under folder "C:/app/report/", the name "../x" cleans to "C:/app/x", which does not start
    // with "C:/app/report/", so it throws. A blank name throws too.
    const QString root = QDir::cleanPath(folder);
    const QString file = QDir::cleanPath(root + QLatin1Char('/') + name);
    const bool absolute = name.startsWith(QLatin1Char('/')) ||
                          (name.size() >= 2 && name.at(1) == QLatin1Char(':')); // a drive letter
    if (name.trimmed().isEmpty() || absolute || !file.startsWith(root + QLatin1Char('/')))
        throw rtl::Exception(QStringLiteral("打印模版名称 %1 不在模版文件夹 %2 中.").arg(reportName, folder));
    // Scripts name a template with or without ".fr3", as the server takes it: the name as
    // given first, then with the extension.
    const QString given = folder + reportName;
    // The returned path is folder plus the name as the caller wrote it; the cleaned path serves
    // only the check. Example: "invoice" gives folder+"invoice" when that file exists, else
    // folder+"invoice.fr3" when that exists, else folder+"invoice". A name ending in ".FR3" is
    // returned as given at once.
    if (QFileInfo(given).isFile() ||
        QFileInfo(name).suffix().compare(QLatin1String("fr3"), Qt::CaseInsensitive) == 0)
        return given;
    const QString withExtension = given + QStringLiteral(".fr3");
    return QFileInfo(withExtension).isFile() ? withExtension : given;
}

QString QuotedReportVariable(const QVariant& value)
{
    // Example: O'Neil becomes 'O''Neil', so a quote inside the value cannot end the string
    // constant early.
    QString text = rtl::VarToStr(value);
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString ChooseInstalledPrinter(const QStringList& installed, const QString& requested,
                               const QString& fallback)
{
    // Requested is tried before fallback, each trimmed, and blanks are skipped; a match returns
    // the installed list's own spelling. Example: installed {"HP", "PDF"}, requested " pdf ",
    // fallback "HP" gives "PDF"; requested "X" gives "HP".
    for (const QString& wanted : {requested.trimmed(), fallback.trimmed()}) {
        if (wanted.isEmpty())
            continue;
        for (const QString& name : installed)
            if (name.compare(wanted, Qt::CaseInsensitive) == 0)
                return name;
    }
    return QString();
}

QVariant EvaluatePureExpression(const QString& expression)
{
    // A fresh registry limited to pure functions is built on every call and given the report
    // routines.
    pascal::Registry registry(pascal::TRuntimeAccess::PureFunctions);
    report::InstallReportFunctions(registry);
    // The runtime's classes (string lists read and write files) are no part of an expression.
    pascal::Lexer lexer(expression);
    // Identifiers are checked against the registry's classes before anything is evaluated. One
    // naming a class rejects the whole expression with its own EReportError.
    for (const pascal::Token& token : lexer.tokenize())
        if (token.kind == pascal::TokenKind::Ident && registry.FindClass(token.text))
            throw report::EReportError(
                QStringLiteral("expression %1: %2 is not allowed here").arg(expression, token.text));
    try {
        return pascal::EvaluateExpression(expression, registry);
    } catch (const rtl::Exception& e) {
        throw report::EReportError(QStringLiteral("expression %1: %2").arg(expression, e.Message()));
    }
}

void AddReportRMB()
{
    // call_once makes repeated and concurrent calls add the routine a single time. The binding
    // converts the script's Currency argument and forwards it to RMB.
    static std::once_flag once;
    std::call_once(once, [] {
        report::AddReportFunctions([](pascal::Registry& registry) {
            registry.AddRoutine(QStringLiteral("function RMB(Num: Currency): string;"),
                                pascal::BindFunction([](rtl::Currency num) { return RMB(num); }));
        });
    });
}

void InitializeApp_Report()
{
    AddReportRMB();
}
