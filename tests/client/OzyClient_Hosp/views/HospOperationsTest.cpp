// The inpatient operations in the application's registry against the module's whole table: each
// row in its order with every column as the menu, the tree, the plug-in hosts and the access
// rules read it. Rows whose screens are not built yet sit in one skip list, which shrinks as they
// come.

#include "tests/framework/App_Common/CoreFixture.h"
#include "tests/support/QtPrinters.h"

#include "client/OzyClient_Hosp/views/HospFeeViews.h"
#include "client/OzyClient_Hosp/views/HospOperations.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_Common/views/ViewOperation.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

// One expected registry row; the first test compares every field except Number with the matching
// getter of the operation at the same position.
struct Row
{
    // Only labels the trace; it is never compared with the operation.
    int Number;
    // Compared with GUID(). IDs repeat ("hosp_feemaster_query" in rows 3 and 9,
    // "hosp_med_exec_all" in rows 26 to 28), so rows are matched by position, not by ID.
    const char* ID;
    const char* Class; // the view class of a view operation, else the operation class
    // True only when the operation's meta-object is exactly TViewOperation's.
    bool IsView;
    const char* Caption;
    const char* Category;
    // May be empty, as in row 3.
    const char* Access;
    const char* Order;
    const char* Image;
    // Compared as an int with Flag(); rows 26 to 28 differ only in this and Access.
    int Flag;
    // Expected custom attributes as "Name=Value" strings in their order; empty when the operation
    // has none.
    QStringList Attributes;
};

// The module's table, every row.
const Row kRows[] = {
    {1,
     "hosp_patient_inout",
     "TcvHospPatientInOut",
     true,
     "入出院管理",
     "住院",
     "5010",
     "N01",
     "hosp_inout",
     0,
     {}},
    {2,
     "hosp_patient_outcheck",
     "TOperationHospOutCheck",
     false,
     "审核出院",
     "住院",
     "5010",
     "N52",
     "hosp_out",
     0x40003,
     {}},
    {3,
     "hosp_feemaster_query",
     "TOperationHospInOutQuery",
     false,
     "收费查询",
     "住院",
     "",
     "N51",
     "query",
     0x40003,
     {}},
    {4, "hosp_reg", "TcvHospReg", true, "入院登记", "住院", "5010", "N01", "hosp_reg", 0x40003, {}},
    {5, "hosp_reg_change", "TcvHospRegChange", true, "修改入院登记", "住院", "5010", "N01", "", 0x40003, {}},
    {6,
     "hosp_payment_add",
     "TcvHospPaymentAdd",
     true,
     "住院预收",
     "住院",
     "5030",
     "N02",
     "prepay",
     0x40003,
     {}},
    {7, "hosp_payment", "TcvHospPayment", true, "住院预收查询", "住院", "5030", "N061", "prepay", 0, {}},
    {8,
     "hosp_feemaster_take",
     "TOperationHospFee",
     false,
     "出院结算",
     "住院",
     "5030",
     "N022",
     "hosp_fee",
     0x40003,
     {}},
    {9,
     "hosp_feemaster_query",
     "TcvHospFeeMaster",
     true,
     "住院收费查询",
     "住院",
     "5040",
     "N06",
     "hosp_fee",
     0,
     {}},
    {10, "hosp_patient", "TcvHospPatient", true, "住院管理", "住院", "5020", "N02", "hosp_patient", 0, {}},
    {11, "hosp_office_med", "TcvHospOfficeMed", true, "待发药品查询", "住院", "5020", "N06", "med", 0, {}},
    {12,
     "hosp_med_exec_query",
     "TcvHospMedExecQuery",
     true,
     "住院发药查询",
     "住院",
     "5026",
     "N07",
     "query",
     0,
     {}},
    {13,
     "hosp_apply",
     "TOperationHospApply",
     false,
     "开申请单",
     "住院",
     "5023",
     "N022",
     "hosp_apply",
     0x20003,
     {}},
    {14,
     "hosp_advice_edit",
     "TcvHospAdviceEdit",
     true,
     "编辑医嘱",
     "住院",
     "5021",
     "N020",
     "advice",
     0x20003,
     {}},
    {15,
     "hosp_advice_exec",
     "TcvHospAdviceExec",
     true,
     "执行医嘱",
     "住院",
     "5022",
     "N021",
     "exec",
     0x20003,
     {}},
    {16,
     "hosp_patient_business",
     "TcvHospDayBusiness",
     true,
     "日常事务",
     "住院",
     "5022",
     "N03",
     "hosp_business",
     0x20003,
     {"PluginControl=True", "PluginPopup=False", "PluginCategory=Business"}},
    {17,
     "hosp_patient_misc",
     "TcvHospMiscBusiness",
     true,
     "其他事务",
     "住院",
     "5022",
     "N06",
     "hosp_business",
     0x20003,
     {"PluginControl=True", "PluginPopup=True", "PluginCategory=Business2"}},
    {18,
     "hosp_feedetail_query",
     "TcvHospFeeDetail",
     true,
     "住院费用明细",
     "住院",
     "5040",
     "N04",
     "hosp_detail",
     0,
     {}},
    {19,
     "hosp_office_change",
     "TOperationHospOfficeChange",
     false,
     "申请转科",
     "住院",
     "5022",
     "N05",
     "hosp_office_change",
     0x20003,
     {}},
    {20,
     "hosp_payment_balance",
     "TcvHospPaymentBalance",
     true,
     "住院预收缴款",
     "住院,财务",
     "5030",
     "N90",
     "hosp_balance",
     0,
     {}},
    {21,
     "hosp_feemaster_balance",
     "TcvHospFeeBalance",
     true,
     "住院收费缴款",
     "住院,财务",
     "5030",
     "N90",
     "hosp_balance",
     0,
     {}},
    {22, "hosp_med_exec", "TcvHospMedExec", true, "住院发药", "住院", "2012", "N07", "hosp_med", 0, {}},
    {23,
     "hosp_apply_query",
     "TcvHospApplyView",
     true,
     "住院申请单",
     "住院",
     "5023",
     "N03",
     "hosp_apply",
     0,
     {}},
    {24, "hosp_center", "TcvHospCenter", true, "住院患者", "住院", "5001", "N00", "hosp_center", 0, {}},
    {25,
     "hosp_operation",
     "TcvHospOperation",
     true,
     "手术申请",
     "住院",
     "5023",
     "N08",
     "hosp_operation",
     0x20003,
     {}},
    {26,
     "hosp_med_exec_all",
     "TOperationHospMedExec",
     false,
     "摆药单",
     "住院",
     "2012",
     "N08",
     "hosp_med_exec",
     0x200003,
     {}},
    {27,
     "hosp_med_exec_all",
     "TOperationHospMedExec",
     false,
     "摆药单",
     "住院",
     "5026",
     "N08",
     "hosp_med_exec",
     0x800003,
     {}},
    {28,
     "hosp_med_exec_all",
     "TOperationHospMedExec",
     false,
     "摆药单",
     "住院",
     "5022",
     "N08",
     "hosp_med_exec",
     0x400003,
     {}},
};

