// The base-data module's data classes over a data service that answers from memory: the
// registrations, the statistic-type ID rule, the item levels, prices, sign and active items,
// the chargeable-item and catalogue searches and the insurance mappings.

#include "tests/framework/App_DAModel/DataFixture.h"

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Base/core/BaseGYB.h"
#include "client/OzyClient_Base/core/BaseItems.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_GYB/GYBBaseDict.h"
#include "client/OzyClient_GYB/OzyClient_GYB.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"

using da::TDADataType;
using da::TDatasetState;
using fake::Field;

namespace {

// The one-letter text that Make hands to every data object it builds, in the constructor slot that
// follows the connection.
const QString S = QStringLiteral("S");

// Parses the decimal text of a case table into a currency value, so expected prices are written as
// they read and compared as currency values rather than as floating point.
rtl::Currency Money(const char* text)
{
    return rtl::Currency::Parse(QString::fromLatin1(text));
}

// Fills the fixture's schema with six tables and their rows. Each data object built by Make is
// answered from these in memory, and the adapter's fill and apply counters let a test count the
// requests it caused.
class BaseData : public DataFixture
{
protected:
    void SetUp() override
    {
        // The base setup runs first so the schema and rows it provides exist before they are
        // filled here.
        DataFixture::SetUp();
        const auto money = [](const char* name) {
            return Field(QString::fromLatin1(name), TDADataType::datCurrency);
        };
        // These five columns are shared by both item tables; the order of the row values below
        // follows them: FeeID, FeeSign, FeeName, StatTypeID, StopSign.
        std::vector<da::TDASchemaField> items = {
            Field(QStringLiteral("FeeID"), TDADataType::datInteger, 0, true),
            Field(QStringLiteral("FeeSign"), TDADataType::datInteger),
            Field(QStringLiteral("FeeName"), TDADataType::datString, 40),
            Field(QStringLiteral("StatTypeID"), TDADataType::datString, 20),
            Field(QStringLiteral("StopSign"), TDADataType::datString, 1)};
        // The medicine table gets all seven currency inputs and results of the price derivation.
        // PricesFollowEveryChangeOfTheirInputs relies on this table having them all.
        std::vector<da::TDASchemaField> priced = items;
        for (const char* name : {"InPrice", "AddRatio", "Price", "CRatio", "CPrice", "HRatio", "HPrice"})
            priced.push_back(money(name));
        // The plain table lacks InPrice, AddRatio, HRatio and HPrice.
        // ATableWithoutAMarkUpHasNoPriceHooks relies on this to find no price hooks on it.
        std::vector<da::TDASchemaField> unpriced = items;
        unpriced.push_back(money("Price"));
        unpriced.push_back(money("CRatio"));
        unpriced.push_back(money("CPrice"));

        // The clinic search table takes text, clin and recType; the catalogue takes sign, statType
        // and text. The same text parameter is copied into both tables.
        da::TDASchemaParam text, clin, recType, sign, statType;
        text.Name = QStringLiteral("FilterText");
        clin.Name = QStringLiteral("ClinID");
        recType.Name = QStringLiteral("RecTypeID");
        sign.Name = QStringLiteral("FilterSign");
        statType.Name = QStringLiteral("StatTypeID");
        // All five are strings, even ClinID and FilterSign, so the tests compare the values sent
        // as text, such as "42" and "1".
        for (auto* p : {&text, &clin, &recType, &sign, &statType})
            p->DataType = TDADataType::datString;

        // The order of this list matters: the parameters below are attached by index.
        schema.Tables = {
            fake::Table(QStringLiteral("Base_StatType"),
                        {Field(QStringLiteral("StatTypeID"), TDADataType::datString, 20, true),
                         Field(QStringLiteral("StatTypeName"), TDADataType::datString, 40)}),
            fake::Table(QStringLiteral("Base_ItemMedicine"), priced),
            fake::Table(QStringLiteral("Base_ItemPlain"), unpriced),
            fake::Table(QStringLiteral("Pro_Clin_FeeItem"),
                        {Field(QStringLiteral("FeeID"), TDADataType::datInteger, 0, true),
                         Field(QStringLiteral("FeeName"), TDADataType::datString, 40)},
                        {"FilterMinLen=2"}),
            fake::Table(QStringLiteral("Pro_Base_FeeGYB"),
                        {Field(QStringLiteral("YBFeeID"), TDADataType::datString, 20, true),
                         Field(QStringLiteral("YBFeeName"), TDADataType::datString, 40)},
                        {"FilterMinLen=3"}),
            fake::Table(QStringLiteral("GYB_Base_FeeMapping"),
                        {Field(QStringLiteral("MapID"), TDADataType::datInteger, 0, true),
                         Field(QStringLiteral("FeeID"), TDADataType::datInteger),
                         Field(QStringLiteral("YBFeeID"), TDADataType::datString, 20),
                         Field(QStringLiteral("MapSign"), TDADataType::datInteger),
                         Field(QStringLiteral("StopSign"), TDADataType::datInteger)}),
        };
        // Index 3 is Pro_Clin_FeeItem and index 4 is Pro_Base_FeeGYB. Inserting or moving a table
        // above would attach these parameters to the wrong table.
        schema.Tables[3].Params = {text, clin, recType};
        schema.Tables[4].Params = {sign, statType, text};
        // Both item tables get the same six rows. FeeIDs 1–3 carry sign 1 and 4–6 sign 2. Their
        // StatTypeIDs of two, four and six characters drive the level test. The StopSigns "0", "3"
        // and "7" under each sign drive the active-item test.
        for (const char* name : {"Base_ItemMedicine", "Base_ItemPlain"})
            rows[QString::fromLatin1(name)] = {
                {1, 1, QStringLiteral("在用药"), QStringLiteral("0102"), QStringLiteral("0")},
                {2, 1, QStringLiteral("暂停药"), QStringLiteral("01"), QStringLiteral("3")},
                {3, 1, QStringLiteral("停用药"), QStringLiteral("010203"), QStringLiteral("7")},
                {4, 2, QStringLiteral("在用项目"), QStringLiteral("0201"), QStringLiteral("0")},
                {5, 2, QStringLiteral("停用项目"), QStringLiteral("0201"), QStringLiteral("3")},
                {6, 2, QStringLiteral("停药码项目"), QStringLiteral("0201"), QStringLiteral("7")},
            };
        // The columns are MapID, FeeID, YBFeeID, MapSign and StopSign. Fee 1 has one mapping for
        // each of the (MapSign, StopSign) pairs (0,0), (1,0) and (1,1). Fee 4 has a single
        // mapping, and fee 2 has none.
        rows[QStringLiteral("GYB_Base_FeeMapping")] = {
            {1, 1, QStringLiteral("YB001"), 0, 0},
            {2, 1, QStringLiteral("YB002"), 1, 0},
            {3, 1, QStringLiteral("YB003"), 1, 1},
            {4, 4, QStringLiteral("YB100"), 0, 0},
        };
        // This single statistic type is the list source that the level lookup fields name.
        rows[QStringLiteral("Base_StatType")] = {{QStringLiteral("01"), QStringLiteral("西药")}};
    }

