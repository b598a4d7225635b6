/*
 * The report module behind FastReport: a child TReportComponent holds the report, while the module
 * picks the printer, fills the component and shows or prints its pages. PrintStream loads pages
 * the server already prepared. PrintReport resolves a local template, attaches data sets and
 * quoted variables, merges those variables into the template and renders it. Both end in Show,
 * which opens the modal preview or goes straight to PrintPages; each print made by PrintPages or
 * reported by the preview calls NotifyReportPrinted. The printer list is shared with the preview,
 * and the current printer is only set to a name from that list or left empty.
 */
#include "framework/App_Report/views/ReportModule.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Report/ReportRules.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/views/ReportPreview.h"
#include "platform/report/views/ReportPrinters.h"
#include "platform/report/views/ReportPrinting.h"
#include "platform/rtl/Variant.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Guarded pointer: once the module is destroyed, whether by its application owner or by
// FreeFastReport, it reads null and FastReport makes a new one.
QPointer<TReportModule> g_fastReport;

// The module's preview: the preview window as a modal dialog titled with the report's name.
class TReportPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    TReportPreviewDialog(const TReportComponent& report, std::shared_ptr<report::TPrinterList> printers,
                         const QString& printer)
    {
        // Titled for the user: the template's name without its file kind ("门诊普通发票").
        setWindowTitle(QFileInfo(report.ReportName()).completeBaseName());
        setWindowFlag(Qt::WindowMaximizeButtonHint);
        // Within the screen, frame included (a 1366 x 768 screen too).
        QSize size(960, 720);
        // Example: an available area of 1366 x 728 leaves 1326 x 648, so the dialog opens at 960 x
        // 648. Without a primary screen it stays 960 x 720.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableSize() - QSize(40, 80));
        resize(size);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_preview = new report::TReportPreview(this);
        layout->addWidget(m_preview);
        m_preview->SetPrinterList(std::move(printers));
        m_preview->SetPrinterName(printer);
        const TReportPreviewOptions& options = report.PreviewOptions();
        // Only these seven tools follow the Buttons flags. pbOutline, pbPageSetup, pbTools, pbEdit
        // and pbExportMail have no entry, so they change nothing in this preview.
        const std::pair<report::TPreviewTool, int> tools[] = {
            {report::TPreviewTool::Print, pbPrint},        {report::TPreviewTool::Export, pbExport},
            {report::TPreviewTool::Load, pbLoad},          {report::TPreviewTool::Save, pbSave},
            {report::TPreviewTool::Zoom, pbZoom},          {report::TPreviewTool::Find, pbFind},
            {report::TPreviewTool::Navigator, pbNavigator}};
        for (const auto& [tool, flag] : tools)
            m_preview->SetToolVisible(tool, (options.Buttons & flag) != 0);
        m_preview->SetReport(report.PreparedPages());
        m_preview->SetZoom(options.Zoom);
    }

    report::TReportPreview* Preview() const { return m_preview; }

private:
    report::TReportPreview* m_preview;
};

} // namespace

TReportModule::TReportModule(QObject* owner, std::shared_ptr<report::TPrinterList> printers)
    : QObject(owner), m_report(new TReportComponent(this))
{
    m_report->setObjectName(QStringLiteral("frxReport"));
    if (AppCore) {
        // Both branches leave a folder ending in '/', which TemplateFileName needs because it
        // appends the report name directly.
        m_reportFilePath = AppCore->AppPath() + QStringLiteral("report/");
        if (rtl::TIniFile* config = AppCore->Config()) {
            const QString folder =
                config->ReadString(QStringLiteral("Report"), QStringLiteral("PdfPrinterFolder"), {});
            // A relative PdfPrinterFolder is resolved against the application path and an absolute
            // one is used as it stands; an empty one leaves the PDF output folder untouched.
            if (!folder.isEmpty())
                report::SetPdfOutputFolder(QDir(AppCore->AppPath()).absoluteFilePath(folder));
        }
    } else {
        m_reportFilePath = QCoreApplication::applicationDirPath() + QStringLiteral("/report/");
    }
    // A null list means the system's printers.
    m_printers = printers ? std::move(printers) : report::SystemPrinters();
    // The fallback is empty, so when the system default is not in the installed list, both the
    // default and the current printer stay empty.
    m_defaultPrinter =
        ChooseInstalledPrinter(m_printers->PrinterNames(), m_printers->DefaultPrinterName(), {});
    m_printer = m_defaultPrinter;
}

TReportModule::~TReportModule() = default;

QString TReportModule::Printer() const
{
    // m_printer keeps its last value, so the list is checked at each call.
    return m_printers->PrinterNames().isEmpty() ? QString() : m_printer;
}

void TReportModule::SetPrinter(const QString& value)
{
    // No fallback here, unlike SelectPrinter: an unknown or blank name keeps the current printer.
    const QString installed = ChooseInstalledPrinter(m_printers->PrinterNames(), value, {});
    if (!installed.isEmpty())
        m_printer = installed;
}

QStringList TReportModule::Printers() const
{
    return m_printers->PrinterNames();
}

void TReportModule::SelectPrinter(const QString& APrinter)
{
    // A printer that is not installed prints on the default one, not on whichever printer an
    // earlier print left current.
    const QString chosen = ChooseInstalledPrinter(m_printers->PrinterNames(), APrinter, m_defaultPrinter);
    // When neither the requested printer nor the default is installed, the current printer stays
    // as it was.
    if (!chosen.isEmpty())
        m_printer = chosen;
}