// Each test starts from a core whose registry is filled only by RegisterHospOperations.
class HospOperationsTest : public CoreFixture
{
protected:
    // The core is made before registering, so the module's operations go into the registry that
    // the tests read through AppCore.
    void SetUp() override
    {
        CoreFixture::SetUp();
        MakeCore();
        RegisterHospOperations();
    }
    // A plain view operation is named by its view; an operation class of its own (also one
    // derived from the view operation) by that class.
    static bool IsPlainView(TBaseOperation* AOperation)
    {
        // Compares the exact meta-object rather than using qobject_cast, so a class derived from
        // TViewOperation (such as row 8's TOperationHospFee) counts as not plain and is named by
        // its own class.
        return AOperation->metaObject() == &TViewOperation::staticMetaObject;
    }
    // For a plain view operation this gives the view's class name (row 1 gives
    // "TcvHospPatientInOut"); otherwise the operation's Qt class name (row 8 gives
    // "TOperationHospFee").
    static QString ClassOf(TBaseOperation* AOperation)
    {
        // The cast cannot yield null here, because IsPlainView has just confirmed the exact type.
        if (IsPlainView(AOperation))
            return qobject_cast<TViewOperation*>(AOperation)->GetViewClass().ClassName();
        return QString::fromLatin1(AOperation->metaObject()->className());
    }
};

} // namespace

