// The order data over the recording data service: the quantity rule, the dictionary picks, the
// rights, the insert and post rules, the query's where text and parameter, and stopping one
// order or a whole group, all or nothing.

#include "tests/client/OzyClient_Hosp/HospAdviceTables.h"

#include "client/OzyClient_Hosp/core/HospAdviceData.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>

namespace hospadvicetest {

// The hospital number on every order row here; the expected where texts quote it as
// HospID='2026000001'.
const QString kPatientA = QStringLiteral("2026000001");

// Builds on the service fixture by adding the order tables, the two pop-up dictionaries and the
// sequence procedure. It also holds the order-type master and the orders bound to it, which
// OpenOrders creates and Shown and Stopped walk.
class HospAdviceDataTest : public hospfix::HospServiceFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because AddTable and SetTableRows copy into every adapter
        // already in `adapters`.
        HospServiceFixture::SetUp();
        for (const da::TDASchemaTable& t :
             {AdviceTypeTable(), AdviceTable(QStringLiteral("Hosp_Advice")),
              AdviceTable(QStringLiteral("Hosp_AdviceExec"), true), DoseRatioTable(), FrequencyTable()})
            AddTable(t);
        // The sequence procedure is declared only in the schema's commands; each test that needs
        // it sets its answer through procs.Answers.
        for (const QString& name : {QStringLiteral("Pro_Hosp_Advice_Seq_GetID")}) {
            da::TDASchemaCommand command;
            command.Name = name;
            schema.Commands.push_back(command);
        }
        SetTableRows(QStringLiteral("Hosp_AdviceType"), AdviceTypeRows());
        // With UnitDose 100, ratio 2.0 yields Dosage 200. The frequency rows give QuanUnit 3 for
        // tid, which the pop-up test expects.
        SetTableRows(QStringLiteral("D_DrugDoseRatio"),
                     {{QStringLiteral("半量"), 0.5}, {QStringLiteral("倍量"), 2.0}});
        SetTableRows(QStringLiteral("D_Frequency"), {{QStringLiteral("tid"), 3}, {QStringLiteral("bid"), 2}});
    }
    void TearDown() override
    {
        // The orders were bound to `types` by pointer, so they are released before their master
        // and before the base tear-down.
        orders.reset();
        types.reset();
        HospServiceFixture::TearDown();
    }

    // Adds the table both to the fixture's schema and to every adapter that already exists, so all
    // of them declare it.
    void AddTable(const da::TDASchemaTable& ATable)
    {
        schema.Tables.push_back(ATable);
        for (auto& [name, adapter] : adapters)
            adapter->schema.Tables.push_back(ATable);
    }
    // Replaces the table's rows wholesale, in the fixture and in every existing adapter; each
    // receives its own copy.
    void SetTableRows(const QString& ATable, std::vector<QVector<rtl::Variant>> ARows)
    {
        rows[ATable] = ARows;
        for (auto& [name, adapter] : adapters)
            adapter->rows[ATable] = ARows;
    }
    // map::at throws if no adapter is registered under that service name.
    fake::TFakeDataAdapter* HospAdapter() { return adapters.at(QStringLiteral("OzyService_Hosp")); }

    // The orders of the patient for type 1 (the first type), bound as the views bind them.
    TcdHospAdvice* OpenOrders(const QString& AHospID, bool AShowStopped = false,
                              const QString& ALogicalName = QStringLiteral("Hosp_Advice"))
    {
        // Each call replaces the previous master and detail; the unique_ptr resets destroy the old
        // pair.
        types = std::make_unique<TcdHospAdviceType>(nullptr);
        orders = std::make_unique<TcdHospAdvice>(nullptr, ALogicalName);
        // HospID and ShowStopped are set before the bind, because the bind itself queries: the
        // where-text test sees that query with no other open.
        orders->HospID = AHospID;
        orders->ShowStopped = AShowStopped;
        // The master is opened and its scrolling enabled before the bind, so the orders start on
        // its first row, type 1.
        types->Open();
        types->EnableScroll();
        orders->BindMaster(types.get(), QStringLiteral("AdviceTypeID"));
        return orders.get();
    }
    // Reads one integer field from every row, first to end of file. It then returns to the saved
    // bookmark so the caller's current order does not change.
    QList<int> Shown(const QString& AField = QStringLiteral("AdviceID"))
    {
        QList<int> ids;
        const da::TBookmark b = orders->GetBookmark();
        for (orders->First(); !orders->Eof(); orders->Next())
            ids << orders->AsInteger(AField);
        orders->GotoBookmark(b);
        return ids;
    }
    // Same walk as Shown, but it keeps only the AdviceIDs whose StopSign is 1 and restores the
    // position afterwards.
    QList<int> Stopped()
    {
        QList<int> ids;
        const da::TBookmark b = orders->GetBookmark();
        for (orders->First(); !orders->Eof(); orders->Next())
            if (orders->AsInteger(QStringLiteral("StopSign")) == 1) // 0/1 as the server keeps it
                ids << orders->AsInteger(QStringLiteral("AdviceID"));
        orders->GotoBookmark(b);
        return ids;
    }

    std::unique_ptr<TcdHospAdviceType> types;
    std::unique_ptr<TcdHospAdvice> orders;
};

