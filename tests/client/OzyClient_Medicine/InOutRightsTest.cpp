// Who may do what with a requisition of the outpatient pharmacy to the drug store, in each state
// (0 new, 1 submitted, 10 accepted), for the applicant, a colleague of the same office and the
// accept office: the header's and the lines' rights, the lines' field attributes and the three
// actions of the list; then the same against the server's rules: a change the client offers is
// kept, one it does not offer is refused.

#include "tests/client/OzyClient_Medicine/InOutFixture.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

const QString kLocked = QStringLiteral("Options.Editing=False");

struct Expected
{
    bool headerEdit, headerDelete, headerInsert;
    bool lineInsert, lineEdit, lineDelete;
    bool submit, accept, receive;
};

struct RoleCase
{
    const char* user;
    bool acceptOffice;
    Expected state0, state1, state10;
};

const RoleCase kRoles[] = {
    // user   accept  hdr E  D  I   line I  E  D   submit accept receive
    {"yf01",
     false,
     {true, true, true, true, true, true, true, false, false},
     {false, false, true, false, false, false, false, false, false},
     {false, false, true, false, false, false, false, false, true}},
    {"yf03",
     false,
     {false, false, true, false, false, false, false, false, false},
     {false, false, true, false, false, false, false, false, false},
     {false, false, true, false, false, false, false, false, true}},
    {"yk01",
     true,
     {false, false, false, false, false, false, false, false, false},
     {false, false, false, false, true, false, false, true, false},
     {false, false, false, false, false, false, false, false, false}},
};

class InOutRights : public InOutServer
{
protected:
    // Three requisitions of yf01 of one line each, left in states 0, 1 and 10.
    void MakeBills()
    {
        InOutBills applicant(*m_server, QStringLiteral("yf01"), QStringLiteral("Med"));
        InOutBills store(*m_server, QStringLiteral("yk01"), QStringLiteral("Med"));
        ASSERT_TRUE(applicant.Ok());
        ASSERT_TRUE(store.Ok());
        const int item = StockedItem();
        ASSERT_GT(item, 0);
        for (int state : {0, 1, 10}) {
            const QString id =
                applicant.NewBill(QStringLiteral("Apply"), QStringLiteral("0201"), {{item, 2.0}});
            if (state >= 1)
                applicant.Run(QStringLiteral("Submit"), id);
            if (state >= 10)
                store.Run(QStringLiteral("Accept"), id);
            ASSERT_EQ(ServerState(QStringLiteral("Med"), id), state);
            m_bills[state] = id;
        }
    }
    // A drug the drug store holds plenty of.
    int StockedItem()
    {
        return Scalar(
                   QStringLiteral("SELECT s.FeeID FROM Med_Stock s JOIN Base_ItemInfo i ON i.FeeID = s.FeeID "
                                  "WHERE s.OfficeID = '4101' AND s.Quan >= 100 AND i.StopSign <> '7' "
                                  "ORDER BY s.FeeID"))
            .toInt();
    }
    static bool Locked(TCustomData* data, const QString& field)
    {
        return data->Table()->FieldByName(field)->CustomAttributes().Lines().contains(kLocked);
    }

    QMap<int, QString> m_bills;
};

} // namespace

TEST_P(InOutRights, EachRoleAndStateAsTheClientOffersIt)
{
    for (const RoleCase& role : kRoles) {
        SCOPED_TRACE(role.user);
        TearDown();
        SetUp();
        MakeBills();
        Start(QString::fromLatin1(role.user));
        TcvInOutView* view = OpenBill(QStringLiteral("MedInOut_0201"), m_bills[0]);
        ASSERT_NE(view, nullptr);
        TcvInOutMaster* list = view->MasterView();
        TcdInOutMaster* header = list->HeaderData();
        TcdInOutDetail* lines = view->DetailView()->LinesData();
        ASSERT_EQ(lines->MasterData(), header);

        // The accept office edits only the actual quantity; the others only the requested one.
        EXPECT_EQ(Locked(lines, QStringLiteral("PlanQuan")), role.acceptOffice);
        EXPECT_EQ(Locked(lines, QStringLiteral("FeeName")), role.acceptOffice);
        EXPECT_EQ(Locked(lines, QStringLiteral("Quan")), !role.acceptOffice);

        for (const auto& [state, expected] :
             {std::pair{0, role.state0}, std::pair{1, role.state1}, std::pair{10, role.state10}}) {
            SCOPED_TRACE(state);
            ASSERT_TRUE(header->Locate(QStringLiteral("InOutID"), m_bills[state]));
            ASSERT_EQ(header->AsInteger(QStringLiteral("InOutState")), state);
            ASSERT_EQ(lines->RecordCount(), 1) << "the lines follow the current bill";
            EXPECT_EQ(header->CanEdit(), expected.headerEdit);
            EXPECT_EQ(header->CanDelete(), expected.headerDelete);
            EXPECT_EQ(header->CanInsert(), expected.headerInsert);
            EXPECT_EQ(lines->CanInsert(), expected.lineInsert);
            EXPECT_EQ(lines->CanEdit(), expected.lineEdit);
            EXPECT_EQ(lines->CanDelete(), expected.lineDelete);
            list->SubmitAction()->Update();
            list->AcceptAction()->Update();
            list->ReceiveAction()->Update();
            EXPECT_EQ(list->SubmitAction()->isEnabled(), expected.submit);
            EXPECT_EQ(list->AcceptAction()->isEnabled(), expected.accept);
            EXPECT_EQ(list->ReceiveAction()->isEnabled(), expected.receive);
        }
    }
}

// What the client offers, the server allows; what it withholds, the server refuses.
TEST_P(InOutRights, TheServerAgreesWithTheClient)
{
    for (const RoleCase& role : kRoles) {
        SCOPED_TRACE(role.user);
        TearDown();
        SetUp();
        MakeBills();
        Start(QString::fromLatin1(role.user));
        TcvInOutView* view = OpenBill(QStringLiteral("MedInOut_0201"), m_bills[0]);
        ASSERT_NE(view, nullptr);
        TcdInOutMaster* header = view->MasterView()->HeaderData();
        TcdInOutDetail* lines = view->DetailView()->LinesData();
        for (int state : {0, 1, 10}) {
            SCOPED_TRACE(state);
            const QString id = m_bills[state];
            ASSERT_TRUE(header->Locate(QStringLiteral("InOutID"), id));
            const bool headerOffered = header->CanEdit();
            const bool lineOffered = lines->CanEdit();
            bool headerKept = true;
            try {
                header->Edit();
                header->SetAsString(QStringLiteral("Memo"), QStringLiteral("改"));
                header->Save();
            } catch (const std::exception&) {
                headerKept = false;
                header->Cancel();
            }
            EXPECT_EQ(headerKept, headerOffered);
            EXPECT_EQ(Scalar(QStringLiteral("SELECT Memo FROM Med_InOutMaster WHERE InOutID = ?"), {id}) ==
                          QStringLiteral("改"),
                      headerOffered);
            ASSERT_TRUE(header->Locate(QStringLiteral("InOutID"), id));
            bool lineKept = true;
            try {
                lines->Edit();
                lines->SetAsFloat(QStringLiteral("Quan"), 1.0);
                lines->Save();
            } catch (const std::exception&) {
                lineKept = false;
                lines->Cancel();
            }
            EXPECT_EQ(lineKept, lineOffered);
            EXPECT_EQ(
                Scalar(QStringLiteral("SELECT Quan FROM Med_InOutDetail WHERE InOutID = ?"), {id}).toDouble(),
                lineOffered ? 1.0 : 2.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Db, InOutRights, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
