// TReportModule: local templates and prepared streams to the preview or straight to a printer,
// the printer chosen, the print notification, and what is left behind after a failure.
#include "tests/framework/App_Report/views/ModuleFixture.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QObject>
#include <QPrintDialog>

using namespace modfix;

namespace {

// A view that counts the prints it was told about.
struct TListeningView
{
    // Heap-owned so its address stays fixed while the module and TPrintScope refer to it.
    std::unique_ptr<QObject> Object = std::make_unique<QObject>();
    int Printed = 0;
    // The sender of the last notification, so a test can check who reported the print.
    QObject* Sender = nullptr;
    explicit TListeningView(TReportModule& module)
    {
        // The handler captures this, so a TListeningView must stay where it was built while the
        // module can still call it.
        module.SetOnPrintReport(Object.get(), [this](QObject* sender) {
            ++Printed;
            Sender = sender;
        });
    }
};

} // namespace

TEST_F(ModuleTest, PrintReportRendersTheTemplateWithItsDataAndVariables)
{
    // Prints the invoice template straight to the printer, with no preview, for patient "O'Brien".
    PrintInvoice(false, {}, QStringLiteral("O'Brien"));
    const report::TPreparedReport& pages = m_module->frxReport()->PreparedPages();
    ASSERT_EQ(pages.PageCount(), 1);
    const QStringList texts = reportfix::Texts(pages.Pages[0]);
    EXPECT_EQ(texts.first(), QStringLiteral("病人：O'Brien")); // the quote arrives doubled, reads as one
    EXPECT_TRUE(texts.contains(QStringLiteral("项目3")));
    // The total 12.5 is formatted by RMB, the same function the expressions use.
    EXPECT_EQ(texts.last(), QStringLiteral("合计：") + RMB(rtl::Currency::Parse(QStringLiteral("12.5"))));
    ASSERT_EQ(m_module->frxReport()->Variables().size(), 1u);
    EXPECT_EQ(m_module->frxReport()->Variables()[0].second, QStringLiteral("'O''Brien'"));
    EXPECT_EQ(m_module->frxReport()->ReportName(), QStringLiteral("发票.fr3"));
    // Data sets attached for the print are removed afterwards, so none carry over to the next
    // print.
    EXPECT_TRUE(m_module->frxReport()->DataSets().empty());
    // The report's name is the print job's title, and so the PDF printer's file name.
    EXPECT_EQ(Printed("A"), QStringList{QStringLiteral("发票.pdf")});
}

TEST_F(ModuleTest, AMissingTemplateIsReportedByItsFullName)
{
    // The expected message names the template by its full path under ReportFilePath.
    const QString file = m_module->ReportFilePath() + QStringLiteral("没有.fr3");
    try {
        m_module->PrintReport(QStringLiteral("没有.fr3"), {m_items.get()}, {QStringLiteral("Items")}, {}, {},
                              false);
        ADD_FAILURE() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("找不到打印模版文件 %1.").arg(file));
    }
    // Even a failed lookup leaves no data set attached and sends nothing to printer A.
    EXPECT_TRUE(m_module->frxReport()->DataSets().empty());
    EXPECT_TRUE(Printed("A").isEmpty());
}

TEST_F(ModuleTest, ATemplateNameLeavingTheFolderIsRefused)
{
    // The file really exists one level above the template folder, so the refusal depends on the
    // name and not on existence.
    WriteTemplate(QStringLiteral("../outside.fr3"), InvoiceTemplate()); // exists, but is no template of ours
    EXPECT_THROW(m_module->PrintReport(QStringLiteral("../outside.fr3"), {m_items.get()},
                                       {QStringLiteral("Items")}, {}, {}, false),
                 rtl::Exception);
    EXPECT_TRUE(m_module->frxReport()->DataSets().empty());
    EXPECT_TRUE(Printed("A").isEmpty());
}

