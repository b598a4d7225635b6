/*
 * Sets up a report module for view tests. SetUp makes a temporary folder with a "report" subfolder
 * holding the invoice template, a module over two fake printers that write PDFs into the A and B
 * subfolders, and a three-row Items table. Tests queue answers for modal windows through
 * ModalSeam: SetUp clears the queue and history, and TearDown fails the test if a queued answer
 * was never used. PrintInvoice drives the module's PrintReport with Items and a Patient variable,
 * and Printed lists the PDFs one printer folder received.
 */
#pragma once
// A report module on two PDF-folder printers ("Counter A", the default, and "Counter B"), a
// template folder, and the modal seam answered by the tests.

#include "framework/App_Report/ReportRules.h"
#include "framework/App_Report/views/ReportModule.h"
#include "platform/report/views/ReportPreview.h"
#include "platform/report/views/ReportPrinters.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "tests/platform/report/ReportFixture.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace modfix {

// Two printers, each writing its jobs into a folder of its own.
class TTwoPrinters : public report::TPrinterList
{
public:
    // Each printer writes into its own subfolder under root.
    explicit TTwoPrinters(const QString& root)
        : m_a(QStringLiteral("Counter A"), root + QStringLiteral("/A")),
          m_b(QStringLiteral("Counter B"), root + QStringLiteral("/B"))
    {
    }
    QStringList PrinterNames() const override
    {
        return {QStringLiteral("Counter A"), QStringLiteral("Counter B")};
    }
    QString DefaultPrinterName() const override { return QStringLiteral("Counter A"); }
    // Any name other than "Counter B" goes to m_a, so an unknown name prints as Counter A.
    void Prepare(QPrinter& printer, const QString& name, const QString& jobTitle) const override
    {
        (name == QLatin1String("Counter B") ? m_b : m_a).Prepare(printer, name, jobTitle);
    }

private:
    report::TPdfFolderPrinterList m_a, m_b;
};

// A list with no printers; Prepare throws an EReportError that names the printer asked for.
class TNoPrinters : public report::TPrinterList
{
public:
    QStringList PrinterNames() const override { return {}; }
    QString DefaultPrinterName() const override { return {}; }
    void Prepare(QPrinter&, const QString& name, const QString&) const override
    {
        throw report::EReportError(QStringLiteral("no printer %1").arg(name));
    }
};

// A template over Items with the variable Patient in its title.
inline const char* InvoiceTemplate()
{
    // Patient appears in the title, each Items row shows Name, and the summary prints the Amount
    // total through RMB, which InitializeApp_Report provides.
    return R"X(<report>
  <reportTitle height="10"><text x="0" y="0" width="150" height="8">病人：[Patient]</text></reportTitle>
  <data name="Rows" dataset="Items" height="6"><row><text x="0" y="0" width="60" height="6">[Items."Name"]</text></row></data>
  <reportSummary height="8"><text x="0" y="0" width="150" height="8">合计：[RMB(SUM(Items."Amount"))]</text></reportSummary>
</report>)X";
}

class ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs first so RMB is there before any template is evaluated.
        InitializeApp_Report();
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("report"));
        WriteTemplate(QStringLiteral("发票.fr3"), InvoiceTemplate());
        m_module = std::make_unique<TReportModule>(nullptr, std::make_shared<TTwoPrinters>(m_dir.path()));
        // The trailing separator matches the folder form TemplateFileName is used with.
        m_module->SetReportFilePath(m_dir.path() + QStringLiteral("/report/"));
        m_items = reportfix::MakeItems(3);
        // Drops answers and history left by an earlier test.
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        // Each pushed answer should have been used by a modal window.
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0) << "an expected window never came";
        rtl::ModalSeam::ClearPending();
    }

    void WriteTemplate(const QString& name, const char* xml)
    {
        QFile f(m_dir.path() + QStringLiteral("/report/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    // The PDF files a printer wrote.
    QStringList Printed(const char* printerFolder) const
    {
        // PDF names sorted by name; a folder the printer never wrote to gives an empty list.
        return QDir(m_dir.path() + QLatin1Char('/') + QLatin1String(printerFolder))
            .entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
    void PrintInvoice(bool preview, const QString& printer = {},
                      const QString& patient = QStringLiteral("张三"))
    {
        // One dataset named Items and one variable Patient, each list in matching order.
        m_module->PrintReport(QStringLiteral("发票.fr3"), {m_items.get()}, {QStringLiteral("Items")},
                              {QStringLiteral("Patient")}, {patient}, preview, printer);
    }
    // The pages of the last print as a stream, as the server sends them.
    QByteArray LastPagesStream() const { return m_module->frxReport()->PreparedPages().SaveToBytes(); }

    // Declared first, so the folder outlives the module and items that are destroyed before it.
    QTemporaryDir m_dir;
    std::unique_ptr<TReportModule> m_module;
    std::unique_ptr<da::TDADataTable> m_items;
};

// Answers the preview: runs action on the preview window, then closes it.
inline void AnswerPreview(std::function<void(report::TReportPreview&)> action)
{
    // Each modal window uses up one pushed answer.
    rtl::ModalSeam::Push([action = std::move(action)](rtl::ModalRequest& request) {
        // A window without a preview fails the expectation but is still accepted, so the test does
        // not hang.
        report::TReportPreview* preview =
            request.window ? request.window->findChild<report::TReportPreview*>() : nullptr;
        EXPECT_NE(preview, nullptr) << "the modal window is no preview: " << request.caption.toStdString();
        if (preview)
            action(*preview);
        return rtl::ModalAnswer{QDialog::Accepted, {}};
    });
}

} // namespace modfix
