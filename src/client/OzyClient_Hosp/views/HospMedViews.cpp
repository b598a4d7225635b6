/*
 * Lists the fee lines waiting to be executed for a ward and business type, sends the ticked ones
 * to the server for execution and prints the returned bill. The file also shows the day's executed
 * bills for the user's office, and a read-only list of one business type for the user's office. It
 * prints lists through an operation that reads its parameters from whichever view hosts it.
 * TcvHospMedExec and TcvHospOfficeMed read the same server procedure with different parameters.
 * All views build their data with NewProcData and their default periods from Today.
 */
#include "client/OzyClient_Hosp/views/HospMedViews.h"

#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/core/HospDataSupport.h"
#include "client/OzyClient_Hosp/views/HospAdviceExecView.h"
#include "client/OzyClient_Hosp/views/HospMoneySupport.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"
#include "client/OzyClient_Hosp/views/HospPluginGroups.h"
#include "client/OzyClient_Hosp/views/HospWardSupport.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QComboBox>

namespace hospmed {

const QString kOfficeID = QStringLiteral("OfficeID");
const QString kOfficeName = QStringLiteral("OfficeName");
const QString kFeeDetailID = QStringLiteral("FeeDetailID");
const QString kSelectFlag = QStringLiteral("SelectFlag");
const QString kApplyID = QStringLiteral("ApplyID");
const QString kApplyOfficeID = QStringLiteral("ApplyOfficeID");
// The procedure behind both TcvHospMedExec and TcvHospOfficeMed; its BusinessItems attribute fills
// the business chooser.
const QString kToExecute = QStringLiteral("Pro_Hosp_Med_ToExecute");
// Ini key, under the view's class name, for the ward list width; 120 applies when it is missing or
// not positive.
const QString kOfficeWidthKey = QStringLiteral("OfficeWidth");
constexpr int kDefaultOfficeWidth = 120;

// A procedure's rows: ticks stay on the client.
TCustomData* NewProcData(QObject* AOwner, const QString& ALogicalName)
{
    auto* data = new TCustomData(AOwner, OzyConnection, HospServiceName, ALogicalName);
    data->SetLogChanges(false);
    return data;
}

QDateTime Today()
{
    // Midnight of the current day, so periods cover whole days; for example, Today().addDays(-1)
    // is yesterday at 00:00.
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

// The ticked rows' FeeDetailID as id lines, in table order; the position is kept.
QStringList TickedIdLines(TCustomData* AData)
{
    QStringList lines;
    // An empty or absent table gives no lines, and no bookmark is taken.
    if (!hospmoneyviews::HasRows(AData))
        return lines;
    const da::TBookmark mark = AData->GetBookmark();
    // Controls are detached while the cursor walks every row, so the grid does not follow the
    // scan; the bookmark then restores the focused row.
    AData->DisableControls();
    try {
        for (AData->First(); !AData->Eof(); AData->Next())
            if (AData->AsBoolean(kSelectFlag))
                lines << QStringLiteral("<id>") + AData->AsString(kFeeDetailID) + QStringLiteral("</id>");
    } catch (...) {
        // On a failed read the row and the controls are restored before the error goes on, so the
        // grid is not left detached.
        AData->GotoBookmark(mark);
        AData->EnableControls();
        throw;
    }
    AData->GotoBookmark(mark);
    AData->FreeBookmark(mark);
    AData->EnableControls();
    return lines;
}

} // namespace hospmed

// ---------------------------------------------------------------------------------------------
// TcvHospMedExec

TcvHospMedExec::TcvHospMedExec(QObject* AOwner) : TTableGridDataView(AOwner)
{
    // ExecuteBusiness clears and refills this list on each run.
    m_idList.reserve(10000);
}

TcvHospMedExec::~TcvHospMedExec()
{
    // The ward column width is saved only while the ward view and the ini file still exist;
    // BuildView reads it back.
    if (m_officeView && AppCore && AppCore->IniFile())
        AppCore->IniFile()->WriteInteger(ClassName(), hospmed::kOfficeWidthKey, m_officeView->width());
    SaveLayoutOnDestroy();
}

void TcvHospMedExec::BuildActions()
{
    TTableGridDataView::BuildActions();
    // The action only calls ExecuteBusiness, which asks for confirmation itself.
    m_executeAction = BuildAction(
        QStringLiteral("执行业务"), QStringLiteral("exec"), QStringLiteral("执行业务"), {},
        [this](QObject*) { ExecuteBusiness(); }, {}, BTN_SHOWCAPTION);
}

void TcvHospMedExec::BuildView()
{
    TTableGridDataView::BuildView();
    m_pluginGroups = std::make_unique<THospCategoryPluginGroups>(ToolBarGroup());
    PeriodGroup()->SetVisible(true);
    // Default period runs from yesterday 00:00 to tomorrow 00:00, which covers all of today.
    SetBeginDate(hospmed::Today().addDays(-1));
    SetEndDate(hospmed::Today().addDays(1));

    // The wards, on the left.
    m_officeView = CreateView<TTableGridDataView>(this);
    m_officeView->setParent(this, Qt::Widget);
    m_officeView->SetIsEmbedded(true);
    const int width = AppCore && AppCore->IniFile()
                          ? AppCore->IniFile()->ReadInteger(ClassName(), hospmed::kOfficeWidthKey,
                                                            hospmed::kDefaultOfficeWidth)
                          : hospmed::kDefaultOfficeWidth;
    // A stored width of zero or less falls back to 120.
    m_officeView->setFixedWidth(width > 0 ? width : hospmed::kDefaultOfficeWidth);
    m_officeView->ViewGroup()->SetShowBorder(true);
    m_officeView->ViewGroup()->SetCaption(QStringLiteral("住院科室"));
    m_officeView->ToolBarGroup()->SetVisible(false);
    // Without a data container the ward view has no data, and CurrentOfficeID then stays empty.
    if (DataContainer) {
        TCustomData* offices = DataContainer->CreateData(m_officeView, QStringLiteral("Sys_HospOffice"));
        offices->SetLogChanges(false);
        m_officeView->SetViewData(offices);
        if (!offices->Table()->Active())
            offices->Open();
    }
    // A narrow chooser: the ward names, no grouping box or row indicator.
    if (TCustomData* offices = m_officeView->ViewData();
        offices && offices->Table()->FindField(hospmed::kOfficeName))
        m_officeView->SetVisibleFields(hospmed::kOfficeName);
    if (TcxGridDBTableView* table = m_officeView->TableView()) {
        table->OptionsView().GroupByBox = false;
        table->OptionsView().Indicator = false;
        table->ApplyOptions();
    }
    // Each change of the focused ward runs the query again for that ward.
    m_officeView->OnFocusedRecordChanged = [this](QObject*) { DataQuery(); };

    // The data comes first: its attribute lists the businesses.
    TCustomData* lines = hospmed::NewProcData(this, hospmed::kToExecute);
    // For example, an attribute of 'A,B,,C' gives three items because empty parts are dropped; the
    // item's index, not its text, is sent as BusinessType.
    const QStringList businesses = lines->CustomAttributes()
                                       .Values(QStringLiteral("BusinessItems"))
                                       .split(QLatin1Char(','), Qt::SkipEmptyParts);
    m_businessBox = new QComboBox(this);
    m_businessBox->setEditable(false);
    m_businessBox->addItems(businesses);
    m_businessBox->setCurrentIndex(businesses.isEmpty() ? -1 : 0);
    // With one item or none the chooser is hidden, but its index is still sent: 0, or -1 clamped
    // to 0.
    if (businesses.size() > 1)
        m_businessItem = PeriodGroup()->CreateItem(m_businessBox, QStringLiteral("业务:"));
    else
        m_businessBox->hide();
    m_numberEdit = BuildHospNumberEdit(this, [this] { DataQuery(); });
    PeriodGroup()->CreateItem(m_numberEdit, QStringLiteral("住院号:"));
    m_previewBox = BuildDXCheckBox(this, QStringLiteral("打印预览 "), {}, true, QColor(Qt::blue));
    TdxLayoutItem* previewItem = PeriodGroup()->CreateItem(m_previewBox);
    previewItem->SetShowCaption(false);
    previewItem->SetAlignVert(avCenter);

    ContentGroup()->SetLayoutDirection(ldHorizontal);
    TdxLayoutItem* officeItem = ContentGroup()->CreateItem(m_officeView);
    officeItem->SetShowCaption(false);
    officeItem->SetAlignHorz(ahLeft);
    officeItem->SetAlignVert(avClient);
    // The ward list goes to position 0 and the splitter to 1, so the wards sit left of the lines
    // with a divider between them.
    officeItem->SetParent(ContentGroup(), 0);
    ContentGroup()->CreateSplitter()->SetParent(ContentGroup(), 1);

    SetViewData(lines);
    // Connected last, so filling the chooser above starts no query before the view data is set.
    connect(m_businessBox, &QComboBox::currentIndexChanged, this, [this](int) { DataQuery(); });
}

QString TcvHospMedExec::CurrentOfficeID() const
{
    TCustomData* offices = m_officeView ? m_officeView->ViewData() : nullptr;
    // Empty when there is no ward view or its list has no rows.
    return hospmoneyviews::HasRows(offices) ? offices->AsString(hospmed::kOfficeID) : QString();
}

void TcvHospMedExec::DataQuery()
{
    TCustomData* data = ViewData();
    // Nothing happens before BuildView has set both the data and the chooser.
    if (!data || !m_businessBox)
        return;
    // ApplyOfficeID is the focused ward and ExecOfficeID the user's own office; HospID is the
    // trimmed number text, possibly empty.
    data->OpenByParam({QStringLiteral("BeginDate"), QStringLiteral("EndDate"), QStringLiteral("HospID"),
                       QStringLiteral("BusinessType"), QStringLiteral("ApplyOfficeID"),
                       QStringLiteral("ExecOfficeID"), QStringLiteral("OpID")},
                      {BeginDate(), EndDate(), m_numberEdit ? m_numberEdit->Text().trimmed() : QString(),
                       qMax(0, m_businessBox->currentIndex()), CurrentOfficeID(), hospdata::UserOfficeID(),
                       hospdata::UserID()});
}

void TcvHospMedExec::ExecuteBusiness()
{
    if (!ShowYesNo(QStringLiteral("确定要执行当前业务吗?"), true))
        return;
    // Rebuilt from scratch each run; for example, ticked rows with FeeDetailID 7 and 9 give
    // <root>, <id>7</id>, <id>9</id>, </root>.
    m_idList.clear();
    m_idList << QStringLiteral("<root>");
    m_idList << hospmed::TickedIdLines(ViewData());
    m_idList << QStringLiteral("</root>");
    // Only the two root lines means nothing was ticked, and the refusal comes before any server
    // call.
    if (m_idList.size() < 3)
        throw rtl::Exception(QStringLiteral("请选择执行项目"));
    const QString officeID = CurrentOfficeID();
    // The lines are joined with CRLF plus a trailing CRLF; the server returns the new ApplyID as
    // text, which the notice, the log and the bill all use.
    const QString applyID = hospmoneyviews::HospService().MedExecute(
        m_idList.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), officeID,
        qMax(0, m_businessBox->currentIndex()));
    // Listeners get the ward and the numeric ApplyID before the log entry and the print.
    WithDIHHospAdviceMedExec(
        [&](IDIHHospAdviceMedExec& notice) { notice.MedExecuted(officeID, applyID.toInt()); });
    hospmoneyviews::LogDone(QStringLiteral("业务执行成功.\r\n业务单号:") + applyID);
    // Preview or direct print follows the checkbox; the bill is chosen by the returned ApplyID.
    PrintHospReport(QStringLiteral("住院发药单.fr3"), {hospmed::kApplyID}, {applyID},
                    m_previewBox && m_previewBox->Checked(), QString());
    // The inpatient number is cleared before the refresh, so the new query is not filtered by it.
    if (m_numberEdit)
        m_numberEdit->SetText(QString());
    DataQuery();
}

