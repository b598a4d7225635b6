#pragma once
// Printing prepared reports through QPrinter: each page on paper of its own size, full page,
// painted with the same primitives as the preview.

#include "platform/report/PreparedReport.h"

#include <QString>

class QPrinter;

namespace report {

// Makes the printer of that name current, compared ignoring case; an unknown or empty name
// leaves the default printer. Returns the name of the printer now current (empty without
// any printer).
QString SelectPrinter(QPrinter& printer, const QString& name);

// Prints the pages from first to last (1-based, inclusive; 0 and 0 for all). A report
// without pages prints nothing. EReportError when the printer cannot start, and for a PDF
// printer without an output file (what Qt makes when no printer is installed).
void PrintPreparedReport(const TPreparedReport& report, QPrinter& printer, int firstPage = 0,
                         int lastPage = 0);

} // namespace report
