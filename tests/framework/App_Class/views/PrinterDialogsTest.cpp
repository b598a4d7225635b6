/*
 * Tests the business printer and report template dialogs against an ini file and a fixed list of
 * three printers. The fixture writes a starting ini with one business printer and one template's
 * printer, builds the core, and clears the modal seam's pending answers and history so each test
 * sees only its own dialogs. Stored rereads the file from disk to show what a dialog actually
 * saved. ParamData builds a local report-parameter table that the template dialog filters by the
 * chosen template name.
 */
#include "tests/framework/App_Class/views/DialogFixture.h"

#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Class/views/PrinterDialogs.h"

#include "platform/report/views/ReportPrinters.h"
#include "platform/rtl/IniFile.h"
#include "platform/widgets/controls/Editors.h"

#include <QComboBox>
#include <QPushButton>

namespace {

// Fixed printer names and default; Prepare does nothing, since these tests never print.
class FakePrinters : public report::TPrinterList
{
public:
    QStringList PrinterNames() const override
    {
        return {QStringLiteral("HP-前台"), QStringLiteral("Epson-发票"), QStringLiteral("Zebra")};
    }
    QString DefaultPrinterName() const override { return QStringLiteral("HP-前台"); }
    void Prepare(QPrinter&, const QString&, const QString&) const override {}
};

class PrinterDialogsTest : public DialogFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        WriteIni("[BusinessPrinters]\n发票=Epson-发票\n[ReporterPrinter]\n门诊发票=Epson-发票\n");
        MakeCore();
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        // The shared reporter dialog is freed before the base teardown runs.
        FreeReporterDialog();
        DialogFixture::TearDown();
    }
    // What is on disk now.
    QString Stored(const QString& section, const QString& key)
    {
        // A fresh reader on the same file name, so only what has been written to disk counts.
        rtl::TIniFile reread(m_core->IniFile()->FileName());
        return reread.ReadString(section, key, QStringLiteral("<none>"));
    }
    // Report parameters of three templates, one with a quote in its name.
    std::unique_ptr<TCustomData> ParamData()
    {
        auto data =
            std::make_unique<TCustomData>(nullptr, nullptr, QString(), QStringLiteral("ReportParams"));
        data->CreateLocalTableFields(QString(), {QStringLiteral("ReportName"), QStringLiteral("ParamName")},
                                     {da::TDADataType::datWideString, da::TDADataType::datWideString},
                                     {40, 20}, {QString(), QString()});
        data->Open();
        // Six rows over three templates with two, one and three parameters; the third template's
        // name contains a quote.
        const std::pair<const char*, const char*> rows[] = {
            {"门诊发票", "开始日期"}, {"门诊发票", "结束日期"}, {"处方单", "处方号"},
            {"病人's 标签", "床号"},  {"病人's 标签", "科室"},  {"病人's 标签", "份数"},
        };
        for (auto [report, param] : rows) {
            data->Insert();
            data->SetAsString(QStringLiteral("ReportName"), QString::fromUtf8(report));
            data->SetAsString(QStringLiteral("ParamName"), QString::fromUtf8(param));
            data->Save();
        }
        return data;
    }

    std::shared_ptr<report::TPrinterList> m_printers = std::make_shared<FakePrinters>();
};

TEST_F(PrinterDialogsTest, BusinessPrinterDialogShowsOneChoicePerKindAndWritesOnOK)
{
    TBusinessPrinters printers;
    printers.RegisterBusinessPrinter(QStringLiteral("发票"));
    std::unique_ptr<TBusinessPrinterDialog> dialog(
        TBusinessPrinterDialog::Create(nullptr, &printers, m_printers));
    EXPECT_EQ(dialog->Caption(), QStringLiteral("选择业务打印机"));
    // Two boxes for one registered kind: the first is the default printer, saved under its own key
    // on OK, and the second is the registered kind, preloaded from the ini.
    ASSERT_EQ(dialog->ComboBoxes().size(), 2);
    // The default printer's box starts empty because the ini holds no entry for it.
    EXPECT_EQ(dialog->ComboBoxes()[0]->currentText(), QString());
    EXPECT_EQ(dialog->ComboBoxes()[1]->currentText(), QStringLiteral("Epson-发票"));
    EXPECT_EQ(dialog->ComboBoxes()[1]->count(), 3);

    // Cancel changes nothing.
    RunAnswered([&](QWidget*) {
        dialog->ComboBoxes()[1]->setCurrentText(QStringLiteral("Zebra"));
        dialog->CancelButton()->click();
    });
    // Cancel returns false and leaves the preloaded choice in place.
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(printers.GetBusinessPrinter(QStringLiteral("发票")), QStringLiteral("Epson-发票"));

    RunAnswered([&](QWidget*) {
        dialog->ComboBoxes()[0]->setCurrentText(QStringLiteral("HP-前台"));
        dialog->ComboBoxes()[1]->setCurrentText(QStringLiteral("Zebra"));
        dialog->OKButton()->click();
    });
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(printers.GetBusinessPrinter(QStringLiteral("发票")), QStringLiteral("Zebra"));
    EXPECT_EQ(printers.GetBusinessPrinter(QStringLiteral("默认打印机")), QStringLiteral("HP-前台"));
    // Already on disk, before the printers object ends.
    EXPECT_EQ(Stored(QStringLiteral("BusinessPrinters"), QStringLiteral("发票")), QStringLiteral("Zebra"));
    EXPECT_EQ(Stored(QStringLiteral("BusinessPrinters"), QStringLiteral("默认打印机")),
              QStringLiteral("HP-前台"));
}

