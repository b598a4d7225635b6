// The base-data module's views over a data service that answers from memory: the operations,
// the drug and treatment catalogues with their mapping panel and notices, the price changes.

#include "tests/framework/App_DAModel/FakeDataAdapter.h"
#include "tests/framework/App_DAView/DataViewFixture.h"

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Base/views/BaseItemGYBView.h"
#include "client/OzyClient_Base/views/BaseItemViews.h"
#include "client/OzyClient_Base/views/BaseMedViews.h"
#include "client/OzyClient_Base/views/BaseOperations.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_GYB/OzyClient_GYB.h"

#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DAModel/DataContainer.h"
#include "platform/widgets/tableview/BandedTableView.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridRowMap.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QTabWidget>

#include <iterator>

using da::TDADataType;
using fake::Field;

namespace {

// Sets up the base-data service over per-service fake adapters and checks what its views register,
// list, show and send. SetUp declares five tables, one command and seeded rows, then installs an
// adapter factory so that each data service gets its own adapter holding copies of these, found
// later by service name through Adapter(). It replaces the global connection, data container and
// base service with the fixture's own, the container holding the GYB data and the service
// registered fresh, and TearDown restores the saved globals. Tests build a view with View<T>(),
// drive its data or actions, and check keys, widget state, the adapter's last command and the
// boxes recorded by rtl::ModalSeam.
class BaseViews : public DataViewFixture
{
protected:
    void SetUp() override
    {
        DataViewFixture::SetUp();
        // Nothing below should run on a fixture whose base setup already failed fatally.
        if (HasFatalFailure())
            return;
        // One field list is used for both catalogues, so the medicine and treatment tables have
        // identical columns.
        std::vector<da::TDASchemaField> items = {
            Field(QStringLiteral("FeeID"), TDADataType::datInteger, 0, true),
            Field(QStringLiteral("FeeSign"), TDADataType::datInteger),
            Field(QStringLiteral("FeeName"), TDADataType::datString, 40),
            Field(QStringLiteral("StatTypeID"), TDADataType::datString, 20),
            Field(QStringLiteral("StopSign"), TDADataType::datString, 1)};
        // The currency columns come after the first five; the seeded rows supply only the first
        // five values.
        for (const char* name : {"InPrice", "AddRatio", "Price", "CRatio", "CPrice", "HRatio", "HPrice"})
            items.push_back(Field(QString::fromLatin1(name), TDADataType::datCurrency));
        // String parameters of Pro_Base_FeeGYB (index 3) that the mapping panel sets: StatTypeID
        // from the current item, FilterSign, and FilterText from a server filter.
        da::TDASchemaParam sign, statType, text;
        sign.Name = QStringLiteral("FilterSign");
        statType.Name = QStringLiteral("StatTypeID");
        text.Name = QStringLiteral("FilterText");
        for (auto* p : {&sign, &statType, &text})
            p->DataType = TDADataType::datString;
        schema.Tables = {
            fake::Table(QStringLiteral("Base_ItemMedicine"), items),
            fake::Table(QStringLiteral("Base_ItemTreatment"), items),
            fake::Table(QStringLiteral("GYB_Base_FeeMapping"),
                        {Field(QStringLiteral("MapID"), TDADataType::datInteger, 0, true),
                         Field(QStringLiteral("FeeID"), TDADataType::datInteger),
                         Field(QStringLiteral("YBFeeID"), TDADataType::datString, 20),
                         Field(QStringLiteral("MapSign"), TDADataType::datInteger),
                         Field(QStringLiteral("StopSign"), TDADataType::datInteger)}),
            fake::Table(QStringLiteral("Pro_Base_FeeGYB"),
                        {Field(QStringLiteral("YBFeeID"), TDADataType::datString, 20, true),
                         Field(QStringLiteral("YBFeeName"), TDADataType::datString, 40)}),
            fake::Table(QStringLiteral("Base_Med_ChangePrice"),
                        {Field(QStringLiteral("ChangeID"), TDADataType::datInteger, 0, true),
                         Field(QStringLiteral("FeeID"), TDADataType::datInteger),
                         Field(QStringLiteral("OpID"), TDADataType::datString, 10),
                         Field(QStringLiteral("ChangeResult"), TDADataType::datString, 1)}),
        };
        schema.Tables[3].Params = {sign, statType, text};
        // The command the price-change view runs; its output comes from the adapter's answer.
        da::TDASchemaCommand change;
        change.Name = QStringLiteral("Pro_Base_Med_ChangePrice");
        schema.Commands = {change};
        // Both catalogues get the same five rows: FeeSign 1 on rows 1–3 and 2 on rows 11–12. Each
        // view's own sign and stop filter decides which rows it lists.
        const std::vector<QVector<rtl::Variant>> rows = {
            {1, 1, QStringLiteral("阿莫西林"), QStringLiteral("0101"), QStringLiteral("0")},
            {2, 1, QStringLiteral("头孢"), QStringLiteral("0102"), QStringLiteral("3")},
            {3, 1, QStringLiteral("停用药"), QStringLiteral("0102"), QStringLiteral("7")},
            {11, 2, QStringLiteral("挂号"), QStringLiteral("0201"), QStringLiteral("0")},
            {12, 2, QStringLiteral("停用项目"), QStringLiteral("0201"), QStringLiteral("3")},
        };
        m_rows[QStringLiteral("Base_ItemMedicine")] = rows;
        m_rows[QStringLiteral("Base_ItemTreatment")] = rows;
        // FeeID 1 maps to MapID 1 with MapSign 0; FeeID 2 maps to MapID 2 with MapSign 1, the row
        // the mapping test treats as uploaded and not editable.
        m_rows[QStringLiteral("GYB_Base_FeeMapping")] = {{1, 1, QStringLiteral("YB1"), 0, 0},
                                                         {2, 2, QStringLiteral("YB2"), 1, 0}};
        // ChangeResult values 0, 1 and 2; only change 1 is expected to be editable.
        m_rows[QStringLiteral("Base_Med_ChangePrice")] = {{1, 1, QStringLiteral("01"), QStringLiteral("0")},
                                                          {2, 2, QStringLiteral("01"), QStringLiteral("1")},
                                                          {3, 2, QStringLiteral("01"), QStringLiteral("2")}};
        // Called for each registered service. The adapter takes copies of schema and m_rows at
        // that moment, so rows changed later never reach an adapter that already exists. The raw
        // pointer is kept by service name for Adapter().
        connection.AdapterFactory = [this](TCustomDataService& service) {
            auto adapter = std::make_unique<fake::TFakeDataAdapter>();
            adapter->schema = schema;
            adapter->rows = m_rows;
            m_adapters[service.ServiceName()] = adapter.get();
            return adapter;
        };
        // Each global is saved before being replaced so that TearDown can restore it.
        m_savedConnection = OzyConnection;
        OzyConnection = &connection;
        m_savedContainer = DataContainer;
        m_container = std::make_unique<TDataContainer>();
        DataContainer = m_container.get();
        // Puts the GYB data, including Pro_Base_FeeGYB, into this container; the mapping test
        // finds its catalogue there.
        RegisterGYBData(m_container.get());
        // The static_cast relies on ClassOf<TOzyBaseService>() making the registered service of
        // that class.
        m_service = static_cast<TOzyBaseService*>(connection.RegisterDataService(
            QStringLiteral("OzyService_Base"), TCustomDataService::ClassOf<TOzyBaseService>()));
        m_savedService = OzyBaseService;
        OzyBaseService = m_service;
    }
    void TearDown() override
    {
        // The container global is restored before the owned container is reset, so the global
        // never points at a freed container.
        OzyBaseService = m_savedService;
        DataContainer = m_savedContainer;
        m_container.reset();
        OzyConnection = m_savedConnection;
        DataViewFixture::TearDown();
    }
    // std::map::operator[] adds an entry and returns nullptr for a service whose adapter was never
    // built.
    fake::TFakeDataAdapter* Adapter(const char* service) { return m_adapters[QString::fromLatin1(service)]; }

