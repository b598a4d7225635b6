// Fuzzes the template reader and the renderer: any text must give a template or an
// EReportError, and a template that reads must render or fail with EReportError.
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportTemplate.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    static int argc = 1;
    static char name[] = "fuzz_report_template";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv); // fonts need one
    (void)app;
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const report::TReportTemplate t = report::ReadTemplate(xml, QStringLiteral("fuzz.fr3"));
        const report::TPreparedReport r =
            report::RenderReport(t, {}, {{QStringLiteral("P"), QStringLiteral("x")}});
        if (r.PageCount() < 1)
            __builtin_trap(); // a report always has its first page
    } catch (const report::EReportError&) {
    }
    return 0;
}