TdxLayoutGroup* TcvHospMedExec::GetPluginGroup(TBaseOperation* AOperation)
{
    // Falls back to the toolbar when called before BuildView has made the groups.
    return m_pluginGroups ? m_pluginGroups->GroupFor(AOperation) : ToolBarGroup();
}

// ---------------------------------------------------------------------------------------------
// TcvHospMedExecQuery

TcvHospMedExecQuery::TcvHospMedExecQuery(QObject* AOwner) : TTableGridDataView(AOwner) {}

TcvHospMedExecQuery::~TcvHospMedExecQuery()
{
    SaveLayoutOnDestroy();
}

void TcvHospMedExecQuery::BuildView()
{
    TTableGridDataView::BuildView();
    m_pluginGroups = std::make_unique<THospCategoryPluginGroups>(ToolBarGroup());
    // One date only, and printing is on; DataQuery turns that day into a one-day range.
    SetOnlyOneDate();
    SetPrinting(true);
    PeriodGroup()->SetVisible(true);
    SetBeginDate(hospmed::Today());
    SetViewData(hospmed::NewProcData(this, QStringLiteral("Hosp_Med_DayList")));
}

bool TcvHospMedExecQuery::CanPrint()
{
    // Printing also needs at least one listed bill.
    return TTableGridDataView::CanPrint() && hospmoneyviews::HasRows(ViewData());
}

