// Defaults of new records, required fields, read-only tables and bad values.
#include "tests/platform/dataaccess/TableFixture.h"

using namespace dafix;

TEST(TableEditing, NewRecordGetsDefaultsAndRequiredFieldsAreChecked)
{
    auto t = MakeTable();
    // A new record starts with Qty set to 1 and Code null.
    t->Append();
    EXPECT_EQ(t->FieldByName(QStringLiteral("Qty"))->AsInteger(), 1);
    EXPECT_TRUE(t->FieldByName(QStringLiteral("Code"))->IsNull());
    t->FieldByName(QStringLiteral("ID"))->SetAsInteger(7);
    // An empty string counts as no value for the required Name; the error names the field as '姓名',
    // not as 'Name'.
    t->FieldByName(QStringLiteral("Name"))->SetAsString(QString());
    try {
        t->Post();
        FAIL() << "posted without a required value";
    } catch (const rtl::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field '姓名' must have a value"));
    }
    // Nothing was half-posted: still inserting, no record stored yet.
    EXPECT_EQ(t->State(), TDatasetState::dsInsert);
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_EQ(t->ChangeCount(), 0);
    t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("王"));
    // Once Name has a value, the same insert posts and the record counts as inserted.
    t->Post();
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(t->UpdateStatus(), TUpdateStatus::usInserted);
}

TEST(TableEditing, BadValuesNameTheFieldAndLeaveTheRecordAlone)
{
    auto t = MakeTable();
    // Record 1 gets ID 1 and Amount 5, and the checks after the loop expect these values
    // unchanged.
    AddRow(*t, 1, QStringLiteral("A"), QStringLiteral("X"), "5");
    t->Edit();
    struct Case
    {
        const char* field;
        QVariant value;
    };
    // Text where an integer is expected, a malformed decimal and a number too large for Qty: each
    // must raise EConvertError.
    const Case cases[] = {{"ID", QStringLiteral("abc")},
                          {"Amount", QStringLiteral("1.2.3")},
                          {"Qty", QStringLiteral("99999999999")}};
    for (const auto& c : cases) {
        try {
            t->FieldByName(QString::fromLatin1(c.field))->SetValue(c.value);
            // ADD_FAILURE rather than FAIL, so the loop goes on to the other cases.
            ADD_FAILURE() << c.field << " accepted " << c.value.toString().toStdString();
        } catch (const rtl::EConvertError& e) {
            // The message must name the field in single quotes, for example 'Amount'.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("'%1'").arg(QString::fromLatin1(c.field))))
                << e.what();
        }
    }
    EXPECT_EQ(t->FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    EXPECT_EQ(t->FieldByName(QStringLiteral("Amount"))->AsCurrency(), rtl::Currency(5));
    // Refused values leave the edit buffer unmodified.
    EXPECT_FALSE(t->Modified());
    t->Cancel();
    // An unknown field name throws, and after Cancel setting a value outside an edit throws too.
    EXPECT_THROW(t->FieldByName(QStringLiteral("Missing")), rtl::EDatabaseError);
    EXPECT_THROW(t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("x")),
                 rtl::EDatabaseError);
}

TEST(TableEditing, ReadOnlyTableRefusesChangesAndFieldNamesIgnoreCase)
{
    auto t = MakeTable();
    AddRow(*t, 1, QStringLiteral("A"), QString());
    // Field names are matched without regard to case.
    EXPECT_EQ(t->FieldByName(QStringLiteral("nAmE"))->AsString(), QStringLiteral("A"));
    t->SetReadOnly(true);
    EXPECT_THROW(t->Edit(), rtl::EDatabaseError);
    EXPECT_THROW(t->Append(), rtl::EDatabaseError);
    EXPECT_THROW(t->Delete(), rtl::EDatabaseError);
    // Each refused call leaves the table browsing and the record in place.
    EXPECT_EQ(t->State(), TDatasetState::dsBrowse);
    EXPECT_EQ(t->RecordCount(), 1);
}

TEST(TableEditing, FailingOnNewRecordLeavesNoRecordBehind)
{
    auto t = MakeTable();
    AddRow(*t, 1, QStringLiteral("A"), QString());
    // A handler that throws while a record is being appended makes Append throw as well. The table
    // is left browsing with one visible record and the cursor back on ID 1.
    t->OnNewRecord = [](TDADataTable*) { throw rtl::EAbort(QStringLiteral("no")); };
    EXPECT_THROW(t->Append(), rtl::EAbort);
    EXPECT_EQ(t->State(), TDatasetState::dsBrowse);
    EXPECT_EQ(t->ViewCount(), 1);
    EXPECT_EQ(t->FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
}

TEST(TableEditing, BulkLoadWithABadValueAddsNothing)
{
    auto t = MakeTable();
    AddRow(*t, 1, QStringLiteral("A"), QStringLiteral("x"));
    // The second row has text in the integer ID column, and the load must be rejected as a whole,
    // so row 2 must not be kept either.
    const std::vector<QVector<Variant>> rows = {{2, QStringLiteral("B")},
                                                {QStringLiteral("three"), QStringLiteral("C")}};
    try {
        t->LoadRecords({QStringLiteral("ID"), QStringLiteral("Name")}, rows);
        FAIL() << "loaded a bad integer";
    } catch (const rtl::EConvertError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("'ID'")));
    }
    EXPECT_EQ(Ids(*t), std::vector<int>{1});
    // Columns missing from the load, here Code, come in as null.
    t->LoadRecords({QStringLiteral("ID"), QStringLiteral("Name")}, {{2, QStringLiteral("B")}});
    EXPECT_EQ(Ids(*t), (std::vector<int>{1, 2}));
    EXPECT_TRUE(rtl::VarIsNull(t->ViewValue(1, t->FieldByName(QStringLiteral("Code"))->Index())));
    // Loading into a column the table does not have throws EDatabaseError.
    EXPECT_THROW(t->LoadRecords({QStringLiteral("Nope")}, {{1}}), rtl::EDatabaseError);
}