// Quan becomes ceil(Dosage/UnitDose) × QuanUnit. For example, 250/100 = 2.5 rounds up to 3, and 3
// × 3 = 9, while 200/100 = 2 exactly gives 2 × 2 = 4. The other cases leave the preset 5
// untouched.
TEST_F(HospAdviceDataTest, RecalcQuanOrdersWholeUnitsOfLongTermOrdersOnly)
{
    struct Case
    {
        const char* Name;
        int AdviceTypeID;
        double UnitDose;
        const char* HUnit;
        double Dosage;
        int QuanUnit;
        double Expected; // Quan starts at 5
    };
    const Case cases[] = {
        {"250/100 rounded up, times 3", 1, 100, "片", 250, 3, 9},
        {"an exact quotient is not rounded up", 1, 100, "片", 200, 2, 4},
        {"2.1/0.3 is 7 in decimal, not 8", 1, 0.3, "片", 2.1, 1, 7},
        {"0.7/0.1 is 7 in decimal", 1, 0.1, "支", 0.7, 1, 7},
        {"temporary order unchanged", 2, 100, "片", 250, 3, 5},
        {"UnitDose 0 unchanged", 1, 0, "片", 250, 3, 5},
        {"boxes unchanged", 1, 100, "盒", 250, 3, 5},
    };
    SetTableRows(QStringLiteral("Hosp_Advice"), {AdviceRow(1, kPatientA, 990000)});
    OpenOrders(kPatientA);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case edits the same stored row and cancels at the end, so the next case starts
        // from the stored values again.
        orders->First();
        orders->Edit();
        orders->SetAsInteger(QStringLiteral("AdviceTypeID"), c.AdviceTypeID);
        orders->SetAsFloat(QStringLiteral("UnitDose"), c.UnitDose);
        orders->SetAsString(QStringLiteral("HUnit"), QString::fromUtf8(c.HUnit));
        // Quan and QuanUnit are set before Dosage because setting Dosage is what recalculates. The
        // unchanged cases rely on Quan still holding 5 afterwards.
        orders->SetAsFloat(QStringLiteral("Quan"), 5);
        orders->QuanUnit = c.QuanUnit;
        orders->SetAsFloat(QStringLiteral("Dosage"), c.Dosage);
        EXPECT_DOUBLE_EQ(orders->AsFloat(QStringLiteral("Quan")), c.Expected);
        orders->Cancel();
    }
}