TEST_F(PrinterDialogsTest, ReportDialogShowsThePrinterLastUsedForEachTemplate)
{
    auto dialog = std::unique_ptr<TReporterSelectDialog>(CreateView<TReporterSelectDialog>(nullptr));
    dialog->SetSelections({QStringLiteral("门诊发票"), QStringLiteral("处方单")});
    EXPECT_EQ(dialog->Caption(), QStringLiteral("选择打印模板"));
    // Template 0 has a printer stored in the ini and template 1 has none, so its printer is empty;
    // returning to 0 shows the stored printer again.
    const std::pair<int, const char*> cases[] = {{0, "Epson-发票"}, {1, ""}, {0, "Epson-发票"}};
    for (auto [line, printer] : cases) {
        dialog->SetSelectIndex(line);
        EXPECT_EQ(dialog->ReporterName(), dialog->Selections()[line]);
        EXPECT_EQ(dialog->PrinterName(), QString::fromUtf8(printer)) << line;
    }

    // Cancel writes nothing.
    RunAnswered([&](QWidget*) {
        dialog->SetSelectIndex(1);
        dialog->SetPrinterName(QStringLiteral("Zebra"));
        dialog->CancelButton()->click();
    });
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(Stored(QStringLiteral("ReporterPrinter"), QStringLiteral("处方单")), QStringLiteral("<none>"));

    RunAnswered([&](QWidget*) {
        dialog->SetSelectIndex(1);
        dialog->SetPrinterName(QStringLiteral("Zebra"));
        dialog->PreviewCheckBox()->SetChecked(true);
        dialog->OKButton()->click();
    });
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(dialog->ReporterName(), QStringLiteral("处方单"));
    EXPECT_TRUE(dialog->PrintPreview());
    // OK saves the chosen printer under the template's name and reports the preview choice.
    EXPECT_EQ(Stored(QStringLiteral("ReporterPrinter"), QStringLiteral("处方单")), QStringLiteral("Zebra"));
}

TEST_F(PrinterDialogsTest, AnEmptyTemplateListFailsBeforeTheDialogShows)
{
    // ReporterDialog returns one shared instance, which TearDown frees.
    TReporterSelectDialog* dialog = ReporterDialog();
    EXPECT_EQ(ReporterDialog(), dialog) << "one shared dialog";
    dialog->SetSelections({});
    try {
        dialog->Execute();
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("没有可用的打印模板"));
    }
    EXPECT_TRUE(rtl::ModalSeam::History().isEmpty()) << "nothing was shown";
    // With no templates there is no current name, so ReporterName throws a list error.
    EXPECT_THROW(dialog->ReporterName(), rtl::EListError);
}

TEST_F(PrinterDialogsTest, ChoosingATemplateShowsOnlyItsParameterRowsQuotesIncluded)
{
    auto dialog = std::unique_ptr<TReporterSelectDialog>(CreateView<TReporterSelectDialog>(nullptr));
    // The parameter area stays hidden until parameter data is set.
    EXPECT_FALSE(dialog->ParamItem()->Visible());
    auto data = ParamData();
    dialog->SetSelections({QStringLiteral("门诊发票"), QStringLiteral("处方单"),
                           QStringLiteral("病人's 标签"), QStringLiteral("没有参数")});
    dialog->SetParamData(data.get());
    ASSERT_NE(dialog->ParamView(), nullptr);
    EXPECT_TRUE(dialog->ParamItem()->Visible());
    // Rows per template are 2, 1, 3, and 0 for the name with no parameters. Every row left visible
    // must belong to the chosen template, the quoted name included.
    const std::pair<int, int> cases[] = {{0, 2}, {1, 1}, {2, 3}, {3, 0}, {0, 2}};
    for (auto [line, rows] : cases) {
        dialog->SetSelectIndex(line);
        EXPECT_EQ(data->RecordCount(), rows) << dialog->ReporterName().toStdString();
        for (data->First(); !data->Eof(); data->Next())
            EXPECT_EQ(data->AsString(QStringLiteral("ReportName")), dialog->ReporterName());
    }
    QWidget* view = dialog->ParamView();
    dialog->SetParamData(data.get());
    EXPECT_EQ(dialog->ParamView(), view) << "the view is made once";
}

} // namespace
