/*
 * Registers the outpatient module's view operations from one constant table. Each row gives an
 * operation ID, its caption and menu category, its toolbar image, the access code that grants it,
 * its sort key, the view class it opens, a flag word and its starting visibility.
 * RegisterClinicOperations walks the table from top to bottom and creates one TViewOperation per
 * row, so the table order is the order in which the operations are made and configured.
 */
#include "client/OzyClient_Clinic/views/ClinicOperations.h"

#include "client/OzyClient_Clinic/views/ClinBalanceViews.h"
#include "client/OzyClient_Clinic/views/ClinCashierView.h"
#include "client/OzyClient_Clinic/views/ClinCenterView.h"
#include "client/OzyClient_Clinic/views/ClinDoctorStation.h"
#include "client/OzyClient_Clinic/views/ClinFeeDetailQueryView.h"
#include "client/OzyClient_Clinic/views/ClinFeeQueryView.h"
#include "client/OzyClient_Clinic/views/ClinFeeReturnView.h"
#include "client/OzyClient_Clinic/views/ClinRecExecView.h"
#include "client/OzyClient_Clinic/views/ClinRegQueryView.h"
#include "client/OzyClient_Clinic/views/ClinRegView2.h"
#include "client/OzyClient_Clinic/views/FeeBalanceCheckView.h"

#include "framework/App_Common/views/ViewOperation.h"

namespace {

// One operation's settings as plain literals; the loop converts each text to QString before
// handing it to the operation.
struct TClinOperationRow
{
    const char* ID;
    const char* Caption;
    // A comma-separated list of categories: "门诊,财务" puts the two hand-in rows under both.
    const char* Category;
    const char* ImageName;
    // Access code as text; several rows share one, e.g. the three query rows all use "4040".
    const char* Access;
    // Sort key for the menu; "M021" is shared by the two doctor rows.
    const char* Order;
    TBaseViewClass ViewClass;
    // Passed to SetFlag unchanged; most rows use 0.
    int Flag;
    bool Visible; // until a login sets it by the user's access codes
};

} // namespace

void RegisterClinicOperations()
{
    // In the module's table order; each later view adds its row in its place.
    const TClinOperationRow rows[] = {
        {"clin_reg2", "门诊挂号", "门诊", "star", "4010", "M01", ViewClassOf<TClinRegView2>(), 0, true},
        {"clin_center", "门诊患者", "门诊", "clin", "4020", "M02", ViewClassOf<TClinCenterView>(), 0, true},
        {"clin_VillageDoctor", "门诊医生", "门诊", "doctor", "4025", "M021", ViewClassOf<TClinDoctorView>(),
         0, true},
        {"clin_recipe", "门诊医生", "门诊", "doctor", "4021", "M021", ViewClassOf<TClinDoctorStation>(),
         0x103, false},
        {"clin_fee", "门诊收费", "门诊", "yen", "403010", "M022", ViewClassOf<TClinFeeTakeView>(), 0x100,
         false},
        {"clin_recipe_exec", "执行处方", "门诊", "clin_recipe_exec", "4022", "M023",
         ViewClassOf<TClinRecExecView>(), 0, true},
        {"clin_reg_query", "挂号查询", "门诊", "reg_query", "4040", "M030", ViewClassOf<TClinRegQueryView>(),
         0, true},
        {"clin_fee_query", "门诊收费查询", "门诊", "clin_fee_query", "4040", "M031",
         ViewClassOf<TClinFeeQueryView>(), 0, true},
        {"clin_fee_detail_qry", "门诊项目明细查询", "门诊", "clin_fee_detail_qry", "4040", "M032",
         ViewClassOf<TClinFeeDetailQueryView>(), 0, true},
        {"clin_fee_return", "门诊退费", "门诊", "clin_fee_return", "403020", "M025",
         ViewClassOf<TClinFeeReturnView>(), 0, true},
        {"clin_reg_balance", "挂号缴款", "门诊,财务", "balance", "403040", "Q01",
         ViewClassOf<TClinRegBalanceView>(), 0, true},
        {"clin_fee_balance", "门诊收费缴款", "门诊,财务", "fee_query", "403030", "Q02",
         ViewClassOf<TClinFeeBalanceView>(), 0, true},
        {"fee_balance_check", "结算审核", "财务", "fee_balance_check", "3010", "Q10",
         ViewClassOf<TFeeBalanceCheckView>(), 0, true},
    };
    // The pointer from new is not kept in this function; each operation is built and configured in
    // one pass.
    for (const TClinOperationRow& r : rows) {
        // IDs, image names, access codes and sort keys are ASCII and go through fromLatin1, while
        // captions and categories hold Chinese text and need fromUtf8 to keep the literals'
        // characters.
        auto* operation = new TViewOperation(QString::fromLatin1(r.ID), r.ViewClass);
        operation->SetCaption(QString::fromUtf8(r.Caption));
        operation->SetCategory(QString::fromUtf8(r.Category));
        operation->SetImageName(QString::fromLatin1(r.ImageName));
        operation->SetAccess(QString::fromLatin1(r.Access));
        operation->SetOrder(QString::fromLatin1(r.Order));
        operation->SetFlag(r.Flag);
        operation->SetVisible(r.Visible);
    }
}