void TcvHospMedExecQuery::DataQuery()
{
    TCustomData* data = ViewData();
    if (!data)
        return;
    const QDateTime day = BeginDate();
    // The end goes as a date serial, as the dispensing list's other callers send it.
    data->OpenByParam(
        {QStringLiteral("BeginDate"), QStringLiteral("EndDate"), QStringLiteral("ExecOfficeID")},
        {day, rtl::DateTimeToSerial(day.addDays(1)), hospdata::UserOfficeID()});
}

rtl::Variant TcvHospMedExecQuery::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    // The base command runs first, and its result is returned whatever the switch then does.
    const rtl::Variant result = TTableGridDataView::DoExecute(CommandID, Param);
    switch (CommandID) {
    case iOperationCommand_Notify:
    case hospcmd::ExecOpenByHospID:
        hospmoneyviews::ShowInMainView(this);
        break;
    // Param[0] is the BalanceID; the list is reopened with the rows equal to it before the view is
    // shown.
    case hospcmd::ExecOpenByBalanceID:
        if (TCustomData* data = ViewData())
            data->OpenByFieldValue(QStringLiteral("BalanceID"), rtl::VarToInt(Param.value(0)),
                                   da::TDABinaryOperator::dboEqual);
        hospmoneyviews::ShowInMainView(this);
        break;
    // Hides the toolbar of the hosting form, when the view sits in one.
    case iOperationCommand_Custom:
        if (TFormDataView* form = FormView())
            if (TdxLayoutGroup* toolBar = form->ToolBarGroup())
                toolBar->SetVisible(false);
        break;
    default:
        break;
    }
    return result;
}

