/*
 * Tests TCustomData against DataFixture's schema and adapter: schema attributes and their
 * defaults, a change of logical name, adapter sharing, local tables, new-record defaults, master
 * and detail binding, refresh and its failure, rights by state, auto-save with error logging,
 * parameter and condition opens, batch updates and field accessors. SetUp declares four tables
 * with their rows: a Fee table covering most field types, with required date-times and a schema
 * default; a two-key table with every filter attribute set; and a Patient and Visit pair for
 * master and detail. The adapter counts fills, applies and schema fetches and keeps the last where
 * and parameters, which most checks read.
 */
#include "tests/framework/App_DAModel/DataFixture.h"

#include "platform/rtl/Exceptions.h"

#include <QUuid>

using da::TDADataType;
using da::TDatasetState;
using fake::Field;

namespace {

class CustomDataTest : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        // Stamp and Day are both required. Day's SaveTime=False gives a new record midnight of the
        // current day, while Stamp receives the current time.
        auto stamp = Field(QStringLiteral("Stamp"), TDADataType::datDateTime);
        stamp.Required = true;
        auto day =
            Field(QStringLiteral("Day"), TDADataType::datDateTime, 0, false, {"Properties.SaveTime=False"});
        day.Required = true;
        auto office = Field(QStringLiteral("OfficeID"), TDADataType::datString, 10);
        // This schema default is the OfficeID that a new Fee record receives.
        office.DefaultValue = QStringLiteral("0301");
        schema.Tables = {
            fake::Table(QStringLiteral("Fee"),
                        {Field(QStringLiteral("FeeID"), TDADataType::datInteger, 0, true),
                         Field(QStringLiteral("Name"), TDADataType::datString, 20),
                         Field(QStringLiteral("PyCode"), TDADataType::datWideString, 20),
                         Field(QStringLiteral("Qty"), TDADataType::datInteger),
                         Field(QStringLiteral("Amount"), TDADataType::datCurrency),
                         Field(QStringLiteral("Paid"), TDADataType::datBoolean),
                         Field(QStringLiteral("Note"), TDADataType::datMemo),
                         Field(QStringLiteral("Guid"), TDADataType::datGuid),
                         Field(QStringLiteral("Made"), TDADataType::datDateTime), stamp, day, office},
                        {"Access=0102", "ReporterNames=收费单;明细"}),
            fake::Table(QStringLiteral("TwoKey"),
                        {Field(QStringLiteral("A"), TDADataType::datInteger, 0, true),
                         Field(QStringLiteral("B"), TDADataType::datString, 5, true),
                         Field(QStringLiteral("C"), TDADataType::datString, 5)},
                        {"FilterFields=C", "FilterMinLen=4",
                         "FilterCompareOperator==", "FilterFromServer=True", "MaxRecords=100",
                         "DefaultViewType= dvTree ", "Description=两键", "Category=测试"}),
            fake::Table(QStringLiteral("Patient"),
                        {Field(QStringLiteral("PatID"), TDADataType::datInteger, 0, true),
                         Field(QStringLiteral("Name"), TDADataType::datString, 20)}),
            fake::Table(QStringLiteral("Visit"),
                        {Field(QStringLiteral("VisitID"), TDADataType::datInteger, 0, true),
                         Field(QStringLiteral("PatID"), TDADataType::datInteger),
                         Field(QStringLiteral("Item"), TDADataType::datString, 20)}),
        };
        // Every row shares the stamp and the day. The Made values lie at the start and the end of
        // one day, plus one at the start of the next day and one just before the first day, for
        // OpenByPeriod.
        const QDateTime kStamp(QDate(2026, 3, 1), QTime(8, 0)), kDay(QDate(2026, 3, 1), QTime(0, 0));
        // The rows are in the order 7, 8, 9, 6, so the first record is FeeID 7 and the YF row
        // (FeeID 9) sits at position 2.
        rows[QStringLiteral("Fee")] = {
            {7,
             QStringLiteral("挂号费"),
             QStringLiteral("GHF"),
             1,
             5.0,
             false,
             {},
             {},
             QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
             kStamp,
             kDay,
             QStringLiteral("0301")},
            {8,
             QStringLiteral("诊查费"),
             QStringLiteral("ZCF"),
             1,
             10.0,
             false,
             {},
             {},
             QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)),
             kStamp,
             kDay,
             QStringLiteral("0302")},
            {9,
             QStringLiteral("药费"),
             QStringLiteral("YF"),
             2,
             30.0,
             false,
             {},
             {},
             QDateTime(QDate(2026, 3, 2), QTime(0, 0)),
             kStamp,
             kDay,
             QStringLiteral("0301")},
            {6,
             QStringLiteral("床位费"),
             QStringLiteral("CWF"),
             1,
             40.0,
             false,
             {},
             {},
             QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)),
             kStamp,
             kDay,
             QStringLiteral("0301")},
        };
        // Patient 1 has one visit, patient 2 has two.
        rows[QStringLiteral("Patient")] = {{1, QStringLiteral("张三")}, {2, QStringLiteral("李四")}};
        rows[QStringLiteral("Visit")] = {
            {10, 1, QStringLiteral("a")}, {11, 2, QStringLiteral("b")}, {12, 2, QStringLiteral("c")}};
    }
};

} // namespace

