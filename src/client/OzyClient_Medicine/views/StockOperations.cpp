// The pharmacy's fixed operations: its stock, carry-overs and stocktaking. The detail views
// stay out of the menu and the tree; their list views open them.

#include "client/OzyClient_Medicine/OzyClient_Medicine.h"
#include "client/OzyClient_Medicine/views/StockViews.h"

#include "framework/App_Common/OperationConsts.h"

void RegisterMedicineOperations()
{
    constexpr int detail = iOperationFlag_NoMenu | iOperationFlag_NoTree;
    AddStockOperations(
        MedStockModule(),
        {
            {"med_stock", "库存信息", "med_stock", "Q031", ViewClassOf<TcvMedStock>(), 0},
            {"med_check_master", "库存结转信息", "med_check", "Q032", ViewClassOf<TcvMedCheckMaster>(), 0},
            {"med_check_detail", "库存结转明细", "med_check_detail", "Q033", ViewClassOf<TcvMedCheckDetail>(),
             detail},
            {"med_check_batch", "库存结转批次", "med_check_batch", "Q034", ViewClassOf<TcvMedCheckBatch>(),
             detail},
            {"med_invenMaster", "药品盘点", "med_stock", "Q035", ViewClassOf<TcvMedInvenMaster>(), 0},
            {"med_invenDetail", "盘点单明细", "med_stock", "Q036", ViewClassOf<TcvMedInvenDetail>(), detail},
        });
}