TdxLayoutGroup* TcvHospMedExecQuery::GetPluginGroup(TBaseOperation* AOperation)
{
    return m_pluginGroups ? m_pluginGroups->GroupFor(AOperation) : ToolBarGroup();
}

// ---------------------------------------------------------------------------------------------
// TcvHospOfficeMed

TcvHospOfficeMed::TcvHospOfficeMed(QObject* AOwner) : TTableGridDataView(AOwner) {}

TcvHospOfficeMed::~TcvHospOfficeMed()
{
    SaveLayoutOnDestroy();
}

void TcvHospOfficeMed::BuildView()
{
    TTableGridDataView::BuildView();
    PeriodGroup()->SetVisible(true);
    // A wider period than the execute view: two days back to two days ahead.
    SetBeginDate(hospmed::Today().addDays(-2));
    SetEndDate(hospmed::Today().addDays(2));
    TCustomData* data = hospmed::NewProcData(this, hospmed::kToExecute);
    // A list to read: no ticks.
    if (da::TDAField* select = data->Table()->FindField(hospmed::kSelectFlag))
        select->SetVisible(false);
    // Clearing MultiSelectField goes with hiding the column; this view never gathers ticked rows.
    data->CustomAttributes().SetValues(QStringLiteral("MultiSelectField"), QString());
    SetViewData(data);
}