void TReportModule::PrintStream(QIODevice& AStream, const QString& AReportName, bool APreviewIt,
                                const QString& APrinter)
{
    // The name is set before the pages because SetPreparedPages stamps it on them. With no
    // template file, the file name is the report name too.
    m_report->SetReportName(AReportName);
    m_report->SetFileName(AReportName);
    SelectPrinter(APrinter);
    m_report->SetPreparedPages(report::TPreparedReport::LoadFromStream(AStream));
    Show(APreviewIt);
}

void TReportModule::PrintReport(const QString& AReportName, const std::vector<da::TDADataTable*>& ADataSets,
                                const QStringList& ADataSetName, const QVariantList& AParams,
                                const QVariantList& AValues, bool APreviewIt, const QString& APrinter)
{
    // The data sets are the caller's: the list never outlives this call, whatever happens.
    struct TDataSetGuard
    {
        TReportComponent* Report;
        ~TDataSetGuard() { Report->ClearDataSets(); }
    } guard{m_report};
    // Cleared first as well, in case an earlier list is still attached; the guard clears it again
    // on every exit, including the throws below.
    m_report->ClearDataSets();
    m_report->SetReportName(AReportName);
    // Throws for a name outside the template folder before the printer or any variable is touched.
    const QString file = TemplateFileName(m_reportFilePath, AReportName);
    m_report->SetFileName(file);
    if (!QFileInfo(file).isFile())
        throw rtl::Exception(MissingTemplateMessage(file));
    SelectPrinter(APrinter);
    m_report->ClearVariables();
    for (std::size_t i = 0; i < ADataSets.size(); ++i)
        m_report->AddDataSet(ADataSetName.value(int(i)), ADataSets[i]);
    report::TReportTemplate layout = report::LoadTemplate(file);
    // SetVariable matches names regardless of case, so a repeated parameter keeps its last value.
    // A parameter without a matching value gets an empty QVariant.
    for (int i = 0; i < AParams.size(); ++i)
        m_report->SetVariable(rtl::VarToStr(AParams[i]), QuotedReportVariable(AValues.value(i)));
    // Each parameter becomes the variable's expression, so the engine reads a string constant.
    for (const auto& [name, expression] : m_report->Variables()) {
        // Example: the parameter "Total" replaces the Default of a template variable declared
        // "TOTAL". A name the template does not declare is appended as a new variable.
        auto it = std::find_if(
            layout.Variables.begin(), layout.Variables.end(),
            [&](const report::TVariableDecl& v) { return v.Name.compare(name, Qt::CaseInsensitive) == 0; });
        if (it == layout.Variables.end())
            layout.Variables.push_back({name, expression});
        else
            it->Default = expression;
    }
    // Cleared before rendering, so if RenderReport throws, the previous print's pages do not stay
    // behind.
    m_report->SetPreparedPages({});
    m_report->SetPreparedPages(report::RenderReport(layout, m_report->DataSets()));
    Show(APreviewIt);
}

void TReportModule::Show(bool APreviewIt)
{
    if (m_report->PreparedPages().PageCount() == 0)
        return; // an empty report prints nothing, and shows no empty preview
    if (!APreviewIt) {
        PrintPages();
        return;
    }
    // The dialog lives on the stack, so the Printed connection ends with it. A print from the
    // preview raises the same notification as a direct print.
    TReportPreviewDialog dialog(*m_report, m_printers, m_printer);
    connect(dialog.Preview(), &report::TReportPreview::Printed, this,
            [this] { NotifyReportPrinted(m_report); });
    rtl::ModalSeam::ExecDialog(dialog);
}

void TReportModule::PrintPages()
{
    const report::TPreparedReport& pages = m_report->PreparedPages();
    // Checked again at print time against the current list. With no installed printer it raises
    // EReportError naming the report.
    const QString printer = ChooseInstalledPrinter(m_printers->PrinterNames(), m_printer, {});
    if (printer.isEmpty())
        throw report::EReportError(report::NoPrinterMessage(pages.Name));
    QPrinter device(QPrinter::HighResolution);
    // pages.Name is the report name that SetPreparedPages stamped, used here as the job's title.
    m_printers->Prepare(device, printer, pages.Name);
    report::PrintPreparedReport(pages, device);
    // Raised only after PrintPreparedReport returns, so a failed print notifies nobody.
    NotifyReportPrinted(m_report);
}

void TReportModule::SetupPrinter()
{
    QPrinter device(QPrinter::HighResolution);
    const QString printer = ChooseInstalledPrinter(m_printers->PrinterNames(), m_printer, {});
    // Without an installed printer the dialog opens on an unprepared device. The device is local,
    // so nothing chosen in the dialog outlasts this call.
    if (!printer.isEmpty())
        m_printers->Prepare(device, printer, m_report->ReportName());
    QPrintDialog dialog(&device);
    rtl::ModalSeam::ExecDialog(dialog);
}

QVariant TReportModule::EvaluateExpression(const QString& AExpression)
{
    return EvaluatePureExpression(AExpression);
}

void TReportModule::SetOnPrintReport(QObject* owner, TPrintReportEvent handler)
{
    SetPrintReportHandler(owner, std::move(handler));
}

TReportModule* FastReport()
{
    // Made on first use with the application object as owner, so Qt frees it with the application
    // if FreeFastReport was never called.
    if (!g_fastReport)
        g_fastReport = new TReportModule(QCoreApplication::instance());
    return g_fastReport;
}

void FreeFastReport()
{
    // Deleting a null pointer does nothing. Afterwards the QPointer reads null, so a later
    // FastReport makes a new module.
    delete g_fastReport.data();
}

void SetFastReport(TReportModule* module)
{
    // The previous module is not deleted here; it stays with its owner.
    g_fastReport = module;
}

#include "ReportModule.moc"