// Tracing the picks: 倍量 sets Dosage to 100 × 2.0 = 200, and Quan becomes 200/100 × QuanUnit 1 = 2.
// Then tid sets QuanUnit to 3 and the frequency text, and Quan becomes 2 × 3 = 6.
TEST_F(HospAdviceDataTest, DictionaryPicksSetDosageAndTheFrequencyUnitBeforeTheQuantity)
{
    SetTableRows(QStringLiteral("Hosp_Advice"), {AdviceRow(1, kPatientA, 990000)});
    OpenOrders(kPatientA);
    // Plain data objects over the dictionary tables; Locate positions them, and DoPopupValue reads
    // the located row.
    TCustomData ratios(nullptr, &connection, QStringLiteral("OzyService_Hosp"),
                       QStringLiteral("D_DrugDoseRatio"));
    TCustomData frequencies(nullptr, &connection, QStringLiteral("OzyService_Hosp"),
                            QStringLiteral("D_Frequency"));
    ratios.Open();
    frequencies.Open();

    orders->Edit();
    orders->SetAsFloat(QStringLiteral("UnitDose"), 100);
    ASSERT_TRUE(ratios.Locate(QStringLiteral("RatioName"), QStringLiteral("倍量")));
    bool handled = false;
    orders->DoPopupValue(QStringLiteral("Dosage"), &ratios, handled);
    EXPECT_TRUE(handled);
    EXPECT_DOUBLE_EQ(orders->AsFloat(QStringLiteral("Dosage")), 200);
    EXPECT_DOUBLE_EQ(orders->AsFloat(QStringLiteral("Quan")), 2) << "QuanUnit 1 so far";

    ASSERT_TRUE(frequencies.Locate(QStringLiteral("Frequency"), QStringLiteral("tid")));
    // Reset before each call so that each check sees only that call's answer.
    handled = false;
    orders->DoPopupValue(QStringLiteral("Frequency"), &frequencies, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(orders->QuanUnit, 3);
    EXPECT_EQ(orders->AsString(QStringLiteral("Frequency")), QStringLiteral("tid"));
    EXPECT_DOUBLE_EQ(orders->AsFloat(QStringLiteral("Quan")), 6) << "the new unit counts at once";

    handled = false;
    orders->DoPopupValue(QStringLiteral("DrugUse"), &frequencies, handled);
    EXPECT_FALSE(handled) << "other fields take the dictionary's own way";
    orders->Cancel();
}

// AdviceIDs 1 to 4 follow the case order. A running order of ward 2001 may be edited, and deleted
// only while ExecDays is 0. A stopped order, or an order of ward 2002, allows neither.
TEST_F(HospAdviceDataTest, OnlyTheWardsOwnRunningOrdersMayBeEditedAndUnexecutedOnesDeleted)
{
    struct Case
    {
        int StopSign;
        const char* OfficeID;
        int ExecDays;
        bool Edit, Delete;
    };
    const Case cases[] = {
        {0, "2001", 0, true, true},
        {0, "2001", 3, true, false},
        {1, "2001", 0, false, false},
        {0, "2002", 0, false, false},
    };
    std::vector<QVector<rtl::Variant>> list;
    int id = 0;
    for (const Case& c : cases)
        list.push_back(AdviceRow(++id, kPatientA, 990000,
                                 {{"StopSign", c.StopSign},
                                  {"OfficeID", QString::fromLatin1(c.OfficeID)},
                                  {"ExecDays", c.ExecDays}}));
    SetTableRows(QStringLiteral("Hosp_Advice"), list);
    OpenOrders(kPatientA, true);
    // The query asks for the user's ward; the order of the other ward is here by this table alone.
    orders->Table()->Close();
    // With the where cleared, the reopen fetches all four rows, which the RecordCount assertion
    // confirms.
    orders->Table()->Where().Clear();
    orders->OpenTable();
    ASSERT_EQ(orders->RecordCount(), int(std::size(cases)));
    id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++id);
        ASSERT_TRUE(orders->Locate(QStringLiteral("AdviceID"), id));
        EXPECT_EQ(orders->CanEdit(), c.Edit);
        EXPECT_EQ(orders->CanDelete(), c.Delete);
    }
}

