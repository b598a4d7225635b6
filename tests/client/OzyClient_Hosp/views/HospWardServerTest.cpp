// The ward's day against the reference server's demo data on both databases: a nurse accepts an
// admitted patient on the ward, applies for a transfer to the other ward, and the other ward's
// nurse accepts it; what the server stores and what the lists show after each step.

#include "tests/client/OzyClient_Hosp/views/HospViewFixture.h"

#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"
#include "client/OzyClient_Hosp/views/HospWardOperations.h"
#include "client/OzyClient_Hosp/views/HospWardViews.h"

#include "framework/App_DAView/views/DictIMEDialog.h"

#include <QMessageBox>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class HospWardServerTest : public HospViewFixture
{
protected:
    // The system tables as the organizer registers them: the ward chooser is "Sys_HospOffice".
    void SetUp() override
    {
        HospViewFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterSystemData(DataContainer);
    }
    // The ward list of the logged-in nurse, queried, on that patient.
    TcvHospPatient* WardOn(const QString& AHospID)
    {
        auto* ward = OpenView<TcvHospPatient>(QStringLiteral("hosp_patient"));
        if (!ward)
            return nullptr;
        ward->DataQuery();
        if (!AHospID.isEmpty()) {
            EXPECT_TRUE(ward->ViewData()->Locate(QStringLiteral("HospID"), AHospID)) << AHospID.toStdString();
        }
        return ward;
    }
    static TOperationHospOfficeChange* TransferOperation()
    {
        return qobject_cast<TOperationHospOfficeChange*>(
            AppCore->Operations()->SearchOperation(QStringLiteral("hosp_office_change")));
    }
    // The next dictionary lookup picks the row whose field has that value.
    static void Pick(const QString& AField, const QString& AValue)
    {
        rtl::ModalSeam::Push([AField, AValue](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            auto* dialog = qobject_cast<TDictIMEDialog*>(request.window);
            if (!dialog || !dialog->DataView()->ViewData()->Locate(AField, AValue))
                return {QDialog::Rejected, {}};
            return {QDialog::Accepted, {}};
        });
    }
    QString PatientValue(const QString& AHospID, const QString& AField)
    {
        return Text(QStringLiteral("SELECT %1 FROM Hosp_Patient WHERE HospID = '%2'").arg(AField, AHospID));
    }
};

} // namespace

TEST_P(HospWardServerTest, ANurseAcceptsAnAdmittedPatientOnTheWard)
{
    const QString hospID = QStringLiteral("2026000002");
    ASSERT_EQ(PatientValue(hospID, QStringLiteral("HospSign")), QStringLiteral("0"));
    ASSERT_TRUE(LogIn(WardNurse));
    TcvHospPatient* ward = WardOn(hospID);
    ASSERT_NE(ward, nullptr);
    auto* day =
        qobject_cast<TcvHospDayBusiness*>(ViewOperation(QStringLiteral("hosp_patient_business"))->View());
    ASSERT_NE(day, nullptr);
    ASSERT_EQ(day->Host(), ward) << "placed in the ward list";
    day->AcceptPatient();
    EXPECT_EQ(PatientValue(hospID, QStringLiteral("HospSign")), QStringLiteral("1"));
    EXPECT_EQ(ward->ViewData()->AsInteger(QStringLiteral("HospSign")), 1);
    EXPECT_EQ(Logged(hospID + QStringLiteral(" 接收入院完成.")), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_P(HospWardServerTest, ATransferAppliedOnOneWardIsAcceptedByTheOther)
{
    const QString hospID = QStringLiteral("2026000005");
    ASSERT_TRUE(LogIn(WardNurse));
    TcvHospPatient* ward = WardOn(hospID);
    ASSERT_NE(ward, nullptr);
    TOperationHospOfficeChange* transfer = TransferOperation();
    ASSERT_NE(transfer, nullptr);

    Pick(QStringLiteral("OfficeID"), QStringLiteral("2002"));
    AnswerQuestion(true);
    transfer->Execute(iOperationCommand_Notify, {});
    EXPECT_EQ(PatientValue(hospID, QStringLiteral("HospSign")), QStringLiteral("2"));
    EXPECT_EQ(ward->ViewData()->AsInteger(QStringLiteral("HospSign")), 2);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Hosp_OfficeChange WHERE HospID = '%1' AND "
                                 "InOfficeID = '2002' AND ChangeSign = 0")
                      .arg(hospID)),
              1);
    EXPECT_TRUE(Messages().contains(QStringLiteral("消息:操作成功.")));

    // The other ward's nurse sees it among the pending ones and takes the patient.
    ASSERT_TRUE(LogIn(OtherWardNurse));
    QStringList offered;
    rtl::ModalSeam::Push([&offered, hospID](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        auto* dialog = qobject_cast<TDictIMEDialog*>(request.window);
        if (!dialog)
            return {QDialog::Rejected, {}};
        TCustomData* pending = dialog->DataView()->ViewData();
        for (pending->First(); !pending->Eof(); pending->Next())
            offered << pending->AsString(QStringLiteral("HospID"));
        if (!pending->Locate(QStringLiteral("HospID"), hospID))
            return {QDialog::Rejected, {}};
        return {QDialog::Accepted, {}};
    });
    transfer->Accept();
    EXPECT_TRUE(offered.contains(hospID));
    EXPECT_TRUE(offered.contains(QStringLiteral("2026000021"))) << "the demo's pending ones for 2002 too";
    EXPECT_FALSE(offered.contains(QStringLiteral("2026000051"))) << "not those for 2001";
    EXPECT_EQ(PatientValue(hospID, QStringLiteral("HospSign")), QStringLiteral("1"));
    EXPECT_EQ(PatientValue(hospID, QStringLiteral("OfficeID")), QStringLiteral("2002"));
    EXPECT_EQ(Int(QStringLiteral("SELECT ChangeSign FROM Hosp_OfficeChange WHERE HospID = '%1'").arg(hospID)),
              1);
    // The list was queried again for the accepting ward: the patient is there.
    EXPECT_TRUE(ward->ViewData()->Locate(QStringLiteral("HospID"), hospID));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, HospWardServerTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