TEST_F(CustomDataTest, SchemaAttributesAndTheirDefaults)
{
    auto fee = Data(QStringLiteral("Fee"));
    EXPECT_EQ(fee->Table()->FieldCount(), 12);
    // The key names come from the fields marked as key.
    EXPECT_EQ(fee->KeyFieldNames(), QStringLiteral("FeeID"));
    EXPECT_EQ(fee->Access(), QStringLiteral("0102"));
    // The two report names are separated by ";", so Count is 2.
    EXPECT_EQ(fee->ReporterNames()->Count(), 2);
    // Without "FilterFields": the string and wide-string fields, in schema order (not the
    // memo, not the GUID).
    EXPECT_EQ(fee->FilterFields()->DelimitedText(), QStringLiteral("Name;PyCode;OfficeID"));
    // Without the attributes, the defaults are: minimum length 0, like, no server filter,
    // MaxRecords -1, the table name as description, and a grid view.
    EXPECT_EQ(fee->FilterMinLen(), 0);
    EXPECT_EQ(fee->FilterCompareOperator(), QStringLiteral("like"));
    EXPECT_FALSE(fee->FilterFromServer());
    EXPECT_EQ(fee->MaxRecords(), -1);
    EXPECT_EQ(fee->Description(), QStringLiteral("Fee"));
    EXPECT_EQ(fee->Category(), QStringLiteral("未分类"));
    EXPECT_EQ(fee->DefaultViewType(), TDataViewType::dvGrid);

    auto two = Data(QStringLiteral("TwoKey"));
    EXPECT_EQ(two->KeyFieldNames(), QStringLiteral("A;B"));
    const da::TDAAttributes& a = two->CustomAttributes();
    // The derived KeyFieldNames=A;B is appended as the last line of the custom attributes.
    EXPECT_EQ(a.Strings(a.Count() - 1), QStringLiteral("KeyFieldNames=A;B"));
    EXPECT_EQ(two->FilterFields()->DelimitedText(), QStringLiteral("C"));
    EXPECT_EQ(two->FilterMinLen(), 4);
    EXPECT_EQ(two->FilterCompareOperator(), QStringLiteral("="));
    EXPECT_TRUE(two->FilterFromServer());
    EXPECT_EQ(two->MaxRecords(), 100);
    // " dvTree ", with spaces on both sides, still reads as dvTree.
    EXPECT_EQ(two->DefaultViewType(), TDataViewType::dvTree);
    EXPECT_EQ(two->Description(), QStringLiteral("两键"));
    EXPECT_EQ(two->Category(), QStringLiteral("测试"));
}

