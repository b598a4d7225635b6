#pragma once
// The printers a report can go to. The system's printers, plus a PDF output printer only when
// a setting names its output folder (tests, the demo, CI): on a workstation without printers
// the list is empty and a print fails with a clear error, never going silently to a file.

#include <QString>
#include <QStringList>

#include <memory>

class QPrinter;

namespace report {

class TPrinterList
{
public:
    virtual ~TPrinterList() = default;
    virtual QStringList PrinterNames() const = 0;
    // The system's current printer; empty without printers.
    virtual QString DefaultPrinterName() const = 0;
    // Points printer at the installed printer name (one of PrinterNames) for a job titled
    // jobTitle. EReportError when that printer is not installed.
    virtual void Prepare(QPrinter& printer, const QString& name, const QString& jobTitle) const = 0;
};

// The name under which the PDF output printer is listed.
QString PdfOutputPrinterName();
// The setting: the folder the PDF output printer writes into; empty (no such printer) unless
// set, or unless the environment variable OZY_PDF_PRINTER_FOLDER names one at start.
QString PdfOutputFolder();
void SetPdfOutputFolder(const QString& folder);

// A printer that writes each job as a PDF file in folder, named after the job's title.
class TPdfFolderPrinterList : public TPrinterList
{
public:
    TPdfFolderPrinterList(QString printerName, QString folder);
    QStringList PrinterNames() const override { return {m_name}; }
    QString DefaultPrinterName() const override { return m_name; }
    void Prepare(QPrinter& printer, const QString& name, const QString& jobTitle) const override;

    // The file the next job titled jobTitle gets ("<title>.pdf", then "<title>-2.pdf", ...).
    QString NextFileName(const QString& jobTitle) const;

private:
    QString m_name;
    QString m_folder;
};

// The system's printers and, when PdfOutputFolder is set, the PDF output printer.
class TSystemPrinterList : public TPrinterList
{
public:
    QStringList PrinterNames() const override;
    QString DefaultPrinterName() const override;
    void Prepare(QPrinter& printer, const QString& name, const QString& jobTitle) const override;
};

// The list the preview and the report module use unless given another.
std::shared_ptr<TPrinterList> SystemPrinters();

// The message of a print without any printer.
QString NoPrinterMessage(const QString& reportName);

} // namespace report
