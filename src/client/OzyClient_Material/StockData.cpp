/*
 * Gives the materials store's stock parameter set. It is built once and read by the shared
 * pharmacy stock, carry-over and stocktaking classes.
 */
#include "client/OzyClient_Material/StockData.h"

#include "client/OzyClient_Material/OzyClient_Material.h"

const TStockModule& MatStockModule()
{
    // A lambda fills the fields one by one on the first call, and every later caller shares the
    // result.
    static const TStockModule module = [] {
        TStockModule m;
        m.Prefix = QStringLiteral("Mat");
        m.ItemField = QStringLiteral("MatID");
        m.Category = QStringLiteral("物资管理");
        m.Access = QStringLiteral("2220");
        m.StockByParam = false;
        m.SnapQuestion = QStringLiteral("物资库存结转之后将无法撤销，确定结转库存吗？");
        m.SnapStartLog = QStringLiteral("开始结转物资库存");
        m.SnapDoneLog = QStringLiteral("物资结转成功|%d");
        m.ImportCaption = QStringLiteral("自动导入物资项目");
        m.CheckDetailID = QStringLiteral("mat_check_detail");
        m.InvenDetailID = QStringLiteral("mat_invenDetail");
        // Looked up on each call, so it returns OzyMatService as it stands at carry-over time
        // rather than at start-up.
        m.CarryOverService = []() -> TCustomDataService* { return OzyMatService; };
        return m;
    }();
    return module;
}
