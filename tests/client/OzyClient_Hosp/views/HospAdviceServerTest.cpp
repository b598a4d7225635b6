// The order editor against the reference server's demo data on both databases, as ward doctor
// ys01: opened from the ward list and by command 520, the orders shown with and without the
// stopped ones, a new order written (checked, numbered, hinted, stored), a group stopped, and
// orders copied and pasted for another patient.

#include "tests/client/OzyClient_Hosp/views/HospViewFixture.h"

#include "client/OzyClient_Hosp/core/HospAdviceData.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/views/HospAdviceViews.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/tableview/GridDataController.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace hospadviceserver {

const QString kDoctor = QStringLiteral("ys01");

// Parameterized over the database kind by the INSTANTIATE_TEST_SUITE_P at the end, so each test
// runs once on SQLite and once on PostgreSQL against the same demo data.
class HospAdviceServerTest : public HospViewFixture
{
protected:
    // A ward-2001 patient on the ward with orders in the demo, or any on the ward.
    QString WardPatient(int AOffset = 0)
    {
        // ORDER BY HospID with an OFFSET makes the choice repeatable on both databases: offset 0
        // and offset 1 give two different patients as long as the ward has two with HospSign 1.
        // With no such row the helper yields an empty string, which the callers assert against.
        return Text(QStringLiteral("SELECT HospID FROM Hosp_Patient WHERE OfficeID = '2001' AND HospSign = 1 "
                                   "ORDER BY HospID LIMIT 1 OFFSET %1")
                        .arg(AOffset));
    }
    TcvHospAdviceEdit* EditorOn(const QString& AHospID)
    {
        // Opening by name comes first. When that yields no view, the view is taken from the ward
        // list's operation instead, and a missing operation ends in nullptr.
        auto* view = OpenView<TcvHospAdviceEdit>(QStringLiteral("hosp_advice_edit"));
        if (!view) {
            // A command of the ward list: made by its operation, opened by 520.
            TViewOperation* operation = ViewOperation(QStringLiteral("hosp_advice_edit"));
            if (!operation)
                return nullptr;
            view = qobject_cast<TcvHospAdviceEdit*>(operation->View());
        }
        // Both paths bind the patient through ExecOpenByHospID, so the caller gets an editor
        // already showing AHospID's orders.
        if (view)
            view->DoExecute(hospcmd::ExecOpenByHospID, {AHospID});
        return view;
    }
    int Count(const QString& AWhere)
    {
        // AWhere is pasted into the SQL as it stands, so callers quote HospID themselves and may
        // chain conditions with AND.
        return Int(QStringLiteral("SELECT COUNT(*) FROM Hosp_Advice WHERE %1").arg(AWhere));
    }
    // A running order of an active drug, posted through the editor's data.
    void AddOrder(TcdHospAdvice* AOrders, int AGroupNum)
    {
        // Save is the step that posts the new record through the editor's data, so the row reaches
        // Hosp_Advice as a running order; the third test counts it there with StopSign 0.
        AOrders->Insert();
        AOrders->SetAsInteger(QStringLiteral("FeeID"), DrugFeeID());
        AOrders->SetAsFloat(QStringLiteral("Quan"), 1);
        // GroupNum decides the order's group: the third test passes 50201 and 50202 and expects
        // both rows under GroupID 5.
        AOrders->SetAsInteger(QStringLiteral("GroupNum"), AGroupNum);
        AOrders->SetAsDateTime(QStringLiteral("BeginDate"), QDateTime::currentDateTime());
        AOrders->Save();
    }
    // An active drug of the item list.
    int DrugFeeID()
    {
        // MIN keeps the chosen item the same on both databases; items whose StopSign is '7' are
        // left out.
        return Int(
            QStringLiteral("SELECT MIN(FeeID) FROM Base_ItemInfo WHERE FeeSign = 1 AND StopSign <> '7'"));
    }
};

} // namespace hospadviceserver

using hospadviceserver::HospAdviceServerTest;