    da::TDASchema schema;
    std::map<QString, std::vector<QVector<rtl::Variant>>> m_rows;
    TDataConnection connection{nullptr, QString()};
    std::map<QString, fake::TFakeDataAdapter*> m_adapters;
    TOzyBaseService* m_service = nullptr;

private:
    TDataConnection* m_savedConnection = nullptr;
    TDataContainer* m_savedContainer = nullptr;
    std::unique_ptr<TDataContainer> m_container;
    TOzyBaseService* m_savedService = nullptr;
};

QList<int> Keys(TCustomData* data, const QString& field = QStringLiteral("FeeID"))
{
    QList<int> keys;
    for (data->First(); !data->Eof(); data->Next())
        keys << data->AsInteger(field);
    return keys;
}

// A plug-in that writes down what it heard.
class TRecordingNotices : public IMDISBaseItemMedicine
{
public:
    // Each notice is recorded with its FeeID, so a test can check both its kind and its order.
    void ItemInserted(int AFeeID) override { Heard << QStringLiteral("inserted %1").arg(AFeeID); }
    void ItemEdited(int AFeeID) override { Heard << QStringLiteral("edited %1").arg(AFeeID); }
    QStringList Heard;
};

} // namespace

TEST_F(BaseViews, OperationsAreRegisteredInOrder)
{
    // Other operations may already be registered, so the new ones are looked up from this offset.
    const int before = AppCore->Operations()->Count();
    RegisterBaseOperations();
    struct Expected
    {
        const char* id;
        const char* caption;
        const char* image;
        const char* access;
        const char* order;
        const char* view;
    } expected[] = {
        {"base_medicine", "药品信息维护", "base_medicine", "102010", "I10", "TBaseItemMedicineView"},
        {"base_treatment", "诊疗项目维护", "base_treatment", "102020", "I20", "TBaseItemTreatmentView"},
        {"base_fee_group", "收费组合项目维护", "base_fee_group", "102030", "I23", "TBaseFeeGroupView"},
        {"base_recipe_group", "协定处方项目维护", "base_recipe_group", "102040", "I25",
         "TBaseRecipeGroupView"},
        {"base_Material", "物资项目维护", "base_Material", "102070", "I26", "TBaseMaterialView"},
        {"base_med_price", "药品自动调价维护", "base_medicine", "102050", "I27", "TBaseMedChangePriceView"},
    };
    const int count = int(std::size(expected));
    ASSERT_EQ(AppCore->Operations()->Count(), before + count);
    for (int i = 0; i < count; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.id);
        // qobject_cast gives null for an operation that is not a TViewOperation, hence the
        // assertion.
        auto* op = qobject_cast<TViewOperation*>(AppCore->Operations()->Items(before + i));
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->GUID(), QString::fromLatin1(e.id));
        EXPECT_EQ(op->Category(), QStringLiteral("基础数据"));
        EXPECT_EQ(op->Caption(), QString::fromUtf8(e.caption));
        EXPECT_EQ(op->ImageName(), QString::fromLatin1(e.image));
        EXPECT_EQ(op->Access(), QString::fromLatin1(e.access));
        EXPECT_EQ(op->Order(), QString::fromLatin1(e.order));
        EXPECT_EQ(op->Flag(), 0);
        EXPECT_EQ(op->GetViewClass().ClassName(), QString::fromLatin1(e.view));
    }
    // Each code finds its own operation.
    EXPECT_EQ(AppCore->Operations()->SearchOperation(QStringLiteral("base_medicine"))->Caption(),
              QStringLiteral("药品信息维护"));
    EXPECT_EQ(AppCore->Operations()->SearchOperation(QStringLiteral("base_med_price"))->Caption(),
              QStringLiteral("药品自动调价维护"));
}