TEST_F(CustomDataTest, ANewLogicalNameTakesItsOwnSchema)
{
    auto data = Data(QStringLiteral("Fee"));
    data->Open();
    // A new logical name closes the table and takes its fields, keys and attributes from the new
    // table. Access is empty because TwoKey declares none.
    data->SetLogicalName(QStringLiteral("TwoKey"));
    EXPECT_FALSE(data->Table()->Active());
    EXPECT_EQ(data->Table()->FieldCount(), 3);
    EXPECT_EQ(data->KeyFieldNames(), QStringLiteral("A;B"));
    EXPECT_EQ(data->Access(), QString());
    EXPECT_EQ(data->CustomAttributes().Values(QStringLiteral("KeyFieldNames")), QStringLiteral("A;B"));
}

TEST_F(CustomDataTest, TablesOfOneServiceShareOneAdapterAndItsSchema)
{
    auto fee = Data(QStringLiteral("Fee"));
    auto two = Data(QStringLiteral("TwoKey"));
    fee->InitData();
    two->InitData();
    EXPECT_EQ(fee->Table()->DataAdapter(), Adapter());
    EXPECT_EQ(two->Table()->DataAdapter(), Adapter());
    EXPECT_EQ(adapters.size(), 1u);
    // There is one shared adapter but one schema fetch per table, so two.
    EXPECT_EQ(Adapter()->fillSchemaCalls, 2);
    EXPECT_TRUE(fee->Table()->RemoteUpdateOptions().testFlag(da::TDARemoteUpdateOption::ruoOnPost));
    // Batch mode removes ruoOnPost, so posts stay local until ApplyUpdates; disabling batch mode
    // restores it.
    fee->EnableBatchUpdate();
    EXPECT_FALSE(fee->Table()->RemoteUpdateOptions().testFlag(da::TDARemoteUpdateOption::ruoOnPost));
    fee->DisableBatchUpdate();
    EXPECT_TRUE(fee->Table()->RemoteUpdateOptions().testFlag(da::TDARemoteUpdateOption::ruoOnPost));
}

TEST_F(CustomDataTest, WithoutAdapterTheTableCannotBeMade)
{
    // With no adapter factory, the first Table() call raises, and the message names the table.
    connection.AdapterFactory = nullptr;
    auto fee = Data(QStringLiteral("Fee"));
    try {
        fee->Table();
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("没有设置数据适配器:Fee"));
    }
}

TEST_F(CustomDataTest, ALocalTableNeverCallsTheServer)
{
    // The service name is empty, so the table is local and gets no adapter.
    TCustomData local(nullptr, &connection, QString(), QStringLiteral("Local"));
    // The four lists run side by side, one entry per field: names, types, sizes and per-field
    // attributes.
    local.CreateLocalTableFields(QStringLiteral("Description=本地;FilterFields=Item"),
                                 {QStringLiteral("ID"), QStringLiteral("Item")},
                                 {TDADataType::datInteger, TDADataType::datWideString}, {0, 30},
                                 {QString(), QStringLiteral("Lookup=False")});
    EXPECT_EQ(local.Table()->DataAdapter(), nullptr);
    EXPECT_EQ(local.FieldByName(QStringLiteral("Item"))->Size(), 30);
    EXPECT_EQ(local.FieldByName(QStringLiteral("ID"))->Size(), 0);
    EXPECT_EQ(local.FieldCustomAttributes(QStringLiteral("Item")).Values(QStringLiteral("Lookup")),
              QStringLiteral("False"));
    EXPECT_EQ(local.Description(), QStringLiteral("本地"));
    local.Open();
    local.Insert();
    local.SetAsString(QStringLiteral("Item"), QStringLiteral("x"));
    local.Save();
    local.Refresh();
    EXPECT_TRUE(adapters.empty()) << "no service was asked for an adapter";
    EXPECT_EQ(connection.DataServiceCount(), 0);

    try {
        // The types list is empty while the other lists have one entry, so the size check raises.
        local.CreateLocalTableFields(QString(), {QStringLiteral("X")}, {}, {0}, {QString()});
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TCustomData.CreateClientFileds参数大小不一致"));
    }
}

