/*
 * Two printer dialogs and the helpers they share. The business-printer dialog shows one editable
 * printer combo box for each business printer line and writes the choices back on OK. The
 * report-template dialog lists templates and offers a printer combo box, a preview check box and
 * an optional parameter view; it reads and writes the printer chosen for each template in the
 * application's ini file. The parameter view's creator and binder can be plugged in, and one
 * reporter dialog is shared through a guarded pointer, made on demand.
 */
#include "framework/App_Class/views/PrinterDialogs.h"

#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Common/AppCore.h"

#include "platform/dataaccess/DATableModel.h"
#include "platform/report/views/ReportPrinters.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QHeaderView>
#include <QTableView>

namespace {

// The ini section holding, under each template name, the printer last chosen for it.
const QString kReporterSection = QStringLiteral("ReporterPrinter");
constexpr int kComboWidth = 350;

// Uses the given list, else the system printers; with neither, the result is an empty list.
QStringList PrinterNamesOf(const std::shared_ptr<report::TPrinterList>& AList)
{
    const std::shared_ptr<report::TPrinterList> list = AList ? AList : report::SystemPrinters();
    return list ? list->PrinterNames() : QStringList();
}

// Editable: a printer no longer installed stays as text; the report engine decides on use.
QComboBox* MakePrinterComboBox(QWidget* AParent, const QStringList& ANames, const QString& AText)
{
    auto* combo = new QComboBox(AParent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(ANames);
    combo->setCurrentText(AText);
    combo->setFixedWidth(kComboWidth);
    return combo;
}

// The function-local static starts empty, so the plain table view and its binder are used until
// SetReporterParamViewClass stores a creator or binder.
TReporterParamViewClass& ParamViewClass()
{
    static TReporterParamViewClass cls;
    return cls;
}

QWidget* CreatePlainParamView(QWidget* AOwner)
{
    auto* view = new QTableView(AOwner);
    view->verticalHeader()->hide();
    return view;
}

// A view already showing AData's table keeps its model. Otherwise a new model over AData's source
// is installed first, and only then is the old model deleted, so the view never holds a freed
// model.
void BindPlainParamView(QWidget* AView, TCustomData* AData)
{
    auto* view = qobject_cast<QTableView*>(AView);
    if (!view || !AData)
        return;
    auto* model = qobject_cast<da::TDATableModel*>(view->model());
    if (model && model->DataTable() == AData->Table())
        return;
    view->setModel(new da::TDATableModel(AData->Source(), view));
    delete model;
}

// The guard reads null once the dialog is freed, which lets ReporterDialog make a new one.
QPointer<TReporterSelectDialog>& SharedReporterDialog()
{
    static QPointer<TReporterSelectDialog> dialog;
    return dialog;
}

} // namespace

QString NoReportTemplateMessage()
{
    return QStringLiteral("没有可用的打印模板");
}

// --- TBusinessPrinterDialog ---

TBusinessPrinterDialog::TBusinessPrinterDialog(QObject* AOwner, TBusinessPrinters* APrinters,
                                               std::shared_ptr<report::TPrinterList> APrinterList)
    : TBaseDialog(AOwner), m_printers(APrinters), m_printerList(std::move(APrinterList))
{
}

// InitView runs here, after the constructor has stored the printers and the printer list it uses.
TBusinessPrinterDialog* TBusinessPrinterDialog::Create(QObject* AOwner, TBusinessPrinters* APrinters,
                                                       std::shared_ptr<report::TPrinterList> APrinterList)
{
    auto* dialog = new TBusinessPrinterDialog(AOwner, APrinters, std::move(APrinterList));
    dialog->InitView();
    return dialog;
}

// Each printer line is name=value: the name labels the item and the value fills the combo box. For
// example, "Invoice=P1" gives a combo box labelled Invoice showing P1. Combo boxes are appended in
// line order, which is what Execute relies on to pair them by index.
void TBusinessPrinterDialog::BuildDialog()
{
    TBaseDialog::BuildDialog();
    SetImageName(QStringLiteral("misc\\printer.png"));
    SetCaption(QStringLiteral("选择业务打印机"));
    if (!m_printers)
        return;
    const QStringList names = PrinterNamesOf(m_printerList);
    const rtl::TStringList& lines = m_printers->Printers();
    for (int i = 0; i < lines.Count(); ++i) {
        QComboBox* combo = MakePrinterComboBox(this, names, lines.ValueFromIndex(i));
        ViewLayout()->CreateItem(combo, lines.Names(i), DialogGroup());
        m_comboBoxes.append(combo);
    }
}

// Writes back only on OK. The loop stops at the shorter of the lines and the combo boxes, so lines
// added after building are not written.
bool TBusinessPrinterDialog::Execute()
{
    const bool result = TBaseDialog::Execute();
    if (result && m_printers) {
        const rtl::TStringList& lines = m_printers->Printers();
        for (int i = 0; i < lines.Count() && i < m_comboBoxes.size(); ++i)
            m_printers->SetBusinessPrinter(lines.Names(i), m_comboBoxes[i]->currentText());
        // Written now as well, so a crash later does not lose the choice.
        m_printers->SaveToSettings();
    }
    return result;
}

// --- TReporterSelectDialog ---

void SetReporterParamViewClass(const TReporterParamViewClass& AClass)
{
    ParamViewClass() = AClass;
}

TReporterSelectDialog::TReporterSelectDialog(QObject* AOwner,
                                             std::shared_ptr<report::TPrinterList> APrinterList)
    : TSelectDialog(AOwner), m_printerList(std::move(APrinterList))
{
}

// The parameter item is made empty and hidden ahead of the printer and preview items, so
// SetParamData can later fill and show it above them.
void TReporterSelectDialog::BuildDialog()
{
    TSelectDialog::BuildDialog();
    SetCaption(QStringLiteral("选择打印模板"));
    connect(ListBox(), &QListWidget::currentRowChanged, this, [this] { SelectionStep(); });
    m_printerCombo = MakePrinterComboBox(this, PrinterNamesOf(m_printerList), QString());
    m_previewCheck = new TcxCheckBox(this);
    m_previewCheck->SetTransparent(true);
    m_paramItem = ViewLayout()->CreateItem(nullptr, {}, DialogGroup());
    m_paramItem->SetVisible(false);
    ViewLayout()->CreateItem(m_printerCombo, QStringLiteral("打印机:"), DialogGroup());
    ViewLayout()->CreateItem(m_previewCheck, QStringLiteral("打印预览:"), DialogGroup());
}

// With no selection this raises EListError instead of giving an empty name.
QString TReporterSelectDialog::ReporterName() const
{
    const int index = SelectIndex();
    if (index < 0)
        throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return ListBox()->item(index)->text();
}

QString TReporterSelectDialog::PrinterName() const
{
    return m_printerCombo->currentText();
}

void TReporterSelectDialog::SetPrinterName(const QString& AName)
{
    m_printerCombo->setCurrentText(AName);
}

bool TReporterSelectDialog::PrintPreview() const
{
    return m_previewCheck->Checked();
}

void TReporterSelectDialog::SetPrintPreview(bool AValue)
{
    m_previewCheck->SetChecked(AValue);
}

// Runs on each row change and once before the dialog shows. It loads the remembered printer, which
// is empty when there is none or no ini file, and filters the parameter rows to the selected
// template.
void TReporterSelectDialog::SelectionStep()
{
    if (SelectIndex() < 0)
        return;
    const QString name = ReporterName();
    SetPrinterName(AppCore && AppCore->IniFile()
                       ? AppCore->IniFile()->ReadString(kReporterSection, name, QString())
                       : QString());
    // Quoted with doubled quotes, so a name holding a quote filters as itself.
    if (m_paramData)
        m_paramData->SetFilterText(QStringLiteral("ReportName=") + rtl::QuotedStr(name));
}

// The printer is remembered only on OK, keyed by template name; choosing Invoice with printer P1
// writes Invoice=P1 in that section.
bool TReporterSelectDialog::Execute()
{
    if (ListBox()->count() == 0)
        throw rtl::Exception(NoReportTemplateMessage());
    // A list without a selected line starts on its first line.
    if (SelectIndex() < 0)
        SetSelectIndex(0);
    SelectionStep();
    const bool result = TSelectDialog::Execute();
    if (result && AppCore && AppCore->IniFile())
        AppCore->IniFile()->WriteString(kReporterSection, ReporterName(), PrinterName());
    return result;
}

// The view is made and shown once, at a fixed 300x150; later calls only store and rebind the data.
void TReporterSelectDialog::SetParamData(TCustomData* AData)
{
    const TReporterParamViewClass& cls = ParamViewClass();
    if (!m_paramView) {
        m_paramView = cls.Create ? cls.Create(this) : CreatePlainParamView(this);
        m_paramView->setFixedSize(300, 150);
        m_paramItem->SetControl(m_paramView);
        m_paramItem->SetVisible(true);
    }
    m_paramData = AData;
    if (cls.Bind)
        cls.Bind(m_paramView, AData);
    else
        BindPlainParamView(m_paramView, AData);
}

// After FreeReporterDialog the guard is null, so the next call makes a fresh dialog owned by
// ApplicationOwner.
TReporterSelectDialog* ReporterDialog()
{
    QPointer<TReporterSelectDialog>& dialog = SharedReporterDialog();
    if (!dialog)
        dialog = CreateView<TReporterSelectDialog>(ApplicationOwner());
    return dialog;
}

// When no dialog exists the guard gives null, and deleting null does nothing.
void FreeReporterDialog()
{
    delete SharedReporterDialog().data();
}
