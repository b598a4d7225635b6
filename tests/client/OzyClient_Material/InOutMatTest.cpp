// The materials store's bills over the shared bill classes, against the reference server in
// process on both databases: the ward's requisition goes through OzyMatService, the accept
// office may not touch "MatName", a line has no hint and no InMoney, and every post of a header
// stamps ApplyTime and AcceptTime with the login's server date.

#include "tests/client/OzyClient_Medicine/InOutFixture.h"

#include "client/OzyClient_Material/OzyClient_Material.h"
#include "client/OzyClient_Material/views/InOutMatViews.h"
#include "client/OzyClient_Medicine/OzyClient_Medicine.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Adds two helpers to the in-process server fixture: one finds a stocked material, the other reads
// whether a field's editing is switched off.
class InOutMat : public InOutServer
{
protected:
    // Returns the lowest MatID held by office 5101 with at least `atLeast` in stock, skipping rows
    // whose StopSign is '7'; with no such row Scalar yields "(none)", which converts to 0, so
    // callers assert a positive result.
    int StockedMaterial(double atLeast)
    {
        return Scalar(QStringLiteral(
                          "SELECT s.MatID FROM Mat_Stock s JOIN Base_MaterialInfo i ON i.MatID = s.MatID "
                          "WHERE s.OfficeID = '5101' AND s.Quan >= ? AND i.StopSign <> '7' ORDER BY s.MatID"),
                      {atLeast})
            .toInt();
    }
    // A field counts as locked only when its custom attributes contain exactly the line
    // "Options.Editing=False"; a field with any other attributes or none reads as editable.
    static bool Locked(TCustomData* data, const QString& field)
    {
        return data->Table()->FieldByName(field)->CustomAttributes().Lines().contains(
            QStringLiteral("Options.Editing=False"));
    }
};

} // namespace

TEST_P(InOutMat, TheWardRequisitionsAndTheStoreAccepts)
{
    const int item = StockedMaterial(10);
    ASSERT_GT(item, 0);
    // The ward user builds and submits the bill through its own connection, so the store's client
    // sees it already at state 1 with a two-unit line.
    InOutBills ward(*m_server, QStringLiteral("hs01"), QStringLiteral("Mat"));
    const QString id = ward.NewBill(QStringLiteral("Apply"), QStringLiteral("5203"), {{item, 2.0}});
    ward.Run(QStringLiteral("Submit"), id);
    ASSERT_EQ(ServerState(QStringLiteral("Mat"), id), 1);

    Start(QStringLiteral("ck01"));
    auto* op = qobject_cast<TMatInOutOperation*>(Operation(QStringLiteral("MatInOut_5203")));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->Category(), QStringLiteral("物资管理,申请单"));
    TcvInOutView* view = OpenBill(QStringLiteral("MatInOut_5203"), id);
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->metaObject()->className(), "TcvMatInOutView");
    TcvInOutMaster* list = view->MasterView();
    TcdInOutMaster* header = list->HeaderData();
    TcdInOutDetail* lines = view->DetailView()->LinesData();
    EXPECT_STREQ(header->metaObject()->className(), "TcdMatInOutMaster");
    EXPECT_STREQ(lines->metaObject()->className(), "TcdMatInOutDetail");
    EXPECT_EQ(header->LogicalName(), QStringLiteral("Mat_InOut_ApplyMaster"));
    EXPECT_EQ(lines->LogicalName(), QStringLiteral("Mat_InOut_ApplyDetail"));
    // The accept office may change only Quan: the name and the planned quantity stay as the ward
    // entered them.
    EXPECT_TRUE(Locked(lines, QStringLiteral("MatName")));
    EXPECT_TRUE(Locked(lines, QStringLiteral("PlanQuan")));
    EXPECT_FALSE(Locked(lines, QStringLiteral("Quan")));
    EXPECT_FALSE(header->CanInsert()) << "the accept office creates no requisitions";

    // The store gives one less; the line posts without any hint.
    ASSERT_TRUE(lines->CanEdit());
    // History and log position are reset just before the edit, so the checks below see only
    // dialogs and log lines caused by this one save.
    rtl::ModalSeam::ClearHistory();
    const int from = LogCount();
    lines->Edit();
    lines->SetAsFloat(QStringLiteral("Quan"), 1.0);
    lines->Save();
    EXPECT_TRUE(rtl::ModalSeam::History().isEmpty());
    EXPECT_TRUE(LogSince(from).isEmpty()) << LogSince(from).join('\n').toStdString();

    // Update recomputes the action's enabled state from the current header before it is checked.
    list->AcceptAction()->Update();
    EXPECT_TRUE(list->AcceptAction()->isEnabled());
    // The queued Yes answers the confirmation DoAccept asks; TearDown fails the test if a queued
    // answer is left unused.
    rtl::ModalSeam::PushResult(QMessageBox::Yes);
    list->DoAccept();
    // The store's edit reached the server: the accepted bill is at state 10 and its line holds
    // 1.0, not the 2.0 the ward asked for.
    EXPECT_EQ(ServerState(QStringLiteral("Mat"), id), 10);
    EXPECT_EQ(header->AsInteger(QStringLiteral("InOutState")), 10);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Quan FROM Mat_InOutDetail WHERE InOutID = ?"), {id}).toDouble(),
              1.0);
}