TEST_F(CustomDataTest, NewRecordsGetTheirDefaults)
{
    auto fee = Data(QStringLiteral("Fee"));
    fee->Open();
    // The stamp is compared against a second of slack below the time taken before Insert.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    int inserted = 0;
    fee->OnAfterInsert = [&](QObject* sender) {
        EXPECT_EQ(sender, fee.get());
        ++inserted;
    };
    fee->Insert();
    EXPECT_EQ(inserted, 1);
    // Numeric, currency and boolean fields become zero or false, and string fields become
    // non-null. Memo and optional date-time fields stay null.
    EXPECT_EQ(fee->AsVariant(QStringLiteral("Qty")), QVariant(0));
    EXPECT_EQ(fee->AsCurrency(QStringLiteral("Amount")), rtl::Currency());
    EXPECT_FALSE(fee->FieldByName(QStringLiteral("Paid"))->IsNull());
    EXPECT_FALSE(fee->AsBoolean(QStringLiteral("Paid")));
    EXPECT_FALSE(fee->FieldByName(QStringLiteral("Name"))->IsNull());
    EXPECT_TRUE(fee->FieldByName(QStringLiteral("Note"))->IsNull()) << "memo stays unset";
    EXPECT_TRUE(fee->FieldByName(QStringLiteral("Made"))->IsNull()) << "optional date-time stays unset";
    // The GUID field receives a new GUID written with braces.
    EXPECT_FALSE(QUuid::fromString(fee->AsString(QStringLiteral("Guid"))).isNull());
    EXPECT_TRUE(fee->AsString(QStringLiteral("Guid")).startsWith(QLatin1Char('{')));
    EXPECT_EQ(fee->AsString(QStringLiteral("OfficeID")), QStringLiteral("0301")) << "the schema's default";
    const QDateTime stamp = fee->AsDateTime(QStringLiteral("Stamp"));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, QDateTime::currentDateTime());
    EXPECT_EQ(fee->AsDateTime(QStringLiteral("Day")), QDateTime(QDate::currentDate(), QTime(0, 0)));

    // Resetting a browsed record to its defaults puts it into edit state first.
    fee->Cancel();
    // On a browsed record, InitDefaultValues switches to dsEdit and overwrites Name with its
    // default empty string.
    fee->First();
    fee->InitDefaultValues();
    EXPECT_EQ(fee->Table()->State(), TDatasetState::dsEdit);
    EXPECT_EQ(fee->AsString(QStringLiteral("Name")), QString());
}

TEST_F(CustomDataTest, DetailsQueryAtOnceAndTakeTheMastersKeyWhateverTheFieldsSpelling)
{
    auto patient = Data(QStringLiteral("Patient"));
    auto visit = Data(QStringLiteral("Visit"));
    patient->Open();
    patient->Next(); // 李四
    const int fills = Adapter()->fillCalls;
    // The field name is given as "patid" and still matches PatID. Binding fills at once with the
    // current master's key 2, which gives two visits.
    visit->BindMaster(patient.get(), QStringLiteral("patid"));
    EXPECT_EQ(Adapter()->fillCalls, fills + 1) << "binding queries at once";
    EXPECT_EQ(visit->MasterKey(), QVariant(2));
    EXPECT_EQ(visit->RecordCount(), 2);

    // An insert into the detail copies the master's key into its PatID.
    visit->Insert();
    EXPECT_EQ(visit->AsVariant(QStringLiteral("PatID")), QVariant(2));
    visit->Cancel();

    // With scrolling hooked, moving the master re-queries the detail.
    patient->EnableScroll();
    patient->First();
    EXPECT_EQ(visit->MasterKey(), QVariant(1));
    EXPECT_EQ(visit->RecordCount(), 1);
    patient->DisableScroll();
    // With scrolling unhooked, the master moves without a re-query, so MasterKey stays 1.
    patient->Next();
    EXPECT_EQ(visit->MasterKey(), QVariant(1)) << "details stop following";

    // An empty master: no key, no insert right, Null foreign key.
    Adapter()->rows[QStringLiteral("Patient")].clear();
    patient->Refresh();
    patient->TriggerScroll();
    EXPECT_TRUE(rtl::VarIsNull(visit->MasterKey()));
    EXPECT_FALSE(visit->CanInsert());
    EXPECT_FALSE(visit->CanQuery());
    // Appending on the table directly skips the CanInsert check, and the foreign key stays null.
    visit->Table()->Append();
    EXPECT_TRUE(visit->FieldByName(QStringLiteral("PatID"))->IsNull());
    visit->Cancel();

    // Freeing the master clears the detail's reference.
    patient.reset();
    EXPECT_EQ(visit->MasterData(), nullptr);
}

