/*
 * Wires the inpatient money code into the data service. It registers four handler tables that
 * build the dialogs' computed or empty rows and answer the fee-line query. It also registers the
 * write procedures for numbers, prepayments, payment lines, the settlement check, take, cancel and
 * sign, and the two hand-ins. Finally it adds the release routines of hand-in types 2 and 3 to the
 * clinic registry.
 */
#include "services/Hosp/Money/HospMoney.h"

#include "services/Hosp/Money/FeeQuery.h"
#include "services/Hosp/Money/HandIns.h"
#include "services/Hosp/Money/Payments.h"
#include "services/Hosp/Money/Settlement.h"

#include "services/Clinic/Registration/BalanceReleases.h"

#include "core/procedures/WriteProcedure.h"

namespace ozyserver::hosp {

// The releases are registered by balance type, so the clinic hand-in cancel reaches
// ReleasePrepayments and ReleaseSettlements through BalanceReleases and needs no direct call into
// this module.
void RegisterHospMoney(DataServices& services)
{
    using namespace money;
    services.RegisterTableHandler(QStringLiteral("HospPayDetailHelp"), PayDetailHelp);
    services.RegisterTableHandler(QStringLiteral("HospFeeMasterHelp"), FeeMasterHelp);
    services.RegisterTableHandler(QStringLiteral("HospFeeMasterSignBill"), SignBillHelp);
    services.RegisterTableHandler(QStringLiteral("HospFeeDetailQuery"), FeeDetailQuery);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_Payment_GetID"), IssuePayID);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_Payment_Add"), AddPrepayment);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_PayDetail_Add"), AddPayLine);
    // Reads only; no write lock, so that the split answers while a take is running.
    services.RegisterProcedure(QStringLiteral("Pro_Hosp_FeeMaster_RtnCalc"), RefundSplit);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_FeeMaster_Check"), CheckSettlement);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_FeeMaster_TakeXml"), TakeSettlement);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_FeeMaster_Cancel"), CancelSettlement);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_FeeMaster_SignBill"), SignBill);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_Payment_Balance"), HandInPrepayments);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_FeeMaster_Balance"), HandInSettlements);
    clinic::BalanceReleases().Register(PrepaymentBalance, ReleasePrepayments);
    clinic::BalanceReleases().Register(SettlementBalance, ReleaseSettlements);
}

} // namespace ozyserver::hosp
