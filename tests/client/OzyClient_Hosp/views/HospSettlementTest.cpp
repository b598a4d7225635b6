// The discharge settlement against the reference server's demo data on both databases, as the
// inpatient cashier: a patient whose discharge was audited is settled from the admission list
// (invoice stored, logged and printed), found in the settlement list by its invoice number, and
// cancelled (two log lines, the hook, the server's mark); a second cancel is refused. The list
// shows another cashier's settlement only to a user holding "5050".

#include "tests/client/OzyClient_Hosp/views/HospViewFixture.h"

#include "client/OzyClient_Hosp/HospPlugins.h"
#include "client/OzyClient_Hosp/core/HospMoneyData.h"
#include "client/OzyClient_Hosp/views/HospFeeViews.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"

#include "platform/widgets/controls/Editors.h"

#include <QRegularExpression>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// A demo stay whose discharge was audited (sign 10), of an ordinary patient on ward 2001.
const QString kHospID = QStringLiteral("2026000027");
const QString kCashier = QStringLiteral("zs01");

class HospSettlementTest : public HospViewFixture
{
protected:
    // The admission list showing the patient, as the cashier finds them.
    TcvHospPatientInOut* PatientList()
    {
        auto* list = OpenView<TcvHospPatientInOut>(QStringLiteral("hosp_patient_inout"));
        if (!list)
            return nullptr;
        list->NumberEdit()->SetText(kHospID);
        list->DataQuery();
        return list;
    }
    // Settles the listed patient paying the cash due; the invoice number ('' when none).
    QString Settle(TcvHospPatientInOut* AList)
    {
        auto* fee = qobject_cast<TOperationHospFee*>(
            AppCore->Operations()->SearchOperation(QStringLiteral("hosp_feemaster_take")));
        if (!fee)
            return QString();
        WhenShown<TcvHospFeeDialog>([](TcvHospFeeDialog* d) {
            TCustomData* record = d->FeeData();
            EXPECT_EQ(record->AsString(QStringLiteral("HospID")), kHospID);
            const rtl::Currency cash =
                record->Table()->FieldByName(QStringLiteral("CashMoney"))->AsCurrency();
            record->Table()->FieldByName(QStringLiteral("GetMoney"))->SetAsCurrency(cash);
            EXPECT_EQ(record->Table()->FieldByName(QStringLiteral("ChargeMoney"))->AsCurrency(),
                      rtl::Currency());
            AnswerQuestion(true);
            d->DialogOKClick();
        });
        const rtl::Variant taken = fee->Execute(iOperationCommand_Notify, {rtl::VarFromObject(AList)});
        EXPECT_TRUE(rtl::VarToBool(taken));
        auto* dialog = qobject_cast<TcvHospFeeDialog*>(fee->ExistingView());
        return dialog ? dialog->InvoiceID() : QString();
    }
};

} // namespace