// A refresh asks the server once for the master and once for its details; when the server is
// gone the one failed call leaves the rows, the current record and the details as they were.
TEST_F(CustomDataTest, RefreshCallsOnceAndAFailedOneKeepsTheRows)
{
    auto patient = Data(QStringLiteral("Patient"));
    auto visit = Data(QStringLiteral("Visit"));
    patient->Open();
    patient->EnableScroll();
    // Scrolling is hooked before binding, so moving to the second patient re-queries the visits.
    visit->BindMaster(patient.get(), QStringLiteral("PatID"));
    patient->Next(); // 李四, two visits
    ASSERT_EQ(visit->RecordCount(), 2);

    int fills = Adapter()->fillCalls;
    patient->Refresh();
    EXPECT_EQ(Adapter()->fillCalls, fills + 2) << "one fetch for the master, one for its details";
    // After the refresh the detail follows patient 1, so the refresh leaves the master on its
    // first record.
    EXPECT_EQ(visit->MasterKey(), QVariant(1));

    patient->Next();
    ASSERT_EQ(visit->MasterKey(), QVariant(2));
    // failFill makes the next fill raise with this message.
    Adapter()->failFill = QStringLiteral("服务器没有应答");
    fills = Adapter()->fillCalls;
    // The failure reaches the caller as rtl::Exception after a single fill call.
    EXPECT_THROW(patient->Refresh(), rtl::Exception);
    EXPECT_EQ(Adapter()->fillCalls, fills + 1) << "one call, one failure";
    EXPECT_TRUE(patient->Table()->Active());
    EXPECT_EQ(patient->RecordCount(), 2);
    EXPECT_EQ(patient->AsVariant(QStringLiteral("Name")), QVariant(QStringLiteral("李四")));
    EXPECT_EQ(visit->RecordCount(), 2) << "the details keep their rows";

    // The kept rows are the server's as before: nothing waits to be sent, and the next refresh
    // that succeeds replaces them.
    EXPECT_FALSE(patient->Table()->HasChanges());
    Adapter()->failFill.clear();
    // A third row added on the adapter appears once a refresh succeeds.
    Adapter()->rows[QStringLiteral("Patient")].push_back({3, QStringLiteral("王五")});
    patient->Refresh();
    EXPECT_EQ(patient->RecordCount(), 3);
}

TEST_F(CustomDataTest, RightsFollowTheTableState)
{
    auto fee = Data(QStringLiteral("Fee"));
    auto two = Data(QStringLiteral("TwoKey"));
    EXPECT_FALSE(fee->CanEdit()) << "closed";
    EXPECT_FALSE(fee->CanInsert()) << "closed";
    two->Open();
    // Open with no rows: nothing can be edited or deleted, but inserting is allowed.
    EXPECT_FALSE(two->CanEdit()) << "empty";
    EXPECT_FALSE(two->CanDelete()) << "empty";
    EXPECT_TRUE(two->CanInsert());
    EXPECT_FALSE(two->CanPrint()) << "no reporter names";
    fee->Open();
    EXPECT_TRUE(fee->CanEdit());
    EXPECT_TRUE(fee->CanPrint());
    EXPECT_TRUE(fee->CanQuery());
    // CanSave is false in browse and true only once Edit has started.
    EXPECT_FALSE(fee->CanSave());
    fee->Edit();
    EXPECT_FALSE(fee->CanEdit()) << "editing";
    EXPECT_FALSE(fee->CanDelete()) << "editing";
    EXPECT_FALSE(fee->CanPrint()) << "editing";
    // While editing, edit, delete, print and query are off, and save and cancel are on.
    EXPECT_FALSE(fee->CanQuery()) << "editing";
    EXPECT_TRUE(fee->CanSave());
    EXPECT_TRUE(fee->CanCancel());
    fee->Cancel();
    // A read-only table loses its edit and insert rights even in browse.
    fee->Table()->SetReadOnly(true);
    EXPECT_FALSE(fee->CanEdit()) << "read-only";
    EXPECT_FALSE(fee->CanInsert()) << "read-only";
    // Save and Cancel outside edit state do nothing.
    fee->Save();
    fee->Cancel();
    EXPECT_EQ(fee->Table()->State(), TDatasetState::dsBrowse);
}