// The procedure answers SeqID 17. The expectations show the fixture user as ID 0101 in office
// 2001.
TEST_F(HospAdviceDataTest, ANewOrderIsThePatientsWithTheUsersValuesAndTheNextSequenceNumber)
{
    procs.Answers[QStringLiteral("Pro_Hosp_Advice_Seq_GetID")] = {
        da::TDADataParameter{QStringLiteral("SeqID"), 17}};
    User()->SetName(QStringLiteral("张医生"));
    User()->SetOfficeName(QStringLiteral("内科病区"));
    SetTableRows(QStringLiteral("Hosp_Advice"), {});
    OpenOrders(kPatientA);
    // Moving the master to type 2 makes the new order take that type.
    types->Locate(QStringLiteral("AdviceTypeID"), 2);
    // Cleared after the open, so only calls made by Insert are counted: exactly one, the sequence
    // procedure with the patient's number as its first input.
    procs.Sent.clear();

    orders->Insert();
    EXPECT_EQ(orders->AsString(QStringLiteral("HospID")), kPatientA);
    EXPECT_EQ(orders->AsString(QStringLiteral("DoctorID")), QStringLiteral("0101"));
    EXPECT_EQ(orders->AsString(QStringLiteral("DoctorName")), QStringLiteral("张医生"));
    EXPECT_EQ(orders->AsString(QStringLiteral("OfficeID")), QStringLiteral("2001"));
    EXPECT_EQ(orders->AsString(QStringLiteral("OfficeName")), QStringLiteral("内科病区"));
    EXPECT_EQ(orders->AsInteger(QStringLiteral("AdviceTypeID")), 2) << "the chosen type";
    EXPECT_EQ(orders->AsInteger(QStringLiteral("AdviceCategory")), 0) << "no prescription sign";
    EXPECT_EQ(orders->AsInteger(QStringLiteral("SeqID")), 17);
    ASSERT_EQ(procs.Sent.size(), 1u);
    EXPECT_EQ(procs.Sent[0].Name, QStringLiteral("Pro_Hosp_Advice_Seq_GetID"));
    EXPECT_EQ(rtl::VarToStr(procs.Sent[0].Inputs.at(0).Value), kPatientA);
    orders->Cancel();
}

// With FeeID 0, Save throws before the before-post event and leaves the row in edit. With an item
// present, the post stamps DoctorID 0909 over with the user's 0101 and derives GroupID = 120302 /
// 10000 = 12. The event sees both values already set.
TEST_F(HospAdviceDataTest, APostWithoutItemIsRefusedBeforeTheCheckAndOtherwiseStampedForIt)
{
    SetTableRows(QStringLiteral("Hosp_Advice"), {AdviceRow(1, kPatientA, 990000, {{"DoctorID", "0909"}})});
    OpenOrders(kPatientA);
    QStringList checked; // what the before-post event (the order check) saw
    // The event's sender is cast to TCustomData, so the handler reads the row as it stands at that
    // moment.
    orders->OnBeforePost = [&checked](QObject* sender) {
        auto* d = static_cast<TCustomData*>(sender);
        checked << QStringLiteral("%1 %2")
                       .arg(d->AsString(QStringLiteral("DoctorID")))
                       .arg(d->AsInteger(QStringLiteral("GroupID")));
    };

    orders->Edit();
    orders->SetAsInteger(QStringLiteral("FeeID"), 0);
    try {
        orders->Save();
        ADD_FAILURE() << "posted without an item";
    } catch (const std::exception& e) {
        EXPECT_EQ(rtl::ExceptionMessage(e), QStringLiteral("请输入项目名称"));
    }
    EXPECT_EQ(orders->Table()->State(), da::TDatasetState::dsEdit) << "the order stays in edit";
    EXPECT_TRUE(checked.isEmpty()) << "nothing sent for the check";

    orders->SetAsInteger(QStringLiteral("FeeID"), 205);
    orders->SetAsInteger(QStringLiteral("GroupNum"), 120302);
    orders->Save();
    EXPECT_EQ(checked, QStringList{QStringLiteral("0101 12")});
    EXPECT_EQ(orders->AsInteger(QStringLiteral("GroupID")), 12);
}

