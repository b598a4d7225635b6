#pragma once
// Exports of a prepared report. PDF and pictures paint the primitives (what the preview
// shows); CSV, text, HTML and the spreadsheet lay the text runs out in rows and columns.
// Every export raises EReportError naming the file when it cannot be written.

#include "platform/report/PreparedReport.h"

#include <QString>
#include <QStringList>

namespace report {

// The families to draw a report's fonts with in a PDF (also a PDF printer): the same faces,
// with a text map that gives Chinese text back (gui::TextExtractableFamily).
TFamilyMap PdfFamilyMap(const TPreparedReport& report);

// Vector PDF, one PDF page per page, fonts embedded.
void ExportPdf(const TPreparedReport& report, const QString& fileName);

// One picture per page in the format Qt's image plug-ins know ("PNG", "JPEG", "TIFF"); with
// more than one page the files are named <base>-<n>.<ext>. Returns the files written.
QStringList ExportImages(const TPreparedReport& report, const QString& fileName, const QByteArray& format,
                         int dotsPerInch = 150);
bool ImageFormatAvailable(const QByteArray& format);

// The text runs row by row: CSV with ";" between cells, plain text in columns, HTML with
// the page layout, a spreadsheet (.xlsx) with one row per text row.
QString ReportToCsv(const TPreparedReport& report);
QString ReportToText(const TPreparedReport& report);
QString ReportToHtml(const TPreparedReport& report);
void ExportCsv(const TPreparedReport& report, const QString& fileName);
void ExportText(const TPreparedReport& report, const QString& fileName);
void ExportHtml(const TPreparedReport& report, const QString& fileName);
void ExportXlsx(const TPreparedReport& report, const QString& fileName);

} // namespace report
