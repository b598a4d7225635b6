#pragma once
// The printer choices: TBusinessPrinterDialog assigns a printer to each business kind of
// TBusinessPrinters; TReporterSelectDialog chooses a report template, its printer (remembered
// per template in AppCore's local settings, section "ReporterPrinter") and preview, and can
// show the template's parameter rows. Printer names come from the report engine's printer
// list.

#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_DAModel/CustomData.h"

#include <QComboBox>
#include <QPointer>

#include <functional>
#include <memory>

class TBusinessPrinters;
class TcxCheckBox;
namespace report {
class TPrinterList;
}

class TBusinessPrinterDialog : public TBaseDialog
{
    Q_OBJECT
public:
    // APrinterList: where the printer names come from (the system's when empty).
    TBusinessPrinterDialog(QObject* AOwner, TBusinessPrinters* APrinters,
                           std::shared_ptr<report::TPrinterList> APrinterList = {});
    // A built dialog (the constructor alone leaves it empty, as CreateView does).
    static TBusinessPrinterDialog* Create(QObject* AOwner, TBusinessPrinters* APrinters,
                                          std::shared_ptr<report::TPrinterList> APrinterList = {});

    // On OK every kind takes its combo box's text, and the choices are written to the
    // settings at once (not only when the program ends).
    bool Execute() override;
    // One per kind, in the kinds' order.
    const QList<QComboBox*>& ComboBoxes() const { return m_comboBoxes; }

protected:
    void BuildDialog() override;

private:
    TBusinessPrinters* m_printers;
    std::shared_ptr<report::TPrinterList> m_printerList;
    QList<QComboBox*> m_comboBoxes;
};

// How the report dialog shows parameter rows: a view made once, then bound to a data. The
// data views install the grid data view here; until then a plain table of the data is shown.
struct TReporterParamViewClass
{
    std::function<QWidget*(QWidget* AOwner)> Create;
    std::function<void(QWidget* AView, TCustomData* AData)> Bind;
};
void SetReporterParamViewClass(const TReporterParamViewClass& AClass);

class TReporterSelectDialog : public TSelectDialog
{
    Q_OBJECT
public:
    explicit TReporterSelectDialog(QObject* AOwner = nullptr,
                                   std::shared_ptr<report::TPrinterList> APrinterList = {});

    // The selection step for the current line, then the dialog; on OK the printer is
    // remembered for the template. An empty template list raises "没有可用的打印模板".
    bool Execute() override;

    // The selected line; EListError when none is selected.
    QString ReporterName() const;
    QString PrinterName() const;
    void SetPrinterName(const QString& AName);
    bool PrintPreview() const;
    void SetPrintPreview(bool AValue);

    // The report parameters: rows of every template, field "ReportName" naming theirs.
    void SetParamData(TCustomData* AData);
    TCustomData* ParamData() const { return m_paramData; }
    QWidget* ParamView() const { return m_paramView; }
    TdxLayoutItem* ParamItem() const { return m_paramItem; }
    QComboBox* PrinterComboBox() const { return m_printerCombo; }
    TcxCheckBox* PreviewCheckBox() const { return m_previewCheck; }

    // The selected template's remembered printer; the parameter rows narrowed to it.
    void SelectionStep();

protected:
    void BuildDialog() override;

private:
    std::shared_ptr<report::TPrinterList> m_printerList;
    QComboBox* m_printerCombo = nullptr;
    TcxCheckBox* m_previewCheck = nullptr;
    TdxLayoutItem* m_paramItem = nullptr;
    QPointer<QWidget> m_paramView;
    QPointer<TCustomData> m_paramData;
};

// The shared report choice dialog, made on first use (owned by the application object).
TReporterSelectDialog* ReporterDialog();
void FreeReporterDialog();

// The message of an empty template list.
QString NoReportTemplateMessage();
