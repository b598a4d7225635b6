/*
 * Builds the report template screen. BuildView takes the template data and parameter data from the
 * data container, makes the parameters the detail of the templates through "ReportName", and lays
 * out two embedded grid lists side by side with a splitter between them. The template list's print
 * action saves pending edits and then calls DoPrintReport, which a derived view overrides.
 * ReportName and the parameter arrays read the current template and its parameter rows for that
 * override. BuildView must run before any of these calls.
 */
#include "framework/App_DAView/views/ReportConfigView.h"

#include "framework/App_Common/Action.h"
#include "framework/App_DAModel/DataContainer.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QKeySequence>

namespace {

const QString kReportData = QStringLiteral("Misc_Report");
const QString kReportParamData = QStringLiteral("Misc_ReportParam");
const QString kReportNameField = QStringLiteral("ReportName");

} // namespace

TReportConfigView::TReportConfigView(QObject* AOwner) : TBaseLayoutView(AOwner) {}

TCustomDataView* TReportConfigView::CreateListView(TCustomData* AData, const QString& ACaption)
{
    // The grid view class is created with this view as owner and is placed inside it as a child
    // widget.
    TCustomDataView* view = GetDataViewClass(TDataViewType::dvGrid).Create(this);
    view->setParent(this, Qt::Widget); // embedded, not a window of its own
    view->SetDataEditing(true);
    view->SetIsEmbedded(true);
    view->ViewGroup()->SetCaption(ACaption);
    view->ViewGroup()->SetShowBorder(true);
    view->SetViewData(AData);
    return view;
}

void TReportConfigView::BuildView()
{
    TBaseLayoutView::BuildView();
    // Without a data container there is nothing to bind, so building stops with an exception
    // naming the template data.
    if (!DataContainer)
        throw rtl::Exception(QStringLiteral("没有找到公共数据:%1").arg(kReportData));
    m_reportData = DataContainer->Items(kReportData);
    m_paramData = DataContainer->Items(kReportParamData);
    // The binding is set before the lists are built and before TriggerScroll, so the parameter
    // list shows only the rows of the current template.
    m_paramData->BindMaster(m_reportData, kReportNameField);

    m_reportView = CreateListView(m_reportData, QStringLiteral("打印列表"));
    // The template list keeps a fixed width of 350, and the parameter list, aligned to the client,
    // takes the rest of the width.
    m_reportView->setFixedWidth(350);
    m_reportView->SetActionVisible(m_reportView->PrintAction(), true);
    m_reportView->PrintAction()->OnExecute = [this](QObject* sender) { PrintActionExecute(sender); };
    // F8 and F2 belong to the parameter list.
    m_reportView->InsertAction()->setShortcut(QKeySequence());
    m_reportView->EditAction()->setShortcut(QKeySequence());
    m_reportView->SetPrinting(true);

    m_paramView = CreateListView(m_paramData, QStringLiteral("打印参数"));
    // The templates were opened after the binding: the parameters follow the current one
    // from the start, not only after the list's first move.
    m_reportData->TriggerScroll();

    TdxLayoutGroup* root = ViewLayout()->Items();
    root->SetLayoutDirection(ldHorizontal);
    root->SetAlignHorz(ahClient);
    root->SetAlignVert(avClient);
    TdxLayoutItem* reportItem = root->CreateItem(m_reportView);
    reportItem->SetAlignHorz(ahLeft);
    reportItem->SetAlignVert(avClient);
    root->CreateSplitter();
    TdxLayoutItem* paramItem = root->CreateItem(m_paramView);
    paramItem->SetAlignHorz(ahClient);
    paramItem->SetAlignVert(avClient);
}

void TReportConfigView::PrintActionExecute(QObject* Sender)
{
    // The server reads the template and its parameters by name: pending edits go there first
    // (a refusal raises and nothing is printed), and without a template nothing is printed.
    if (m_paramData && m_paramData->CanSave())
        m_paramData->Save();
    if (m_reportData->CanSave())
        m_reportData->Save();
    da::TDADataTable* table = m_reportData->Table();
    // A closed table, a cursor past the end or an empty table means there is no current template,
    // so DoPrintReport is not called.
    if (!table->Active() || table->Eof() || table->RecordCount() == 0)
        return;
    DoPrintReport(Sender);
}

// The default does nothing, so printing from this class alone only saves the pending edits.
void TReportConfigView::DoPrintReport(QObject*) {}

QString TReportConfigView::ReportName()
{
    // The QPointer is null once the data is destroyed, so a vanished, closed or exhausted data
    // gives an empty name.
    if (!m_reportData || !m_reportData->Table()->Active() || m_reportData->Eof())
        return QString();
    return m_reportData->AsString(kReportNameField);
}

rtl::VariantArray TReportConfigView::ParamArray(const QString& AFieldName)
{
    rtl::VariantArray values;
    if (!m_paramData || !m_paramData->Table()->Active())
        return values;
    // The array is first filled with one empty string per row. Each row then writes its field text
    // at its RecID. For example, with three rows whose RecIDs are 2, 0 and 1, slots 0 to 2 get
    // their own rows' texts. A row whose RecID falls outside 0 to count-1 is skipped, and its slot
    // stays empty.
    const int count = m_paramData->RecordCount();
    for (int i = 0; i < count; ++i)
        values.append(QString());
    m_paramData->First();
    while (!m_paramData->Eof()) {
        const int position = m_paramData->RecID();
        if (position >= 0 && position < count)
            values[position] = m_paramData->AsString(AFieldName);
        m_paramData->Next();
    }
    return values;
}

rtl::VariantArray TReportConfigView::GetParamNameArray()
{
    return ParamArray(QStringLiteral("ParamName"));
}

rtl::VariantArray TReportConfigView::GetParamValueArray()
{
    return ParamArray(QStringLiteral("ParamValue"));
}
