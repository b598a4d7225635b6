// The printer list: a PDF output printer only when its folder is set (by the program or its
// configuration file); Qt's own fallback to a PDF writer without a file is refused.
#include "tests/framework/App_Report/views/ModuleFixture.h"

#include "framework/App_Common/AppCore.h"
#include "platform/report/views/ReportPrinting.h"

#include <QPrinterInfo>

TEST(ReportPrinters, ThePdfPrinterExistsOnlyWithItsFolder)
{
    // The PDF folder is a process-wide setting that other tests read, so it is saved here and put
    // back at the end.
    const QString saved = report::PdfOutputFolder();
    // The list is built before the folder changes, and the checks below expect each PrinterNames
    // call to follow the folder as it is then.
    report::TSystemPrinterList system;
    report::SetPdfOutputFolder(QString());
    EXPECT_FALSE(system.PrinterNames().contains(report::PdfOutputPrinterName()));
    // Without a folder the list is exactly Qt's installed printers, in Qt's order.
    EXPECT_EQ(system.PrinterNames(), QPrinterInfo::availablePrinterNames());
    QTemporaryDir dir;
    // The "out" subfolder is not created by the test; the expected output file below lies inside
    // it.
    report::SetPdfOutputFolder(dir.path() + QStringLiteral("/out"));
    EXPECT_TRUE(system.PrinterNames().contains(report::PdfOutputPrinterName()));
    // A machine without a default printer makes the list's first name the default.
    if (QPrinterInfo::defaultPrinterName().isEmpty()) {
        EXPECT_EQ(system.DefaultPrinterName(), system.PrinterNames().first());
    }
    QPrinter printer(QPrinter::HighResolution);
    // Traced: the document name "门诊/发票.fr3" loses its folder part and its ".fr3", gaining ".pdf",
    // so the file is "<dir>/out/发票.pdf".
    system.Prepare(printer, QStringLiteral("pdf"), QStringLiteral("门诊/发票.fr3"));
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.outputFileName(), dir.path() + QStringLiteral("/out/发票.pdf"));
    // The job's document name keeps the full template name, folder included.
    EXPECT_EQ(printer.docName(), QStringLiteral("门诊/发票.fr3"));
    // An unknown printer name raises EReportError rather than falling back to another printer.
    EXPECT_THROW(system.Prepare(printer, QStringLiteral("No Such Printer"), QStringLiteral("x")),
                 report::EReportError);
    report::SetPdfOutputFolder(saved);
}

TEST(ReportPrinters, JobsNeverOverwriteEachOther)
{
    QTemporaryDir dir;
    report::TPdfFolderPrinterList pdf(QStringLiteral("PDF"), dir.path());
    // Each name is taken and then created on disk, so the next call sees it and numbers the base:
    // "收费单.pdf", then "-2", then "-3".
    for (const char* expected : {"收费单.pdf", "收费单-2.pdf", "收费单-3.pdf"}) {
        const QString file = pdf.NextFileName(QStringLiteral("收费单"));
        EXPECT_EQ(file, dir.filePath(QString::fromUtf8(expected)));
        // Only an existing file moves the numbering on; the test creates it here.
        QFile(file).open(QIODevice::WriteOnly);
    }
    // Traced: "a/b:c" drops the "a/" folder part and turns ':' into '_', giving "b_c.pdf".
    EXPECT_EQ(pdf.NextFileName(QStringLiteral("a/b:c")), dir.filePath(QStringLiteral("b_c.pdf")));
    // An empty base name falls back to "report".
    EXPECT_EQ(pdf.NextFileName(QString()), dir.filePath(QStringLiteral("report.pdf")));
}

TEST(ReportPrinters, APdfWriterWithoutAFileIsNoPrinter)
{
    report::TPreparedReport pages;
    pages.Name = QStringLiteral("发票");
    pages.Pages.resize(1);
    QPrinter printer(QPrinter::HighResolution);
    // A PDF writer with no output file name must be refused as a printer instead of printing
    // nowhere.
    printer.setOutputFormat(QPrinter::PdfFormat); // what Qt makes of a machine without printers
    try {
        report::PrintPreparedReport(pages, printer);
        ADD_FAILURE() << "printed to nowhere";
    } catch (const report::EReportError& e) {
        // The message names the report by its Name field.
        EXPECT_EQ(e.Message(), report::NoPrinterMessage(QStringLiteral("发票")));
    }
}

TEST(ReportPrinters, TheConfigurationNamesThePdfPrinterFolder)
{
    const QString saved = report::PdfOutputFolder();
    // Cleared so that the configuration file is the only source of the folder.
    report::SetPdfOutputFolder(QString());
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("bin"));
    // The file is the program path "bin/x" plus ".config.ini", as TAppCore is given below.
    QFile config(dir.path() + QStringLiteral("/bin/x.config.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[Report]\r\nPdfPrinterFolder=printed\r\n");
    config.close();
    {
        TAppCore core(dir.path() + QStringLiteral("/bin/x"));
        TReportModule module;
        // The template folder is likewise "report/" beside "bin".
        EXPECT_EQ(module.ReportFilePath(), dir.path() + QStringLiteral("/report/"));
        EXPECT_EQ(report::PdfOutputFolder(), dir.path() + QStringLiteral("/printed"));
        EXPECT_TRUE(module.Printers().contains(report::PdfOutputPrinterName()));
        EXPECT_FALSE(module.DefaultPrinter().isEmpty());
    }
    // Restored so later tests see the folder they had before.
    report::SetPdfOutputFolder(saved);
}
