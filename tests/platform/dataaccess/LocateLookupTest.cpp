// Locate, Lookup and lookup fields.
#include "platform/dataaccess/DADataSource.h"
#include "tests/platform/dataaccess/TableFixture.h"

using namespace dafix;

TEST(TableLocate, OptionsSeveralFieldsAndMissingFields)
{
    auto t = MakeTable();
    AddRow(*t, 1, QStringLiteral("Zhang San"), QStringLiteral("ZS"));
    AddRow(*t, 2, QStringLiteral("Li Si"), QStringLiteral("LS"));
    AddRow(*t, 3, QStringLiteral("Zhang Wu"), QStringLiteral("ZW"));
    // Reads the ID under the cursor, so each check can see where Locate left it.
    auto id = [&] { return t->FieldByName(QStringLiteral("ID"))->AsInteger(); };
    EXPECT_TRUE(t->Locate(QStringLiteral("Name"), QStringLiteral("li si"), TLocateOption::loCaseInsensitive));
    EXPECT_EQ(id(), 2);
    // Matching is case-sensitive by default; the cursor stays on record 2, where the last match
    // put it.
    EXPECT_FALSE(t->Locate(QStringLiteral("Name"), QStringLiteral("li si")));
    EXPECT_EQ(id(), 2) << "a failed locate does not move";
    // A partial key matches a prefix, and the first match, "Zhang San" (ID 1), wins over "Zhang
    // Wu".
    EXPECT_TRUE(t->Locate(QStringLiteral("Name"), QStringLiteral("Zhang"), TLocateOption::loPartialKey));
    EXPECT_EQ(id(), 1);
    // Several fields are joined by ';' and take a list of values, one per field.
    EXPECT_TRUE(t->Locate(QStringLiteral("Name;Code"),
                          QVariantList{QStringLiteral("Zhang Wu"), QStringLiteral("ZW")}));
    EXPECT_EQ(id(), 3);
    EXPECT_TRUE(t->Locate(QStringLiteral("ID"), QVariantList{2}))
        << "a one-element array is its single value";
    // The text "1" is converted to match the integer ID field.
    EXPECT_TRUE(t->Locate(QStringLiteral("ID"), QStringLiteral("1")));
    EXPECT_EQ(id(), 1);
    try {
        t->Locate(QStringLiteral("Nope"), 1);
        FAIL();
    } catch (const rtl::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'Nope' not found"));
    }
    EXPECT_EQ(t->Lookup(QStringLiteral("Code"), QStringLiteral("LS"), QStringLiteral("Name")).toString(),
              QStringLiteral("Li Si"));
    // Several result fields give a list in the order they were named.
    EXPECT_EQ(t->Lookup(QStringLiteral("Code"), QStringLiteral("LS"), QStringLiteral("ID;Name")).toList(),
              (QVariantList{2, QStringLiteral("Li Si")}));
    // A key with no match gives null, not an exception.
    EXPECT_TRUE(
        rtl::VarIsNull(t->Lookup(QStringLiteral("Code"), QStringLiteral("??"), QStringLiteral("Name"))));
    EXPECT_EQ(id(), 1) << "Lookup does not move the cursor";
}