    // The logical name picks which schema table answers, so
    // Make<TcdBaseHospFeeItem>("Pro_Clin_FeeItem") reuses the clinic table's parameters and
    // minimum length. The object has no owner and uses the fixture's connection.
    template <class T> std::unique_ptr<T> Make(const QString& logicalName)
    {
        return std::make_unique<T>(nullptr, &connection, S, logicalName);
    }
    // Walks the rows from First to Eof and collects one integer field in row order. It leaves the
    // cursor at Eof, and it returns an empty list when there are no rows.
    static QList<int> Keys(TCustomData* data, const QString& field = QStringLiteral("FeeID"))
    {
        QList<int> keys;
        for (data->First(); !data->Eof(); data->Next())
            keys << data->AsInteger(field);
        return keys;
    }
};

// ---------------------------------------------------------------------------------------------

TEST_F(BaseData, RegistrationHoldsTheSixtyTwoDefinitionsInOrder)
{
    // RegisterBaseData takes its client from the global OzyConnection, and the loop checks
    // DAClient() against the fixture's connection. The global is swapped in only for the call and
    // restored right after, because the definitions already hold the pointer.
    TDataConnection* saved = OzyConnection;
    OzyConnection = &connection;
    TDataContainer container;
    RegisterBaseData(&container);
    OzyConnection = saved;

    // There are 42 dictionary names, and they must come first. Together with the 20 base names
    // below they make the 62 asserted.
    const QStringList dict = {
        "D_Certificate",  "D_MarryState",       "D_Nation",         "D_National",
        "D_Occupation",   "D_Position",         "D_Profession",     "D_ProTitle",
        "D_Relation",     "D_SexType",          "D_Source",         "D_BloodType",
        "D_DrugAllergic", "D_DrugUse",          "D_DrugDoseRatio",  "D_Frequency",
        "D_IllnessState", "D_LookAfterLevel",   "D_Sickness",       "D_ICD10",
        "D_Operation",    "D_AnesthesiaMethod", "D_Decoction",      "D_Footer",
        "D_GroupType",    "D_MFactory",         "D_MOrigin",        "D_MPackageUnit",
        "D_MPlace",       "D_MProperty",        "D_MShape",         "D_MSupply",
        "D_MSource",      "D_MatType",          "D_AgreementUnit",  "D_AgreementDiscount",
        "D_PayType",      "D_ClinPayType",      "D_HospPrepayType", "D_HospFeeType",
        "D_IncomeType",   "D_PatientType"};
    // The base names follow the dictionaries, so definition i is matched with base[i - 42].
    const QStringList base = {"Base_StatType",       "Base_FeeStatType",       "Base_RecipeType",
                              "Base_FeeInfo",        "Base_FeeMedicine",       "Base_FeeTreatment",
                              "Base_FeeMedicineYB",  "Base_FeeTreatmentYB",    "Base_ItemInfo",
                              "Base_MaterialInfo",   "Base_MatStockInOutItem", "Pro_Clin_FeeItem",
                              "Pro_Hosp_FeeItem",    "Base_StockInOutType",    "Base_StockInOutTypeOffice",
                              "Base_StockInOutItem", "Base_RecipeGroupMaster", "Base_RecipeGroupDetail",
                              "Base_FeeGroupMaster", "Base_FeeGroupDetail"};
    // The definitions whose class is not the business base class, and the one create parameter.
    const QMap<QString, QString> classes = {{"D_ICD10", "TcdBaseICD10"},
                                            {"D_Operation", "TcdBaseICD9"},
                                            {"D_AgreementDiscount", "TCustomData"},
                                            {"D_HospPrepayType", "TCustomData"},
                                            {"D_HospFeeType", "TCustomData"},
                                            {"Base_StatType", "TcdBaseStatType"},
                                            {"Base_RecipeType", "TcdBaseRecipeType"},
                                            {"Base_MaterialInfo", "TCustomData"},
                                            {"Base_StockInOutType", "TCustomData"},
                                            {"Base_StockInOutTypeOffice", "TCustomData"},
                                            {"Base_StockInOutItem", "TCustomData"},
                                            {"Base_MatStockInOutItem", "TCustomData"},
                                            {"Pro_Clin_FeeItem", "TcdBaseClinFeeItem"},
                                            {"Pro_Hosp_FeeItem", "TcdBaseHospFeeItem"}};

    // This is an ASSERT, so a wrong count stops the test before the loop indexes past the end of
    // either list.
    ASSERT_EQ(container.Count(), 62);
    for (int i = 0; i < container.Count(); ++i) {
        const TDataDefinition* d = container.ItemsByIndex(i);
        // Indexes 0–41 are dictionaries on OzyService_Dict; the rest are base tables on
        // OzyService_Base.
        const bool isDict = i < dict.size();
        SCOPED_TRACE(d->LogicanName().toStdString());
        EXPECT_EQ(d->LogicanName(), isDict ? dict[i] : base[i - dict.size()]);
        EXPECT_EQ(d->ServiceName(),
                  isDict ? QStringLiteral("OzyService_Dict") : QStringLiteral("OzyService_Base"));
        EXPECT_EQ(d->Flag(), 0);
        EXPECT_EQ(d->DAClient(), &connection);
        // Any name missing from the classes map is expected to use TOzyData.
        EXPECT_EQ(d->DataClass()->ClassName, classes.value(d->LogicanName(), QStringLiteral("TOzyData")));
        // Only Base_MatStockInOutItem carries a create parameter; every other definition's
        // parameter converts to an empty string.
        EXPECT_EQ(rtl::VarToStr(d->CreateParam()),
                  d->LogicanName() == QStringLiteral("Base_MatStockInOutItem")
                      ? QStringLiteral("bmi.MaterialID = 1")
                      : QString());
    }
    // Registering the same names again must throw, and the count check after it shows that nothing
    // was added before the throw.
    EXPECT_THROW(RegisterBaseData(&container), rtl::Exception);
    EXPECT_EQ(container.Count(), 62);
}

TEST_F(BaseData, TheInsuranceRegistrationHoldsTheCatalogueThenTheThirtySixDictionariesInOrder)
{
    // The same swap of the global connection as in the base registration, restored right after the
    // call.
    TDataConnection* saved = OzyConnection;
    OzyConnection = &connection;
    TDataContainer container;
    RegisterGYBData(&container);
    OzyConnection = saved;

    // One catalogue followed by 36 dictionaries gives 37 names. The position in this list is the
    // expected order.
    const QStringList names = {
        "Pro_Base_FeeGYB", "d_acct_used_flag",  "d_adm_cond_type", "d_adm_way",        "d_admdvs",
        "d_base_dict",     "d_birctrl_type",    "d_caty",          "d_clr_type",       "d_cop_flag",
        "d_cvlserv_flag",  "d_diag_type",       "d_dscg_way",      "d_fixmedins_type", "d_fund_pay_type",
        "d_gend",          "d_hi_type",         "d_insutype",      "d_latechb_flag",   "d_maindiag_flag",
        "d_matn_type",     "d_mdtrt_cert_type", "d_med_type",      "d_med_type_clin",  "d_med_type_hosp",
        "d_med_use_flag",  "d_mid_setl_flag",   "d_naty",          "d_ntly",           "d_patn_rlts",
        "d_pret_flag",     "d_psn_cert_type",   "d_psn_idet_type", "d_psn_insu_stas",  "d_psn_setlway",
        "d_psn_type",      "d_psn_type_lv"};
    // Only these two definitions differ from the TOzyData default.
    const QMap<QString, QString> classes = {{"Pro_Base_FeeGYB", "TcdBaseFeeGYB"},
                                            {"d_base_dict", "TcdGYBBaseDict"}};
    // Asserted so that names[i] in the loop stays in range.
    ASSERT_EQ(container.Count(), names.size());
    for (int i = 0; i < container.Count(); ++i) {
        const TDataDefinition* d = container.ItemsByIndex(i);
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(d->LogicanName(), names[i]);
        EXPECT_EQ(d->ServiceName(), QStringLiteral("OzyService_GYB"));
        EXPECT_EQ(d->DAClient(), &connection);
        EXPECT_EQ(d->Flag(), 0);
        EXPECT_EQ(d->DataClass()->ClassName, classes.value(names[i], QStringLiteral("TOzyData")));
        EXPECT_EQ(rtl::VarToStr(d->CreateParam()), QString());
    }
    // A second registration must throw and leave the 37 definitions as they were.
    EXPECT_THROW(RegisterGYBData(&container), rtl::Exception);
    EXPECT_EQ(container.Count(), names.size());
}

// The whole code table is searched on the server with the text as typed, however short the
// table's "FilterMinLen" would want it: one request each; an empty text lists every code again.
TEST_F(BaseData, TheCodeTableSearchesTheServerWithEveryTypedText)
{
    // This table exists only in this test. It declares a minimum length of 3, yet "g" and "ge"
    // must still go out.
    da::TDASchemaParam text;
    text.Name = QStringLiteral("FilterText");
    text.DataType = TDADataType::datString;
    schema.Tables.push_back(fake::Table(QStringLiteral("d_base_dict"),
                                        {Field(QStringLiteral("type"), TDADataType::datString, 40, true),
                                         Field(QStringLiteral("value"), TDADataType::datString, 40, true),
                                         Field(QStringLiteral("label"), TDADataType::datString, 200)},
                                        {"FilterMinLen=3"}));
    schema.Tables.back().Params = {text};
    auto dict = Make<TcdGYBBaseDict>(QStringLiteral("d_base_dict"));
    dict->Open();
    for (const char* typed : {"g", "ge", "gen", ""}) {
        SCOPED_TRACE(typed);
        // The fill counter is read before each call, so each case counts only the requests its own
        // filter made.
        const int fills = Adapter()->fillCalls;
        dict->DoServerFilter(QString::fromLatin1(typed));
        EXPECT_EQ(Adapter()->fillCalls - fills, 1);
        // The text must arrive unchanged, and the empty text must arrive as an empty string.
        EXPECT_EQ(Adapter()->lastParams.FindParam(QStringLiteral("FilterText"))->Value.toString(),
                  QString::fromLatin1(typed));
    }
}

// ---------------------------------------------------------------------------------------------

TEST_F(BaseData, StatisticTypeIDsAreCodedTwoCharactersPerLevel)
{
    // Each case gives an ID, its expected parent and whether Post succeeds. The parent is the ID
    // less its last two characters, for example "010203" gives "0102". Odd lengths and the empty
    // ID are refused, but a parent is still computed: "012" gives "0" and "1" gives "".
    struct Case
    {
        const char* id;
        const char* parent;
        bool posts;
    } cases[] = {
        {"01", "", true}, {"0102", "01", true}, {"010203", "0102", true},
        {"", "", false},  {"1", "", false},     {"012", "0", false},
    };
    auto data = Make<TcdBaseStatType>(QStringLiteral("Base_StatType"));
    data->Open();
    // ParentID is not in the Base_StatType schema. The class adds it as the first column, which
    // the index 0 check confirms.
    da::TDAField* parent = data->FieldByName(QStringLiteral("ParentID"));
    EXPECT_EQ(data->Table()->IndexOfField(parent), 0);
    EXPECT_TRUE(parent->Calculated());
    EXPECT_FALSE(parent->Visible());
    EXPECT_TRUE(parent->ReadOnly());
    EXPECT_EQ(parent->Size(), 8);
    EXPECT_EQ(parent->DisplayLabel(), QStringLiteral("上级ID"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        EXPECT_EQ(TcdBaseStatType::ParentIDOf(id), QString::fromLatin1(c.parent));
        // Each case starts a fresh row. ParentID must already follow the ID before Post is tried.
        data->Table()->Append();
        data->SetAsString(QStringLiteral("StatTypeID"), id);
        EXPECT_EQ(data->AsString(QStringLiteral("ParentID")), QString::fromLatin1(c.parent));
        if (c.posts) {
            EXPECT_NO_THROW(data->Table()->Post());
            EXPECT_EQ(data->Table()->State(), TDatasetState::dsBrowse);
            continue;
        }
        // A refused Post must raise rtl::Exception with this message. ADD_FAILURE reports a Post
        // that went through instead.
        try {
            data->Table()->Post();
            ADD_FAILURE() << "posted";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(rtl::ExceptionMessage(e), QStringLiteral("科目ID必须按2位一级进行编码"));
        }
        // The refused row stays in insert. Cancel drops it so that the next case's Append starts
        // clean.
        EXPECT_EQ(data->Table()->State(), TDatasetState::dsInsert) << "the row stays in edit";
        data->Table()->Cancel();
    }
}

TEST_F(BaseData, ItemLevelsFollowTheHiddenStatisticType)
{
    auto data = Make<TcdBaseItemInfo>(QStringLiteral("Base_ItemMedicine"));
    // Sign 1 with all rows, so FeeID 3 is present even though its StopSign makes it inactive.
    data->OpenItems(1, false);
    da::TDADataTable* t = data->Table();
    // The three level fields are expected directly after the hidden StatTypeID, at at+1 to at+3.
    const int at = t->IndexOfField(t->FieldByName(QStringLiteral("StatTypeID")));
    EXPECT_FALSE(t->FieldByName(QStringLiteral("StatTypeID"))->Visible());
    const char* const labels[] = {"一级科目", "二级科目", "三级科目"};
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        da::TDAField* f = t->Fields(at + level);
        EXPECT_EQ(f->Name(), QStringLiteral("StTypeID%1").arg(level));
        EXPECT_TRUE(f->Calculated());
        EXPECT_EQ(f->Size(), 6);
        EXPECT_EQ(f->DisplayLabel(), QString::fromUtf8(labels[level - 1]));
        const da::TDAAttributes& a = f->CustomAttributes();
        EXPECT_EQ(a.Values(QStringLiteral("Properties")), QStringLiteral("LookupComboBox"));
        EXPECT_EQ(a.Values(QStringLiteral("Properties.ListSource")), QStringLiteral("Base_StatType"));
        EXPECT_EQ(a.Values(QStringLiteral("Properties.ListFieldNames")),
                  QStringLiteral("StatTypeID;StatTypeName"));
        EXPECT_EQ(a.Values(QStringLiteral("Properties.ListFieldIndex")), QStringLiteral("1"));
        EXPECT_EQ(a.Values(QStringLiteral("IME.DictName")), QStringLiteral("Base_StatType"));
        EXPECT_EQ(a.Values(QStringLiteral("IME.SetValueField")), QStringLiteral("StatTypeID"));
        // Only the first level starts a layer; levels 2 and 3 have no BeginsLayer value.
        EXPECT_EQ(a.Values(QStringLiteral("BeginsLayer")), level == 1 ? QStringLiteral("True") : QString());
    }
    // Level n shows the first 2n characters of the StatTypeID, or nothing when the ID is shorter.
    // For example, "0102" gives "01", "0102" and "".
    struct Case
    {
        int feeID;
        const char* levels[3];
    } cases[] = {
        {1, {"01", "0102", ""}},
        {2, {"01", "", ""}},
        {3, {"01", "0102", "010203"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(data->Locate(QStringLiteral("FeeID"), c.feeID));
        for (int level = 1; level <= 3; ++level)
            EXPECT_EQ(data->AsString(QStringLiteral("StTypeID%1").arg(level)),
                      QString::fromLatin1(c.levels[level - 1]))
                << c.feeID << " level " << level;
    }
    // A changed statistic type shows at once in the edited row.
    data->Locate(QStringLiteral("FeeID"), 2);
    data->Table()->Edit();
    // Setting StatTypeID is enough to update the level fields: "0301" shows at level 2 before any
    // Post.
    data->SetAsString(QStringLiteral("StatTypeID"), QStringLiteral("0301"));
    EXPECT_EQ(data->AsString(QStringLiteral("StTypeID2")), QStringLiteral("0301"));
    // Cancel leaves the stored row 2 as it was.
    data->Table()->Cancel();
}

TEST_F(BaseData, ActiveItemsLeaveOutTheStopCodeOfTheirSign)
{
    // Under sign 1 the active list drops FeeID 3, whose StopSign is "7", and keeps 2 with "3".
    // Under sign 2 it drops 5, whose StopSign is "3", and keeps 6 with "7".
    struct Case
    {
        int sign;
        bool activeOnly;
        QList<int> keys;
    } cases[] = {
        {1, true, {1, 2}}, // "3" is no stop code for drugs
        {1, false, {1, 2, 3}},
        {2, true, {4, 6}}, // nor "7" for treatments
        {2, false, {4, 5, 6}},
    };
    // One object is reopened for every case. FeeSign() and ShowsAll() must reflect the latest
    // OpenItems, not the first.
    auto data = Make<TcdBaseItemInfo>(QStringLiteral("Base_ItemMedicine"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sign << (c.activeOnly ? " active" : " all"));
        data->OpenItems(c.sign, c.activeOnly);
        EXPECT_EQ(Keys(data.get()), c.keys);
        EXPECT_EQ(data->FeeSign(), c.sign);
        EXPECT_EQ(data->ShowsAll(), !c.activeOnly);
    }
}

TEST_F(BaseData, NewRowsTakeTheSignTheListWasOpenedWith)
{
    for (int sign : {1, 2}) {
        // A fresh object for each sign, so the sign comes only from its own OpenItems.
        auto data = Make<TcdBaseItemInfo>(QStringLiteral("Base_ItemMedicine"));
        data->OpenItems(sign, true);
        data->Table()->Append();
        data->SetAsInteger(QStringLiteral("FeeID"), 100 + sign);
        // The 9 set by hand is overwritten on Post: row 101 ends with sign 1 and row 102 with sign
        // 2.
        data->SetAsInteger(QStringLiteral("FeeSign"), 9);
        data->SetAsString(QStringLiteral("StopSign"), QStringLiteral("0"));
        data->Table()->Post();
        EXPECT_EQ(data->AsInteger(QStringLiteral("FeeSign")), sign);
    }
    // Opened without a sign, a row keeps what it was given.
    auto data = Make<TcdBaseItemInfo>(QStringLiteral("Base_ItemMedicine"));
    // A plain Open with no OpenItems gives the list no sign, so the 2 set below is kept.
    data->Open();
    data->Table()->Append();
    data->SetAsInteger(QStringLiteral("FeeID"), 200);
    data->SetAsInteger(QStringLiteral("FeeSign"), 2);
    data->Table()->Post();
    EXPECT_EQ(data->AsInteger(QStringLiteral("FeeSign")), 2);
}

TEST_F(BaseData, PricesFollowEveryChangeOfTheirInputs)
{
    // The cases expect Price = InPrice × AddRatio when AddRatio is at most 2, and InPrice +
    // AddRatio above 2 (10 and 3 give 13). CPrice and HPrice are Price divided by their ratio,
    // kept to four places (1 / 3 gives 0.3333). A CRatio of 0 comes back as 1, and half-way
    // results round to even.
    struct Case
    {
        const char* inPrice;
        const char* addRatio;
        const char* cRatio;
        const char* hRatio;
        const char* price;
        const char* cPrice;
        const char* hPrice;
        const char* cRatioAfter;
    } cases[] = {
        {"10", "1.25", "1", "1", "12.5", "12.5", "12.5", "1"},
        {"10", "3", "1", "1", "13", "13", "13", "1"},
        {"10", "2", "1", "1", "20", "20", "20", "1"}, // exactly 2 is a factor
        {"10", "1.25", "0", "5", "12.5", "12.5", "2.5", "1"},
        {"1", "1", "3", "1", "1", "0.3333", "1", "3"},
        {"0.0001", "1.5", "1", "1", "0.0002", "0.0002", "0.0002", "1"}, // 0.00015 to even
        {"0.0003", "1.5", "1", "1", "0.0004", "0.0004", "0.0004", "1"}, // 0.00045 to even
    };
    auto data = Make<TcdBaseItemInfo>(QStringLiteral("Base_ItemMedicine"));
    data->OpenItems(1, false);
    // The medicine table has every price input, so the price hooks are attached.
    EXPECT_TRUE(data->PricesHooked());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inPrice << " x " << c.addRatio << " / " << c.cRatio);
        // Every case edits FeeID 1 again, starting from what the previous case posted.
        ASSERT_TRUE(data->Locate(QStringLiteral("FeeID"), 1));
        data->Table()->Edit();
        // Each input alone derives the prices; the last one set decides.
        data->SetAsCurrency(QStringLiteral("HRatio"), Money(c.hRatio));
        data->SetAsCurrency(QStringLiteral("CRatio"), Money(c.cRatio));
        data->SetAsCurrency(QStringLiteral("AddRatio"), Money(c.addRatio));
        data->SetAsCurrency(QStringLiteral("InPrice"), Money(c.inPrice));
        EXPECT_EQ(data->AsCurrency(QStringLiteral("Price")), Money(c.price));
        EXPECT_EQ(data->AsCurrency(QStringLiteral("CPrice")), Money(c.cPrice));
        EXPECT_EQ(data->AsCurrency(QStringLiteral("HPrice")), Money(c.hPrice));
        // A zero CRatio is replaced by 1, so CPrice equals Price: in the fourth case both are
        // 12.5.
        EXPECT_EQ(data->AsCurrency(QStringLiteral("CRatio")), Money(c.cRatioAfter));
        data->Table()->Post();
        // Post keeps the derived price instead of recomputing it to something else.
        EXPECT_EQ(data->AsCurrency(QStringLiteral("Price")), Money(c.price));
    }
    // A price typed by hand stays while the inputs stay.
    data->Table()->Edit();
    // A price typed by hand followed by a change to FeeName, which is not a price input, must
    // survive Post as 99.
    data->SetAsCurrency(QStringLiteral("Price"), Money("99"));
    data->SetAsString(QStringLiteral("FeeName"), QStringLiteral("改名"));
    data->Table()->Post();
    EXPECT_EQ(data->AsCurrency(QStringLiteral("Price")), Money("99"));
}

TEST_F(BaseData, ANewItemIsNeverSavedWithARatioOfZero)
{
    auto data = Make<TcdBaseItemInfo>(QStringLiteral("Base_ItemMedicine"));
    data->OpenItems(1, false);
    data->Table()->Append();
    // Only FeeID and StopSign are given; every ratio is left empty.
    data->SetAsInteger(QStringLiteral("FeeID"), 300);
    data->SetAsString(QStringLiteral("StopSign"), QStringLiteral("0"));
    data->Table()->Post();
    // Post fills both ratios with 1, so CPrice and Price come out equal.
    EXPECT_EQ(data->AsCurrency(QStringLiteral("CRatio")), Money("1"));
    EXPECT_EQ(data->AsCurrency(QStringLiteral("HRatio")), Money("1"));
    EXPECT_EQ(data->AsCurrency(QStringLiteral("CPrice")), data->AsCurrency(QStringLiteral("Price")));
}

TEST_F(BaseData, ATableWithoutAMarkUpHasNoPriceHooks)
{
    // Base_ItemPlain lacks the mark-up inputs, so no price hooks are attached.
    auto data = Make<TcdBaseItemInfo>(QStringLiteral("Base_ItemPlain"));
    data->OpenItems(1, false);
    EXPECT_FALSE(data->PricesHooked());
    data->Locate(QStringLiteral("FeeID"), 1);
    data->Table()->Edit();
    data->SetAsCurrency(QStringLiteral("Price"), Money("8"));
    // Without hooks, neither the Price of 8 nor the zero CRatio derives anything: CRatio stays 0
    // and CPrice stays 0.
    data->SetAsCurrency(QStringLiteral("CRatio"), Money("0"));
    data->Table()->Post();
    EXPECT_EQ(data->AsCurrency(QStringLiteral("CRatio")), Money("0"));
    EXPECT_EQ(data->AsCurrency(QStringLiteral("CPrice")), Money("0"));
}

// ---------------------------------------------------------------------------------------------

TEST_F(BaseData, SearchesSendOneRequestPerTypedChangeLongEnough)
{
    // Typed one character at a time: "a" is below "FilterMinLen" 2, clearing always goes out.
    struct Case
    {
        const char* typed;
        int requests;
    } cases[] = {{"a", 0}, {"ab", 1}, {"abc", 1}, {"a'b", 1}, {"", 1}};
    auto clin = Make<TcdBaseClinFeeItem>(QStringLiteral("Pro_Clin_FeeItem"));
    // The hospital class is built over the clinic table, so both classes see the same parameters
    // and minimum length.
    auto hosp = Make<TcdBaseHospFeeItem>(QStringLiteral("Pro_Clin_FeeItem"));
    for (TCustomData* data : {static_cast<TCustomData*>(clin.get()), static_cast<TCustomData*>(hosp.get())}) {
        data->Open();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            const int fills = Adapter()->fillCalls;
            data->DoServerFilter(QString::fromLatin1(c.typed));
            EXPECT_EQ(Adapter()->fillCalls - fills, c.requests);
            // FilterText is checked only when a request went out, because lastParams otherwise
            // still holds an earlier request.
            if (c.requests > 0) {
                EXPECT_EQ(Adapter()->lastParams.FindParam(QStringLiteral("FilterText"))->Value.toString(),
                          QString::fromLatin1(c.typed));
            }
        }
    }
}

