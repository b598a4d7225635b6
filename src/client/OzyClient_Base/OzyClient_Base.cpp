/*
 * Defines the base module's data-service class and RegisterBaseData, which puts the module's
 * shared table definitions into a data container. The service's destructor clears the global
 * OzyBaseService pointer, but only when that pointer names the object being destroyed. Table
 * definitions are kept in a local array of service, logical name, data class and create parameter,
 * and are registered in array order on OzyConnection with flag 0. Dictionary tables go to
 * "OzyService_Dict" and the rest to "OzyService_Base". Rows without a class of their own are
 * registered as TOzyData.
 */
#include "client/OzyClient_Base/OzyClient_Base.h"

#include "client/OzyClient_Base/core/BaseICD.h"
#include "client/OzyClient_Base/core/BaseItems.h"
#include "client/OzyClient_Base/core/BaseRecipeType.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "framework/App_DAModel/DataContainer.h"

// Starts null; this file only ever resets it, in the destructor.
TOzyBaseService* OzyBaseService = nullptr;

TOzyBaseService::TOzyBaseService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

TOzyBaseService::~TOzyBaseService()
{
    // The pointer is cleared only when it points here, so destroying some other instance leaves it
    // naming the live service.
    if (OzyBaseService == this)
        OzyBaseService = nullptr;
}

namespace {

// One registration row. The char pointers are string literals, converted with fromLatin1 at
// registration, which reads one byte per character.
struct TBaseDefinition
{
    const char* Service;
    const char* LogicalName;
    TCustomDataClass DataClass; // nullptr: TOzyData
    const char* CreateParam;
};

} // namespace

void RegisterBaseData(TDataContainer* AContainer)
{
    // Rows given this class register as the plain TCustomData, unlike the null rows, which fall
    // back to TOzyData below.
    const TCustomDataClass plain = TCustomData::ClassOf<TCustomData>();
    const TCustomDataClass icd10 = TCustomData::ClassOf<TcdBaseICD10>();
    const TCustomDataClass icd9 = TCustomData::ClassOf<TcdBaseICD9>();
    static const char* const dict = "OzyService_Dict";
    static const char* const base = "OzyService_Base";
    // There are 42 dictionary rows followed by 20 base rows, 62 in all, and they are registered in
    // exactly this order. D_ICD10 and D_Operation get the two catalogue classes, and most other
    // rows take the default.
    const TBaseDefinition definitions[] = {
        {dict, "D_Certificate", nullptr, ""},
        {dict, "D_MarryState", nullptr, ""},
        {dict, "D_Nation", nullptr, ""},
        {dict, "D_National", nullptr, ""},
        {dict, "D_Occupation", nullptr, ""},
        {dict, "D_Position", nullptr, ""},
        {dict, "D_Profession", nullptr, ""},
        {dict, "D_ProTitle", nullptr, ""},
        {dict, "D_Relation", nullptr, ""},
        {dict, "D_SexType", nullptr, ""},
        {dict, "D_Source", nullptr, ""},
        {dict, "D_BloodType", nullptr, ""},
        {dict, "D_DrugAllergic", nullptr, ""},
        {dict, "D_DrugUse", nullptr, ""},
        {dict, "D_DrugDoseRatio", nullptr, ""},
        {dict, "D_Frequency", nullptr, ""},
        {dict, "D_IllnessState", nullptr, ""},
        {dict, "D_LookAfterLevel", nullptr, ""},
        {dict, "D_Sickness", nullptr, ""},
        {dict, "D_ICD10", icd10, ""},
        {dict, "D_Operation", icd9, ""},
        {dict, "D_AnesthesiaMethod", nullptr, ""},
        {dict, "D_Decoction", nullptr, ""},
        {dict, "D_Footer", nullptr, ""},
        {dict, "D_GroupType", nullptr, ""},
        {dict, "D_MFactory", nullptr, ""},
        {dict, "D_MOrigin", nullptr, ""},
        {dict, "D_MPackageUnit", nullptr, ""},
        {dict, "D_MPlace", nullptr, ""},
        {dict, "D_MProperty", nullptr, ""},
        {dict, "D_MShape", nullptr, ""},
        {dict, "D_MSupply", nullptr, ""},
        {dict, "D_MSource", nullptr, ""},
        {dict, "D_MatType", nullptr, ""},
        {dict, "D_AgreementUnit", nullptr, ""},
        {dict, "D_AgreementDiscount", plain, ""},
        {dict, "D_PayType", nullptr, ""},
        {dict, "D_ClinPayType", nullptr, ""},
        {dict, "D_HospPrepayType", plain, ""},
        {dict, "D_HospFeeType", plain, ""},
        {dict, "D_IncomeType", nullptr, ""},
        {dict, "D_PatientType", nullptr, ""},
        {base, "Base_StatType", TCustomData::ClassOf<TcdBaseStatType>(), ""},
        {base, "Base_FeeStatType", nullptr, ""},
        {base, "Base_RecipeType", TCustomData::ClassOf<TcdBaseRecipeType>(), ""},
        {base, "Base_FeeInfo", nullptr, ""},
        {base, "Base_FeeMedicine", nullptr, ""},
        {base, "Base_FeeTreatment", nullptr, ""},
        {base, "Base_FeeMedicineYB", nullptr, ""},
        {base, "Base_FeeTreatmentYB", nullptr, ""},
        {base, "Base_ItemInfo", nullptr, ""},
        {base, "Base_MaterialInfo", plain, ""},
        // The create parameter stays with the data object; it is never sent to the server.
        {base, "Base_MatStockInOutItem", plain, "bmi.MaterialID = 1"},
        {base, "Pro_Clin_FeeItem", TCustomData::ClassOf<TcdBaseClinFeeItem>(), ""},
        {base, "Pro_Hosp_FeeItem", TCustomData::ClassOf<TcdBaseHospFeeItem>(), ""},
        {base, "Base_StockInOutType", plain, ""},
        {base, "Base_StockInOutTypeOffice", plain, ""},
        {base, "Base_StockInOutItem", plain, ""},
        {base, "Base_RecipeGroupMaster", nullptr, ""},
        {base, "Base_RecipeGroupDetail", nullptr, ""},
        {base, "Base_FeeGroupMaster", nullptr, ""},
        {base, "Base_FeeGroupDetail", nullptr, ""},
    };
    // Resolved once, outside the loop, and used for every row whose DataClass is null.
    const TCustomDataClass business = TCustomData::ClassOf<TOzyData>();
    // Every row uses the same connection and flag 0. The create parameter is an empty string for
    // all rows except Base_MatStockInOutItem.
    for (const TBaseDefinition& d : definitions)
        AContainer->RegisterData(OzyConnection, QString::fromLatin1(d.Service),
                                 QString::fromLatin1(d.LogicalName), d.DataClass ? d.DataClass : business, 0,
                                 QString::fromLatin1(d.CreateParam));
}
