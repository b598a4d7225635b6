#pragma once
// TReportModule (global FastReport): the one place where the client previews and prints
// reports: prepared reports that the server rendered (PrintStream) and local templates from
// the folder "report" with data sets and variables of their own (PrintReport). It also
// evaluates expressions for print parameters and tells the view that started a print when the
// report went to the printer (see TPrintScope).

#include "framework/App_Report/PrintScope.h"
#include "framework/App_Report/ReportComponent.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class QIODevice;

namespace da {
class TDADataTable;
}
namespace report {
class TPrinterList;
}

class TReportModule : public QObject
{
    Q_OBJECT
public:
    // printers: the printers to print on; the system's (with the PDF output printer when its
    // folder is set) when empty. Reads section "Report" of AppCore's settings when a core exists.
    explicit TReportModule(QObject* owner = nullptr, std::shared_ptr<report::TPrinterList> printers = {});
    ~TReportModule() override;

    TReportComponent* frxReport() const { return m_report; }

    // The printer that was current when the module was made; empty without printers.
    QString DefaultPrinter() const { return m_defaultPrinter; }
    // The folder of the local templates (AppPath + "report/"), ending with a separator.
    QString ReportFilePath() const { return m_reportFilePath; }
    void SetReportFilePath(const QString& value) { m_reportFilePath = value; }
    // The current printer (empty without any); setting a name not installed changes nothing.
    QString Printer() const;
    void SetPrinter(const QString& value);
    QStringList Printers() const;

    // Prints a prepared report: the preview (modal, with the print dialog) when APreviewIt and
    // it has pages, otherwise at once without a dialog (no pages: nothing is printed). The
    // printer is APrinter when installed, else DefaultPrinter. EReportError for a damaged stream.
    void PrintStream(QIODevice& AStream, const QString& AReportName, bool APreviewIt = true,
                     const QString& APrinter = QString());
    // Renders the template ReportFilePath + AReportName with the data sets (ADataSetName[i] is
    // the name the template uses for ADataSets[i]) and the variables AParams[i] := AValues[i]
    // (each a quoted string constant), then previews or prints as PrintStream does. The data-set
    // list is empty again afterwards, whatever happened.
    void PrintReport(const QString& AReportName, const std::vector<da::TDADataTable*>& ADataSets,
                     const QStringList& ADataSetName, const QVariantList& AParams,
                     const QVariantList& AValues, bool APreviewIt = true,
                     const QString& APrinter = QString());
    // The print dialog for the current printer (modal; its answer is not used).
    void SetupPrinter();
    // An expression with pure routines only (dates, formatting, strings, RMB).
    QVariant EvaluateExpression(const QString& AExpression);

    // OnPrintReport, one handler per owner: raised with frxReport after every actual print
    // (directly or from the preview) inside a TPrintScope of that owner.
    void SetOnPrintReport(QObject* owner, TPrintReportEvent handler);

private:
    void SelectPrinter(const QString& APrinter);
    void Show(bool APreviewIt);
    void PrintPages();

    TReportComponent* m_report;
    std::shared_ptr<report::TPrinterList> m_printers;
    QString m_defaultPrinter;
    QString m_printer;
    QString m_reportFilePath;
};

// The module, made on first call (owned by the application object).
TReportModule* FastReport();
// Frees the module at shut-down.
void FreeFastReport();
// Makes module the one FastReport gives (scripts assign the global).
void SetFastReport(TReportModule* module);