TEST_P(InOutMat, TheWardSubmitsThroughTheMaterialsService)
{
    const int item = StockedMaterial(1);
    ASSERT_GT(item, 0);
    InOutBills ward(*m_server, QStringLiteral("hs01"), QStringLiteral("Mat"));
    const QString id = ward.NewBill(QStringLiteral("Apply"), QStringLiteral("5203"), {{item, 1.0}});
    // Here the client logs in as the applicant, so the same operation is seen from the ward's
    // side.
    Start(QStringLiteral("hs01"));
    ASSERT_NE(OzyMatService, nullptr);
    // OzyMatService must be a service object separate from the connection's "OzyService_Medicine"
    // one; the checks at the end tell the two apart by the last command each ran.
    ASSERT_NE(static_cast<TCustomDataService*>(OzyMatService),
              OzyConnection->GetDataService(QStringLiteral("OzyService_Medicine")));
    TcvInOutView* view = OpenBill(QStringLiteral("MatInOut_5203"), id);
    ASSERT_NE(view, nullptr);
    TcdInOutDetail* lines = view->DetailView()->LinesData();
    // For the applicant the locks are the reverse of the accept office's: the material is chosen
    // freely and Quan is fixed.
    EXPECT_FALSE(Locked(lines, QStringLiteral("MatName")));
    EXPECT_TRUE(Locked(lines, QStringLiteral("Quan")));
    rtl::ModalSeam::PushResult(QMessageBox::Yes);
    view->MasterView()->DoSubmit();
    EXPECT_EQ(ServerState(QStringLiteral("Mat"), id), 1);
    // DACommand's CommandName holds the procedure the service last ran, so this shows the submit
    // went through the materials service.
    EXPECT_EQ(OzyMatService->DACommand()->CommandName, QStringLiteral("Pro_Mat_InOut_Submit"));
    // The pharmacy object ran nothing of it.
    EXPECT_NE(OzyMedService->DACommand()->CommandName, QStringLiteral("Pro_Mat_InOut_Submit"));
}

TEST_P(InOutMat, EveryHeaderPostTakesTheLoginsServerDate)
{
    Start(QStringLiteral("ck01"));
    TInOutOperation* op = Operation(QStringLiteral("MatInOut_5101"));
    ASSERT_NE(op, nullptr);
    // The header is built directly over the operation's bill type and opened on "1=0", an empty
    // set, so inserts start from no fetched rows.
    TcdMatInOutMaster header(nullptr, &op->InOutType());
    header.OpenByWhereText(QStringLiteral("1=0"));
    const QDateTime first = QDateTime(QDate(2026, 11, 3), QTime(8, 30));
    const QDateTime second = QDateTime(QDate(2026, 11, 4), QTime(9, 15));
    // For each of the two dates, TableBeforePost is called by hand on a fresh insert; both time
    // fields must equal that login's server date, and Cancel discards the row so nothing is
    // posted.
    for (const QDateTime& login : {first, second}) {
        OzyUser->SetServerDate(login);
        header.Insert();
        header.TableBeforePost(header.Table());
        EXPECT_EQ(header.AsDateTime(QStringLiteral("ApplyTime")), login);
        EXPECT_EQ(header.AsDateTime(QStringLiteral("AcceptTime")), login);
        header.Cancel();
    }
    // Saved on the server: a new bill and an edit of it go through, and the bill keeps the
    // server's own period date.
    header.Insert();
    // This save does post: the server assigns the InOutID read back next.
    header.Save();
    const QString id = header.AsString(QStringLiteral("InOutID"));
    ASSERT_FALSE(id.isEmpty());
    // The stored AcceptTime is kept as text and compared after the edit, so an edit that
    // re-stamped or changed it would fail the last check.
    const QString stamped =
        Scalar(QStringLiteral("SELECT AcceptTime FROM Mat_InOutMaster WHERE InOutID = ?"), {id});
    header.Edit();
    header.SetAsString(QStringLiteral("Memo"), QStringLiteral("备注"));
    EXPECT_NO_THROW(header.Save());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Memo FROM Mat_InOutMaster WHERE InOutID = ?"), {id}),
              QStringLiteral("备注"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT AcceptTime FROM Mat_InOutMaster WHERE InOutID = ?"), {id}),
              stamped);
}

// Each test runs once on SQLite and once on PostgreSQL; BackendName names the instance after the
// database.
INSTANTIATE_TEST_SUITE_P(Db, InOutMat, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
