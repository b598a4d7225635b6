#pragma once
// What the outpatient query and hand-in views share: the answers they ask of their data, the
// log line of a finished step, showing a view in the main view and the tool-bar edits they
// put after their actions.

#include "framework/App_Common/views/BaseView.h"
#include "framework/App_DAModel/CustomData.h"

#include <QDateTime>
#include <QString>

class TCustomDataView;
class TOzyClinService;
class TcxMaskEdit;
class TdxLayoutItem;

namespace clinviews {

// The outpatient service; raises "门诊服务没有连接" before the organizer made it.
TOzyClinService& ClinService();
// The data is open and has a current row.
bool HasCurrentRow(TCustomData* AData);
// The day of ADateTime at 00:00 (period edits may carry a time).
QDateTime DayStart(const QDateTime& ADateTime);
// The start of the day after ADateTime's day.
QDateTime NextDayStart(const QDateTime& ADateTime);
// An information line (code 1, so the user sees it) in the application log.
void LogDone(const QString& AText);
// Asks the main view to show AView (what every command of these views ends with).
void ShowInMainView(TBaseView* AView);
// A separator, then an edit captioned ACaption, at the end of the view's tool-bar row.
TcxMaskEdit* AddToolBarEdit(TCustomDataView* AView, const QString& ACaption, bool ASeparatorBefore);
// Wraps AEdit as an invoice number ("YYYYMMDD" and four digits) when the serial-number wrapper
// exists; AOnEntered runs with the completed number on Enter or a card swipe.
void WrapInvoiceNumberEdit(TcxMaskEdit* AEdit, std::function<void(const QString&)> AOnEntered);

} // namespace clinviews
