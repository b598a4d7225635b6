// The materials store's fixed operations. Its stock operation carries the pharmacy's ID
// "med_stock": a search finds the pharmacy's until the registry is sorted by order, then this
// one ("O051" sorts first).

#include "client/OzyClient_Material/OzyClient_Material.h"
#include "client/OzyClient_Material/views/StockViews.h"

#include "framework/App_Common/OperationConsts.h"

void RegisterMaterialOperations()
{
    constexpr int detail = iOperationFlag_NoMenu | iOperationFlag_NoTree;
    AddStockOperations(
        MatStockModule(),
        {
            {"med_stock", "物资库存信息", "base_Material", "O051", ViewClassOf<TcvMatStock>(), 0},
            {"mat_check_master", "库存结转信息", "med_check", "O052", ViewClassOf<TcvMatCheckMaster>(), 0},
            {"mat_check_detail", "库存结转明细", "med_check_detail", "O053", ViewClassOf<TcvMatCheckDetail>(),
             detail},
            {"mat_invenMaster", "物资盘点", "mat_stock", "O055", ViewClassOf<TcvMatInvenMaster>(), 0},
            {"mat_invenDetail", "盘点单明细", "mat_stock", "O056", ViewClassOf<TcvMatInvenDetail>(), detail},
        });
}
