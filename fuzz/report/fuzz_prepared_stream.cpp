// Fuzzes the prepared-report reader: any bytes give a report or an EReportError, and a
// report that loads saves back to the same bytes.
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportTemplate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const report::TPreparedReport r = report::TPreparedReport::LoadFromBytes(bytes);
        if (r.SaveToBytes() != bytes)
            __builtin_trap();
    } catch (const report::EReportError&) {
    }
    return 0;
}