TEST_F(ModuleTest, AfterAFailedPrintTheNextStartsWithNoDataSets)
{
    // The template reads a field that the Items data set lacks, so rendering raises EReportError.
    WriteTemplate(QStringLiteral("坏.fr3"), R"X(<report><data name="R" dataset="Items" height="6"><row>
        <text x="0" y="0" width="60" height="6">[Items."NoSuchField"]</text></row></data></report>)X");
    EXPECT_THROW(m_module->PrintReport(QStringLiteral("坏.fr3"), {m_items.get()}, {QStringLiteral("Items")},
                                       {}, {}, false),
                 report::EReportError);
    EXPECT_TRUE(m_module->frxReport()->DataSets().empty());
    // Five rows, so "项目5" can only come from this new table and not from a data set left by the
    // failure.
    auto others = reportfix::MakeItems(5);
    // A second data set under the same name would make the template read the wrong table.
    m_module->PrintReport(QStringLiteral("发票.fr3"), {others.get()}, {QStringLiteral("Items")},
                          {QStringLiteral("Patient")}, {QStringLiteral("李四")}, false);
    // The first page shows row 5, and the second print is the only job on printer A.
    EXPECT_TRUE(
        reportfix::Texts(m_module->frxReport()->PreparedPages().Pages[0]).contains(QStringLiteral("项目5")));
    EXPECT_EQ(Printed("A").size(), 1);
}

TEST_F(ModuleTest, APrinterNotInstalledPrintsOnTheDefaultPrinter)
{
    // The fixture's default printer is "Counter A".
    EXPECT_EQ(m_module->DefaultPrinter(), QStringLiteral("Counter A"));
    // The lowercase "counter b" matches the installed "Counter B", and Printer() reports the
    // installed spelling.
    PrintInvoice(false, QStringLiteral("counter b"));
    EXPECT_EQ(m_module->Printer(), QStringLiteral("Counter B"));
    EXPECT_EQ(Printed("B").size(), 1);
    // An earlier print selected Counter B; an unknown name still goes to the default.
    PrintInvoice(false, QStringLiteral("Ward 3 Printer"));
    // The unknown name went to Counter A and not to the previously chosen Counter B.
    EXPECT_EQ(Printed("A").size(), 1);
    EXPECT_EQ(Printed("B").size(), 1);
    EXPECT_EQ(m_module->Printer(), QStringLiteral("Counter A"));
    // Setting the property to a printer that is not installed changes nothing.
    m_module->SetPrinter(QStringLiteral("COUNTER B"));
    m_module->SetPrinter(QStringLiteral("Ward 3 Printer"));
    EXPECT_EQ(m_module->Printer(), QStringLiteral("Counter B"));
}

TEST_F(ModuleTest, ThePrintNotificationReachesOnlyTheViewThatPrinted)
{
    // Both views register a handler; refund registers last.
    TListeningView cashier(*m_module), refund(*m_module);
    {
        // The scope names the view that is printing; only that view's handler is called while the
        // scope lasts.
        TPrintScope scope(cashier.Object.get());
        PrintInvoice(false);
    }
    EXPECT_EQ(cashier.Printed, 1);
    // The sender is the report object, not the module.
    EXPECT_EQ(cashier.Sender, m_module->frxReport());
    EXPECT_EQ(refund.Printed, 0); // installed its handler last, printed nothing
    {
        TPrintScope scope(refund.Object.get());
        QBuffer stream;
        // Reprints the pages saved by the previous print under another name, this time within
        // refund's scope.
        stream.setData(LastPagesStream());
        stream.open(QIODevice::ReadOnly);
        m_module->PrintStream(stream, QStringLiteral("退费单"), false);
    }
    EXPECT_EQ(refund.Printed, 1);
    EXPECT_EQ(cashier.Printed, 1);
    // Outside any scope no handler runs: the counts stay at one each, while printer A still
    // receives its third job.
    PrintInvoice(false); // no scope: nobody is told
    EXPECT_EQ(cashier.Printed + refund.Printed, 2);
    EXPECT_EQ(Printed("A").size(), 3);
}