TEST_P(HospSettlementTest, ACashierSettlesFindsAndCancelsADischargedPatient)
{
    ASSERT_TRUE(LogIn(kCashier));
    TcvHospPatientInOut* list = PatientList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetPatient()->RecordCount(), 1);

    const QString invoice = Settle(list);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{12}$")).match(invoice).hasMatch())
        << invoice.toStdString();
    EXPECT_EQ(Int(QStringLiteral("SELECT FeeSign FROM Hosp_FeeMaster WHERE HospFeeID = '%1'").arg(invoice)),
              1);
    EXPECT_EQ(Text(QStringLiteral("SELECT OpID FROM Hosp_FeeMaster WHERE HospFeeID = '%1'").arg(invoice)),
              kCashier);
    EXPECT_EQ(Logged(QStringLiteral("住院收费成功|住院号=%1|发票号=%2").arg(kHospID, invoice)), 1);
    EXPECT_EQ(PrintedReports(), QStringList{QStringLiteral("住院普通发票.fr3|HospFeeID=") + invoice});

    // The list opened for the invoice shows it alone.
    auto* master = OpenView<TcvHospFeeMaster>(QStringLiteral("hosp_feemaster_query"));
    ASSERT_NE(master, nullptr);
    master->DoExecute(hospcmd::ExecOpenByHospFeeID, {invoice});
    ASSERT_EQ(master->FeeMaster()->RecordCount(), 1);
    EXPECT_EQ(master->FeeMaster()->AsString(QStringLiteral("HospFeeID")), invoice);
    EXPECT_TRUE(master->CanCancel());

    QStringList hooked;
    HospUnit->OnHospFeeCancelled = [&hooked, this](TCustomData* AData) {
        hooked << AData->AsString(QStringLiteral("HospFeeID"));
        EXPECT_EQ(Logged(QStringLiteral("取消住院收费成功|") + AData->AsString(QStringLiteral("HospFeeID"))),
                  1);
    };
    // No leaves the settlement as it is.
    AnswerQuestion(false);
    master->DataCancel();
    EXPECT_EQ(Int(QStringLiteral("SELECT FeeSign FROM Hosp_FeeMaster WHERE HospFeeID = '%1'").arg(invoice)),
              1);
    EXPECT_TRUE(hooked.isEmpty());

    logged.clear();
    AnswerQuestion(true);
    master->DataCancel();
    EXPECT_EQ(hooked, QStringList{invoice});
    EXPECT_EQ(Int(QStringLiteral("SELECT FeeSign FROM Hosp_FeeMaster WHERE HospFeeID = '%1'").arg(invoice)),
              2);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].Text, QStringLiteral("正在取消住院收费|") + invoice);
    EXPECT_EQ(logged[0].Code, 0);
    EXPECT_EQ(logged[1].Text, QStringLiteral("取消住院收费成功|") + invoice);
    EXPECT_EQ(logged[1].Code, 1);

    // The list is not refreshed; the server refuses the second cancel, and nothing is hooked.
    EXPECT_EQ(master->FeeMaster()->RecordCount(), 1);
    AnswerQuestion(true);
    EXPECT_ANY_THROW(master->DataCancel());
    EXPECT_EQ(hooked.size(), 1);
    HospUnit->OnHospFeeCancelled = {};
}

TEST_P(HospSettlementTest, AnotherCashiersSettlementIsListedOnlyWithTheCancelRightsCode)
{
    ASSERT_TRUE(LogIn(kCashier));
    TcvHospPatientInOut* list = PatientList();
    ASSERT_NE(list, nullptr);
    const QString invoice = Settle(list);
    ASSERT_FALSE(invoice.isEmpty());
    // A settlement of today by another cashier.
    Exec(QStringLiteral("UPDATE Hosp_FeeMaster SET OpID = 'zs99' WHERE HospFeeID = '%1'").arg(invoice));
    auto* master = OpenView<TcvHospFeeMaster>(QStringLiteral("hosp_feemaster_query"));
    ASSERT_NE(master, nullptr);
    master->SetBeginDate(QDateTime::currentDateTime());
    master->SetEndDate(QDateTime::currentDateTime());
    for (const bool holds5050 : {false, true}) {
        SCOPED_TRACE(holds5050 ? "with 5050" : "without 5050");
        if (holds5050)
            OzyUser->AccessCodes().Add(QStringLiteral("5050"));
        else if (const int i = OzyUser->AccessCodes().IndexOf(QStringLiteral("5050")); i >= 0)
            OzyUser->AccessCodes().Delete(i);
        master->DataQuery();
        QStringList invoices;
        TCustomData* data = master->FeeMaster();
        for (data->First(); !data->Eof(); data->Next())
            invoices << data->AsString(QStringLiteral("HospFeeID"));
        EXPECT_EQ(invoices.contains(invoice), holds5050);
        if (!holds5050) {
            for (data->First(); !data->Eof(); data->Next())
                EXPECT_EQ(data->AsString(QStringLiteral("OpID")), kCashier);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Db, HospSettlementTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