TEST_P(HospAdviceServerTest, TheEditorShowsTheWardsPatientsAndTheOrdersOfTheChosenOneAndType)
{
    ASSERT_TRUE(LogIn(hospadviceserver::kDoctor));
    const QString hospID = WardPatient();
    ASSERT_FALSE(hospID.isEmpty());
    TcvHospAdviceEdit* view = EditorOn(hospID);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->HospID, hospID);
    // The editor's patient list must sit on the service's shared patient data itself, so moving
    // that data moves the editor.
    TcdHospPatient* shared = OzyHospService->GetHospPatient();
    ASSERT_EQ(view->PatientView()->ViewData(), shared);
    int onWard = 0;
    // This counts the shared rows with HospSign 1. The list's controller is expected to show
    // exactly these and hide every other sign.
    for (shared->First(); !shared->Eof(); shared->Next())
        onWard += shared->AsInteger(QStringLiteral("HospSign")) == 1 ? 1 : 0;
    // The counting loop left the data past its last row, so the patient is located again, and the
    // editor must still show the same HospID.
    ASSERT_TRUE(shared->Locate(QStringLiteral("HospID"), hospID));
    EXPECT_EQ(view->HospID, hospID) << "the list's patient again";
    EXPECT_EQ(view->PatientView()->DataController()->RecordCount(), onWard);

    // One order running, one stopped.
    TcdHospAdvice* orders = view->AdviceData();
    // Both new orders share GroupNum 990000. The test only relies on at least one row of the type
    // ending up stopped after the single StopOrders call.
    for (int i = 0; i < 2; ++i)
        AddOrder(orders, 990000);
    // StopOrders asks first, and the queued yes lets it go on to the server.
    AnswerQuestion(true);
    view->StopOrders();
    const QString mine =
        QStringLiteral("HospID = '%1' AND OfficeID = '2001' AND AdviceTypeID = 1").arg(hospID);
    ASSERT_GT(Count(mine + QStringLiteral(" AND StopSign = 1")), 0);
    // After a requery with the box unchecked, the shown records equal the running orders of this
    // patient, office and type.
    view->DataQuery();
    EXPECT_EQ(orders->RecordCount(), Count(mine + QStringLiteral(" AND StopSign = 0")));
    // Clicking the box sets ShowStopped. The count must then reach every order of the type,
    // strictly more than the running ones because of the stop above.
    view->StoppedBox()->click(); // "显示停止医嘱"
    EXPECT_TRUE(orders->ShowStopped);
    EXPECT_EQ(orders->RecordCount(), Count(mine));
    EXPECT_GT(orders->RecordCount(), Count(mine + QStringLiteral(" AND StopSign = 0")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_P(HospAdviceServerTest, ANewOrderIsCheckedNumberedAndStoredForThePatient)
{
    ASSERT_TRUE(LogIn(hospadviceserver::kDoctor));
    const QString hospID = WardPatient();
    TcvHospAdviceEdit* view = EditorOn(hospID);
    ASSERT_NE(view, nullptr);
    TcdHospAdvice* orders = view->AdviceData();
    // This baseline lets the count checks below hold even with orders left by earlier tests on the
    // same database.
    const int before = Count(QStringLiteral("HospID = '%1'").arg(hospID));

    // Two saves in a row must each get their own SeqID.
    int seqIDs[2] = {0, 0};
    for (int& seq : seqIDs) {
        orders->Insert();
        orders->SetAsInteger(QStringLiteral("FeeID"), DrugFeeID());
        orders->SetAsString(QStringLiteral("FeeName"), QStringLiteral("x"));
        orders->SetAsFloat(QStringLiteral("Quan"), 2);
        orders->SetAsDateTime(QStringLiteral("BeginDate"), QDateTime::currentDateTime());
        orders->Save();
        // SeqID is read after Save, so it is the value the stored row carries; the count below
        // finds that row by it.
        seq = orders->AsInteger(QStringLiteral("SeqID"));
    }
    EXPECT_NE(seqIDs[0], seqIDs[1]);
    EXPECT_EQ(Count(QStringLiteral("HospID = '%1'").arg(hospID)), before + 2);
    // The stored row carries the logged-in doctor, although the test never sets DoctorID on the
    // record.
    EXPECT_EQ(
        Count(
            QStringLiteral("HospID = '%1' AND DoctorID = 'ys01' AND SeqID = %2").arg(hospID).arg(seqIDs[1])),
        1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // No item: refused in the client, nothing stored.
    orders->Insert();
    // With no FeeID the save throws before anything is stored. The table stays in insert state, so
    // the input is kept, and Cancel then drops it, leaving the count unchanged.
    EXPECT_THROW(orders->Save(), std::exception);
    EXPECT_EQ(orders->Table()->State(), da::TDatasetState::dsInsert);
    orders->Cancel();
    EXPECT_EQ(Count(QStringLiteral("HospID = '%1'").arg(hospID)), before + 2);
}

TEST_P(HospAdviceServerTest, AGroupStopsOnTheServerAndPastedOrdersBelongToTheOtherPatient)
{
    ASSERT_TRUE(LogIn(hospadviceserver::kDoctor));
    const QString hospID = WardPatient();
    // Offset 1 gives a second ward patient, and the assert stops the test if both calls find the
    // same one.
    const QString other = WardPatient(1);
    ASSERT_NE(hospID, other);
    TcvHospAdviceEdit* view = EditorOn(hospID);
    ASSERT_NE(view, nullptr);
    TcdHospAdvice* orders = view->AdviceData();
    // Two running orders in group 5.
    for (int position : {1, 2})
        AddOrder(orders, 50200 + position);
    // GroupNum 50201 and 50202 are expected to land in GroupID 5 as running orders.
    ASSERT_EQ(Count(QStringLiteral("HospID = '%1' AND GroupID = 5 AND StopSign = 0").arg(hospID)), 2);

    // The copy is taken before the stop, so the buffer holds the two orders while they are still
    // running.
    view->CopyOrders();
    ASSERT_EQ(view->CopyData()->RecordCount(), 2);
    AnswerQuestion(true);
    view->StopOrders();
    EXPECT_EQ(Count(QStringLiteral("HospID = '%1' AND GroupID = 5 AND StopSign = 1").arg(hospID)), 2);

    // Moving the shared list to the other patient and then calling PatientChanged switches the
    // editor, so the paste goes to that patient.
    ASSERT_TRUE(OzyHospService->GetHospPatient()->Locate(QStringLiteral("HospID"), other));
    view->PatientChanged();
    const int before = Count(QStringLiteral("HospID = '%1'").arg(other));
    view->PasteOrders();
    EXPECT_EQ(Count(QStringLiteral("HospID = '%1'").arg(other)), before + 2);
    // The pasted copies run again with StopSign 0 and keep group 5, although their sources were
    // stopped just before.
    EXPECT_EQ(Count(QStringLiteral("HospID = '%1' AND GroupID = 5 AND StopSign = 0").arg(other)), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// BackendName gives each instance the name of its database.
INSTANTIATE_TEST_SUITE_P(Db, HospAdviceServerTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
