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
    auto id = [&] { return t->FieldByName(QStringLiteral("ID"))->AsInteger(); };
    EXPECT_TRUE(t->Locate(QStringLiteral("Name"), QStringLiteral("li si"), TLocateOption::loCaseInsensitive));
    EXPECT_EQ(id(), 2);
    EXPECT_FALSE(t->Locate(QStringLiteral("Name"), QStringLiteral("li si")));
    EXPECT_EQ(id(), 2) << "a failed locate does not move";
    EXPECT_TRUE(t->Locate(QStringLiteral("Name"), QStringLiteral("Zhang"), TLocateOption::loPartialKey));
    EXPECT_EQ(id(), 1);
    EXPECT_TRUE(t->Locate(QStringLiteral("Name;Code"),
                          QVariantList{QStringLiteral("Zhang Wu"), QStringLiteral("ZW")}));
    EXPECT_EQ(id(), 3);
    EXPECT_TRUE(t->Locate(QStringLiteral("ID"), QVariantList{2}))
        << "a one-element array is its single value";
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
    EXPECT_EQ(t->Lookup(QStringLiteral("Code"), QStringLiteral("LS"), QStringLiteral("ID;Name")).toList(),
              (QVariantList{2, QStringLiteral("Li Si")}));
    EXPECT_TRUE(
        rtl::VarIsNull(t->Lookup(QStringLiteral("Code"), QStringLiteral("??"), QStringLiteral("Name"))));
    EXPECT_EQ(id(), 1) << "Lookup does not move the cursor";
}

TEST(TableLookupField, ResolvesThroughTheSourceWithACache)
{
    TDADataTable dict;
    dict.AddField(QStringLiteral("DeptID"), TDADataType::datString, 4)->SetInPrimaryKey(true);
    dict.AddField(QStringLiteral("DeptName"), TDADataType::datWideString, 20);
    dict.Open();
    dict.LoadRecords(
        {QStringLiteral("DeptID"), QStringLiteral("DeptName")},
        {{QStringLiteral("01"), QStringLiteral("内科")}, {QStringLiteral("02"), QStringLiteral("外科")}});
    TDADataSource source(nullptr, &dict);

    TDADataTable t;
    t.AddField(QStringLiteral("ID"), TDADataType::datInteger);
    t.AddField(QStringLiteral("DeptID"), TDADataType::datString, 4);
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
    EXPECT_EQ(lf->AsString(), QStringLiteral("外一科"));
    t.Edit();
    t.FieldByName(QStringLiteral("DeptID"))->SetAsString(QStringLiteral("99"));
    EXPECT_TRUE(lf->IsNull());
    EXPECT_THROW(lf->SetAsString(QStringLiteral("x")), rtl::EDatabaseError);
}
