/*
 * Builds the inpatient module's operations from one constant table, in which each row gives an
 * operation's identifier, caption, menu category, access code, sort order, image, flag and extra
 * attributes. A row either names a view class, and then becomes a TViewOperation for that view, or
 * carries a maker that creates a command class of its own. RegisterHospOperations walks the table
 * in the order written, creates each operation and copies the row's properties onto it. An
 * identifier may occur in several rows: the three "hosp_med_exec_all" rows differ in access code
 * and flag, which gives one print command for each host that plugs it in.
 */
#include "client/OzyClient_Hosp/views/HospOperations.h"

#include "client/OzyClient_Hosp/views/HospAdviceExecView.h"
#include "client/OzyClient_Hosp/views/HospAdviceViews.h"
#include "client/OzyClient_Hosp/views/HospApplyViews.h"
#include "client/OzyClient_Hosp/views/HospBillViews.h"
#include "client/OzyClient_Hosp/views/HospFeeViews.h"
#include "client/OzyClient_Hosp/views/HospMedViews.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"
#include "client/OzyClient_Hosp/views/HospPaymentViews.h"
#include "client/OzyClient_Hosp/views/HospRegViews.h"
#include "client/OzyClient_Hosp/views/HospWardOperations.h"
#include "client/OzyClient_Hosp/views/HospWardViews.h"

#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/views/ViewOperation.h"

#include <initializer_list>

namespace {

// An operation class that is no plain view operation.
using THospOperationMaker = TBaseOperation* (*)(const QString& AID);

// One table row. Make decides its kind: when Make is set, ViewClass is ignored; when it is not,
// ViewClass is handed to TViewOperation.
struct THospOperationRow
{
    // Read as Latin-1, like Access, Order and ImageName, so these four must stay plain ASCII.
    const char* ID;
    // Chinese menu text, read as UTF-8.
    const char* Caption;
    // A comma list of menu categories; "住院,财务" places the hand-in rows under both menus.
    const char* Category;
    // Passed to SetAccess unchanged; the first "hosp_feemaster_query" row leaves it empty.
    const char* Access;
    // Passed to SetOrder unchanged; several rows share a key such as "N02" or "N08".
    const char* Order;
    // May be empty, as for "hosp_reg_change".
    const char* ImageName;
    // Zero for plain menu entries; a value such as 0x20003 marks a plug-in command of the views
    // that carry the 0x20000 bit.
    int Flag;
    TBaseViewClass ViewClass;                      // a view operation's view
    std::initializer_list<const char*> Attributes; // "Name=Value"
    // The default lets view rows end after Attributes. A captureless lambda also converts to this
    // pointer type, as the settlement row "hosp_feemaster_take" shows.
    THospOperationMaker Make = nullptr;            // instead of a view operation
};

// Each instantiation is a plain function matching THospOperationMaker, so a row can store a
// command class's constructor as a pointer without a hand-written wrapper per class.
template <class T> TBaseOperation* MakeHospOperation(const QString& AID)
{
    return new T(AID);
}

} // namespace

