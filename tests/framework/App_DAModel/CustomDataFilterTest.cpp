/*
 * Checks the text search of the data objects returned by Data(name). Four tables share one field
 * list and four rows, but differ in their filter attributes: a plain like search, a minimum length
 * of four, an equality compare, and a FilterText parameter. The tests compare the local filter
 * expression, the effect of the minimum length, the where text sent with a server fill, the
 * parameter route, fixed filters and SetFilterText.
 */
#include "tests/framework/App_DAModel/DataFixture.h"

#include "platform/dataaccess/DAWhereText.h"

using da::TDADataType;
using fake::Field;

namespace {

class FilterTest : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        auto fields =
            std::vector<da::TDASchemaField>{Field(QStringLiteral("ID"), TDADataType::datInteger, 0, true),
                                            Field(QStringLiteral("Name"), TDADataType::datString, 20),
                                            Field(QStringLiteral("PyCode"), TDADataType::datWideString, 20),
                                            Field(QStringLiteral("OfficeID"), TDADataType::datString, 10)};
        // FilterFields names the fields each search text is compared against; all four tables use
        // the same two.
        const QString filterFields = QStringLiteral("FilterFields=Name;PyCode");
        schema.Tables = {
            fake::Table(QStringLiteral("Drug"), fields, {filterFields}),
            fake::Table(QStringLiteral("ShortDrug"), fields, {filterFields, "FilterMinLen=4"}),
            fake::Table(QStringLiteral("EqDrug"), fields, {filterFields, "FilterCompareOperator=="})};
        da::TDASchemaParam text;
        text.Name = QStringLiteral("FilterText");
        text.DataType = TDADataType::datString;
        // Only SearchDrug gets a FilterText parameter, which makes DoServerFilter send the text as
        // that parameter instead of building a where.
        schema.Tables.push_back(fake::Table(QStringLiteral("SearchDrug"), fields, {filterFields}));
        schema.Tables.back().Params.push_back(text);
        // abc appears in the names of rows 1 and 2 and in the PyCode of row 3, so a like search
        // finds 3 rows, 2 of them in office 0301. Row 4's quote tests the doubling of quotes.
        const std::vector<QVector<rtl::Variant>> drugs = {
            {1, QStringLiteral("abc片"), QStringLiteral("ABCP"), QStringLiteral("0301")},
            {2, QStringLiteral("abc针"), QStringLiteral("ABCZ"), QStringLiteral("0302")},
            {3, QStringLiteral("xyz"), QStringLiteral("abc"), QStringLiteral("0301")},
            {4, QStringLiteral("o'k"), QStringLiteral("OK"), QStringLiteral("0301")},
        };
        for (const char* name : {"Drug", "ShortDrug", "EqDrug", "SearchDrug"})
            rows[QString::fromLatin1(name)] = drugs;
    }
};

} // namespace

TEST_F(FilterTest, LocalFilterExpressions)
{
    struct Case
    {
        const char* table;
        QString text;
        QString fixOffice;
        QString expression;
        int visible;
    } cases[] = {
        {"Drug", QStringLiteral("abc"), {}, QStringLiteral("Name like '%abc%' or PyCode like '%abc%'"), 3},
        {"EqDrug", QStringLiteral("abc"), {}, QStringLiteral("Name = 'abc' or PyCode = 'abc'"), 1},
        {"Drug", QStringLiteral("o'k"), {}, QStringLiteral("Name like '%o''k%' or PyCode like '%o''k%'"), 1},
        // The fixed filter limits every clause, not only the last one.
        {"Drug", QStringLiteral("abc"), QStringLiteral("0301"),
         QStringLiteral("(Name like '%abc%' or PyCode like '%abc%') and OfficeID = '0301'"), 2},
        {"Drug", QStringLiteral(" abc"), {}, QStringLiteral("Name like '% abc%' or PyCode like '% abc%'"), 0},
    };
    for (const Case& c : cases) {
        // The trace names a failing case by its expected expression.
        SCOPED_TRACE(c.expression.toStdString());
        auto drug = Data(QString::fromLatin1(c.table));
        drug->Open();
        if (!c.fixOffice.isEmpty())
            drug->SetFixFilter(QStringLiteral("OfficeID"), c.fixOffice, TDABinaryOperator::dboEqual);
        int before = 0;
        // OnBeforeFilter must fire exactly once for each DoLocalFilter.
        drug->OnBeforeFilter = [&](QObject*) { ++before; };
        // The text is used as given: " abc" keeps its space inside the pattern and matches no row,
        // while a text of blanks only counts as empty.
        drug->DoLocalFilter(c.text);
        EXPECT_EQ(before, 1);
        EXPECT_TRUE(drug->Table()->Filtered());
        EXPECT_EQ(drug->Table()->Filter(), c.expression);
        EXPECT_EQ(drug->RecordCount(), c.visible);
        // An empty (trimmed) text removes the filter.
        drug->DoLocalFilter(QStringLiteral("  "));
        EXPECT_FALSE(drug->Table()->Filtered());
        EXPECT_EQ(drug->RecordCount(), 4);
    }
}

