// The program's unit start-up in process: the documented order of the units, everything the
// organizer registers existing before any login, and the shut-down clearing it in reverse.

#include "tests/support/TestSupport.h"

#include "app/UnitStartup.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_GYB/GYBCore.h"
#include "client/OzyClient_Medicine/OzyClient_Medicine.h"
#include "client/OzyClient_Organizer/views/OzyClient_Organizer.h"
#include "client/OzyClient_Plugin_Drug/PluginDrug.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/DictIMEDialog.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

QStringList UnitNames()
{
    QStringList names;
    for (const TUnitStartup& unit : UnitStartupTable())
        names << QString::fromLatin1(unit.Name);
    return names;
}

} // namespace

TEST(UnitStartup, UnitsStartInTheOrderEachReliesOn)
{
    // Each later unit relies on the objects of the earlier ones.
    const QStringList order = {"App_Common",
                               "App_DAModel",
                               "App_DevExpress",
                               "App_Class",
                               "App_BaseMain",
                               "App_LoginForm",
                               "OzyLibrary_Intf",
                               "OzyClient_Classes",
                               "IMPORT_App_Function",
                               "OzyClient_Clinic",
                               "OzyClient_Clinic_Views",
                               "OzyClient_Hosp",
                               "OzyClient_GYB",
                               "OzyClient_GYB_Views",
                               "OzyClient_Organizer",
                               "OzyClient_Plugin_Drug",
                               "OzyClient_Plugin_Voice",
                               "WebSvr_Ozy"};
    const QStringList names = UnitNames();
    int previous = -1;
    for (const QString& name : order) {
        SCOPED_TRACE(name.toStdString());
        const int at = int(names.indexOf(name));
        ASSERT_GE(at, 0);
        EXPECT_GT(at, previous);
        previous = at;
    }
    // The units whose registrations the organizer calls have no start-up of their own.
    for (const char* name : {"OzyClient_System", "OzyClient_Medicine", "OzyClient_Base", "OzyClient_Material",
                             "OzyClient_HDC"}) {
        EXPECT_FALSE(names.contains(QString::fromLatin1(name))) << name;
    }
}

