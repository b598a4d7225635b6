// The outpatient pharmacy's day against the reference server on both databases: the pharmacist
// dispenses a charged prescription (the pharmacy's stock goes down once), a second pharmacist
// who listed it at the same time is refused, and the drugs are taken back (the stock is
// restored, a second take-back refused).

#include "tests/client/OzyClient_Clinic/views/ClinCenterFixture.h"
#include "tests/server/support/TimeText.h"

#include "client/OzyClient_Clinic/views/ClinRecExecView.h"

#include "framework/App_Common/Action.h"

#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/Editors.h"

#include <QMessageBox>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// 马超's charged drug prescription 11: 阿莫西林片 (FeeID 1) 2 boxes, 卡托普利滴眼液 (FeeID 208) 1.
constexpr int kRecipeID = 11;

class ClinPharmacyTest : public ClinCenterFixture
{
protected:
    TClinRecExecView* OpenQueried()
    {
        views.emplace_back(CreateView<TClinRecExecView>(nullptr));
        TClinRecExecView* view = views.back().get();
        view->NumberEdit()->SetText(ClinIDOf(kExecutionPatient));
        view->DataQuery();
        return view;
    }
    void TearDown() override
    {
        views.clear();
        ClinCenterFixture::TearDown();
    }
    // The pharmacy's stock of the prescription's drugs, by FeeID.
    std::vector<double> Stock()
    {
        std::vector<double> quans;
        for (int feeID : {1, 208})
            quans.push_back(
                Text(QStringLiteral("SELECT Quan FROM Med_Stock WHERE OfficeID = '4001' AND FeeID = %1")
                         .arg(feeID))
                    .toDouble());
        return quans;
    }
    // The stock before less the prescription's quantities.
    static std::vector<double> Dispensed(const std::vector<double>& ABefore)
    {
        return {ABefore[0] - 2, ABefore[1] - 1};
    }
    // A column of the prescription as the server holds it: text, or a time to the second.
    QString RecipeText(const QString& AExpression)
    {
        return Text(QStringLiteral("SELECT %1 FROM Clin_RecMaster m WHERE RecipeID = %2")
                        .arg(AExpression)
                        .arg(kRecipeID));
    }
    QString RecipeTime(const QString& AField)
    {
        QSqlQuery q = m_server->GetDatabase().Exec(
            QStringLiteral("SELECT %1 FROM Clin_RecMaster WHERE RecipeID = %2").arg(AField).arg(kRecipeID));
        return q.next() ? TimeToSecond(q.value(0)) : QStringLiteral("(no prescription)");
    }
    static QString ShownTime(TCustomData* AData, const QString& AField)
    {
        return AData->FieldByName(AField)->IsNull()
                   ? QStringLiteral("(null)")
                   : AData->AsDateTime(AField).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    int RecipeSign(const QString& AField)
    {
        return Int(
            QStringLiteral("SELECT %1 FROM Clin_RecMaster WHERE RecipeID = %2").arg(AField).arg(kRecipeID));
    }
    std::vector<std::unique_ptr<TClinRecExecView>> views;
};

} // namespace