TEST_F(FilterTest, ATooShortTextChangesNothingButAnEmptyOneStillClears)
{
    auto drug = Data(QStringLiteral("ShortDrug"));
    drug->Open();
    drug->DoLocalFilter(QStringLiteral("abcd"));
    ASSERT_TRUE(drug->Table()->Filtered());
    const QString kept = drug->Table()->Filter();
    // A text below the minimum length is ignored rather than clearing, so the filter from "abcd"
    // stays in place.
    drug->DoLocalFilter(QStringLiteral("针"));
    EXPECT_EQ(drug->Table()->Filter(), kept) << "two bytes are below four";
    EXPECT_TRUE(drug->Table()->Filtered());
    drug->DoLocalFilter(QStringLiteral("abc针"));
    EXPECT_EQ(drug->RecordCount(), 1) << "five bytes are enough";
    // A null text still clears, so the length check does not hold back an empty text.
    drug->DoLocalFilter(QString());
    EXPECT_FALSE(drug->Table()->Filtered());

    const int fills = Adapter()->fillCalls;
    drug->DoServerFilter(QStringLiteral("ab"));
    EXPECT_EQ(Adapter()->fillCalls, fills) << "too short for the server too";
}

TEST_F(FilterTest, ServerFilterWhereTexts)
{
    struct Case
    {
        const char* table;
        QString text;
        QString fixOffice;
        QString where;
    } cases[] = {
        {"Drug", QStringLiteral("abc"), {}, QStringLiteral("Name like '%abc%' or PyCode like '%abc%'")},
        {"EqDrug", QStringLiteral("a'b"), {}, QStringLiteral("Name = 'a''b' or PyCode = 'a''b'")},
        {"Drug", QStringLiteral("abc"), QStringLiteral("03'01"),
         QStringLiteral("OfficeID = '03''01' and (Name like '%abc%' or PyCode like '%abc%')")},
        // An empty text clears the search: only the fixed filter stays, or no where at all.
        {"Drug", QStringLiteral(" "), QStringLiteral("0301"), QStringLiteral("OfficeID = '0301'")},
        {"Drug", QString(), {}, QString()},
        {"ShortDrug", QString(), {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where.toStdString());
        auto drug = Data(QString::fromLatin1(c.table));
        // Opening first with "ID = 1" means the fill counted below belongs only to the filter.
        drug->OpenByWhereText(QStringLiteral("ID = 1"));
        if (!c.fixOffice.isEmpty())
            drug->SetFixFilter(QStringLiteral("OfficeID"), c.fixOffice, TDABinaryOperator::dboEqual);
        const int fills = Adapter()->fillCalls;
        drug->DoServerFilter(c.text);
        EXPECT_EQ(Adapter()->fillCalls, fills + 1);
        // lastWhere records the where sent with the latest fill. On the server the fixed filter
        // comes first and the search follows in parentheses, the reverse of the local order, with
        // "03'01" quoted as '03''01'.
        EXPECT_EQ(Adapter()->lastWhere.Text(), c.where);
        EXPECT_EQ(Adapter()->lastWhere.IsEmpty(), c.where.isEmpty());
        // The server takes the text only through its grammar.
        EXPECT_NO_THROW(da::ParseWhereText(c.where));
    }
}

TEST_F(FilterTest, ATableWithParametersSearchesThroughFilterText)
{
    auto drug = Data(QStringLiteral("SearchDrug"));
    drug->Open();
    drug->DoServerFilter(QStringLiteral("abc"));
    EXPECT_EQ(Adapter()->lastParams.FindParam(QStringLiteral("FilterText"))->Value,
              QVariant(QStringLiteral("abc")));
    // When the text goes as a parameter, no where is built, and the table stays open.
    EXPECT_TRUE(Adapter()->lastWhere.IsEmpty());
    EXPECT_TRUE(drug->Table()->Active());
    // An empty text still fills, with FilterText set to an empty string.
    drug->DoServerFilter(QString());
    EXPECT_EQ(Adapter()->lastParams.FindParam(QStringLiteral("FilterText"))->Value.toString(), QString());
}

TEST_F(FilterTest, FixedFilterWhereText)
{
    auto drug = Data(QStringLiteral("Drug"));
    EXPECT_EQ(drug->GetFixFilterWhereText(), QString());
    drug->SetFixFilter(QStringLiteral("OfficeID"), QStringLiteral("0301"), TDABinaryOperator::dboEqual);
    EXPECT_EQ(drug->GetFixFilterWhereText(), QStringLiteral("OfficeID = '0301'"));
    // dboLike is written as "Like". The quote in the value is doubled and the % is kept.
    drug->SetFixFilter(QStringLiteral("Name"), QStringLiteral("it's%"), TDABinaryOperator::dboLike);
    EXPECT_EQ(drug->GetFixFilterWhereText(), QStringLiteral("Name Like 'it''s%'"));
    EXPECT_NO_THROW(da::ParseWhereText(drug->GetFixFilterWhereText()));
    // An empty field name leaves no fixed filter, even when a value is given.
    drug->SetFixFilter(QString(), QStringLiteral("x"), TDABinaryOperator::dboEqual);
    EXPECT_EQ(drug->GetFixFilterWhereText(), QString());
}

TEST_F(FilterTest, SetFilterTextSwitchesTheLocalFilter)
{
    auto drug = Data(QStringLiteral("Drug"));
    drug->Open();
    // The expression is applied as the local filter as given: "ID > 2" leaves rows 3 and 4.
    drug->SetFilterText(QStringLiteral("ID > 2"));
    EXPECT_EQ(drug->RecordCount(), 2);
    drug->SetFilterText(QString());
    EXPECT_FALSE(drug->Table()->Filtered());
    EXPECT_EQ(drug->RecordCount(), 4);
}