void TcvHospOfficeMed::DataQuery()
{
    TCustomData* data = ViewData();
    if (!data)
        return;
    // Unlike TcvHospMedExec, the user's office goes as ApplyOfficeID and ExecOfficeID stays empty;
    // BusinessType is fixed at 5 as a single byte, and HospID is empty.
    data->OpenByParam({QStringLiteral("BeginDate"), QStringLiteral("EndDate"), QStringLiteral("HospID"),
                       QStringLiteral("BusinessType"), QStringLiteral("ApplyOfficeID"),
                       QStringLiteral("ExecOfficeID")},
                      {BeginDate(), EndDate(), QString(), QVariant::fromValue(uchar(5)),
                       hospdata::UserOfficeID(), QString()});
}

// ---------------------------------------------------------------------------------------------
// TOperationHospMedExec

TOperationHospMedExec::TOperationHospMedExec(const QString& AID, TOperations* AOwner)
    : TBaseOperation(AID, AOwner)
{
    // Each action prints its advice type, 1 or 2; a Notify prints with 0.
    BuildAction(
        QStringLiteral("定期医嘱摆药单"), {}, {}, [this](QObject*) { PrintList(1); }, 0);
    BuildAction(
        QStringLiteral("临时医嘱摆药单"), {}, {}, [this](QObject*) { PrintList(2); }, 0);
}

rtl::Variant TOperationHospMedExec::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    // Notify prints at once and skips the base handling.
    if (CommandID == iOperationCommand_Notify) {
        PrintList(0);
        return {};
    }
    return TBaseOperation::DoExecute(CommandID, Param);
}

bool TOperationHospMedExec::GatherParams()
{
    // The parameters come from the view hosting this operation; each flag case expects its own
    // view type and treats a host of another type as absent.
    TCustomDataView* host = hospward::PluginHost(this);
    switch (Flag()) {
    case 0x200003: {
        auto* view = qobject_cast<TcvHospMedExec*>(host);
        if (!view || !hospmoneyviews::HasRows(view->ViewData()))
            return false;
        // The ticked detail IDs go with ApplyID 0; a host without rows means no print.
        ApplyID = 0;
        DetailIDList = hospmoneyviews::SelectedList(view->ViewData(), hospmed::kFeeDetailID);
        ApplyOfficeID = view->CurrentOfficeID();
        BeginDate = view->BeginDate();
        EndDate = view->EndDate();
        return true;
    }
    case 0x400003: {
        auto* view = qobject_cast<TcvHospAdviceExec*>(host);
        ApplyID = 0;
        DetailIDList.clear();
        // Opened without a calling list (520), the view shares the ward's patient list.
        TCustomData* patient = view ? hospward::CurrentPatient(view->CallingView()) : nullptr;
        // The shared ward patient is used only when it has rows; with no patient, ApplyOfficeID is
        // the user's office.
        if (!patient && OzyHospService && hospmoneyviews::HasRows(OzyHospService->GetHospPatient()))
            patient = OzyHospService->GetHospPatient();
        ApplyOfficeID = patient ? patient->AsString(hospmed::kOfficeID) : hospdata::UserOfficeID();
        // Without the view the previous dates are kept; this case always prints.
        if (view) {
            BeginDate = view->BeginDate();
            EndDate = view->EndDate();
        }
        return true;
    }
    case 0x800003: {
        auto* view = qobject_cast<TcvHospMedExecQuery*>(host);
        TCustomData* bills = view ? view->ViewData() : nullptr;
        if (!hospmoneyviews::HasRows(bills))
            return false;
        // The focused bill's ApplyID and apply office are used, with no detail IDs.
        ApplyID = bills->AsInteger(hospmed::kApplyID);
        DetailIDList.clear();
        ApplyOfficeID = bills->AsString(hospmed::kApplyOfficeID);
        BeginDate = view->BeginDate();
        EndDate = view->EndDate();
        return true;
    }
    default:
        // Other flags change nothing, so the print gets the values from the previous gather.
        return true;
    }
}

void TOperationHospMedExec::PrintList(int AdviceTypeID)
{
    if (!GatherParams())
        return;
    // ApplyID goes as text, 0 when printing from the execute or advice views.
    hospmoneyviews::HospService().PrintMedList(QString::number(ApplyID), DetailIDList, ApplyOfficeID,
                                               AdviceTypeID, BeginDate, EndDate);
}
