/*
 * Shows the server's transaction log for a short period and lets the user reverse the current
 * row's transaction. BuildView creates the log data object and shows the period group. DataQuery
 * checks the period and opens the data over an inf_time range. BuildActions adds the reversal
 * action, whose update handler enables it through CanReverse. ReverseTransaction confirms, asks
 * for a person number through AskReversalPersonNumber, reads msgid and infno from the current row,
 * and passes them to the replaceable reverser or to GYBCore.
 */
#include "client/OzyClient_GYB/views/GYBLogQueryView.h"

#include "client/OzyClient_GYB/GYBCore.h"

#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QPushButton>

#include <cstdlib>
#include <memory>

namespace {

// The same field bounds the range from both sides.
const QString kInfTime = QStringLiteral("inf_time");
// More days than this between the period's dates would read too much of the log at once.
constexpr qint64 kMaxQueryDays = 3;

} // namespace

TGYBLogQueryView::TGYBLogQueryView(QObject* AOwner) : TTableGridDataView(AOwner) {}

TGYBLogQueryView::~TGYBLogQueryView()
{
    SaveLayoutOnDestroy();
}

void TGYBLogQueryView::BuildActions()
{
    TTableGridDataView::BuildActions();
    // The update handler gets the action as sender and enables it only while CanReverse holds.
    m_reverseAction = BuildAction(
        QStringLiteral("交易冲正"), QStringLiteral("check"), QString(),
        [this](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(CanReverse()); },
        [this](QObject*) { ReverseTransaction(); }, QKeySequence(), BTN_SHOWCAPTION);
    m_reverseAction->SetImageName(QStringLiteral("check"), AppCore ? AppCore->ToolBarImage() : nullptr);
}

void TGYBLogQueryView::BuildView()
{
    TTableGridDataView::BuildView();
    PeriodGroup()->SetVisible(true);
    // Kept in a QPointer, so it reads null if the object is destroyed; DataQuery and CanReverse
    // check for that.
    m_logData = new TGYBData(this, QStringLiteral("GYB_Sys_Log"));
    SetViewData(m_logData);
}

void TGYBLogQueryView::DataQuery()
{
    if (!m_logData)
        return;
    // Only the date parts are used; any time of day in the period editors is dropped.
    const QDate begin = BeginDate().date();
    const QDate end = EndDate().date();
    // The distance is taken with abs, so reversed dates are checked too. From the 1st to the 4th
    // is 3 days and passes, giving inf_time >= the 1st 00:00 and < the 5th 00:00; from the 1st to
    // the 5th is 4 and raises.
    if (std::abs(begin.daysTo(end)) > kMaxQueryDays)
        throw rtl::Exception(QStringLiteral("查询范围不能超过3天."));
    // The end date's own transactions count: up to the start of the day after it.
    m_logData->OpenByList({kInfTime, kInfTime}, {begin.startOfDay(), end.addDays(1).startOfDay()},
                          {TDABinaryOperator::dboGreaterOrEqual, TDABinaryOperator::dboLess},
                          {TDABinaryOperator::dboAnd});
}

bool TGYBLogQueryView::CanReverse()
{
    // Active is tested before RecordCount, so the action stays disabled until the first query has
    // opened the table.
    return m_logData && m_logData->Table()->Active() && m_logData->RecordCount() > 0;
}

void TGYBLogQueryView::ReverseTransaction()
{
    // Checked again because this can be called directly, not only through the enabled action.
    if (!CanReverse())
        return;
    if (!ShowYesNo(QStringLiteral("交易冲正后，医保和本地数据可能不一致，确认要继续吗？")))
        return;
    QString psnNo;
    // A cancel or an empty entry ends here without any platform call.
    if (!AskReversalPersonNumber(psnNo) || psnNo.isEmpty())
        return;
    // The current row, not the selection: one reversal names one message.
    const QString omsgid = m_logData->AsString(QStringLiteral("msgid"));
    const QString oinfno = m_logData->AsString(QStringLiteral("infno"));
    // A set reverser replaces GYBCore entirely, so tests make no platform call.
    if (m_reverser)
        m_reverser(psnNo, omsgid, oinfno);
    else
        GYBCore()->Reverse(psnNo, omsgid, oinfno);
}

bool AskReversalPersonNumber(QString& APsnNo)
{
    // The unique_ptr deletes the dialog on every return path.
    std::unique_ptr<TTextDialog> dialog(CreateView<TTextDialog>(nullptr));
    dialog->SetCaption(QStringLiteral("请输入人员编号"));
    dialog->EditItem()->SetCaption(QStringLiteral("人员编号"));
    QFont font = dialog->MaskEdit()->font();
    font.setPointSize(24);
    dialog->MaskEdit()->setFont(font);
    // A scanned or typed number ends with Enter, which must not send the reversal unseen.
    dialog->OKButton()->setDefault(false);
    // Auto-default is also cleared so the button does not become the default when it takes focus.
    dialog->OKButton()->setAutoDefault(false);
    dialog->SetText(QString());
    if (!dialog->Execute())
        return false;
    // The text is returned as entered; the caller rejects only an empty result.
    APsnNo = dialog->Text();
    return true;
}
