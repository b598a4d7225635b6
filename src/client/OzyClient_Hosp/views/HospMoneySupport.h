#pragma once
// Small routines the inpatient money views share: the service and the user at the moment of the
// call, the calling view of a module command and its current patient, a log line, showing a view
// in the main view, the end of a day, an embedded list in a dialog, a system switch.

#include "framework/App_DAView/views/GridDataViews.h"

#include "platform/rtl/Variant.h"

#include <QDateTime>
#include <QString>

class TBaseDialog;
class TBaseView;
class TCustomData;
class TCustomDataView;
class TOzyHospService;
class TcxMaskEdit;
class TdxLayoutGroup;

namespace hospmoneyviews {

// OzyHospService; raises "住院服务不可用" when the module has no service.
TOzyHospService& HospService();

// The view a module command names in Param[0]; nullptr for anything else.
TBaseView* CallingViewOf(const rtl::VariantArray& AParam);
// The calling list's data when it is open and positioned on a row; nullptr otherwise.
TCustomData* CurrentPatientData(TBaseView* AView);
// HospID of that row, trimmed; '' without one.
QString CurrentHospID(TBaseView* AView);

// True when the data is open and has a row.
bool HasRows(TCustomData* AData);

// An information line of code 1.
void LogDone(const QString& AText);
// Asks the main view to show AView (nothing without a main view).
void ShowInMainView(TBaseView* AView);
// The start of the day after ADate: a whole end day counts.
QDateTime NextDayStart(const QDateTime& ADate);

// A system switch of OzySysService read now; ADefault without the service.
bool SysSwitch(const QString& AName, bool ADefault);

// A vertical line in the view's tool bar.
void AddToolBarSeparator(TCustomDataView* AView);

// A list of AData inside a dialog: a bordered group with the caption at the top of the dialog
// group, the list without its tool bar and border, of the given height.
TTableGridDataView* AddDialogList(TBaseDialog* ADialog, const QString& ACaption, TCustomData* AData,
                                  int AHeight);

// Posts a pending edit of a table without a change log: the record stays on the client.
void PostLocally(TCustomData* AData);

// The comma list of AField over the rows whose SelectFlag is 1.
QString SelectedList(TCustomData* AData, const QString& AField);

} // namespace hospmoneyviews
