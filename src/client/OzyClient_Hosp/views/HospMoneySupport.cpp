/*
 * Shared helpers for the inpatient money views; each is a free function in hospmoneyviews and
 * keeps no state of its own. Several read application globals (OzyHospService, OzySysService,
 * AppCore) at the moment of the call. When one is missing they raise, return a default or do
 * nothing, so the result depends on when they are called. The calling-view helpers form a chain:
 * CallingViewOf takes the view out of a command's parameters, CurrentPatientData checks that its
 * data stands on a row with HospID, and CurrentHospID reads that field. The dialog helpers build
 * an embedded list, post its pending edit and collect its ticked rows.
 */
#include "client/OzyClient_Hosp/views/HospMoneySupport.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospDataSupport.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Class/views/BaseDialog.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataTableUtils.h"
#include "framework/App_DAView/views/CustomDataView.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QFrame>

namespace hospmoneyviews {

namespace {
// Field names looked up by the patient helpers and by SelectedList; SelectedList counts a row as
// ticked when this flag field equals 1.
const QString kHospIDField = QStringLiteral("HospID");
const QString kSelectFlagField = QStringLiteral("SelectFlag");
} // namespace

// Reads the global on every call, so a service created after a view was built is still found, and
// callers get a reference, never a null pointer.
TOzyHospService& HospService()
{
    if (!OzyHospService)
        throw rtl::Exception(QStringLiteral("住院服务不可用"));
    return *OzyHospService;
}

// Only the first parameter is examined; a non-object value and an object that is not a TBaseView
// both give nullptr, the latter through qobject_cast.
TBaseView* CallingViewOf(const rtl::VariantArray& AParam)
{
    if (AParam.isEmpty() || !rtl::VarIsObject(AParam.at(0)))
        return nullptr;
    return qobject_cast<TBaseView*>(rtl::VarToObject(AParam.at(0)));
}

// The checks run in order: a view that is not a TCustomDataView, closed or empty data, a cursor
// past the last row, or a table without HospID each give nullptr, so a non-null result can be read
// for HospID directly.
TCustomData* CurrentPatientData(TBaseView* AView)
{
    auto* view = qobject_cast<TCustomDataView*>(AView);
    TCustomData* data = view ? view->ViewData() : nullptr;
    if (!HasRows(data) || data->Eof() || !data->Table()->FindField(kHospIDField))
        return nullptr;
    return data;
}

QString CurrentHospID(TBaseView* AView)
{
    TCustomData* data = CurrentPatientData(AView);
    return data ? data->AsString(kHospIDField).trimmed() : QString();
}

bool HasRows(TCustomData* AData)
{
    // The null check comes first, so a null AData gives false without its table being touched.
    return AData && AData->Table()->Active() && AData->RecordCount() > 0;
}

void LogDone(const QString& AText)
{
    // Nothing is written when there is no application core or logger, and the caller is not told.
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(AText, mtInfo, 1);
}

void ShowInMainView(TBaseView* AView)
{
    if (AppCore && AppCore->MainView())
        AppCore->MainView()->ShowView(AView);
}

QDateTime NextDayStart(const QDateTime& ADate)
{
    // The time part of ADate is dropped: any moment of day D gives midnight opening day D+1, so an
    // upper bound taken from it covers all of day D.
    return QDateTime(ADate.date().addDays(1), QTime(0, 0));
}

bool SysSwitch(const QString& AName, bool ADefault)
{
    // Without the system service the caller's default is returned, so each caller chooses the
    // fallback itself.
    return OzySysService ? OzySysService->GetSysParamAsBoolean(AName, ADefault) : ADefault;
}

void AddToolBarSeparator(TCustomDataView* AView)
{
    auto* line = new QFrame(AView);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    AView->ToolBarGroup()->CreateItem(line)->SetShowCaption(false);
}

TTableGridDataView* AddDialogList(TBaseDialog* ADialog, const QString& ACaption, TCustomData* AData,
                                  int AHeight)
{
    // The new group sits inside the dialog's own group, stretched to its width and aligned to the
    // top.
    TdxLayoutGroup* group = ADialog->DialogGroup()->CreateGroup(ACaption);
    group->SetShowBorder(true);
    group->SetAlignHorz(ahClient);
    group->SetAlignVert(avTop);
    auto* view = CreateView<TTableGridDataView>(ADialog);
    view->setParent(ADialog, Qt::Widget); // content of the dialog, not a window of its own
    view->SetIsEmbedded(true);
    view->SetViewData(AData);
    // The list's tool bar is hidden when there is one, leaving only the grid.
    if (TdxLayoutGroup* toolBar = view->ToolBarGroup())
        toolBar->SetVisible(false);
    // A fixed height, so the dialog layout neither grows nor shrinks the list.
    view->setFixedHeight(AHeight);
    TdxLayoutItem* item = group->CreateItem(view);
    item->SetShowCaption(false);
    item->SetAlignHorz(ahClient);
    return view;
}

// Only a record in edit or insert state is posted; in browse or any other state nothing happens,
// so it can be called unconditionally before selections are read.
void PostLocally(TCustomData* AData)
{
    da::TDADataTable* table = AData->Table();
    const da::TDatasetState state = table->State();
    if (state == da::TDatasetState::dsEdit || state == da::TDatasetState::dsInsert)
        table->Post();
}

// Empty text for null, closed or empty data; otherwise AField of each row whose SelectFlag is 1,
// joined with commas, e.g. ticked rows with IDs 4, 7 and 9 give "4,7,9".
QString SelectedList(TCustomData* AData, const QString& AField)
{
    if (!HasRows(AData))
        return QString();
    return DataTable_GetSelectedCommaText(AData->Table(), AField, kSelectFlagField, 1);
}

} // namespace hospmoneyviews