TEST_F(BaseViews, ItemViewsListTheActiveItemsOfTheirSign)
{
    struct Case
    {
        bool drugs;
        QList<int> active;
        QList<int> all;
    } cases[] = {{true, {1, 2}, {1, 2, 3}}, {false, {11}, {11, 12}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drugs ? "drugs" : "treatments");
        std::unique_ptr<TBaseItemInfoView> view;
        if (c.drugs)
            view = View<TBaseItemMedicineView>();
        else
            view = View<TBaseItemTreatmentView>();
        // In Fatal mode, any breach of model rules on the display model during later resets,
        // including the show-all toggles, stops the run at once.
        QAbstractItemModelTester tester(view->BandView()->RowMap()->DisplayModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(Keys(view->ItemData()), c.active);
        // The assign action is shown only on the drug view.
        EXPECT_EQ(view->AssignAction()->isVisible(), c.drugs);
        EXPECT_TRUE(view->FormViewAction()->isVisible());
        EXPECT_TRUE(view->FilterEditItem()->Visible());
        EXPECT_TRUE(view->FormView()->AutoEdit());
        EXPECT_TRUE(view->Inserting() && view->Editing() && view->Deleting());
        QCheckBox* all = view->ShowAllBox();
        EXPECT_EQ(all->text(), QStringLiteral("显示全部"));
        EXPECT_TRUE(all->styleSheet().contains(QStringLiteral("blue")));
        // Checking the box adds the stopped rows 3 or 12; unchecking it returns to the active
        // list.
        all->setChecked(true);
        EXPECT_EQ(Keys(view->ItemData()), c.all);
        all->setChecked(false);
        EXPECT_EQ(Keys(view->ItemData()), c.active);
    }
}

TEST_F(BaseViews, TheMappingPanelFollowsTheCurrentItem)
{
    auto view = View<TBaseItemMedicineView>();
    // The panel is created on the first ShowMapping, not with the view.
    EXPECT_EQ(view->GYBView(), nullptr);
    // The item is located before the panel is shown, so the panel starts on item 1.
    view->ItemData()->Locate(QStringLiteral("FeeID"), 1);
    view->ShowMapping();
    TBaseItemGYBView* gyb = view->GYBView();
    ASSERT_NE(gyb, nullptr);
    EXPECT_EQ(view->MappingTabs()->tabText(view->MappingTabs()->indexOf(gyb)),
              QStringLiteral("医保平台对应"));
    EXPECT_EQ(view->MappingTabs()->currentWidget(), gyb);
    EXPECT_EQ(gyb->minimumHeight(), 50);
    EXPECT_TRUE(gyb->IsEmbedded());
    EXPECT_TRUE(gyb->MapData()->AutoSave());
    TCustomData* catalogue = gyb->CatalogueData();
    ASSERT_EQ(catalogue, DataContainer->Items(QStringLiteral("Pro_Base_FeeGYB")));
    // StatTypeID is copied from item 1's "0101".
    EXPECT_EQ(catalogue->ParamValue(QStringLiteral("StatTypeID")).toString(), QStringLiteral("0101"));
    EXPECT_EQ(catalogue->ParamValue(QStringLiteral("FilterSign")).toString(), QStringLiteral("1"));
    // Only mapping rows with FeeID 1 are listed.
    EXPECT_EQ(Keys(gyb->MapData(), QStringLiteral("MapID")), QList<int>{1});

    // Every move filters the catalogue again and lists the item's own mappings.
    catalogue->Open();
    catalogue->DoServerFilter(QStringLiteral("abc"));
    view->ItemData()->Locate(QStringLiteral("FeeID"), 2);
    EXPECT_EQ(catalogue->ParamValue(QStringLiteral("StatTypeID")).toString(), QStringLiteral("0102"));
    EXPECT_EQ(catalogue->ParamValue(QStringLiteral("FilterText")).toString(), QString());
    EXPECT_FALSE(catalogue->Table()->Active());
    EXPECT_EQ(Keys(gyb->MapData(), QStringLiteral("MapID")), QList<int>{2});
    // The uploaded mapping only stops.
    gyb->MapData()->First();
    EXPECT_FALSE(gyb->MapData()->CanEdit());
    gyb->StopAction()->Update();
    EXPECT_TRUE(gyb->StopAction()->isEnabled());
    gyb->StopAction()->Execute();
    EXPECT_EQ(gyb->MapData()->AsInteger(QStringLiteral("StopSign")), 1);
    gyb->StopAction()->Update();
    // Once StopSign is 1, Stop is disabled for that row.
    EXPECT_FALSE(gyb->StopAction()->isEnabled());

    // A second use keeps the one panel.
    view->ShowMapping();
    EXPECT_EQ(view->GYBView(), gyb);
}

TEST_F(BaseViews, SavedDrugsAreAnnounced)
{
    // Shared ownership, because the service's plug-in field is assigned from this pointer.
    auto notices = std::make_shared<TRecordingNotices>();
    auto view = View<TBaseItemMedicineView>();
    TcdBaseItemInfo* data = view->ItemData();
    // Without a plug-in saving says nothing (and fails on nothing).
    data->Locate(QStringLiteral("FeeID"), 1);
    data->Table()->Edit();
    data->SetAsString(QStringLiteral("FeeName"), QStringLiteral("甲"));
    // With no plug-in set, Post must not throw; a throw would fail the check here.
    data->Table()->Post();

    // Set after the first post, so that edit is not heard.
    m_service->MDISBaseItemMedicine = notices;
    data->Table()->Edit();
    data->SetAsString(QStringLiteral("FeeName"), QStringLiteral("乙"));
    data->Table()->Post();
    data->Table()->Append();
    data->SetAsInteger(QStringLiteral("FeeID"), 50);
    data->SetAsString(QStringLiteral("StopSign"), QStringLiteral("0"));
    data->Table()->Post();
    EXPECT_EQ(notices->Heard, (QStringList{QStringLiteral("edited 1"), QStringLiteral("inserted 50")}));
    // FeeSign was never typed on the new row; the drug data stamps it with 1.
    EXPECT_EQ(data->AsInteger(QStringLiteral("FeeSign")), 1);
}

TEST_F(BaseViews, AssignmentStopsAtTheFailingCall)
{
    auto view = View<TBaseItemMedicineView>();
    QStringList calls;
    // Throws on the fourth call before recording it, so calls keeps only the successful ones.
    view->AssignItem = [&calls](int AFeeID, const QString& AOfficeID) {
        if (calls.size() == 3)
            throw rtl::Exception(QStringLiteral("药房已有此药"));
        calls << QStringLiteral("%1@%2").arg(AFeeID).arg(AOfficeID);
    };
    // Selects both listed drugs, 1 and 2.
    view->DataController()->SelectAll();
    // Cleared so the box checks see only this run.
    rtl::ModalSeam::ClearHistory();
    try {
        view->AssignToOffices({QStringLiteral("4001"), QStringLiteral("4002")});
        ADD_FAILURE() << "the failing call went unnoticed";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(rtl::ExceptionMessage(e), QStringLiteral("药房已有此药"));
    }
    // Offices in turn, each with every selected drug; the fourth call failed.
    EXPECT_EQ(calls,
              (QStringList{QStringLiteral("1@4001"), QStringLiteral("2@4001"), QStringLiteral("1@4002")}));
    EXPECT_TRUE(rtl::ModalSeam::History().isEmpty()) << "no 分配完成 after a failure";

    calls.clear();
    // Queues the Ok answer for the single box shown after a run without failure.
    rtl::ModalSeam::PushResult(QMessageBox::Ok);
    view->AssignToOffices({QStringLiteral("4001")});
    EXPECT_EQ(calls, (QStringList{QStringLiteral("1@4001"), QStringLiteral("2@4001")}));
    ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
    EXPECT_EQ(rtl::ModalSeam::History()[0].text, QStringLiteral("分配完成"));
}

TEST_F(BaseViews, OnlyPendingPriceChangesChangeAndExecutingRefreshes)
{
    auto view = View<TBaseMedChangePriceView>();
    TCustomData* data = view->ChangeData();
    struct Case
    {
        int id;
        bool changeable;
    } cases[] = {{1, true}, {2, false}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(data->Locate(QStringLiteral("ChangeID"), c.id));
        EXPECT_EQ(view->CanEdit(), c.changeable);
        EXPECT_EQ(view->CanDelete(), c.changeable);
    }
    // A new change is stamped pending whatever was typed.
    data->Table()->Append();
    data->SetAsInteger(QStringLiteral("ChangeID"), 9);
    data->SetAsString(QStringLiteral("ChangeResult"), QStringLiteral("1"));
    data->Table()->Post();
    EXPECT_EQ(data->AsString(QStringLiteral("ChangeResult")), QStringLiteral("0"));

    struct Run
    {
        int failed;
        const char* box;
    } runs[] = {{0, "价格修改执行成功！"}, {2, "价格修改执行失败！"}};
    for (const Run& r : runs) {
        SCOPED_TRACE(r.failed);
        // The base service's adapter is the one that runs the command.
        fake::TFakeDataAdapter* adapter = Adapter("OzyService_Base");
        da::TDADataParameter out;
        out.Name = QStringLiteral("RETURN_VALUE");
        out.Value = r.failed;
        // The command returns this RETURN_VALUE; 0 and 2 each lead to their own box text.
        adapter->answer = {out};
        // The fill count is taken first so the refresh after the run can be counted.
        const int fills = adapter->fillCalls;
        rtl::ModalSeam::ClearHistory();
        rtl::ModalSeam::PushResult(QMessageBox::Ok);
        view->ExecuteChanges();
        EXPECT_EQ(adapter->lastCommand, QStringLiteral("Pro_Base_Med_ChangePrice"));
        // The command is run with no input parameters.
        EXPECT_TRUE(adapter->lastInputs.empty());
        ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
        EXPECT_EQ(rtl::ModalSeam::History()[0].caption, QStringLiteral("帮助"));
        EXPECT_EQ(rtl::ModalSeam::History()[0].text, QString::fromUtf8(r.box));
        // The list is fetched again whether the run reports failure or not.
        EXPECT_EQ(adapter->fillCalls, fills + 1) << "the list is read again";
    }
}