TEST_F(CustomDataTest, AutoSaveOnClosePostsAndAFailedSaveIsLoggedNotDropped)
{
    auto fee = Data(QStringLiteral("Fee"));
    // AutoSave makes Close post the pending edit. Batch mode is off, so ruoOnPost sends it to the
    // server at once, giving one apply.
    fee->SetAutoSave(true);
    fee->Open();
    int posted = 0;
    fee->OnAfterPost = [&](QObject*) { ++posted; };
    fee->Edit();
    fee->SetAsString(QStringLiteral("Name"), QStringLiteral("改"));
    fee->Close();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(Adapter()->applyCalls, 1) << "the post went to the server at once";

    // A failing save: the table still closes, so Refresh works, and the user is told.
    fee->OnBeforePost = [](QObject*) { throw rtl::EDatabaseError(QStringLiteral("post refused")); };
    fee->Open();
    fee->Edit();
    fee->SetAsString(QStringLiteral("Name"), QStringLiteral("再改"));
    EXPECT_NO_THROW(fee->Refresh());
    EXPECT_TRUE(fee->Table()->Active());
    EXPECT_EQ(fee->Table()->State(), TDatasetState::dsBrowse);
    EXPECT_EQ(AppCore->Logger()->LogType(), mtError);
    EXPECT_EQ(AppCore->Logger()->Code(), 1);
    EXPECT_TRUE(LastLogText().contains(QStringLiteral("Fee"))) << LastLogText().toStdString();
    EXPECT_TRUE(LastLogText().contains(QStringLiteral("FeeID=7"))) << LastLogText().toStdString();
    EXPECT_TRUE(LastLogText().contains(QStringLiteral("post refused")));

    // Freeing with a pending change that cannot be saved is logged the same way.
    fee->Next();
    fee->Edit();
    fee->SetAsString(QStringLiteral("Name"), QStringLiteral("三改"));
    // The marker entry with code 0 shows that the code 1 read below comes from a new entry written
    // on freeing.
    AppCore->Logger()->Write(QStringLiteral("marker"), mtInfo, 0);
    EXPECT_NO_THROW(fee.reset());
    EXPECT_EQ(AppCore->Logger()->Code(), 1);
    EXPECT_TRUE(LastLogText().contains(QStringLiteral("FeeID=8"))) << LastLogText().toStdString();

    // Without AutoSave nothing is saved and nothing logged.
    auto plain = Data(QStringLiteral("Fee"));
    plain->Open();
    plain->OnAfterPost = [&](QObject*) { ++posted; };
    plain->Edit();
    plain->SetAsString(QStringLiteral("Name"), QStringLiteral("x"));
    plain->Close();
    // posted stays 1 from the first part, which shows that plain's OnAfterPost never ran.
    EXPECT_EQ(posted, 1);
}

TEST_F(CustomDataTest, OpenByParamChecksItsListsAndLogsADiscardedChange)
{
    auto fee = Data(QStringLiteral("Fee"));
    fee->Table()->Params().Add(QStringLiteral("Day"), TDADataType::datDateTime);
    try {
        // One name with no values raises the count mismatch.
        fee->OpenByParam({QStringLiteral("Day")}, {});
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("查询参数名称和值列表个数不一致"));
    }
    fee->SetAutoSave(true);
    fee->Open();
    int posted = 0;
    fee->OnAfterPost = [&](QObject*) { ++posted; };
    fee->Edit();
    fee->SetAsString(QStringLiteral("Name"), QStringLiteral("丢弃"));
    const QDateTime day(QDate(2026, 3, 1), QTime(0, 0));
    // The name "day" in lower case still finds the Day parameter. OpenByParam drops the pending
    // edit without posting, even with AutoSave on, and logs it with the record's key.
    fee->OpenByParam({QStringLiteral("day")}, {day});
    EXPECT_EQ(posted, 0) << "OpenByParam does not auto-save";
    EXPECT_EQ(AppCore->Logger()->Code(), 1);
    EXPECT_TRUE(LastLogText().contains(QStringLiteral("FeeID=7"))) << LastLogText().toStdString();
    EXPECT_EQ(Adapter()->lastParams.FindParam(QStringLiteral("Day"))->Value.toDateTime(), day);
}

