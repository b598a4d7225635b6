/*
 * Keeps the settlement pre-handler registry in the unit state and wraps each plug-in slot of
 * OzyHospService and each settlement hook in a routine that calls it only when it is present.
 * Slots are reached by pointer-to-member through one template and hooks through a second helper,
 * so each wrapper is a one-line call that reports whether anything ran. The audit wrappers instead
 * return a verdict that defaults to passed.
 */
#include "client/OzyClient_Hosp/HospPlugins.h"

#include "client/OzyClient_Hosp/OzyClient_Hosp.h"

#include "platform/rtl/Exceptions.h"

THospUnitState* HospUnit = nullptr;

void RegisterHospFeeHandler(int PatientTypeID, THospFeeHandler Handler)
{
    if (!HospUnit)
        throw rtl::EAssertionFailed(QStringLiteral("OzyClient_Hosp has not started"));
    // The type is stored as decimal text, so 7 becomes "7"; FindHospFeeHandler parses it back.
    HospUnit->HospFeeHandlers.push_back({QString::number(PatientTypeID), Handler});
}

THospFeeHandler FindHospFeeHandler(int PatientTypeID)
{
    THospFeeHandler found = nullptr;
    if (!HospUnit)
        return found;
    // Every row is read: the last one registered for the type wins.
    for (const THospFeeHandlerRow& row : HospUnit->HospFeeHandlers) {
        bool isNumber = false;
        // Text that does not parse leaves isNumber false and never matches, even for PatientTypeID
        // 0, where toInt's failure value would otherwise equal it.
        const int rowType = row.Text.toInt(&isNumber);
        if (isNumber && rowType == PatientTypeID)
            found = row.Handler;
    }
    return found;
}

namespace {

template <class I, class F> bool CallSlot(I* TOzyHospService::*ASlot, const F& ACall)
{
    if (!OzyHospService)
        return false;
    // Reads the slot through the member pointer, so one template serves every interface slot of
    // the service.
    I* plugin = OzyHospService->*ASlot;
    if (!plugin)
        return false;
    ACall(*plugin);
    return true;
}

bool CallHook(THospFeeHook THospUnitState::*AHook, TCustomData* Data)
{
    if (!HospUnit || !(HospUnit->*AHook))
        return false;
    (HospUnit->*AHook)(Data);
    return true;
}

} // namespace

bool WithVoiceHospPrepay(const std::function<void(IVoiceHospPrepay&)>& ACall)
{
    return CallSlot(&TOzyHospService::VoiceHospPrepay, ACall);
}

bool WithVoiceHospFee(const std::function<void(IVoiceHospFee&)>& ACall)
{
    return CallSlot(&TOzyHospService::VoiceHospFee, ACall);
}

bool WithMisPosHospPrepay(const std::function<void(IMisPosHospPrepay&)>& ACall)
{
    return CallSlot(&TOzyHospService::MisPosHospPrepay, ACall);
}

bool WithMisPosHospFee(const std::function<void(IMisPosHospFee&)>& ACall)
{
    return CallSlot(&TOzyHospService::MisPosHospFee, ACall);
}

bool WithDIHHospAdviceMedExec(const std::function<void(IDIHHospAdviceMedExec&)>& ACall)
{
    return CallSlot(&TOzyHospService::DIHHospAdviceMedExec, ACall);
}

bool WithZNSHHospAdviceAudit(const std::function<bool(IZNSHHospAdviceAudit&)>& ACall)
{
    // Starts as passed, so a missing service or an empty slot lets the caller's step go on;
    // otherwise the plug-in's answer replaces it.
    bool passed = true;
    CallSlot(&TOzyHospService::ZNSHHospAdviceAudit,
             [&passed, &ACall](IZNSHHospAdviceAudit& AAudit) { passed = ACall(AAudit); });
    return passed;
}

bool WithZNSHPatientAudit(const QString& HospID, const std::function<bool(IZNSHHospAdviceAudit&)>& ACall)
{
    // The patient test reads the shared list, so it is asked only when there is an audit to run.
    if (!OzyHospService || !OzyHospService->ZNSHHospAdviceAudit || !OzyHospService->IsZNSHPatient(HospID))
        return true;
    return WithZNSHHospAdviceAudit(ACall);
}

bool CallOnRecipeReview(TCustomData* Data)
{
    // Unlike the two settlement hooks, this routine lives on the service, not on HospUnit, so it
    // needs the service to exist.
    if (!OzyHospService || !OzyHospService->OnRecipeReview)
        return false;
    OzyHospService->OnRecipeReview(Data);
    return true;
}

bool CallOnHospFeeCancelled(TCustomData* Data)
{
    return CallHook(&THospUnitState::OnHospFeeCancelled, Data);
}

bool CallOnHospFeeTaken(TCustomData* Data)
{
    return CallHook(&THospUnitState::OnHospFeeTaken, Data);
}
