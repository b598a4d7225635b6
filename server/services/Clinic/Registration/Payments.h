#pragma once
// Other payments (bank card, Alipay, WeChat) of registrations and charges: payment numbers,
// payments and their refunds, and the one-row payment form.

#include "core/DataService.h"

namespace ozyserver::clinic {

void DrawPayID(ProcedureCall& call);      // Pro_Clin_Payment_GetID
void AddPayment(ProcedureCall& call);     // Pro_Clin_Payment_Add
void PaymentForm(HandlerTableCall& call); // Pro_Clin_Payment_Help

void RegisterPayments(DataServices& services);

} // namespace ozyserver::clinic