TEST(UnitStartup, EverythingIsRegisteredBeforeTheLoginAndTheEndUndoesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = testsupport::MakeAppTree(dir) + QStringLiteral("bin/ozy");
    new TAppCore(exe); // the first unit keeps a core that exists and frees it at the end
    InitializeUnits();

    ASSERT_NE(OzyUser, nullptr);
    EXPECT_FALSE(OzyUser->IsLogined());
    ASSERT_NE(ClientOrganizer, nullptr);
    EXPECT_EQ(ClientOrganizer->parent(), QCoreApplication::instance());
    for (const char* id : {"sys_log", "sys_change_pwd", "sys_businessprinter", "sys_dict", "sys_dict_py",
                           "view_prior", "view_next", "view_close", "sys_style", "sys_soft_update"}) {
        EXPECT_NE(AppCore->Operations()->SearchOperation(QString::fromLatin1(id)), nullptr) << id;
    }
    EXPECT_EQ(OzyConnection->DataServiceCount(), 8);
    EXPECT_NE(OzySysService, nullptr);
    EXPECT_EQ(OzyConnection->GetDataService(QStringLiteral("OzyService_Medicine")), OzyMedService);
    EXPECT_NE(FindDataClass(QStringLiteral("TSysDataParam")), nullptr);
    ASSERT_NE(BusinessPrinters, nullptr);
    EXPECT_EQ(BusinessPrinters->Printers().Count(), 8);
    EXPECT_NE(DictIME(), nullptr);
    ASSERT_NE(ClinFeePlugins, nullptr);
    EXPECT_EQ(ClinFeePlugins->Count(), 0);
    // The insurance engine exists and has done nothing yet: no control, no settings read.
    ASSERT_TRUE(GYBCoreAssigned());
    EXPECT_FALSE(GYBCore()->Configured());
    EXPECT_EQ(GYBCore()->Control(), nullptr);
    ASSERT_NE(PluginDrug, nullptr);
    EXPECT_NE(AppCore->Operations()->SearchOperation(QStringLiteral("plugin_drug")), nullptr);
    EXPECT_FALSE(OzyClinService->OnRecipeReview) << "no review library in the program's folder";
    // Each insurance operation is the only one of its code in the whole registry: the main
    // window's last item and the automation find operations by code.
    for (const char* id :
         {"GYB_Update", "GYB_SignIn", "GYB_SignOut", "GYB_ChangePassword", "gyb_log_query"}) {
        int count = 0;
        AppCore->Operations()->ForEach([&count, id](TBaseOperation* op) {
            count += op->GUID().compare(QString::fromLatin1(id), Qt::CaseInsensitive) == 0 ? 1 : 0;
        });
        EXPECT_EQ(count, 1) << id;
    }

    FinalizeUnits();
    EXPECT_EQ(PluginDrug, nullptr);
    EXPECT_EQ(ClientOrganizer, nullptr);
    EXPECT_EQ(OzyUser, nullptr);
    EXPECT_EQ(OzyConnection, nullptr);
    EXPECT_EQ(OzySysService, nullptr) << "the connection freed its services";
    EXPECT_EQ(DataContainer, nullptr);
    EXPECT_EQ(BusinessPrinters, nullptr);
    EXPECT_EQ(ClinFeePlugins, nullptr);
    EXPECT_FALSE(GYBCoreAssigned());
    EXPECT_EQ(AppCore, nullptr);
    // The organizer wrote the server choice while the core still existed.
    EXPECT_EQ(rtl::TIniFile(exe + QStringLiteral(".ini"))
                  .ReadInteger(QStringLiteral("Application"), QStringLiteral("TargetIndex"), -99),
              -1)
        << "no target list: the connection's index is -1";
}

// The insurance views unit gives the engine its row picker, the shared dictionary dialog with the
// engine's caption; the chosen row is the current one, a cancel takes none. At the end the
// engine has gone with its picker.
TEST(UnitStartup, TheInsuranceEnginePicksRowsInTheSharedDictionaryDialog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    new TAppCore(testsupport::MakeAppTree(dir) + QStringLiteral("bin/ozy"));
    InitializeUnits();
    ASSERT_TRUE(GYBCoreAssigned());
    ASSERT_TRUE(GYBCore()->OnPickRow);

    TCustomData rows(nullptr, nullptr, QString(), QStringLiteral("GYB_Pat_Insu"));
    rows.CreateLocalTableFields(QString(), {QStringLiteral("insuplc_admdvs")}, {da::TDADataType::datString},
                                {6}, {QString()});
    rows.Open();
    for (const char* place : {"420100", "420102"}) {
        rows.Insert();
        rows.SetAsString(QStringLiteral("insuplc_admdvs"), QString::fromLatin1(place));
        rows.Save();
    }
    rows.First();
    for (const int result : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
        SCOPED_TRACE(result);
        rtl::ModalSeam::ClearHistory();
        rtl::ModalSeam::Push([&rows, result](rtl::ModalRequest&) {
            rows.Last(); // the user's choice
            return rtl::ModalAnswer{result, {}};
        });
        const bool picked = GYBCore()->PickRow(&rows, QStringLiteral("参保信息"));
        EXPECT_EQ(picked, result == QDialog::Accepted);
        ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
        EXPECT_EQ(rtl::ModalSeam::History()[0].caption, QStringLiteral("参保信息"));
        if (picked) {
            EXPECT_EQ(rows.AsString(QStringLiteral("insuplc_admdvs")), QStringLiteral("420102"));
        }
        rows.First();
    }
    FinalizeUnits();
    EXPECT_FALSE(GYBCoreAssigned());
}