// Operations are collected in registration order through ForEach and compared with kRows index by
// index.
TEST_F(HospOperationsTest, TheRegisteredRowsAreTheTablesInItsOrderWithEveryColumn)
{
    std::vector<TBaseOperation*> registered;
    AppCore->Operations()->ForEach([&registered](TBaseOperation* op) { registered.push_back(op); });
    // Asserted, not expected, so the loop below never indexes past the end of registered.
    ASSERT_EQ(registered.size(), std::size(kRows)) << "the table's rows, nothing else";

    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const Row& r = kRows[i];
        TBaseOperation* op = registered[i];
        // Each failure is labelled with the row's number and ID, since IDs alone repeat.
        SCOPED_TRACE(testing::Message() << "row " << r.Number << " " << r.ID);
        EXPECT_EQ(op->GUID(), QString::fromLatin1(r.ID));
        EXPECT_EQ(IsPlainView(op), r.IsView);
        EXPECT_EQ(ClassOf(op), QString::fromLatin1(r.Class));
        // Caption and Category hold UTF-8 Chinese literals, hence fromUtf8; the ASCII-only columns
        // use fromLatin1.
        EXPECT_EQ(op->Caption(), QString::fromUtf8(r.Caption));
        EXPECT_EQ(op->Category(), QString::fromUtf8(r.Category));
        EXPECT_EQ(op->Access(), QString::fromLatin1(r.Access));
        EXPECT_EQ(op->Order(), QString::fromLatin1(r.Order));
        EXPECT_EQ(op->ImageName(), QString::fromLatin1(r.Image));
        EXPECT_EQ(op->Flag(), r.Flag);
        QStringList attributes;
        // Attributes are read by index into a list, so their order is compared as well as their
        // content.
        for (int a = 0; a < op->CustomAttributes().Count(); ++a)
            attributes << op->CustomAttributes().Strings(a);
        EXPECT_EQ(attributes, r.Attributes);
        // This fixture never logs in, so every operation still has its default visibility.
        EXPECT_TRUE(op->Visible()) << "until a login sets it by the user's access codes";
        // qobject_cast also accepts derived view operations, so rows such as 8 are checked here as
        // well.
        if (auto* view = qobject_cast<TViewOperation*>(op)) {
            EXPECT_EQ(view->ExistingView(), nullptr) << "the view is made when first used";
        }
    }
}

// The settlement list and the admission list's "收费查询" share a code. Registered in any order,
// once the registry is sorted by order code a search finds the list ("N06" before "N51").
TEST_F(HospOperationsTest, ASearchForTheSharedQueryCodeFindsTheSettlementListOnceSorted)
{
    std::vector<TBaseOperation*> registered;
    AppCore->Operations()->ForEach([&registered](TBaseOperation* op) { registered.push_back(op); });
    for (TBaseOperation* op : registered)
        delete op;
    // A stand-in for the admission list's command, registered first.
    auto* standIn = new TProcOperation(QStringLiteral("hosp_feemaster_query"), AppCore->Operations());
    standIn->SetOrder(QStringLiteral("N51"));
    standIn->SetFlag(0x40003);
    RegisterHospOperations();
    EXPECT_EQ(AppCore->Operations()->SearchOperation(QStringLiteral("hosp_feemaster_query")), standIn)
        << "unsorted, the first registered is found";
    // Sorting by order code puts "N06" ahead of "N51", so the search below reaches row 9's view
    // first.
    AppCore->Operations()->SortByOrder();
    auto* found = qobject_cast<TViewOperation*>(
        AppCore->Operations()->SearchOperation(QStringLiteral("HOSP_FEEMASTER_QUERY")));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetViewClass().ClassName(), QStringLiteral("TcvHospFeeMaster"));
    EXPECT_EQ(found->Order(), QStringLiteral("N06"));
}

// The settlement operation opens the settlement dialog and brings its two commands.
TEST_F(HospOperationsTest, TheSettlementOperationCarriesTheOnAccountAndOutpatientCommands)
{
    auto* fee = qobject_cast<TOperationHospFee*>(
        AppCore->Operations()->SearchOperation(QStringLiteral("hosp_feemaster_take")));
    ASSERT_NE(fee, nullptr);
    // Although not a plain view operation, the settlement operation still names a view class: its
    // dialog.
    EXPECT_EQ(fee->GetViewClass().ClassName(), QStringLiteral("TcvHospFeeDialog"));
    QStringList captions;
    // Captions are collected in the actions' order, so the order of the two commands is checked
    // too.
    for (QAction* action : fee->Actions()->ToList())
        captions << action->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("挂账处理"), QStringLiteral("去门诊")}));
    EXPECT_EQ(fee->HostView(), nullptr) << "no host collected it yet";
    EXPECT_EQ(fee->SignBill(), nullptr) << "made on first use";
    EXPECT_EQ(fee->ExistingView(), nullptr);
}
