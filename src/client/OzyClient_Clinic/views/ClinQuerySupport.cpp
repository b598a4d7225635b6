/*
 * Helpers shared by the outpatient query and hand-in views. They give the outpatient service or
 * raise, test whether a data has a current row, and turn a date-time into the bounds of its day.
 * They write an information line to the log and ask the main view to show a view. They also add a
 * captioned edit, optionally after a sunken separator, to a view's tool-bar row, and can wrap that
 * edit as an invoice number that reports its completed text. None of them keeps state of its own.
 */
#include "client/OzyClient_Clinic/views/ClinQuerySupport.h"

#include "client/OzyClient_Classes/views/SerialIDWrapper.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_DAView/views/CustomDataView.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QFrame>

namespace clinviews {

namespace {
// The number edits take the invoice number's form: the day as "YYYYMMDD" and four digits.
constexpr int kInvoiceDateKind = 3;
constexpr int kInvoiceSeqLength = 4;
} // namespace

TOzyClinService& ClinService()
{
    // The message is raised as an exception, so callers never receive a reference to a missing
    // service.
    if (!OzyClinService)
        throw rtl::Exception(QStringLiteral("门诊服务没有连接"));
    return *OzyClinService;
}

bool HasCurrentRow(TCustomData* AData)
{
    // The tests short-circuit in this order, so a null or closed data is never asked for its
    // record count or end position.
    return AData && AData->Table()->Active() && AData->RecordCount() > 0 && !AData->Eof();
}

QDateTime DayStart(const QDateTime& ADateTime)
{
    // Only the date is kept: a value at 15:30 gives 00:00 of the same day.
    return QDateTime(ADateTime.date(), QTime(0, 0));
}

QDateTime NextDayStart(const QDateTime& ADateTime)
{
    // QDate::addDays carries over month and year ends, so the last day of a month gives the first
    // day of the next.
    return QDateTime(ADateTime.date().addDays(1), QTime(0, 0));
}

void LogDone(const QString& AText)
{
    // Without the core or its logger the line is dropped silently.
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(AText, mtInfo, 1);
}

void ShowInMainView(TBaseView* AView)
{
    if (AppCore && AppCore->MainView())
        AppCore->MainView()->ShowView(AView);
}

TcxMaskEdit* AddToolBarEdit(TCustomDataView* AView, const QString& ACaption, bool ASeparatorBefore)
{
    if (ASeparatorBefore) {
        // The separator is a sunken vertical QFrame owned by the view, and its layout item hides
        // its caption.
        auto* line = new QFrame(AView);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        AView->ToolBarGroup()->CreateItem(line)->SetShowCaption(false);
    }
    auto* edit = new TcxMaskEdit(AView);
    // The 120-pixel minimum width keeps a number readable when the row is crowded.
    edit->setMinimumWidth(120);
    AView->ToolBarGroup()->CreateItem(edit, ACaption);
    return edit;
}

void WrapInvoiceNumberEdit(TcxMaskEdit* AEdit, std::function<void(const QString&)> AOnEntered)
{
    // Without the wrapper the edit stays a plain mask edit, and AOnEntered is never called.
    if (!SerialIDWrapper)
        return;
    TSerialIDWrapInfo* info = SerialIDWrapper->WrapEdit(AEdit, kInvoiceDateKind, kInvoiceSeqLength);
    // The text is read when Enter or the swipe fires, not at wrapping time; AOnEntered is held as
    // a copy, so the caller's function object need not outlive the edit.
    info->OnEntered = [AEdit, AOnEntered](QObject*) { AOnEntered(AEdit->Text()); };
}

} // namespace clinviews
