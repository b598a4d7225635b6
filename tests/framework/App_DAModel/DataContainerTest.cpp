/*
 * Tests the global data container against the fake-adapter fixture. SetUp gives the fixture's
 * schema three tables with fake rows and registers one logical entry for each: Drug with the
 * create parameter "dict", Order with none, and Office naming a data class that is not registered.
 * Each test reaches these entries through the container, by name in any case or by index. It then
 * makes data objects from them and checks the results against the fake adapter's counters. Schema
 * and rows must be filled before the service's adapter is first made, because the fixture's
 * factory copies them at that moment.
 */
#include "tests/framework/App_DAModel/DataFixture.h"

#include "platform/rtl/Exceptions.h"

#include <QPointer>

using da::TDADataType;
using fake::Field;

namespace {

// Adds nothing to TCustomData. Its Q_OBJECT meta-object lets the class-registry test use
// qobject_cast and the class name to confirm that the container built this type.
class TDrugData : public TCustomData
{
    Q_OBJECT
public:
    using TCustomData::TCustomData;
};

class ContainerTest : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        // Drug acts as the dictionary, keyed by Code, and the lookup test expects the labels of N
        // and T to reappear on Order's added fields. Order's DrugCode is a lookup into the
        // registered name "drug", and the spaces in "Lookup= True " are still taken as true.
        // Order's "DictMaxRecords=0" and Office's non-numeric "many" both leave their
        // "MaxRecords=100" in force.
        schema.Tables = {
            fake::Table(QStringLiteral("Drug"),
                        {Field(QStringLiteral("Code"), TDADataType::datString, 10, true),
                         [] {
                             // The lambda lets the display label be set on the Field before it
                             // goes into the initializer list.
                             auto n = Field(QStringLiteral("N"), TDADataType::datString, 20);
                             n.DisplayLabel = QStringLiteral("名称");
                             return n;
                         }(),
                         [] {
                             auto t = Field(QStringLiteral("T"), TDADataType::datWideString, 8);
                             t.DisplayLabel = QStringLiteral("类别");
                             return t;
                         }()},
                        {"DictMaxRecords=500"}),
            fake::Table(QStringLiteral("Order"),
                        {Field(QStringLiteral("OrderID"), TDADataType::datInteger, 0, true),
                         Field(QStringLiteral("DrugCode"), TDADataType::datString, 10, false,
                               {"Lookup= True ", "LookupResultFields=N;T", "LookupSource=drug"}),
                         Field(QStringLiteral("Qty"), TDADataType::datInteger)},
                        {"MaxRecords=100", "DictMaxRecords=0"}),
            fake::Table(QStringLiteral("Office"),
                        {Field(QStringLiteral("ID"), TDADataType::datString, 4, true)},
                        {"MaxRecords=100", "DictMaxRecords=many"}),
        };
        // Values follow the field order Code, N, T.
        rows[QStringLiteral("Drug")] = {
            {QStringLiteral("A1"), QStringLiteral("阿莫西林"), QStringLiteral("西药")},
            {QStringLiteral("B2"), QStringLiteral("板蓝根"), QStringLiteral("中成药")}};
        // The single order points at B2, so its lookup fields must show the second Drug row's N
        // and T.
        rows[QStringLiteral("Order")] = {{1, QStringLiteral("B2"), 3}};
        // The flag is 0, and "dict" is the create parameter that both the shared object and new
        // objects report back.
        DataContainer->RegisterData(&connection, QStringLiteral("S"), QStringLiteral("Drug"), 0,
                                    QStringLiteral("dict"));
        DataContainer->RegisterData(&connection, QStringLiteral("S"), QStringLiteral("Order"), 0, QString());
        // This overload names the data class "TNoSuchData". FindDataClass finds nothing for it, so
        // objects made for Office fall back to plain TCustomData.
        DataContainer->RegisterData(&connection, QStringLiteral("S"), QStringLiteral("Office"),
                                    QStringLiteral("TNoSuchData"), 0, QString());
    }
};

// Gives the message of an rtl::Exception, or a fixed text when nothing is thrown, so a missing
// throw shows up as a readable mismatch. Other exception types pass through to the test framework.
QString MessageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(no exception)");
}

} // namespace