TEST_F(ModuleTest, ZeroPagesPrintNothingAndShowNoPreview)
{
    TListeningView view(*m_module);
    TPrintScope scope(view.Object.get());
    for (bool preview : {true, false}) {
        QBuffer stream;
        // A serialized prepared report with zero pages.
        stream.setData(report::TPreparedReport().SaveToBytes());
        stream.open(QIODevice::ReadOnly);
        m_module->PrintStream(stream, QStringLiteral("空"), preview);
    }
    // No modal dialog was recorded, so no preview window was opened for the empty report.
    EXPECT_TRUE(rtl::ModalSeam::History().isEmpty());
    EXPECT_TRUE(Printed("A").isEmpty());
    EXPECT_EQ(view.Printed, 0);
}

TEST_F(ModuleTest, ThePreviewNotifiesOnlyForAnActualPrint)
{
    struct Case
    {
        const char* what;
        bool printFromPreview;
        int printDialogAnswer;
        int printed;
    };
    // One row per way of leaving the preview, with the notifications and files each should
    // produce.
    const Case cases[] = {
        {"preview only", false, 0, 0},
        {"print dialog cancelled", true, QDialog::Rejected, 0},
        {"printed", true, QDialog::Accepted, 1},
    };
    PrintInvoice(false);
    const QByteArray pages = LastPagesStream();
    for (const Case& c : cases) {
        // Empties printer A's output folder so that each case's file count starts at zero.
        QDir(m_dir.path() + QStringLiteral("/A")).removeRecursively();
        TListeningView view(*m_module);
        TPrintScope scope(view.Object.get());
        bool printed = false;
        // The callback runs while the preview is shown and can print from it.
        AnswerPreview([&](report::TReportPreview& preview) {
            EXPECT_EQ(preview.Report().PageCount(), 1);
            EXPECT_EQ(preview.Report().Name, QStringLiteral("门诊发票"));
            if (c.printFromPreview)
                printed = preview.Print(true);
        });
        // The queued answer goes to the print dialog that Print(true) opens; a rejected dialog
        // must print nothing.
        if (c.printFromPreview)
            rtl::ModalSeam::PushResult(c.printDialogAnswer);
        QBuffer stream;
        stream.setData(pages);
        stream.open(QIODevice::ReadOnly);
        m_module->PrintStream(stream, QStringLiteral("门诊发票"), true, QStringLiteral("Counter A"));
        EXPECT_EQ(view.Printed, c.printed) << c.what;
        // Print returns true only when a job actually went to the printer.
        EXPECT_EQ(printed, c.printed == 1) << c.what;
        EXPECT_EQ(Printed("A").size(), c.printed) << c.what;
    }
}

TEST_F(ModuleTest, ThePreviewFollowsTheSettingsAndNamesTheExport)
{
    // The defaults checked here are the report object's own settings before any test changes them.
    const TReportPreviewOptions& defaults = m_module->frxReport()->PreviewOptions();
    EXPECT_FALSE(defaults.AllowEdit);
    EXPECT_TRUE(defaults.OutlineVisible);
    EXPECT_EQ(defaults.Zoom, 1);
    EXPECT_EQ(defaults.Buttons & pbExportMail, 0);
    EXPECT_EQ(m_module->frxReport()->DesignerDefaults().PaperSize, 9);
    EXPECT_EQ(m_module->frxReport()->ScriptLanguage(), QStringLiteral("PascalScript"));

    m_module->frxReport()->PreviewOptions().AllowEdit = true; // the organizer's switch is kept
    // With pbExport cleared the preview hides its Export tool but keeps Print and Find.
    m_module->frxReport()->PreviewOptions().Buttons &= ~pbExport;
    AnswerPreview([&](report::TReportPreview& preview) {
        EXPECT_FALSE(preview.ToolVisible(report::TPreviewTool::Export));
        EXPECT_TRUE(preview.ToolVisible(report::TPreviewTool::Print));
        EXPECT_TRUE(preview.ToolVisible(report::TPreviewTool::Find));
        EXPECT_EQ(preview.window()->windowTitle(), QStringLiteral("发票")) << "no file kind in the title";
    });
    PrintInvoice(true);
    EXPECT_TRUE(m_module->frxReport()->PreviewOptions().AllowEdit);

    // The export offers the report's name as the file name.
    m_module->frxReport()->PreviewOptions().Buttons |= pbExport;
    AnswerPreview([&](report::TReportPreview& preview) {
        ASSERT_TRUE(preview.ToolVisible(report::TPreviewTool::Export));
        for (QAction* action : preview.findChildren<QAction*>())
            if (action->text() == QStringLiteral("导出"))
                action->trigger();
    });
    // Cancels the export's save dialog; the two previews and this dialog make the three recorded
    // entries.
    rtl::ModalSeam::PushResult(QDialog::Rejected); // the save dialog, cancelled
    PrintInvoice(true);
    const auto& history = rtl::ModalSeam::History();
    ASSERT_EQ(history.size(), 3);
    EXPECT_EQ(history.last().kind, rtl::ModalKind::FileSave);
    // The suggested file name is the report's name without ".fr3".
    EXPECT_EQ(history.last().value, QStringLiteral("发票"));
}