// Rows are handled one at a time in table order; nothing here checks identifiers for duplicates,
// so every row that shares an identifier still gets its own operation.
void RegisterHospOperations()
{
    // In the module's table order; each later view or command adds its row in its place.
    const THospOperationRow rows[] = {
        {"hosp_patient_inout",
         "入出院管理",
         "住院",
         "5010",
         "N01",
         "hosp_inout",
         0,
         ViewClassOf<TcvHospPatientInOut>(),
         {}},
        {"hosp_patient_outcheck",
         "审核出院",
         "住院",
         "5010",
         "N52",
         "hosp_out",
         0x40003,
         {},
         {},
         MakeHospOperation<TOperationHospOutCheck>},
        {"hosp_feemaster_query",
         "收费查询",
         "住院",
         "",
         "N51",
         "query",
         0x40003,
         {},
         {},
         MakeHospOperation<TOperationHospInOutQuery>},
        {"hosp_reg", "入院登记", "住院", "5010", "N01", "hosp_reg", 0x40003, ViewClassOf<TcvHospReg>(), {}},
        {"hosp_reg_change",
         "修改入院登记",
         "住院",
         "5010",
         "N01",
         "",
         0x40003,
         ViewClassOf<TcvHospRegChange>(),
         {}},
        {"hosp_payment_add",
         "住院预收",
         "住院",
         "5030",
         "N02",
         "prepay",
         0x40003,
         ViewClassOf<TcvHospPaymentAdd>(),
         {}},
        {"hosp_payment",
         "住院预收查询",
         "住院",
         "5030",
         "N061",
         "prepay",
         0,
         ViewClassOf<TcvHospPayment>(),
         {}},
        {"hosp_feemaster_take",
         "出院结算",
         "住院",
         "5030",
         "N022",
         "hosp_fee",
         0x40003,
         {},
         {},
         [](const QString& AID) -> TBaseOperation* { return new TOperationHospFee(AID); }},
        {"hosp_feemaster_query",
         "住院收费查询",
         "住院",
         "5040",
         "N06",
         "hosp_fee",
         0,
         ViewClassOf<TcvHospFeeMaster>(),
         {}},
        {"hosp_patient",
         "住院管理",
         "住院",
         "5020",
         "N02",
         "hosp_patient",
         0,
         ViewClassOf<TcvHospPatient>(),
         {}},
        {"hosp_office_med",
         "待发药品查询",
         "住院",
         "5020",
         "N06",
         "med",
         0,
         ViewClassOf<TcvHospOfficeMed>(),
         {}},
        {"hosp_med_exec_query",
         "住院发药查询",
         "住院",
         "5026",
         "N07",
         "query",
         0,
         ViewClassOf<TcvHospMedExecQuery>(),
         {}},
        {"hosp_apply",
         "开申请单",
         "住院",
         "5023",
         "N022",
         "hosp_apply",
         0x20003,
         {},
         {},
         MakeHospOperation<TOperationHospApply>},
        {"hosp_advice_edit",
         "编辑医嘱",
         "住院",
         "5021",
         "N020",
         "advice",
         0x20003,
         ViewClassOf<TcvHospAdviceEdit>(),
         {}},
        {"hosp_advice_exec",
         "执行医嘱",
         "住院",
         "5022",
         "N021",
         "exec",
         0x20003,
         ViewClassOf<TcvHospAdviceExec>(),
         {}},
        {"hosp_patient_business",
         "日常事务",
         "住院",
         "5022",
         "N03",
         "hosp_business",
         0x20003,
         ViewClassOf<TcvHospDayBusiness>(),
         {"PluginControl=True", "PluginPopup=False", "PluginCategory=Business"}},
        {"hosp_patient_misc",
         "其他事务",
         "住院",
         "5022",
         "N06",
         "hosp_business",
         0x20003,
         ViewClassOf<TcvHospMiscBusiness>(),
         {"PluginControl=True", "PluginPopup=True", "PluginCategory=Business2"}},
        {"hosp_feedetail_query",
         "住院费用明细",
         "住院",
         "5040",
         "N04",
         "hosp_detail",
         0,
         ViewClassOf<TcvHospFeeDetail>(),
         {}},
        {"hosp_office_change",
         "申请转科",
         "住院",
         "5022",
         "N05",
         "hosp_office_change",
         0x20003,
         {},
         {},
         MakeHospOperation<TOperationHospOfficeChange>},
        {"hosp_payment_balance",
         "住院预收缴款",
         "住院,财务",
         "5030",
         "N90",
         "hosp_balance",
         0,
         ViewClassOf<TcvHospPaymentBalance>(),
         {}},
        {"hosp_feemaster_balance",
         "住院收费缴款",
         "住院,财务",
         "5030",
         "N90",
         "hosp_balance",
         0,
         ViewClassOf<TcvHospFeeBalance>(),
         {}},
        {"hosp_med_exec",
         "住院发药",
         "住院",
         "2012",
         "N07",
         "hosp_med",
         0,
         ViewClassOf<TcvHospMedExec>(),
         {}},
        {"hosp_apply_query",
         "住院申请单",
         "住院",
         "5023",
         "N03",
         "hosp_apply",
         0,
         ViewClassOf<TcvHospApplyView>(),
         {}},
        {"hosp_center",
         "住院患者",
         "住院",
         "5001",
         "N00",
         "hosp_center",
         0,
         ViewClassOf<TcvHospCenter>(),
         {}},
        {"hosp_operation",
         "手术申请",
         "住院",
         "5023",
         "N08",
         "hosp_operation",
         0x20003,
         ViewClassOf<TcvHospOperation>(),
         {}},
        {"hosp_med_exec_all",
         "摆药单",
         "住院",
         "2012",
         "N08",
         "hosp_med_exec",
         0x200003,
         {},
         {},
         MakeHospOperation<TOperationHospMedExec>},
        {"hosp_med_exec_all",
         "摆药单",
         "住院",
         "5026",
         "N08",
         "hosp_med_exec",
         0x800003,
         {},
         {},
         MakeHospOperation<TOperationHospMedExec>},
        {"hosp_med_exec_all",
         "摆药单",
         "住院",
         "5022",
         "N08",
         "hosp_med_exec",
         0x400003,
         {},
         {},
         MakeHospOperation<TOperationHospMedExec>},
    };
    // Each row yields exactly one operation, which is created and configured in this loop.
    for (const THospOperationRow& r : rows) {
        const QString id = QString::fromLatin1(r.ID);
        // A maker takes precedence; otherwise the view operation receives the row's view class.
        TBaseOperation* operation = r.Make ? r.Make(id) : new TViewOperation(id, r.ViewClass);
        operation->SetCaption(QString::fromUtf8(r.Caption));
        operation->SetCategory(QString::fromUtf8(r.Category));
        operation->SetAccess(QString::fromLatin1(r.Access));
        operation->SetOrder(QString::fromLatin1(r.Order));
        operation->SetImageName(QString::fromLatin1(r.ImageName));
        operation->SetFlag(r.Flag);
        // Each "Name=Value" string is added to the custom attributes as written, e.g.
        // "PluginCategory=Business" for the day-business view; rows with {} add none.
        for (const char* attribute : r.Attributes)
            operation->CustomAttributes().Add(QString::fromUtf8(attribute));
    }
}
