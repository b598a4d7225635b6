#include "client/OzyClient_Hosp/views/HospBillViews.h"

TcvHospFeeDetail::TcvHospFeeDetail(QObject* AOwner) : TTableGridDataView(AOwner) {}

TcvHospFeeDetail::~TcvHospFeeDetail() = default;

void TcvHospFeeDetail::BuildActions()
{
    TTableGridDataView::BuildActions();
}

void TcvHospFeeDetail::BuildView()
{
    TTableGridDataView::BuildView();
}

void TcvHospFeeDetail::DataQuery() {}

void TcvHospFeeDetail::QueryByNumber() {}

void TcvHospFeeDetail::RunQuery() {}

void TcvHospFeeDetail::ReverseFee() {}

bool TcvHospFeeDetail::CanReverse()
{
    return false;
}

rtl::Variant TcvHospFeeDetail::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    return TTableGridDataView::DoExecute(CommandID, Param);
}

TcvHospSignBill::TcvHospSignBill(QObject* AOwner) : TBaseDialog(AOwner) {}

TcvHospSignBill::~TcvHospSignBill() = default;

void TcvHospSignBill::BuildDialog()
{
    TBaseDialog::BuildDialog();
    setWindowTitle(QStringLiteral("住院挂账处理"));
}

void TcvHospSignBill::TakeInvoice() {}

void TcvHospSignBill::UpdatePrepay() {}

rtl::Variant TcvHospSignBill::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    return TBaseDialog::DoExecute(CommandID, Param);
}

void TcvHospSignBill::DoDialogOK(QObject* Sender)
{
    TBaseDialog::DoDialogOK(Sender);
}

THospBalanceView::THospBalanceView(QObject* AOwner) : TTableGridDataView(AOwner) {}

void THospBalanceView::BuildView()
{
    TTableGridDataView::BuildView();
}

void THospBalanceView::BuildActions()
{
    TTableGridDataView::BuildActions();
}

bool THospBalanceView::BalanceEnabled()
{
    return false;
}

void THospBalanceView::DoBalance() {}

void THospBalanceView::DataQuery() {}

TcvHospPaymentBalance::TcvHospPaymentBalance(QObject* AOwner) : THospBalanceView(AOwner) {}

TcdHospPayment* TcvHospPaymentBalance::PaymentData() const
{
    return nullptr;
}

TCustomData* TcvHospPaymentBalance::CreateBalanceData()
{
    return nullptr;
}

void TcvHospPaymentBalance::OpenBalanceData(const QString&, const QDateTime&) {}

int TcvHospPaymentBalance::RunBalance(const QDateTime&)
{
    return 0;
}

TcvHospFeeBalance::TcvHospFeeBalance(QObject* AOwner) : THospBalanceView(AOwner) {}

TcdHospFeeMaster* TcvHospFeeBalance::FeeData() const
{
    return nullptr;
}

TCustomData* TcvHospFeeBalance::CreateBalanceData()
{
    return nullptr;
}

void TcvHospFeeBalance::OpenBalanceData(const QString&, const QDateTime&) {}

int TcvHospFeeBalance::RunBalance(const QDateTime&)
{
    return 0;
}