TEST_F(CustomDataTest, EditWithNoLogChangesRestoresTheLogSettingOnEveryPath)
{
    auto fee = Data(QStringLiteral("Fee"));
    fee->Open();
    // The values are stored without logging changes, so nothing is pending and nothing is applied,
    // and LogChanges returns to true afterwards.
    fee->EditWithNoLogChanges({QStringLiteral("Name"), QStringLiteral("Qty")}, {QStringLiteral("本地"), 3});
    EXPECT_EQ(fee->AsString(QStringLiteral("Name")), QStringLiteral("本地"));
    EXPECT_FALSE(fee->Table()->HasChanges());
    EXPECT_EQ(Adapter()->applyCalls, 0) << "nothing is sent for it";
    EXPECT_TRUE(fee->LogChanges());

    fee->OnBeforePost = [](QObject*) { throw rtl::EDatabaseError(QStringLiteral("no")); };
    // When the post raises, the earlier setting is restored: true here, and false in the second
    // call after SetLogChanges(false).
    EXPECT_THROW(fee->EditWithNoLogChanges({QStringLiteral("Qty")}, {4}), rtl::EDatabaseError);
    EXPECT_TRUE(fee->LogChanges());
    // Cancel leaves the failed edit before the setting is changed.
    fee->Cancel();
    fee->SetLogChanges(false);
    EXPECT_THROW(fee->EditWithNoLogChanges({QStringLiteral("Qty")}, {5}), rtl::EDatabaseError);
    EXPECT_FALSE(fee->LogChanges());
}

TEST_F(CustomDataTest, BatchChangesGoInOneApply)
{
    auto fee = Data(QStringLiteral("Fee"));
    fee->Open();
    fee->EnableBatchUpdate();
    fee->Edit();
    fee->SetAsInteger(QStringLiteral("Qty"), 9);
    fee->Next();
    fee->Delete();
    // One edit and one delete make two changes. ApplyUpdates sends both in one call, and a second
    // ApplyUpdates with nothing pending makes no adapter call.
    EXPECT_EQ(fee->Table()->ChangeCount(), 2);
    fee->ApplyUpdates();
    EXPECT_EQ(Adapter()->applyCalls, 1);
    EXPECT_FALSE(fee->Table()->HasChanges());
    fee->ApplyUpdates();
    EXPECT_EQ(Adapter()->applyCalls, 1) << "nothing to send";
}