TEST_F(BaseData, SearchSettingsGoOutWithTheNextOpen)
{
    auto data = Make<TcdBaseClinFeeItem>(QStringLiteral("Pro_Clin_FeeItem"));
    data->Open();
    data->DoServerFilter(QStringLiteral("abc"));
    const int fills = Adapter()->fillCalls;

    // Changing the clinic ID closes the table and sends nothing. The typed text is still held in
    // the parameters until the next open.
    SetFeeItemClinID(data.get(), 42);
    EXPECT_FALSE(data->Table()->Active());
    EXPECT_EQ(Adapter()->fillCalls, fills) << "nothing is sent until the next open";
    EXPECT_EQ(data->ParamValue(QStringLiteral("FilterText")).toString(), QStringLiteral("abc"));

    data->Open();
    // A second setting closes the reopened table again. ClinID must survive it and go out together
    // with RecTypeID.
    SetFeeItemRecTypeID(data.get(), QStringLiteral("21"));
    EXPECT_FALSE(data->Table()->Active());
    data->Open();
    const da::TDAParams& sent = Adapter()->lastParams;
    EXPECT_EQ(sent.FindParam(QStringLiteral("ClinID"))->Value.toString(), QStringLiteral("42"));
    EXPECT_EQ(sent.FindParam(QStringLiteral("RecTypeID"))->Value.toString(), QStringLiteral("21"));
    // The text goes out empty with these settings, although it still read "abc" right after the
    // first setting.
    EXPECT_EQ(sent.FindParam(QStringLiteral("FilterText"))->Value.toString(), QString());
}

