/*
 * Describes the printers a report can be sent to and prepares a QPrinter for the chosen one. The
 * PDF output folder is process-wide state behind a mutex; TSystemPrinterList reads it on every
 * call, so setting it adds or removes the PDF printer from then on. Prepare on either list checks
 * the name and throws EReportError for an unknown printer before it touches the QPrinter. The
 * system list hands a PDF job to a temporary TPdfFolderPrinterList, which picks a file name that
 * does not exist yet.
 */
#include "platform/report/views/ReportPrinters.h"

#include "platform/report/ReportTemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

#include <mutex>

namespace report {

namespace {

// A function-local static, so it exists before any caller needs it, whatever the order in which
// globals are built.
std::mutex& FolderLock()
{
    static std::mutex lock;
    return lock;
}

QString& Folder()
{
    // The environment is read once, on the first call of either accessor; changing the variable
    // later has no effect, and only SetPdfOutputFolder changes the value after that.
    static QString folder = qEnvironmentVariable("OZY_PDF_PRINTER_FOLDER");
    return folder;
}

// Replaces path separators, characters that are reserved in file names and control characters with
// '_', then trims.
QString SafeFileStem(QString title)
{
    for (QChar& c : title)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') ||
            c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    title = title.trimmed();
    // An empty or dot-leading stem gets a prefix, so "" gives "report" and ".x" gives "report.x",
    // which is never an empty or hidden file name.
    return title.isEmpty() || title.startsWith(QLatin1Char('.')) ? QStringLiteral("report") + title : title;
}

} // namespace

QString PdfOutputPrinterName()
{
    return QStringLiteral("PDF");
}

QString PdfOutputFolder()
{
    std::lock_guard<std::mutex> hold(FolderLock());
    return Folder();
}

void SetPdfOutputFolder(const QString& folder)
{
    std::lock_guard<std::mutex> hold(FolderLock());
    Folder() = folder;
}

TPdfFolderPrinterList::TPdfFolderPrinterList(QString printerName, QString folder)
    : m_name(std::move(printerName)), m_folder(std::move(folder))
{
}

QString TPdfFolderPrinterList::NextFileName(const QString& jobTitle) const
{
    // completeBaseName drops only the last extension, so "Sales.ozr" gives "Sales"; a title it
    // empties, such as ".ozr", is used whole.
    const QString stem = QDir(m_folder).filePath(SafeFileStem(QFileInfo(jobTitle).completeBaseName().isEmpty()
                                                                  ? jobTitle
                                                                  : QFileInfo(jobTitle).completeBaseName()));
    QString file = stem + QStringLiteral(".pdf");
    // If Sales.pdf and Sales-2.pdf exist, the loop stops at Sales-3.pdf.
    for (int n = 2; QFileInfo::exists(file); ++n)
        file = stem + QStringLiteral("-%1.pdf").arg(n);
    return file;
}

void TPdfFolderPrinterList::Prepare(QPrinter& printer, const QString& name, const QString& jobTitle) const
{
    // This list has exactly one printer, matched ignoring case.
    if (name.compare(m_name, Qt::CaseInsensitive) != 0)
        throw EReportError(QStringLiteral("打印机 %1 没有安装.").arg(name));
    // mkpath succeeds when the folder already exists, and it creates any missing parent folders.
    if (!QDir().mkpath(m_folder))
        throw EReportError(QStringLiteral("打印机 %1 的输出文件夹 %2 无法建立.").arg(name, m_folder));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(NextFileName(jobTitle));
    printer.setDocName(jobTitle);
}

QStringList TSystemPrinterList::PrinterNames() const
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    // The PDF printer is listed only while a folder is set, so a workstation without printers gets
    // an empty list.
    if (!PdfOutputFolder().isEmpty())
        names << PdfOutputPrinterName();
    return names;
}

QString TSystemPrinterList::DefaultPrinterName() const
{
    const QString system = QPrinterInfo::defaultPrinterName();
    if (!system.isEmpty())
        return system;
    const QStringList names = PrinterNames();
    // With no system default, the first listed name is used, which is the PDF printer when it is
    // the only one.
    return names.isEmpty() ? QString() : names.first();
}

void TSystemPrinterList::Prepare(QPrinter& printer, const QString& name, const QString& jobTitle) const
{
    const QString folder = PdfOutputFolder();
    if (!folder.isEmpty() && name.compare(PdfOutputPrinterName(), Qt::CaseInsensitive) == 0) {
        TPdfFolderPrinterList(PdfOutputPrinterName(), folder).Prepare(printer, name, jobTitle);
        return;
    }
    // Unlike the PDF printer name, system printer names must match case exactly here.
    if (!QPrinterInfo::availablePrinterNames().contains(name))
        throw EReportError(QStringLiteral("打印机 %1 没有安装.").arg(name));
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    printer.setDocName(jobTitle);
}

std::shared_ptr<TPrinterList> SystemPrinters()
{
    // Every caller shares one instance.
    static const std::shared_ptr<TPrinterList> list = std::make_shared<TSystemPrinterList>();
    return list;
}

QString NoPrinterMessage(const QString& reportName)
{
    return QStringLiteral("没有可用的打印机, 报表 %1 没有打印.").arg(reportName);
}

} // namespace report