TEST_P(ClinPharmacyTest, DispensedOnceTakenBackOnce)
{
    ASSERT_TRUE(LogIn(QStringLiteral("yf01")));
    const std::vector<double> stocked = Stock();
    ASSERT_GE(stocked[0], 2);
    ASSERT_GE(stocked[1], 1);

    TClinRecExecView* first = OpenQueried();
    TClinRecExecView* second = OpenQueried(); // the same list at another counter
    ASSERT_EQ(first->Recipes()->AsInteger(QStringLiteral("RecipeID")), kRecipeID);
    ASSERT_TRUE(first->CanExecute());
    ASSERT_TRUE(second->CanExecute());

    first->ExecuteRecipe();
    EXPECT_EQ(Stock(), Dispensed(stocked));
    EXPECT_EQ(RecipeSign(QStringLiteral("ExecSign")), 1);
    EXPECT_EQ(first->Recipes()->AsInteger(QStringLiteral("ExecSign")), 1);
    // The row is read again: who dispensed it and when, as the server wrote them.
    EXPECT_EQ(first->Recipes()->AsString(QStringLiteral("ExecOpName")),
              RecipeText(QStringLiteral("(SELECT OpName FROM Sys_Op WHERE OpID = m.ExecOpID)")));
    EXPECT_FALSE(first->Recipes()->AsString(QStringLiteral("ExecOpName")).isEmpty());
    EXPECT_NE(RecipeTime(QStringLiteral("ExecTime")), QStringLiteral("(null)"));
    EXPECT_EQ(ShownTime(first->Recipes(), QStringLiteral("ExecTime")),
              RecipeTime(QStringLiteral("ExecTime")));
    EXPECT_EQ(Logged(QStringLiteral("处方执行成功|11|马超")), 1);
    EXPECT_FALSE(first->CanExecute()) << "executed here";
    EXPECT_TRUE(first->CanReturn());

    // The second counter's list is old: the server refuses and the stock stays down once.
    EXPECT_THROW(second->ExecuteRecipe(), rtl::Exception);
    EXPECT_EQ(second->Recipes()->AsInteger(QStringLiteral("ExecSign")), 0) << "nothing marked on a refusal";
    EXPECT_EQ(Stock(), Dispensed(stocked));
    EXPECT_EQ(Logged(QStringLiteral("处方执行成功|11|马超")), 1);

    // Taken back with Yes: the stock as it was.
    rtl::ModalSeam::PushResult(QMessageBox::Yes);
    first->ReturnRecipe();
    EXPECT_EQ(Stock(), stocked);
    EXPECT_EQ(RecipeSign(QStringLiteral("ReturnSign")), 1);
    EXPECT_EQ(first->Recipes()->AsInteger(QStringLiteral("ReturnSign")), 1);
    EXPECT_NE(RecipeTime(QStringLiteral("ReturnTime")), QStringLiteral("(null)"));
    EXPECT_EQ(ShownTime(first->Recipes(), QStringLiteral("ReturnTime")),
              RecipeTime(QStringLiteral("ReturnTime")));
    EXPECT_FALSE(first->Recipes()->Table()->HasChanges());
    EXPECT_EQ(Logged(QStringLiteral("门诊退药成功.")), 1);
    EXPECT_FALSE(first->CanReturn());

    // A fresh list offers nothing more; the server refuses a second take-back anyway.
    TClinRecExecView* later = OpenQueried();
    EXPECT_FALSE(later->CanExecute());
    EXPECT_FALSE(later->CanReturn());
    EXPECT_THROW(OzyClinService->MedInExecute(kRecipeID), rtl::Exception);
    EXPECT_THROW(OzyClinService->RecMasterExecute(kRecipeID), rtl::Exception);
    EXPECT_EQ(Stock(), stocked);
}

TEST_P(ClinPharmacyTest, ThePharmacistIsOfferedNoActionThatWritesTheLines)
{
    ASSERT_TRUE(LogIn(QStringLiteral("yf01")));
    TClinRecExecView* view = OpenQueried();
    TClinRecDetailView* lines = view->DetailView();
    ASSERT_EQ(view->Recipes()->AsInteger(QStringLiteral("RecipeID")), kRecipeID);
    TcdRecDetail* data = lines->RecDetail();
    ASSERT_EQ(data->RecordCount(), 2) << "the prescription's lines are shown";
    data->First();
    auto seqOfAmoxicillin = [this] {
        return Text(QStringLiteral("SELECT SeqID FROM Clin_RecDetail WHERE RecipeID = %1 AND FeeID = 1")
                        .arg(kRecipeID));
    };
    const QString seq = seqOfAmoxicillin();

    struct Case
    {
        const char* Name;
        TAction* Action;
    };
    const Case cases[] = {
        {"下移(F4)", lines->DownAction()},
        {"上移(F5)", lines->UpAction()},
        {"调整天数(F9)", lines->AdjustDaysAction()},
        {"新增项目(F8)", lines->InsertAction()},
        {"edit", lines->EditAction()},
        {"delete", lines->DeleteAction()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Action->Update();
        EXPECT_FALSE(c.Action->isVisible());
        EXPECT_FALSE(c.Action->isEnabled());
    }
    EXPECT_FALSE(lines->CanMoveDown()) << "the first of two lines";
    lines->MoveLine(1);
    EXPECT_EQ(seqOfAmoxicillin(), seq) << "nothing moved";
    EXPECT_TRUE(view->CanExecute()) << "the pharmacist's own work is still offered";
}

TEST_P(ClinPharmacyTest, AnotherOfficesPrescriptionIsRefusedByTheServer)
{
    // The treatment room's prescription 12 of the same patient, sent by the pharmacy.
    ASSERT_TRUE(LogIn(QStringLiteral("yf01")));
    EXPECT_THROW(OzyClinService->RecMasterExecute(12), rtl::Exception);
    EXPECT_THROW(OzyClinService->MedInExecute(kRecipeID), rtl::Exception) << "not dispensed yet";
    EXPECT_EQ(Int(QStringLiteral("SELECT ExecSign FROM Clin_RecMaster WHERE RecipeID = 12")), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, ClinPharmacyTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