// Text keys are matched on the column storage: options, null and empty keys and cells, a cell
// too long for the short length field, a deleted record and the record being inserted.
TEST(TableLocate, TextKeysOverNullEmptyLongAndDeletedCells)
{
    // Name is a wide memo that can hold the very long cell; Code is text of length 10.
    auto t = std::make_unique<TDADataTable>();
    t->AddField(QStringLiteral("ID"), TDADataType::datInteger);
    t->AddField(QStringLiteral("Name"), TDADataType::datWideMemo);
    t->AddField(QStringLiteral("Code"), TDADataType::datString, 10);
    t->Open();
    // 70000 x characters plus "end" make a cell of 70003 characters.
    const QString longName = QString(70000, QLatin1Char('x')) + QStringLiteral("end");
    const std::vector<QVector<Variant>> rows = {
        {1, QStringLiteral("Wang Wu"), QStringLiteral("WW")},
        {2, QStringLiteral("Zhang San"), QStringLiteral("ZS")},
        {3, QStringLiteral("zhang san"), rtl::Null()},
        {4, QStringLiteral("Li Si"), QStringLiteral("")},
        {5, longName, QStringLiteral("LONG")},
        {6, QStringLiteral("Zhao Liu"), QStringLiteral("zl")},
    };
    t->LoadRecords({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Code")}, rows);
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 1));
    // Record 1 ("Wang Wu", "WW") is deleted before the searches.
    t->Delete(); // a deleted record is never found

    const TLocateOptions none;
    const TLocateOptions ci = TLocateOption::loCaseInsensitive;
    const TLocateOptions partial = TLocateOption::loPartialKey;
    const TLocateOptions both = ci | partial;
    struct Case
    {
        const char* fields;
        Variant key;
        TLocateOptions options;
        int id; // 0: not found
    };
    // With the case-sensitive default, "zhang san" finds 3 and not 2; "ZHANG SA" fails even
    // ignoring case, as a key must match whole unless partial. A key longer than the cell is never
    // a prefix of it. The first 70000 characters of the long name match only as a partial key. A
    // null key finds the null Code (3) but not the empty one (4). "Z" finds Code "zl" only when
    // case is ignored.
    const Case cases[] = {
        {"Name", QStringLiteral("Wang Wu"), none, 0},
        {"Name", QStringLiteral("zhang san"), none, 3},
        {"Name", QStringLiteral("ZHANG SAN"), ci, 2},
        {"Name", QStringLiteral("ZHANG SA"), ci, 0},
        {"Name", QStringLiteral("zhang"), partial, 3},
        {"Name", QStringLiteral("ZHANG"), both, 2},
        {"Name", QStringLiteral("Zhang San and more"), partial, 0},
        {"Name", longName, none, 5},
        {"Name", longName.left(70000), none, 0},
        {"Name", longName.left(70000), partial, 5},
        {"Name", longName.toUpper(), ci, 5},
        {"Code", rtl::Null(), none, 3},
        {"Code", QStringLiteral(""), none, 4},
        {"Code", QStringLiteral(""), partial, 2},
        {"Code", QStringLiteral("ZL"), none, 0},
        {"Code", QStringLiteral("ZL"), ci, 6},
        {"Code", QStringLiteral("L"), partial, 5},
        {"Name;Code", QVariantList{QStringLiteral("zhang san"), rtl::Null()}, none, 3},
        {"Name;Code", QVariantList{QStringLiteral("Zhang San"), rtl::Null()}, none, 0},
        {"Name;ID", QVariantList{QStringLiteral("zhang"), 2}, both, 2},
        {"ID;Code", QVariantList{6, QStringLiteral("Z")}, ci | partial, 6},
        {"ID;Code", QVariantList{6, QStringLiteral("Z")}, partial, 0},
    };
    for (const Case& c : cases) {
        const QString fields = QString::fromLatin1(c.fields);
        // The key is cut to 20 characters, so the long name does not flood the trace.
        SCOPED_TRACE(fields.toStdString() + " = " + c.key.toString().left(20).toStdString() + " options " +
                     std::to_string(int(c.options)));
        // Each search starts with the cursor on the first record, so the expected ID is the first
        // match in table order.
        t->First();
        const bool found = t->Locate(fields, c.key, c.options);
        EXPECT_EQ(found, c.id != 0);
        if (found) {
            EXPECT_EQ(t->FieldByName(QStringLiteral("ID"))->AsInteger(), c.id);
        }
    }

    // Record 7 stays in insert state and is not posted while the lookup runs.
    t->Append();
    t->FieldByName(QStringLiteral("ID"))->SetAsInteger(7);
    t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("New One"));
    EXPECT_TRUE(
        rtl::VarIsNull(t->Lookup(QStringLiteral("Name"), QStringLiteral("New One"), QStringLiteral("ID"))))
        << "the record being inserted is not found";
    t->Cancel();
}

TEST(TableLookupField, ResolvesThroughTheSourceWithACache)
{
    TDADataTable dict;
    // The department table has the primary key DeptID and two rows, 01 and 02.
    dict.AddField(QStringLiteral("DeptID"), TDADataType::datString, 4)->SetInPrimaryKey(true);
    dict.AddField(QStringLiteral("DeptName"), TDADataType::datWideString, 20);
    dict.Open();
    dict.LoadRecords(
        {QStringLiteral("DeptID"), QStringLiteral("DeptName")},
        {{QStringLiteral("01"), QStringLiteral("内科")}, {QStringLiteral("02"), QStringLiteral("外科")}});
    // Wraps the department table, so the lookup field can read through it.
    TDADataSource source(nullptr, &dict);

    TDADataTable t;
    t.AddField(QStringLiteral("ID"), TDADataType::datInteger);
    t.AddField(QStringLiteral("DeptID"), TDADataType::datString, 4);
    // The lookup field finds the source row whose DeptID equals this record's DeptID and shows
    // that row's DeptName; SetLookupCache turns on caching of those results.
    auto* lf =
        t.AddField(QStringLiteral("DeptID_DeptName"), TDADataType::datWideString, 20, TFieldKind::fkLookup);
    lf->SetKeyFields(QStringLiteral("DeptID"));
    lf->SetLookupSource(&source);
    lf->SetLookupKeyFields(QStringLiteral("DeptID"));
    lf->SetLookupResultField(QStringLiteral("DeptName"));
    lf->SetLookupCache(true);
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("DeptID"))->SetAsString(QStringLiteral("02"));
    EXPECT_EQ(lf->AsString(), QStringLiteral("外科")) << "follows the edited key at once";
    t.Post();
    EXPECT_EQ(lf->AsString(), QStringLiteral("外科"));
    // A change in the source is seen: the cache is tied to the source's version.
    ASSERT_TRUE(dict.Locate(QStringLiteral("DeptID"), QStringLiteral("02")));
    dict.Edit();
    dict.FieldByName(QStringLiteral("DeptName"))->SetAsString(QStringLiteral("外一科"));
    dict.Post();
    // The department name edited in the source shows up at once, even with the cache on.
    EXPECT_EQ(lf->AsString(), QStringLiteral("外一科"));
    t.Edit();
    // Key 99 is not in the source, so the lookup field becomes null.
    t.FieldByName(QStringLiteral("DeptID"))->SetAsString(QStringLiteral("99"));
    EXPECT_TRUE(lf->IsNull());
    // A lookup field cannot be set directly: it throws EDatabaseError.
    EXPECT_THROW(lf->SetAsString(QStringLiteral("x")), rtl::EDatabaseError);
}
