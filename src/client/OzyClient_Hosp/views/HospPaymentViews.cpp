#include "client/OzyClient_Hosp/views/HospPaymentViews.h"

TcvHospPaymentAdd::TcvHospPaymentAdd(QObject* AOwner) : TBaseDialog(AOwner) {}

TcvHospPaymentAdd::~TcvHospPaymentAdd() = default;

void TcvHospPaymentAdd::BuildDialog()
{
    TBaseDialog::BuildDialog();
}

rtl::Variant TcvHospPaymentAdd::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    return TBaseDialog::DoExecute(CommandID, Param);
}

void TcvHospPaymentAdd::DoDialogOK(QObject* Sender)
{
    TBaseDialog::DoDialogOK(Sender);
}

void TcvHospPaymentAdd::StorePrepay() {}

TcvHospPayment::TcvHospPayment(QObject* AOwner) : TTableGridDataView(AOwner) {}

TcvHospPayment::~TcvHospPayment() = default;

TcdHospPayment* TcvHospPayment::PaymentData() const
{
    return nullptr;
}

void TcvHospPayment::BuildView()
{
    TTableGridDataView::BuildView();
}

void TcvHospPayment::DataQuery() {}

bool TcvHospPayment::CanPrint()
{
    return false;
}

rtl::Variant TcvHospPayment::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    return TTableGridDataView::DoExecute(CommandID, Param);
}

TcvHospPayDialog::TcvHospPayDialog(QObject* AOwner) : TBaseDialog(AOwner) {}

TcvHospPayDialog::~TcvHospPayDialog() = default;

void TcvHospPayDialog::BuildDialog()
{
    TBaseDialog::BuildDialog();
}

void TcvHospPayDialog::DoDialogShow(QObject* Sender)
{
    TBaseDialog::DoDialogShow(Sender);
    move(0, 0);
}

void TcvHospPayDialog::LoadLines() {}

void TcvHospPayDialog::QueryPos() {}

void TcvHospPayDialog::RefundLine() {}

void TcvHospPayDialog::DoDialogOK(QObject*) {}
