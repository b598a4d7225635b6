/*
 * Prints a prepared report through QPrinter. SelectPrinter resolves a user-given name against the
 * installed printers, and PrintPreparedReport then sends a page range. Each page is sized from the
 * report's own millimetre dimensions and drawn by PaintPage, the same routine the preview uses.
 */
#include "platform/report/views/ReportPrinting.h"

#include "platform/report/ReportExport.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/views/ReportPrinters.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace report {

QString SelectPrinter(QPrinter& printer, const QString& name)
{
    // The name is trimmed and compared ignoring case, but the printer gets the installed spelling.
    if (!name.trimmed().isEmpty())
        for (const QString& installed : QPrinterInfo::availablePrinterNames())
            if (installed.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
                printer.setPrinterName(installed);
                return installed;
            }
    const QString fallback = QPrinterInfo::defaultPrinterName();
    // The fallback applies only to native output; a printer set to write PDF is left alone, and
    // the function returns an empty name for it.
    if (printer.outputFormat() == QPrinter::NativeFormat && !fallback.isEmpty())
        printer.setPrinterName(fallback);
    return printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
}

void PrintPreparedReport(const TPreparedReport& report, QPrinter& printer, int firstPage, int lastPage)
{
    if (report.PageCount() == 0)
        return;
    // Without printers Qt turns a printer into a PDF writer with no file: refuse, so nothing
    // goes silently to a file on a workstation.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        throw EReportError(NoPrinterMessage(report.Name));
    const int first = firstPage < 1 ? 1 : std::min(firstPage, report.PageCount());
    // With five pages, 0 and 0 print 1 to 5, a first page of 7 becomes 5, and a last page of 3
    // after a first of 5 is raised to 5, so the range never runs backwards.
    const int last = lastPage < 1 ? report.PageCount() : std::clamp(lastPage, first, report.PageCount());
    // Full page with zero margins puts the painter's origin at the paper's edge, matching the
    // page's millimetre coordinates.
    printer.setFullPage(true);
    printer.setDocName(report.Name);
    auto pageSize = [&](int index) {
        const TPreparedPage& p = report.Pages[std::size_t(index)];
        // FuzzyMatch snaps a size close to a standard paper size to that size.
        return QPageSize(QSizeF(p.Width, p.Height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    };
    // The first page's size must be set before painter.begin starts the job.
    printer.setPageSize(pageSize(first - 1));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // A PDF file keeps its text readable; paper only needs the outlines, which are the same.
    const TFamilyMap familyMap =
        printer.outputFormat() == QPrinter::PdfFormat ? PdfFamilyMap(report) : TFamilyMap();
    QPainter painter;
    if (!painter.begin(&printer))
        throw EReportError(
            QStringLiteral("report %1 cannot be printed on %2").arg(report.Name, printer.printerName()));
    for (int i = first - 1; i < last; ++i) {
        if (i > first - 1) {
            // Each later page gets its own size before newPage, so mixed paper sizes print
            // correctly.
            printer.setPageSize(pageSize(i));
            printer.newPage();
        }
        // This converts millimetres to device pixels; 600 dpi gives about 23.6 pixels per
        // millimetre.
        PaintPage(painter, report, i, printer.resolution() / 25.4, familyMap);
    }
    painter.end();
}

} // namespace report