// The where text joins HospID quoted, the user's OfficeID, the master's AdviceTypeID and, unless
// stopped orders are shown, StopSign=0. QueryWhereText and the adapter's recorded where are
// compared, so the text built and the text sent must match.
TEST_F(HospAdviceDataTest, TheQueryTakesThePatientWardTypeAndStopSignUnlessStoppedOnesAreShown)
{
    SetTableRows(QStringLiteral("Hosp_Advice"), {AdviceRow(1, kPatientA, 990000)});
    struct Case
    {
        bool ShowStopped;
        const char* Where;
    };
    const Case cases[] = {
        {false, "HospID='2026000001' and OfficeID='2001' and AdviceTypeID=1 and StopSign=0"},
        {true, "HospID='2026000001' and OfficeID='2001' and AdviceTypeID=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ShowStopped);
        OpenOrders(kPatientA, c.ShowStopped);
        EXPECT_EQ(orders->QueryWhereText(), QString::fromLatin1(c.Where));
        EXPECT_EQ(HospAdapter()->lastWhere.Text(), QString::fromLatin1(c.Where));
        EXPECT_EQ(orders->AdviceTypeID, 1);
    }
    // The other type re-queries through the master.
    ASSERT_TRUE(types->Locate(QStringLiteral("AdviceTypeID"), 2));
    EXPECT_EQ(orders->AdviceTypeID, 2);
    EXPECT_EQ(HospAdapter()->lastWhere.Text(),
              QStringLiteral("HospID='2026000001' and OfficeID='2001' and AdviceTypeID=2"));
}

// FeeDate starts at today's midnight. After it is changed, MasterAfterScroll re-queries and sends
// it as the float date serial that the table's datFloat parameter declares.
TEST_F(HospAdviceDataTest, TheExecutionTableGetsTheAccountingDateAsADateSerial)
{
    SetTableRows(QStringLiteral("Hosp_AdviceExec"), {AdviceRow(1, kPatientA, 990000)});
    OpenOrders(kPatientA, false, QStringLiteral("Hosp_AdviceExec"));
    EXPECT_EQ(orders->FeeDate, rtl::Date().startOfDay()) << "today by default";
    orders->FeeDate = QDateTime(QDate(2026, 5, 6), QTime(0, 0));
    orders->MasterAfterScroll();
    const da::TDAParams& sent = HospAdapter()->paramsOf[QStringLiteral("Hosp_AdviceExec")];
    ASSERT_NE(sent.FindParam(QStringLiteral("FeeDate")), nullptr);
    EXPECT_DOUBLE_EQ(rtl::VarToFloat(sent.FindParam(QStringLiteral("FeeDate"))->Value),
                     rtl::DateTimeToSerial(orders->FeeDate));
    // The re-query returns the one execution row, id 1.
    EXPECT_EQ(Shown(), QList<int>{1});
}

class HospAdviceStopTest : public HospAdviceDataTest
{
protected:
    void SetUp() override
    {
        HospAdviceDataTest::SetUp();
        // If the base set-up failed an assertion, no rows or handler are installed.
        if (HasFatalFailure())
            return;
        // Group 12 of three orders (one already stopped), group 7 of two, and two ungrouped orders.
        SetTableRows(QStringLiteral("Hosp_Advice"),
                     {AdviceRow(1, kPatientA, 120301), AdviceRow(2, kPatientA, 120302),
                      AdviceRow(3, kPatientA, 120303, {{"StopSign", 1}}), AdviceRow(4, kPatientA, 70201),
                      AdviceRow(5, kPatientA, 70202), AdviceRow(6, kPatientA, 990000),
                      AdviceRow(7, kPatientA, 0)});
        OpenOrders(kPatientA, true);
        // Every stop check records the AdviceID, with an "s" appended when HospUnit has the audit
        // skip on during that check. The check throws for the id in `refuse`.
        orders->OnBeforePost = [this](QObject*) {
            const int id = orders->AsInteger(QStringLiteral("AdviceID"));
            checks << QStringLiteral("%1%2").arg(id).arg(HospUnit && HospUnit->SkipAdviceAudit ? "s" : "");
            if (id == refuse)
                throw rtl::Exception(QStringLiteral("该医嘱不能停止"));
        };
    }
    QStringList checks; // AdviceID per check, "s" when the audit was to be skipped
    // 0 refuses none, since every AdviceID here starts at 1.
    int refuse = 0;
};

// Order 6 is the only one checked, with the audit skipped during the check and switched off again
// afterwards. It is posted in one apply and gets a valid StopDate; order 3 was already stopped
// before this.
TEST_F(HospAdviceStopTest, AnUngroupedOrderStopsAlone)
{
    const int applies = HospAdapter()->applyCalls;
    ASSERT_TRUE(orders->Locate(QStringLiteral("AdviceID"), 6));
    orders->StopGroup();
    EXPECT_EQ(checks, QStringList{QStringLiteral("6s")});
    EXPECT_EQ(Stopped(), (QList<int>{3, 6}));
    ASSERT_TRUE(orders->Locate(QStringLiteral("AdviceID"), 6));
    EXPECT_TRUE(orders->AsDateTime(QStringLiteral("StopDate")).isValid());
    EXPECT_EQ(HospAdapter()->applyCalls, applies + 1) << "posted at once";
    EXPECT_FALSE(HospUnit->SkipAdviceAudit);
}

// Starting from order 2, the group-12 orders 1 and 2 are checked and stopped together;
// already-stopped order 3 is not checked again. One apply sends both, nothing stays pending, and
// the update option returns to ruoOnPost.
TEST_F(HospAdviceStopTest, AGroupStopsEveryRunningOrderOfItInOneApply)
{
    const int applies = HospAdapter()->applyCalls;
    ASSERT_TRUE(orders->Locate(QStringLiteral("AdviceID"), 2));
    orders->StopGroup();
    EXPECT_EQ(checks, (QStringList{QStringLiteral("1s"), QStringLiteral("2s")})) << "the stopped one is left";
    EXPECT_EQ(Stopped(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(HospAdapter()->applyCalls, applies + 1);
    EXPECT_FALSE(orders->Table()->HasChanges());
    EXPECT_EQ(orders->Table()->RemoteUpdateOptions(),
              da::TDARemoteUpdateOptions(da::TDARemoteUpdateOption::ruoOnPost))
        << "posting to the server again afterwards";
    EXPECT_FALSE(HospUnit->SkipAdviceAudit);
}

// Order 5 is refused in group 7 after order 4 passed its check. The message carries id 5 with its
// FeeName as AdviceRow builds it, plus the check's own text. No apply is made, order 4 reverts,
// the data returns to browse, and the cursor stays on order 4.
TEST_F(HospAdviceStopTest, ARefusalPartWayStopsNoOrderOfTheGroupAndNamesTheRefusedOne)
{
    refuse = 5;
    const int applies = HospAdapter()->applyCalls;
    ASSERT_TRUE(orders->Locate(QStringLiteral("AdviceID"), 4));
    try {
        orders->StopGroup();
        ADD_FAILURE() << "the group stopped";
    } catch (const std::exception& e) {
        const QString message = rtl::ExceptionMessage(e);
        EXPECT_TRUE(message.contains(QStringLiteral("5 药品5"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("该医嘱不能停止"))) << message.toStdString();
    }
    EXPECT_EQ(checks, (QStringList{QStringLiteral("4s"), QStringLiteral("5s")}));
    EXPECT_EQ(HospAdapter()->applyCalls, applies) << "nothing sent";
    EXPECT_EQ(Stopped(), QList<int>{3}) << "order 4 was stopped locally and is back as stored";
    EXPECT_EQ(orders->Table()->State(), da::TDatasetState::dsBrowse);
    EXPECT_EQ(orders->AsInteger(QStringLiteral("AdviceID")), 4) << "on the order it was on";
    EXPECT_FALSE(HospUnit->SkipAdviceAudit) << "a refused stop leaves the audit on";
}

// The second stop works on group 12, where order 1 is checked first and refused. The cursor still
// ends on order 2.
TEST_F(HospAdviceStopTest, TheCurrentOrderStaysCurrentAfterAGroupStop)
{
    ASSERT_TRUE(orders->Locate(QStringLiteral("AdviceID"), 5));
    orders->StopGroup();
    EXPECT_EQ(orders->AsInteger(QStringLiteral("AdviceID")), 5);
    refuse = 1;
    ASSERT_TRUE(orders->Locate(QStringLiteral("AdviceID"), 2));
    EXPECT_THROW(orders->StopGroup(), std::exception);
    EXPECT_EQ(orders->AsInteger(QStringLiteral("AdviceID")), 2) << "also after a refusal";
}

} // namespace hospadvicetest