TEST_F(ModuleTest, WithoutPrintersAPrintFailsClearly)
{
    // A module whose printer list has no printers at all.
    TReportModule bare(nullptr, std::make_shared<TNoPrinters>());
    // Shares the fixture's template folder so that "发票.fr3" is found.
    bare.SetReportFilePath(m_module->ReportFilePath());
    EXPECT_EQ(bare.DefaultPrinter(), QString());
    EXPECT_EQ(bare.Printer(), QString());
    try {
        bare.PrintReport(QStringLiteral("发票.fr3"), {m_items.get()}, {QStringLiteral("Items")},
                         {QStringLiteral("Patient")}, {QStringLiteral("张三")}, false);
        ADD_FAILURE() << "printed without a printer";
    } catch (const report::EReportError& e) {
        // Here the message names the template file, ".fr3" included.
        EXPECT_EQ(e.Message(), report::NoPrinterMessage(QStringLiteral("发票.fr3")))
            << e.Message().toStdString();
    }
    // Data sets are removed after this failure too.
    EXPECT_TRUE(bare.frxReport()->DataSets().empty());
}

TEST_F(ModuleTest, SetupPrinterShowsThePrintDialog)
{
    bool printDialog = false;
    rtl::ModalSeam::Push([&](rtl::ModalRequest& request) {
        auto* dialog = qobject_cast<QPrintDialog*>(request.dialog);
        // The dialog counts only if its printer is the current one, which writes ".pdf" files.
        printDialog = dialog && dialog->printer()->outputFileName().endsWith(QStringLiteral(".pdf"));
        return rtl::ModalAnswer{QDialog::Accepted, {}};
    });
    m_module->SetupPrinter();
    EXPECT_TRUE(printDialog);            // for the current printer
    // Accepting the setup dialog changes settings only; no job is produced.
    EXPECT_TRUE(Printed("A").isEmpty()); // its answer prints nothing
}

TEST_F(ModuleTest, ExpressionsArePureAndKnowRMB)
{
    // RMB spells 2.5 as an uppercase Chinese amount.
    EXPECT_EQ(m_module->EvaluateExpression(QStringLiteral("RMB(2.5)")).toString(),
              QStringLiteral("贰元伍角"));
    // Traced: 2023-12-15 plus two months crosses the year to 2024-02-15.
    EXPECT_EQ(m_module->EvaluateExpression(QStringLiteral("IncMonth(EncodeDate(2023, 12, 15), 2)"))
                  .toDateTime()
                  .date(),
              QDate(2024, 2, 15));
    // Creating objects and reading files are refused with EReportError instead of being evaluated.
    EXPECT_THROW(
        m_module->EvaluateExpression(QStringLiteral("TStringList.Create.LoadFromFile('/etc/hostname')")),
        report::EReportError);
}

TEST(FastReportAccessor, MadeOnFirstUseAndFreedAtShutDown)
{
    // The first call creates the module and later calls return the same pointer.
    TReportModule* first = FastReport();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FastReport(), first);
    // The module is a child of the application object.
    EXPECT_EQ(first->parent(), QCoreApplication::instance());
    EXPECT_TRUE(first->ReportFilePath().endsWith(QStringLiteral("/report/")));
    FreeFastReport();
    // A second call after freeing must not fail.
    FreeFastReport(); // twice is harmless
}