// Items and operator[] return the same shared object whatever the case. Each CreateData call
// instead builds a new object, parented to the given owner and named as registered ("Drug") rather
// than as asked.
TEST_F(ContainerTest, SharedObjectsAreMadeOnceAndNamesIgnoreCase)
{
    TCustomData* shared = DataContainer->Items(QStringLiteral("DRUG"));
    EXPECT_EQ((*DataContainer)[QStringLiteral("drug")], shared);
    EXPECT_EQ(shared->CreateParam(), QVariant(QStringLiteral("dict")));

    // As a Qt parent, owner deletes a and b when it goes out of scope, so the test frees nothing
    // itself.
    QObject owner;
    TCustomData* a = DataContainer->CreateData(&owner, QStringLiteral("drug"));
    TCustomData* b = DataContainer->CreateData(&owner, QStringLiteral("Drug"));
    EXPECT_NE(a, b);
    EXPECT_NE(a, shared);
    EXPECT_EQ(a->parent(), &owner);
    EXPECT_EQ(a->LogicalName(), QStringLiteral("Drug"));
    EXPECT_EQ(a->CreateParam(), QVariant(QStringLiteral("dict")));

    // The shared dictionary is fetched once, however often its source is asked for.
    const int fills = Adapter()->fillCalls;
    EXPECT_EQ(DataContainer->GetSource(QStringLiteral("Drug")), shared->Source());
    DataContainer->GetSource(QStringLiteral("drug"));
    EXPECT_EQ(Adapter()->fillCalls, fills + 1);
    EXPECT_TRUE(shared->Table()->Active());
}

TEST_F(ContainerTest, RegistrationAndLookupFailures)
{
    // One entry for each of the three registrations made in SetUp.
    EXPECT_EQ(DataContainer->Count(), 3);
    EXPECT_EQ(MessageOf([&] {
                  DataContainer->RegisterData(&connection, QStringLiteral("S"), QStringLiteral("DRUG"), 0,
                                              QString());
              }),
              QStringLiteral("重复定义逻辑数据:DRUG"));
    // The failed duplicate, which differs from "Drug" only in case, added no entry.
    EXPECT_EQ(DataContainer->Count(), 3);
    EXPECT_EQ(MessageOf([&] { DataContainer->Items(QStringLiteral("Nope")); }),
              QStringLiteral("没有找到公共数据:Nope"));
    EXPECT_EQ(MessageOf([&] { DataContainer->CreateData(nullptr, QStringLiteral("Nope")); }),
              QStringLiteral("没有找到公共数据:Nope"));
    EXPECT_EQ(MessageOf([&] { DataContainer->GetSource(QStringLiteral("Nope")); }),
              QStringLiteral("没有找到公共数据:Nope"));
    // With three entries, the valid indexes are 0 to 2, so both -1 and 3 throw.
    for (int index : {-1, 3})
        EXPECT_EQ(MessageOf([&] { DataContainer->ItemsByIndex(index); }),
                  QStringLiteral("公共数据索引超出范围"));
    // Indexes follow registration order, so 0 is Drug, whose definition keeps the connection,
    // service and flag passed at registration.
    TDataDefinition* first = DataContainer->ItemsByIndex(0);
    EXPECT_EQ(first->LogicanName(), QStringLiteral("Drug"));
    EXPECT_EQ(first->ServiceName(), QStringLiteral("S"));
    EXPECT_EQ(first->DAClient(), &connection);
    EXPECT_EQ(first->Flag(), 0);
}

TEST_F(ContainerTest, DataClassesByNameAndUnknownNamesGiveTCustomData)
{
    // The lookup succeeds in lower case, so class names are matched ignoring case.
    RegisterDataClass(TCustomData::ClassOf<TDrugData>());
    EXPECT_EQ(FindDataClass(QStringLiteral("tdrugdata")), TCustomData::ClassOf<TDrugData>());
    EXPECT_EQ(FindDataClass(QStringLiteral("TNoSuchData")), nullptr);
    DataContainer->RegisterData(&connection, QStringLiteral("S"), QStringLiteral("Drug2"),
                                QStringLiteral("TDrugData"), 0, QString());
    // The schema copy renamed Drug2 goes in after the registration succeeded, so registering needs
    // no matching table. The copy lets the adapter describe Drug2 when the object is made.
    schema.Tables.push_back(schema.Tables[0]);
    schema.Tables.back().Name = QStringLiteral("Drug2");
    std::unique_ptr<TCustomData> drug(DataContainer->CreateData(nullptr, QStringLiteral("Drug2")));
    EXPECT_NE(qobject_cast<TDrugData*>(drug.get()), nullptr);

    // Index 2 is Office, whose unknown class is stored as TCustomData itself.
    std::unique_ptr<TCustomData> office(DataContainer->CreateData(nullptr, QStringLiteral("Office")));
    EXPECT_STREQ(office->metaObject()->className(), "TCustomData");
    EXPECT_EQ(DataContainer->ItemsByIndex(2)->DataClass(), TCustomData::ClassOf<TCustomData>());
}

