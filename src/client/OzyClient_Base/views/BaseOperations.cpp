/*
 * Registers the base-data operations. Each call makes a view operation that opens one view class,
 * filed under "基础数据" with its caption, image name, access code and order. RegisterBaseOperations
 * adds six of them, from the drug catalogue to the automatic price changes.
 */
#include "client/OzyClient_Base/views/BaseOperations.h"

#include "client/OzyClient_Base/views/BaseFeeGroupView.h"
#include "client/OzyClient_Base/views/BaseItemViews.h"
#include "client/OzyClient_Base/views/BaseMedViews.h"
#include "client/OzyClient_Base/views/BaseRecipeGroupViews.h"
#include "framework/App_Common/views/ViewOperation.h"

namespace {

void BaseOperation(const QString& AID, const TBaseViewClass& AViewClass, const QString& ACaption,
                   const QString& AImage, const QString& AAccess, const QString& AOrder)
{
    // The operation is created with new and is neither kept nor deleted here.
    auto* operation = new TViewOperation(AID, AViewClass);
    operation->SetCategory(QStringLiteral("基础数据"));
    operation->SetCaption(ACaption);
    operation->SetImageName(AImage);
    operation->SetAccess(AAccess);
    operation->SetOrder(AOrder);
}

} // namespace

void RegisterBaseOperations()
{
    // The order codes "I10" and "I20" come first for the item catalogues; the other operations
    // follow from "I23" to "I27".
    BaseOperation(QStringLiteral("base_medicine"), ViewClassOf<TBaseItemMedicineView>(),
                  QStringLiteral("药品信息维护"), QStringLiteral("base_medicine"), QStringLiteral("102010"),
                  QStringLiteral("I10"));
    BaseOperation(QStringLiteral("base_treatment"), ViewClassOf<TBaseItemTreatmentView>(),
                  QStringLiteral("诊疗项目维护"), QStringLiteral("base_treatment"), QStringLiteral("102020"),
                  QStringLiteral("I20"));
    BaseOperation(QStringLiteral("base_fee_group"), ViewClassOf<TBaseFeeGroupView>(),
                  QStringLiteral("收费组合项目维护"), QStringLiteral("base_fee_group"),
                  QStringLiteral("102030"), QStringLiteral("I23"));
    BaseOperation(QStringLiteral("base_recipe_group"), ViewClassOf<TBaseRecipeGroupView>(),
                  QStringLiteral("协定处方项目维护"), QStringLiteral("base_recipe_group"),
                  QStringLiteral("102040"), QStringLiteral("I25"));
    // The id and image name both keep the capital "M" of "base_Material".
    BaseOperation(QStringLiteral("base_Material"), ViewClassOf<TBaseMaterialView>(),
                  QStringLiteral("物资项目维护"), QStringLiteral("base_Material"), QStringLiteral("102070"),
                  QStringLiteral("I26"));
    // A code and an access code of its own, so that a search by code and the settings kept per
    // operation do not mix it up with the drug catalogue.
    BaseOperation(QStringLiteral("base_med_price"), ViewClassOf<TBaseMedChangePriceView>(),
                  QStringLiteral("药品自动调价维护"), QStringLiteral("base_medicine"),
                  QStringLiteral("102050"), QStringLiteral("I27"));
}
