// Prescription headers and lines: the line rules (messages, day-count scaling, numbering), the
// insurance smart audit and when it is asked, the "Dosage" pick and the review sign.

#include "tests/client/OzyClient_Clinic/ClinDataFixture.h"

using namespace clintest;

namespace {

// The registration ID put on the header row. It also appears in the audit call strings the tests
// expect, such as "AuditRecDetail 202403050001 4 1".
const QString kRecipeClinID = QStringLiteral("202403050001");

// A header row of "Pro_Clin_RecMaster_Query".
QVector<Variant> HeaderRow(int ARecipeID, const char* ARecTypeID, const char* ACountOpID, int AYBExtendSign)
{
    // In the header query's column order: recipe ID, registration ID, recipe type, maker,
    // insurance sign, then two zero columns.
    return {ARecipeID,
            kRecipeClinID,
            QString::fromLatin1(ARecTypeID),
            QString::fromLatin1(ACountOpID),
            AYBExtendSign,
            0,
            0};
}

} // namespace

class ClinRecipeDataTest : public ClinDataFixture
{
protected:
    // The header of recipe 1 (type, maker, insurance sign) and its lines, opened as the doctor
    // station opens them.
    void OpenRecipe(const char* ARecTypeID = "12", const char* ACountOpID = "MZ01", int AYBExtendSign = 0)
    {
        // The header row is replaced on every call. The lines are filled only when none are
        // preset, so a test can preset an empty list, or erase the entry to get the three default
        // lines back.
        rows[QStringLiteral("Pro_Clin_RecMaster_Query")] = {
            HeaderRow(1, ARecTypeID, ACountOpID, AYBExtendSign)};
        if (rows.find(QStringLiteral("Pro_Clin_RecDetail_Query")) == rows.end())
            rows[QStringLiteral("Pro_Clin_RecDetail_Query")] = {LineRow(11, 1, 2, 3), LineRow(12, 2, 6, 3),
                                                                LineRow(13, 3, 2, Variant())};
        PutRows();
        master = std::make_unique<TcdRecMaster>(nullptr);
        master->SetQueryFlag(2);
        master->SetClinID(kRecipeClinID);
        detail = std::make_unique<TcdRecDetail>(nullptr);
        // The lines are linked to the header through RecipeID. The assertion checks that every
        // preset line was loaded.
        detail->BindMaster(master.get(), QStringLiteral("RecipeID"));
        ASSERT_EQ(detail->RecordCount(), int(rows[QStringLiteral("Pro_Clin_RecDetail_Query")].size()));
        // Clears what opening sent, so each test sees only the commands that its own actions
        // caused.
        Adapter().commands.clear();
    }
    // A new line ready to post: name, quantity and day count set.
    void NewLine(double AQuan, int ADayCount)
    {
        detail->Insert();
        detail->SetAsString(QStringLiteral("FeeName"), QStringLiteral("布洛芬片"));
        detail->SetAsFloat(QStringLiteral("Quan"), AQuan);
        detail->SetAsInteger(QStringLiteral("DayCount"), ADayCount);
    }
    void GoToLine(int ARecDetailID)
    {
        ASSERT_TRUE(detail->Locate(QStringLiteral("RecDetailID"), ARecDetailID));
    }
    // Returns the message of the exception Save throws, or an empty string when the post succeeds.
    // After a refusal the row stays in edit.
    QString PostError()
    {
        try {
            detail->Save();
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return QString();
    }

    std::unique_ptr<TcdRecMaster> master;
    std::unique_ptr<TcdRecDetail> detail;
};

TEST_F(ClinRecipeDataTest, TheDayCountScalesTheQuantityOnceAndOnlyWhenItChanged)
{
    struct Case
    {
        const char* What;
        int Line; // 0: a new line
        double Quan;
        int DayCount;
        double Expected;
    };
    const Case cases[] = {
        {"new line: the quantity per day times the days", 0, 2, 3, 6},
        {"new line without a day count", 0, 2, 0, 2},
        {"3 days become 5", 12, 1, 5, 1.0 * 5 / 3},
        {"3 days become 5, quantity kept", 12, 6, 5, 10},
        {"no previous day count counts as 1", 13, 2, 4, 8},
        {"day count unchanged, quantity typed", 11, 7, 3, 7},
        // x 3 / 3 would not give 0.1 back in floating point.
        {"day count unchanged, a quantity that does not survive scaling", 11, 0.1, 3, 0.1},
        {"day count cleared", 11, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OpenRecipe();
        if (c.Line == 0) {
            NewLine(c.Quan, c.DayCount);
        } else {
            GoToLine(c.Line);
            detail->Edit();
            detail->SetAsFloat(QStringLiteral("Quan"), c.Quan);
            detail->SetAsInteger(QStringLiteral("DayCount"), c.DayCount);
        }
        EXPECT_EQ(PostError(), QString());
        // An exact comparison on a double. The expected 1.0 * 5 / 3 is computed by the same
        // division the rule performs.
        EXPECT_EQ(detail->AsFloat(QStringLiteral("Quan")), c.Expected);
        // Posting again without touching the day count keeps the quantity.
        detail->Edit();
        detail->SetAsString(QStringLiteral("RecMemo"), QStringLiteral("饭后"));
        detail->Save();
        EXPECT_EQ(detail->AsFloat(QStringLiteral("Quan")), c.Expected);
    }
}

TEST_F(ClinRecipeDataTest, ANewLineTakesTheHighestNumberPlusOne)
{
    OpenRecipe();
    GoToLine(11); // SeqID 1 of 1, 2, 3: two lines remain, and 3 is taken
    // Removes SeqID 1 and leaves 2 and 3. The new line takes 3 + 1 = 4 and does not fill the gap.
    detail->Delete();
    NewLine(1, 1);
    EXPECT_EQ(detail->AsInteger(QStringLiteral("SeqID")), 4);
    // The new line takes its RecipeID from the bound header.
    EXPECT_EQ(detail->AsInteger(QStringLiteral("RecipeID")), 1);
    detail->Save();
    NewLine(1, 1);
    EXPECT_EQ(detail->AsInteger(QStringLiteral("SeqID")), 5);
    detail->Cancel();
}

TEST_F(ClinRecipeDataTest, TheFirstLineOfAnEmptyPrescriptionIsNumberOne)
{
    // An empty list is present, so OpenRecipe keeps it. With no lines, the first number is 1.
    rows[QStringLiteral("Pro_Clin_RecDetail_Query")] = {};
    OpenRecipe();
    NewLine(1, 1);
    EXPECT_EQ(detail->AsInteger(QStringLiteral("SeqID")), 1);
}

TEST_F(ClinRecipeDataTest, ALineIsRefusedWithItsMessageAndStaysInEdit)
{
    struct Case
    {
        const char* What;
        std::function<void(TcdRecDetail&)> Spoil;
        const char* Message;
    };
    const Case cases[] = {
        {"no header", [](TcdRecDetail& d) { d.SetAsInteger(QStringLiteral("RecipeID"), 0); },
         "未绑定到处方主表"},
        {"no name", [](TcdRecDetail& d) { d.SetAsString(QStringLiteral("FeeName"), QString()); },
         "请输入项目名称"},
        {"no quantity", [](TcdRecDetail& d) { d.SetAsFloat(QStringLiteral("Quan"), 0); }, "请输入数量"},
        {"a negative quantity", [](TcdRecDetail& d) { d.SetAsFloat(QStringLiteral("Quan"), -1); },
         "请输入数量"},
    };
    OpenRecipe();
    const int lines = detail->RecordCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        NewLine(2, 3);
        c.Spoil(*detail);
        EXPECT_EQ(PostError(), QString::fromUtf8(c.Message));
        // A refused post leaves the row in insert, so the user can correct it.
        EXPECT_EQ(detail->Table()->State(), TDatasetState::dsInsert);
        detail->Cancel();
        // Cancel discards the refused row, and the line count is back where it started.
        EXPECT_EQ(detail->RecordCount(), lines);
    }
    // Every refusal came before anything was applied.
    EXPECT_EQ(Adapter().applyCalls, 0);
}

TEST_F(ClinRecipeDataTest, TheSmartAuditIsAskedOnlyUnderInsuranceWithThePlugin)
{
    struct Case
    {
        const char* What;
        bool Plugin;
        int YBExtendSign;
        bool Accept;
        const char* Message; // "" : posted
        QStringList Commands;
        QStringList AuditCalls;
    };
    // Insurance sign 2 also counts as insured. Without insurance the audit is never asked, so its
    // refusal does not matter.
    const Case cases[] = {
        {"no plug-in", false, 1, true, "", {}, {}},
        {"not under insurance", true, 0, false, "", {}, {}},
        {"accepted", true, 1, true, "", {"Pro_Clin_RecDetail_Check"}, {"AuditRecDetail 202403050001 4 1"}},
        {"refused",
         true,
         2,
         false,
         "医保智能审核：当前处方明细审核未通过，请修改后继续操作.",
         {"Pro_Clin_RecDetail_Check"},
         {"AuditRecDetail 202403050001 4 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OpenRecipe("12", "mz01", c.YBExtendSign);
        // The plug-in is set on the global service, which the lines consult while posting.
        OzyClinService->ZNSHClinAudit = c.Plugin ? &audit : nullptr;
        audit.AcceptDetail = c.Accept;
        audit.Calls.clear();
        const int applied = Adapter().applyCalls;
        NewLine(2, 3);
        EXPECT_EQ(PostError(), QString::fromUtf8(c.Message));
        EXPECT_EQ(Adapter().CommandNames(), c.Commands);
        EXPECT_EQ(audit.Calls, c.AuditCalls);
        // Each posted case adds exactly one apply. A refusal by the audit adds none.
        EXPECT_EQ(Adapter().applyCalls, applied + (*c.Message ? 0 : 1));
        detail->Cancel();
    }
}

TEST_F(ClinRecipeDataTest, TheLineCheckSendsItsTwentySixNamesInOrderWithTheirTypes)
{
    OpenRecipe("12", "mz01", 1);
    InstallAudit();
    NewLine(2, 3);
    detail->SetAsString(QStringLiteral("Specs"), QStringLiteral("0.25g*24粒"));
    ASSERT_EQ(PostError(), QString());
    // The line check is the only command sent while posting.
    ASSERT_EQ(Adapter().commands.size(), 1u);
    const TSentCommand& sent = Adapter().commands[0];
    const QStringList expected{"RecipeID",     "StatTypeID", "StatType", "YBStatType", "FeeID",    "YBFeeID",
                               "FeeName",      "Specs",      "Quan",     "UnitDose",   "DoseUnit", "DrugUse",
                               "Frequency",    "Dosage",     "DayCount", "SumPrice",   "GroupNum", "YBType",
                               "YBStatTypeID", "YBTypeID",   "YBCode",   "ItemCode",   "RecMemo",  "CUnit",
                               "CPrice",       "DripSpeed"};
    EXPECT_EQ(sent.Names(), expected);
    const QStringList integers{"RecipeID", "FeeID", "YBFeeID", "DayCount", "GroupNum", "DripSpeed"};
    const QStringList floats{"Quan", "UnitDose", "Dosage", "SumPrice", "CPrice"};
    // Each value is checked against its type group. Names outside the integer and float lists must
    // be sent as strings.
    for (const auto& p : sent.Inputs) {
        SCOPED_TRACE(p.Name.toStdString());
        const int type = p.Value.typeId();
        if (integers.contains(p.Name))
            EXPECT_EQ(type, QMetaType::Int);
        else if (floats.contains(p.Name))
            EXPECT_EQ(type, QMetaType::Double);
        else
            EXPECT_EQ(type, QMetaType::QString);
    }
    // The values the line will be stored with: the scaled quantity among them.
    EXPECT_EQ(sent.Value(QStringLiteral("RecipeID")).toInt(), 1);
    // 6 is 2 per day times 3 days, so the check is sent after the quantity has been scaled.
    EXPECT_EQ(sent.Value(QStringLiteral("Quan")).toDouble(), 6.0);
    EXPECT_EQ(sent.Value(QStringLiteral("DayCount")).toInt(), 3);
    EXPECT_EQ(sent.Value(QStringLiteral("Specs")).toString(), QStringLiteral("0.25g*24粒"));
}

TEST_F(ClinRecipeDataTest, ALineLeftPendingIsSavedThroughTheLineRules)
{
    OpenRecipe("12", "mz01", 1);
    InstallAudit();
    const int applied = Adapter().applyCalls;
    NewLine(2, 3);
    // Releasing the lines with an insert still pending saves it through the same path: one check,
    // one audit call and one apply.
    detail.reset();
    EXPECT_EQ(Adapter().CommandNames(), QStringList{"Pro_Clin_RecDetail_Check"});
    ASSERT_EQ(Adapter().commands.size(), 1u);
    EXPECT_EQ(Adapter().commands[0].Value(QStringLiteral("Quan")).toDouble(), 6.0);
    EXPECT_EQ(audit.Calls, QStringList{"AuditRecDetail 202403050001 4 1"});
    EXPECT_EQ(Adapter().applyCalls, applied + 1);
}

TEST_F(ClinRecipeDataTest, AServerRefusalOfTheCheckStopsThePostBeforeTheAudit)
{
    OpenRecipe("12", "mz01", 1);
    InstallAudit();
    // The fake server refuses this command with the given message.
    Adapter().refusals[QStringLiteral("Pro_Clin_RecDetail_Check")] = QStringLiteral("该项目医保限制使用");
    NewLine(2, 3);
    EXPECT_EQ(PostError(), QStringLiteral("该项目医保限制使用"));
    // The check failed first, so the audit was never reached.
    EXPECT_TRUE(audit.Calls.isEmpty());
    EXPECT_EQ(detail->Table()->State(), TDatasetState::dsInsert);
}

TEST_F(ClinRecipeDataTest, DeletingALineUnderInsuranceAsksTheCheckAndTheAudit)
{
    struct Case
    {
        const char* What;
        bool Plugin;
        int YBExtendSign;
        bool Accept;
        const char* Message;
        QStringList AuditCalls;
    };
    const Case cases[] = {
        {"no plug-in", false, 1, true, "", {}},
        {"not under insurance", true, 0, false, "", {}},
        {"accepted", true, 1, true, "", {"AuditRecDetailDelete 202403050001 1"}},
        {"refused",
         true,
         1,
         false,
         "医保智能审核：删除处方明细出错，请修改后继续操作.",
         {"AuditRecDetailDelete 202403050001 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Erasing the entry makes OpenRecipe restore the three default lines, because an earlier
        // case may have deleted one.
        rows.erase(QStringLiteral("Pro_Clin_RecDetail_Query"));
        OpenRecipe("12", "mz01", c.YBExtendSign);
        OzyClinService->ZNSHClinAudit = c.Plugin ? &audit : nullptr;
        audit.AcceptDelete = c.Accept;
        audit.Calls.clear();
        GoToLine(12);
        QString error;
        try {
            detail->Delete();
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, QString::fromUtf8(c.Message));
        EXPECT_EQ(audit.Calls, c.AuditCalls);
        const bool asked = !c.AuditCalls.isEmpty();
        // The delete check is sent only when the audit is consulted, and it carries the line's ID
        // as OLD_RecDetailID.
        ASSERT_EQ(Adapter().commands.size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_EQ(Adapter().commands[0].Name, QStringLiteral("Pro_Clin_RecDetail_Delete_Check"));
            EXPECT_EQ(Adapter().commands[0].Names(), QStringList{"OLD_RecDetailID"});
            EXPECT_EQ(Adapter().commands[0].Value(QStringLiteral("OLD_RecDetailID")).toInt(), 12);
        }
        EXPECT_EQ(detail->RecordCount(), *c.Message ? 3 : 2);
    }
}

TEST_F(ClinRecipeDataTest, DeletingAnInsuredHeaderTellsTheAuditAndGoesOn)
{
    OpenRecipe("12", "mz01", 1);
    InstallAudit();
    audit.AcceptDelete = false; // not asked for a header: its answer would not count
    // The lines are released before the header is deleted.
    detail.reset();
    master->Delete();
    EXPECT_EQ(master->RecordCount(), 0);
    ASSERT_EQ(Adapter().commands.size(), 1u);
    EXPECT_EQ(Adapter().commands[0].Name, QStringLiteral("Pro_Clin_RecMaster_Delete_Check"));
    // RecipeID is sent as an integer, not as text.
    EXPECT_EQ(Adapter().commands[0].Value(QStringLiteral("RecipeID")).typeId(), QMetaType::Int);
    EXPECT_EQ(Adapter().commands[0].Value(QStringLiteral("RecipeID")).toInt(), 1);
    // The expected string is the registration ID followed directly by 1, with no space between
    // them.
    EXPECT_EQ(audit.Calls, QStringList{"AuditRecMasterDelete 2024030500011"});
}

TEST_F(ClinRecipeDataTest, PickingADosageMultipliesTheUnitDose)
{
    OpenRecipe();
    // A local dictionary with one row, saved so that it is the current record when the pop-up
    // reads it.
    TCustomData dict(nullptr, nullptr, QString(), QStringLiteral("Dosage_Dict"));
    dict.CreateLocalTableFields(QString(), {QStringLiteral("Name"), QStringLiteral("RatioValue")},
                                {TDADataType::datString, TDADataType::datFloat}, {20, 0},
                                {QString(), QString()});
    dict.Table()->Open();
    dict.Insert();
    dict.SetAsString(QStringLiteral("Name"), QStringLiteral("半片"));
    dict.SetAsFloat(QStringLiteral("RatioValue"), 0.5);
    dict.Save();

    GoToLine(11);
    detail->Edit();
    detail->SetAsFloat(QStringLiteral("UnitDose"), 0.3);
    bool handled = false;
    // Even the lower-case "dosage" is handled: Dosage = UnitDose 0.3 × RatioValue 0.5 = 0.15.
    detail->DoPopupValue(QStringLiteral("dosage"), &dict, handled);
    EXPECT_TRUE(handled);
    EXPECT_DOUBLE_EQ(detail->AsFloat(QStringLiteral("Dosage")), 0.3 * 0.5);
    // Any other field is the pop-up's own to set.
    handled = false;
    // For any other field the handler leaves handled false and does not touch Dosage.
    detail->DoPopupValue(QStringLiteral("DrugUse"), &dict, handled);
    EXPECT_FALSE(handled);
    EXPECT_DOUBLE_EQ(detail->AsFloat(QStringLiteral("Dosage")), 0.3 * 0.5);
}

TEST_F(ClinRecipeDataTest, TheReviewSignLeavesNoPendingChangeAndKeepsTheMaker)
{
    OpenRecipe("12", "mz02");
    const int applied = Adapter().applyCalls;
    // Sets the sign without leaving a pending change or sending an apply. The maker stays mz02,
    // and change logging stays on.
    master->SetCheckSign(2);
    EXPECT_EQ(master->AsInteger(QStringLiteral("CheckSign")), 2);
    EXPECT_EQ(master->CountOpID(), QStringLiteral("mz02"));
    EXPECT_FALSE(master->Table()->HasChanges());
    EXPECT_TRUE(master->LogChanges());
    EXPECT_EQ(Adapter().applyCalls, applied);
}

TEST_F(ClinRecipeDataTest, ANewHeaderTakesTheRegistrationAndItsMaker)
{
    OpenRecipe();
    // The lines are released before a second header is inserted.
    detail.reset();
    master->Insert();
    master->SetAsInteger(QStringLiteral("RecipeID"), 2);
    master->SetAsString(QStringLiteral("RecTypeID"), QStringLiteral("10"));
    master->Save();
    // The new header takes the registration ID and the maker (mz01) that are already open.
    EXPECT_EQ(master->AsString(QStringLiteral("ClinID")), kRecipeClinID);
    EXPECT_EQ(master->CountOpID(), QStringLiteral("mz01"));
    // Recipe type "10" makes the header a medicine recipe, not a herbal one.
    EXPECT_TRUE(master->IsMedicineRecipe());
    EXPECT_FALSE(master->IsHerbalRecipe());
}