TEST_F(BaseData, CatalogueSettingsEmptyTheTextAndClose)
{
    auto data = Make<TcdBaseFeeGYB>(QStringLiteral("Pro_Base_FeeGYB"));
    data->Open();
    // "FilterMinLen" 3 counts bytes of the server's code page: two Chinese characters are four.
    struct Case
    {
        QString typed;
        int requests;
    } cases[] = {{QStringLiteral("阿"), 0},
                 {QStringLiteral("阿莫"), 1},
                 {QStringLiteral("ab"), 0},
                 {QStringLiteral("abc"), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const int fills = Adapter()->fillCalls;
        data->DoServerFilter(c.typed);
        EXPECT_EQ(Adapter()->fillCalls - fills, c.requests);
    }

    // The filter sign closes the table, like the clinic settings do.
    SetFeeGYBFilterSign(data.get(), 1);
    EXPECT_FALSE(data->Table()->Active());
    data->Open();
    data->DoServerFilter(QStringLiteral("xyz"));
    // Setting the statistic type drops the "xyz" typed before it, and the sign set earlier
    // survives this second setting.
    SetFeeGYBStatType(data.get(), QStringLiteral("0102"));
    EXPECT_FALSE(data->Table()->Active());
    data->Open();
    const da::TDAParams& sent = Adapter()->lastParams;
    EXPECT_EQ(sent.FindParam(QStringLiteral("FilterSign"))->Value.toString(), QStringLiteral("1"));
    EXPECT_EQ(sent.FindParam(QStringLiteral("StatTypeID"))->Value.toString(), QStringLiteral("0102"));
    EXPECT_EQ(sent.FindParam(QStringLiteral("FilterText"))->Value.toString(), QString());
}

// ---------------------------------------------------------------------------------------------

TEST_F(BaseData, MappingsFollowTheCurrentItem)
{
    auto items = Make<TcdBaseItemInfo>(QStringLiteral("Base_ItemMedicine"));
    items->OpenItems(1, false);
    auto maps = Make<TcdBaseItemYB>(QStringLiteral("GYB_Base_FeeMapping"));
    // The mapping list follows items through FeeID. A scroll of items refreshes it to the current
    // item's mappings.
    maps->BindMaster(items.get(), QStringLiteral("FeeID"));
    items->EnableScroll();
    struct Case
    {
        int feeID;
        QList<int> maps;
    } cases[] = {{1, {1, 2, 3}}, {2, {}}, {1, {1, 2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feeID);
        items->Locate(QStringLiteral("FeeID"), c.feeID);
        items->TriggerScroll();
        EXPECT_EQ(Keys(maps.get(), QStringLiteral("MapID")), c.maps);
    }
    // Reopening items under sign 2 with active rows only keeps FeeID 4, whose StopSign is "0", so
    // its one mapping shows.
    items->OpenItems(2, true);
    items->Locate(QStringLiteral("FeeID"), 4);
    items->TriggerScroll();
    EXPECT_EQ(Keys(maps.get(), QStringLiteral("MapID")), QList<int>{4});
}

TEST_F(BaseData, UploadedMappingsOnlyStop)
{
    struct Case
    {
        int mapID;
        bool canEdit;
        bool canStop;
    } cases[] = {
        {1, true, true},   // local, running
        {2, false, true},  // uploaded, running: only "停用"
        {3, false, false}, // uploaded, stopped
    };
    auto items = Make<TcdBaseItemInfo>(QStringLiteral("Base_ItemMedicine"));
    items->OpenItems(1, false);
    auto maps = Make<TcdBaseItemYB>(QStringLiteral("GYB_Base_FeeMapping"));
    maps->BindMaster(items.get(), QStringLiteral("FeeID"));
    items->Locate(QStringLiteral("FeeID"), 1);
    items->TriggerScroll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapID);
        ASSERT_TRUE(maps->Locate(QStringLiteral("MapID"), c.mapID));
        EXPECT_EQ(maps->CanEdit(), c.canEdit);
        EXPECT_EQ(maps->CanDelete(), c.canEdit);
        EXPECT_EQ(maps->CanStop(), c.canStop);
    }
    ASSERT_TRUE(maps->Locate(QStringLiteral("MapID"), 2));
    // StopMapping must send exactly one apply request and leave the row in browse with StopSign 1.
    // Afterwards the mapping can no longer be stopped.
    const int applies = Adapter()->applyCalls;
    maps->StopMapping();
    EXPECT_EQ(Adapter()->applyCalls, applies + 1);
    EXPECT_EQ(maps->Table()->State(), TDatasetState::dsBrowse);
    EXPECT_EQ(maps->AsInteger(QStringLiteral("StopSign")), 1);
    EXPECT_FALSE(maps->CanStop());

    // An item without mappings offers nothing to stop.
    items->Locate(QStringLiteral("FeeID"), 2);
    // Fee 2 has no mappings, so the list is empty and there is no current row to edit or stop.
    items->TriggerScroll();
    EXPECT_EQ(maps->RecordCount(), 0);
    EXPECT_FALSE(maps->CanStop());
    EXPECT_FALSE(maps->CanEdit());
}

} // namespace
