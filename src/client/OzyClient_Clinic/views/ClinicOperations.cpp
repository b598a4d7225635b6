#include "client/OzyClient_Clinic/views/ClinicOperations.h"

#include "client/OzyClient_Clinic/views/ClinCenterView.h"
#include "client/OzyClient_Clinic/views/ClinDoctorStation.h"
#include "client/OzyClient_Clinic/views/ClinRecExecView.h"
#include "client/OzyClient_Clinic/views/ClinRegView2.h"

#include "framework/App_Common/views/ViewOperation.h"

namespace {

struct TClinOperationRow
{
    const char* ID;
    const char* Caption;
    const char* Category;
    const char* ImageName;
    const char* Access;
    const char* Order;
    TBaseViewClass ViewClass;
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
        {"clin_recipe", "门诊医生", "门诊", "doctor", "4021", "M021", ViewClassOf<TClinDoctorStation>(),
         0x103, false},
        {"clin_recipe_exec", "执行处方", "门诊", "clin_recipe_exec", "4022", "M023",
         ViewClassOf<TClinRecExecView>(), 0, true},
    };
    for (const TClinOperationRow& r : rows) {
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
