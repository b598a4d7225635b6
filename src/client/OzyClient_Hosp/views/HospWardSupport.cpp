/*
 * Helpers the ward panels and operations share; CurrentPatient and PluginHost answer nullptr
 * instead of failing, so callers test for null before reading fields, while SetLocalSign expects a
 * non-null patient.
 */
#include "client/OzyClient_Hosp/views/HospWardSupport.h"

#include "client/OzyClient_Hosp/core/HospDataSupport.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_DAView/views/CustomDataView.h"

namespace hospward {

TCustomData* CurrentPatient(TBaseView* AView)
{
    auto* view = qobject_cast<TCustomDataView*>(AView);
    TCustomData* data = view ? view->ViewData() : nullptr;
    // A view that is no data view, an inactive table or zero records all count as no current
    // patient.
    if (!data || !data->Table()->Active() || data->RecordCount() == 0)
        return nullptr;
    return data;
}

bool SameOffice(TCustomData* APatient)
{
    return APatient && APatient->AsString(QStringLiteral("OfficeID"))
                               .compare(hospdata::UserOfficeID(), Qt::CaseInsensitive) == 0;
}

TCustomDataView* PluginHost(TBaseOperation* AOperation)
{
    if (!AOperation)
        return nullptr;
    rtl::TStringList& attributes = AOperation->CustomAttributes();
    const int i = attributes.IndexOf(QStringLiteral("PluginContainer"));
    // The host is the object stored beside the "PluginContainer" entry; a missing entry or an
    // object of another type gives nullptr.
    return i < 0 ? nullptr : qobject_cast<TCustomDataView*>(attributes.Objects(i));
}

void SetLocalSign(TCustomData* APatient, int ASign)
{
    APatient->EditWithNoLogChanges({QStringLiteral("HospSign")}, {ASign});
}

void LogInfo(const QString& AText)
{
    // Without AppCore or its logger the line is dropped.
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(AText, mtInfo, 1);
}

void RunByCode(const QString& ACode, int ACommand, const rtl::VariantArray& AParam,
               const TBaseOperation* ASelf)
{
    if (!AppCore)
        return;
    TOperations* operations = AppCore->Operations();
    TBaseOperation* target = operations->SearchOperation(ACode);
    // When the found operation is ASelf, the list is scanned in order for the first other
    // operation whose GUID equals the code, case ignored.
    if (target && target == ASelf) {
        target = nullptr;
        for (int i = 0; i < operations->Count() && !target; ++i) {
            TBaseOperation* candidate = operations->Items(i);
            if (candidate != ASelf && candidate->GUID().compare(ACode, Qt::CaseInsensitive) == 0)
                target = candidate;
        }
    }
    if (target)
        target->Execute(ACommand, AParam);
}

} // namespace hospward
