// The system tables' registration (seventeen definitions in their order, each with its data
// class; a second registration raises the container's error) and the parent of a code kept
// two characters a level.

#include "client/OzyClient_System/SystemData.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_DAModel/DataContainer.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

// Each definition is checked for name and class in this order, for service OzyService_System, for
// flag 0 and for an empty create parameter. A second registration throws the duplicate message for
// the first name, Sys_Office.
TEST(SystemData, RegistersTheSeventeenTablesInOrderOnceOnly)
{
    TDataContainer container;
    RegisterSystemData(&container);
    const char* const expected[][2] = {
        {"Sys_Office", "TSysDataOffice"},
        {"Sys_Op", "TSysDataUser"},
        {"Sys_OpSign", "TCustomData"},
        {"Sys_OpOffice", "TCustomData"},
        {"Sys_Power", "TSysDataPower"},
        {"Sys_WorkGroup", "TSysDataWorkGroup"},
        {"Sys_WorkGroupPower", "TSysDataWorkGroupPower"},
        {"Sys_WorkGroupOp", "TCustomData"},
        {"Sys_Param", "TSysDataParam"},
        {"Sys_ClinicOffice", "TCustomData"},
        {"Sys_ClinicDoctor", "TSysDataDoctor"},
        {"Sys_HospOffice", "TCustomData"},
        {"Sys_HospDoctor", "TSysDataDoctor"},
        {"Sys_MedicineOffice", "TCustomData"},
        {"Sys_Script", "TCustomData"},
        {"Misc_Report", "TCustomData"},
        {"Misc_ReportParam", "TCustomData"},
    };
    ASSERT_EQ(container.Count(), int(std::size(expected)));
    for (int i = 0; i < container.Count(); ++i) {
        const TDataDefinition* d = container.ItemsByIndex(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(d->LogicanName().toStdString(), expected[i][0]);
        EXPECT_EQ(d->DataClass()->ClassName.toStdString(), expected[i][1]);
        EXPECT_EQ(d->ServiceName().toStdString(), "OzyService_System");
        EXPECT_EQ(d->Flag(), 0);
        // The create parameter may be an empty or null variant or empty text.
        EXPECT_TRUE(rtl::VarIsEmptyOrNull(d->CreateParam()) || d->CreateParam().toString().isEmpty());
    }
    // The data classes made from the definitions are the registered ones.
    TCustomData* office = container.ItemsByIndex(0)->DataClass()->Create(nullptr, nullptr, "s", "Sys_Office");
    EXPECT_NE(qobject_cast<TSysDataOffice*>(office), nullptr);
    delete office;

    try {
        RegisterSystemData(&container);
        ADD_FAILURE() << "a second registration went through";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message().toStdString(), "重复定义逻辑数据:Sys_Office");
    }
    // The count is unchanged after the throw, so the failed second registration added nothing.
    EXPECT_EQ(container.Count(), int(std::size(expected)));
}

// The parent drops the last two characters: "010203" gives "0102", and a code of two characters or
// fewer gives "". The odd "012" gives "0", so parity is not checked here; that rule is enforced on
// posting.
TEST(SystemData, ParentIsTheCodeWithoutItsLastLevel)
{
    const char* const cases[][2] = {
        {"0102", "01"}, {"01", ""}, {"010203", "0102"}, {"0", ""}, {"", ""}, {"012", "0"}, {"1010", "10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SysParentID(QString::fromLatin1(c[0])).toStdString(), c[1]) << c[0];
}