TEST_F(ContainerTest, DictMaxRecordsLimitsObjectsMadeThroughTheContainer)
{
    // DictMaxRecords=500 replaces the schema's MaxRecords on the container-made object, and Open
    // passes it to the adapter.
    std::unique_ptr<TCustomData> drug(DataContainer->CreateData(nullptr, QStringLiteral("Drug")));
    EXPECT_EQ(drug->MaxRecords(), 500);
    drug->Open();
    EXPECT_EQ(Adapter()->lastMaxRecords, 500);
    // 0 or a non-number leave the schema's "MaxRecords".
    std::unique_ptr<TCustomData> order(DataContainer->CreateData(nullptr, QStringLiteral("Order")));
    EXPECT_EQ(order->MaxRecords(), 100);
    std::unique_ptr<TCustomData> office(DataContainer->CreateData(nullptr, QStringLiteral("office")));
    EXPECT_EQ(office->MaxRecords(), 100);
    // Made directly, the object keeps the schema's value.
    EXPECT_EQ(Data(QStringLiteral("Drug"))->MaxRecords(), -1);
}

TEST_F(ContainerTest, LookupFieldsComeFromTheSharedDictionary)
{
    // Order has three schema fields, and LookupResultFields=N;T adds DrugCode_N and DrugCode_T
    // right after DrugCode, giving five. Each added field takes the label, type and size of the
    // dictionary field it shows. KeyFields DrugCode is matched against the dictionary's key Code.
    auto order = Data(QStringLiteral("Order"));
    da::TDADataTable* t = order->Table();
    ASSERT_EQ(t->FieldCount(), 5);
    QStringList names;
    for (int i = 0; i < t->FieldCount(); ++i)
        names << t->Fields(i)->Name();
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("OrderID,DrugCode,DrugCode_N,DrugCode_T,Qty"));
    da::TDAField* n = t->FieldByName(QStringLiteral("DrugCode_N"));
    da::TDAField* type = t->FieldByName(QStringLiteral("DrugCode_T"));
    EXPECT_TRUE(n->Lookup());
    EXPECT_EQ(n->DisplayLabel(), QStringLiteral("名称"));
    EXPECT_EQ(type->DisplayLabel(), QStringLiteral("类别"));
    EXPECT_EQ(type->DataType(), TDADataType::datWideString);
    EXPECT_EQ(type->Size(), 8);
    EXPECT_EQ(n->KeyFields(), QStringLiteral("DrugCode"));
    EXPECT_EQ(n->LookupKeyFields(), QStringLiteral("Code"));
    EXPECT_EQ(n->LookupSource(), DataContainer->Items(QStringLiteral("Drug"))->Source());
    EXPECT_EQ(order->KeyFieldNames(), QStringLiteral("OrderID")) << "added fields are not enumerated";

    // Filling the shared dictionary before Order opens lets B2 resolve to the second Drug row.
    DataContainer->GetSource(QStringLiteral("Drug"));
    order->Open();
    EXPECT_EQ(order->AsString(QStringLiteral("DrugCode_N")), QStringLiteral("板蓝根"));
    EXPECT_EQ(order->AsString(QStringLiteral("DrugCode_T")), QStringLiteral("中成药"));
}

TEST(DataModelStartup, TheUnitMakesAndFreesTheContainer)
{
    // The container pointer is saved and nulled so the startup routine can be seen to create an
    // empty container and the shutdown routine to free it and null the pointer. The pointer is
    // restored afterwards.
    TDataContainer* saved = DataContainer;
    DataContainer = nullptr;
    InitializeApp_DAModel();
    ASSERT_NE(DataContainer, nullptr);
    EXPECT_EQ(DataContainer->Count(), 0);
    FinalizeApp_DAModel();
    EXPECT_EQ(DataContainer, nullptr);
    DataContainer = saved;
    EXPECT_EQ(DataConnection, nullptr) << "the shell sets it";
    EXPECT_EQ(DataExportWizard, nullptr);
    EXPECT_EQ(DataImportWizard, nullptr);
}

#include "DataContainerTest.moc"
