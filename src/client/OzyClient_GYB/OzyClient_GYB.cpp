/*
 * Holds the module's global data-service pointer and registers the module's shared tables in a
 * data container. The service constructor only forwards to TCustomDataService. The destructor
 * clears the global pointer only when it points at the object being destroyed. RegisterGYBData
 * registers the catalogue class first, then loops over a fixed list of names and picks a data
 * class for each.
 */
#include "client/OzyClient_GYB/OzyClient_GYB.h"

#include "client/OzyClient_Base/core/BaseGYB.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_GYB/GYBBaseDict.h"
#include "framework/App_DAModel/DataContainer.h"

TGYBService* GYBService = nullptr;

TGYBService::TGYBService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

TGYBService::~TGYBService()
{
    // Checked first so that destroying some other service object does not clear the pointer to the
    // live one.
    if (GYBService == this)
        GYBService = nullptr;
}

void RegisterGYBData(TDataContainer* AContainer)
{
    // Every registration goes to OzyConnection and GYBServiceName with flag 0 and an empty last
    // argument; only the logical name and the data class vary.
    const auto add = [&](const QString& AName, TCustomDataClass AClass) {
        AContainer->RegisterData(OzyConnection, GYBServiceName, AName, AClass, 0, QString());
    };
    add(QStringLiteral("Pro_Base_FeeGYB"), TCustomData::ClassOf<TcdBaseFeeGYB>());
    // The platform's code dictionaries, which the insurance tables' field attributes name.
    const char* const dictionaries[] = {
        "d_acct_used_flag",  "d_adm_cond_type", "d_adm_way",        "d_admdvs",        "d_base_dict",
        "d_birctrl_type",    "d_caty",          "d_clr_type",       "d_cop_flag",      "d_cvlserv_flag",
        "d_diag_type",       "d_dscg_way",      "d_fixmedins_type", "d_fund_pay_type", "d_gend",
        "d_hi_type",         "d_insutype",      "d_latechb_flag",   "d_maindiag_flag", "d_matn_type",
        "d_mdtrt_cert_type", "d_med_type",      "d_med_type_clin",  "d_med_type_hosp", "d_med_use_flag",
        "d_mid_setl_flag",   "d_naty",          "d_ntly",           "d_patn_rlts",     "d_pret_flag",
        "d_psn_cert_type",   "d_psn_idet_type", "d_psn_insu_stas",  "d_psn_setlway",   "d_psn_type",
        "d_psn_type_lv"};
    // Built once outside the loop because each C-string name is compared as a QString.
    const QString baseDict = QStringLiteral("d_base_dict");
    for (const char* name : dictionaries) {
        const QString logicalName = QString::fromLatin1(name);
        // The name is both the logical name and the table name; of the 36 names only "d_base_dict"
        // gets TcdGYBBaseDict, and the other 35 get TOzyData.
        add(logicalName, logicalName == baseDict ? TCustomData::ClassOf<TcdGYBBaseDict>()
                                                 : TCustomData::ClassOf<TOzyData>());
    }
}