TEST_F(CustomDataTest, OpeningByConditionsBuildsTheWhereTree)
{
    using Op = TDABinaryOperator;
    auto fee = Data(QStringLiteral("Fee"));
    // The same day as begin and end includes the records stamped exactly at both ends.
    fee->OpenByPeriod(QStringLiteral("made"), QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                      QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)));
    EXPECT_EQ(fee->RecordCount(), 2);
    fee->First();
    EXPECT_EQ(fee->AsInteger(QStringLiteral("FeeID")), 7);

    // (A and B) or C.
    fee->OpenByList({QStringLiteral("FeeID"), QStringLiteral("Qty"), QStringLiteral("FeeID")}, {7, 2, 9},
                    {Op::dboEqual, Op::dboEqual, Op::dboEqual}, {Op::dboAnd, Op::dboOr});
    // Items[0] is the and-node, and its first comparison starts with the field carrying the table
    // name Fee. Items[1] is FeeID = 9 with an integer value. Only FeeID 9 matches, since 7 has Qty
    // 1.
    const auto& e = Adapter()->lastWhere.Expression();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->BinaryOperator, Op::dboOr);
    EXPECT_EQ(e->Items[0]->BinaryOperator, Op::dboAnd);
    EXPECT_EQ(e->Items[0]->Items[0]->Items[0]->TableName, QStringLiteral("Fee"));
    EXPECT_EQ(e->Items[1]->Items[1]->Value, QVariant(9));
    EXPECT_EQ(e->Items[1]->Items[1]->DataType, TDADataType::datInteger);
    EXPECT_EQ(fee->RecordCount(), 1);

    // The list checks come before the table is touched.
    struct Case
    {
        QStringList names;
        rtl::VariantArray values;
        QList<Op> ops, list;
        QString message;
    } cases[] = {
        {{"FeeID", "Qty"},
         {1},
         {Op::dboEqual, Op::dboEqual},
         {Op::dboAnd},
         "查询字段列表、值列表、比较符列表的个数不一致"},
        {{"FeeID", "Qty"},
         {1, 2},
         {Op::dboEqual},
         {Op::dboAnd},
         "查询字段列表、值列表、比较符列表的个数不一致"},
        {{"FeeID", "Qty"}, {1, 2}, {Op::dboEqual, Op::dboEqual}, {}, "条件列表个数不等于字段列表个数-1"},
    };
    // The cases give one value for two names, one comparison for two names, and no list operator
    // where two fields need one.
    for (const Case& c : cases) {
        try {
            fee->BuildDynamicWhere(c.names, c.values, c.ops, c.list);
            ADD_FAILURE() << "no exception for " << c.message.toStdString();
        } catch (const rtl::Exception& ex) {
            EXPECT_EQ(ex.Message(), c.message);
        }
        EXPECT_TRUE(fee->Table()->Active());
    }
    // An unknown field name raises EDatabaseError.
    EXPECT_THROW(fee->OpenByFieldValue(QStringLiteral("NoSuchField"), 1, Op::dboEqual), rtl::EDatabaseError);

    // The key field is FeeID, so key 8 gives one row whose KeyValue is 8.
    fee->OpenByKeyValue(8);
    EXPECT_EQ(fee->RecordCount(), 1);
    EXPECT_EQ(fee->KeyValue(), QVariant(8));
    fee->OpenByWhereText(QStringLiteral("Qty = 2"));
    EXPECT_EQ(Adapter()->lastWhere.Text(), QStringLiteral("Qty = 2"));
}

TEST_F(CustomDataTest, AccessorsAndRecordText)
{
    auto fee = Data(QStringLiteral("Fee"));
    fee->Open();
    fee->FieldByName(QStringLiteral("Name"))->SetDisplayLabel(QStringLiteral("名称"));
    // Each field gives a label:value pair, with the display label used where one is set. By
    // default the pairs are joined with a space.
    EXPECT_EQ(fee->GetRecordText(QStringLiteral("Name;Qty")), QStringLiteral("名称:挂号费 Qty:1"));
    EXPECT_EQ(fee->GetRecordText(QStringLiteral("Name"), QStringLiteral(",")), QStringLiteral("名称:挂号费"));
    EXPECT_THROW(fee->AsString(QStringLiteral("Nope")), rtl::EDatabaseError);
    // Setting a field outside edit state raises.
    EXPECT_THROW(fee->SetAsInteger(QStringLiteral("Qty"), 2), rtl::EDatabaseError) << "not editing";
    fee->Edit();
    // FromRaw(123456) reads as 12.3456, four decimal places.
    fee->SetAsCurrency(QStringLiteral("Amount"), rtl::Currency::FromRaw(123456));
    EXPECT_DOUBLE_EQ(fee->AsFloat(QStringLiteral("Amount")), 12.3456);
    fee->SetAsInteger(QStringLiteral("Qty"), 5);
    // OldValue still gives the stored 1 while the edit holds 5.
    EXPECT_EQ(fee->OldValue(QStringLiteral("Qty")), QVariant(1));
    fee->Cancel();
    // RecID is the zero-based position in row order: the first record is 0, and YF is 2.
    EXPECT_EQ(fee->RecID(), 0);
    EXPECT_TRUE(fee->Locate(QStringLiteral("PyCode"), rtl::VarArrayOf({QStringLiteral("YF")})));
    EXPECT_EQ(fee->RecID(), 2);
}
