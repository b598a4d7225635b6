// Sorting by IndexFieldNames and the local filter.
#include "tests/platform/dataaccess/TableFixture.h"

using namespace dafix;

TEST(TableSort, SortIsStableAndKeptWhenRecordsArePosted)
{
    auto t = MakeTable();
    AddRow(*t, 1, QStringLiteral("B"), QStringLiteral("2"));
    AddRow(*t, 2, QStringLiteral("A"), QStringLiteral("1"));
    AddRow(*t, 3, QStringLiteral("B"), QStringLiteral("1"));
    AddRow(*t, 4, QStringLiteral("A"), QStringLiteral("1"));
    t->SetIndexFieldNames(QStringLiteral("Name;Code"));
    // Sorted by Name then Code: the A/1 records (IDs 2 and 4) come first in arrival order, then
    // B/1 (3), then B/2 (1).
    EXPECT_EQ(Ids(*t), (std::vector<int>{2, 4, 3, 1}));
    // Equal keys keep their order of arrival; a new record goes after its equals.
    AddRow(*t, 5, QStringLiteral("A"), QStringLiteral("1"));
    // ID 5 has the same key A/1 as IDs 2 and 4, so it lands after them.
    EXPECT_EQ(Ids(*t), (std::vector<int>{2, 4, 5, 3, 1}));
    EXPECT_EQ(t->FieldByName(QStringLiteral("ID"))->AsInteger(), 5) << "cursor follows the posted record";
    // Editing a key moves the record after post; editing another field does not.
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 2));
    t->Edit();
    t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("C"));
    t->Post();
    // Name C gives ID 2 the largest key, so the post moves it last and RecNo follows it to 5.
    EXPECT_EQ(Ids(*t), (std::vector<int>{4, 5, 3, 1, 2}));
    EXPECT_EQ(t->RecNo(), 5);
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 4));
    t->Edit();
    t->FieldByName(QStringLiteral("Amount"))->SetAsInteger(9);
    t->Post();
    // Amount is not an index field, so the edited record stays in place.
    EXPECT_EQ(Ids(*t), (std::vector<int>{4, 5, 3, 1, 2}));
    t->SetIndexFieldNames(QString());
    // An empty IndexFieldNames restores arrival order; an unknown field name raises
    // EDatabaseError.
    EXPECT_EQ(Ids(*t), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_THROW(t->SetIndexFieldNames(QStringLiteral("Nope")), rtl::EDatabaseError);
}

TEST(TableSort, AutoSortOffKeepsChangedRecordsInPlaceUntilSwitchedOn)
{
    auto t = MakeTable();
    AddRow(*t, 1, QStringLiteral("B"), QString());
    AddRow(*t, 2, QStringLiteral("A"), QString());
    AddRow(*t, 3, QStringLiteral("C"), QString());
    t->SetIndexFieldNames(QStringLiteral("Name"));
    ASSERT_EQ(Ids(*t), (std::vector<int>{2, 1, 3}));
    EXPECT_TRUE(t->AutoSort());

    t->SetAutoSort(false);
    EXPECT_EQ(Ids(*t), (std::vector<int>{2, 1, 3})) << "switching off moves nothing";
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 2));
    t->Edit();
    t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("D"));
    t->Post();
    EXPECT_EQ(Ids(*t), (std::vector<int>{2, 1, 3})) << "a posted key stays where it was";
    EXPECT_EQ(t->RecNo(), 1);
    // ViewBookmark(1) is view position 1, which is ID 1 in the order 2,1,3; its Name becomes E.
    t->MergeValues(t->ViewBookmark(1), {QStringLiteral("Name")}, {QStringLiteral("E")});
    EXPECT_EQ(Ids(*t), (std::vector<int>{2, 1, 3})) << "a merged key stays too";

    t->SetAutoSort(true);
    // The names are now C for ID 3, D for ID 2 and E for ID 1, hence 3,2,1.
    EXPECT_EQ(Ids(*t), (std::vector<int>{3, 2, 1})) << "sorted again at once";
    EXPECT_EQ(t->FieldByName(QStringLiteral("ID"))->AsInteger(), 2) << "the cursor stays on its record";
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 3));
    t->Edit();
    t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Z"));
    t->Post();
    // Z makes ID 3 the largest key, so the post moves it last.
    EXPECT_EQ(Ids(*t), (std::vector<int>{2, 1, 3})) << "posts sort again";
}

TEST(TableSort, TextOrderAroundTheFourCharacterPrefix)
{
    // Texts that tie or differ right at and after the fourth character, Null and empty, and
    // a character outside the basic plane (ordered by UTF-16 units, before U+E000).
    const QString codes[] = {QStringLiteral("abcdf"),
                             QStringLiteral("b"),
                             QString(),
                             QStringLiteral("abcd"),
                             QStringLiteral("\uE000"),
                             QStringLiteral("abc"),
                             QStringLiteral("abcdA"),
                             QStringLiteral(""),
                             QStringLiteral("abcd"),
                             QStringLiteral("abcde"),
                             QString::fromUcs4(U"\U00010000"),
                             QStringLiteral("abcc")};
    // IDs follow the codes array from 1. Null (3) comes first, then empty (8), then abc, abcc,
    // abcd (4 before 9, by arrival), abcdA, abcde, abcdf, b. Last come U+10000 (11), whose leading
    // surrogate unit sorts below U+E000, and then U+E000 (5). The order compares code units, which
    // is why upper-case A precedes e.
    const std::vector<int> expected{3, 8, 6, 12, 4, 9, 7, 10, 1, 2, 11, 5};
    auto sorted = MakeTable();
    sorted->SetIndexFieldNames(QStringLiteral("Code;Name"));
    auto plain = MakeTable();
    int id = 0;
    for (const QString& code : codes) {
        ++id;
        // A null QString reaches AddRow null, so Code is cleared to Null, while "" is stored as
        // empty text.
        AddRow(*sorted, id, QStringLiteral("N"), code.isNull() ? QString() : code);
        AddRow(*plain, id, QStringLiteral("N"), code.isNull() ? QString() : code);
    }
    EXPECT_EQ(Ids(*sorted), expected) << "placed one by one on post";
    plain->SetIndexFieldNames(QStringLiteral("Code;Name"));
    // Placing records on each post and sorting all at once must give the same order.
    EXPECT_EQ(Ids(*plain), expected) << "sorted at once";
    plain->SetIndexFieldNames(QStringLiteral("Name;Code"));
    // Every Name is N, so ordering by Name;Code is decided by Code alone and must match.
    EXPECT_EQ(Ids(*plain), expected) << "text key after an all-equal one";
}

TEST(TableSort, InsertPlacesTheRecordBeforeTheCurrentOne)
{
    auto t = MakeTable();
    for (int i = 1; i <= 3; ++i)
        AddRow(*t, i, QStringLiteral("N"), QString());
    t->SetRecNo(2);
    t->Insert();
    t->FieldByName(QStringLiteral("ID"))->SetAsInteger(9);
    t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("N"));
    t->Post();
    // Insert at RecNo 2 places ID 9 before ID 2 in natural order instead of at the end.
    EXPECT_EQ(Ids(*t), (std::vector<int>{1, 9, 2, 3}));
    t->SetIndexFieldNames(QStringLiteral("Name"));
    // All names are N, so sorting by Name keeps the natural order, including the inserted
    // position.
    EXPECT_EQ(Ids(*t), (std::vector<int>{1, 9, 2, 3})) << "ties keep the natural order";
}

TEST(TableFilter, ExpressionsAsATable)
{
    auto t = MakeTable();
    AddRow(*t, 1, QStringLiteral("张三"), QStringLiteral("ZS"), "10.5");
    AddRow(*t, 2, QStringLiteral("李四"), QStringLiteral("LS"), "20");
    AddRow(*t, 3, QStringLiteral("O'Neil"), QStringLiteral("on"), "0.0001");
    AddRow(*t, 4, QStringLiteral("Zhang"), QString(), "-3");
    struct Case
    {
        const char* expr;
        std::vector<int> ids;
    };
    // Amount comparisons use exact Currency values, so 0.0001 matches only ID 3. Quotes inside a
    // literal are doubled, and like uses % and _. Null Code fails both Code > 'M' and the like
    // conditions. Code > 'M' keeps ZS and on, because lower-case o sorts above M, while LS falls
    // below M.
    const Case cases[] = {
        {"ID = 2", {2}},
        {"ID <> 2", {1, 3, 4}},
        {"ID >= 3", {3, 4}},
        {"Amount < 10.5", {3, 4}},
        {"Amount <= 10.5", {1, 3, 4}},
        {"Amount > -3", {1, 2, 3}},
        {"Amount = 0.0001", {3}},
        {"Name = 'O''Neil'", {3}},
        {"Name like '张%'", {1}},
        {"Name like '_hang'", {4}},
        {"Name like '%e%'", {3}},
        {"Name not like '%e%'", {1, 2, 4}},
        {"Code is null", {4}},
        {"Code is not null and Code like 'Z%'", {1}},
        {"ID = 1 or ID = 2 and Code = 'ZS'", {1}}, // and binds tighter than or
        {"(ID = 1 or ID = 2) and Code = 'LS'", {2}},
        {"not ID = 1 and not ID = 2", {3, 4}}, // not binds tighter than and
        {"not (ID = 1 or ID = 2)", {3, 4}},
        {"Name like '%e%' or Code like 'L%'", {2, 3}},
        {"[Code] = 'on'", {3}},
        {"Code > 'M'", {1, 3}},
    };
    // Each expression is applied with filtering on, then filtering is switched off again before
    // the next case.
    for (const auto& c : cases) {
        t->SetFilter(QString::fromUtf8(c.expr));
        t->SetFiltered(true);
        EXPECT_EQ(Ids(*t), c.ids) << c.expr;
        t->SetFiltered(false);
    }
    // With filtering off, all four records count again.
    EXPECT_EQ(t->RecordCount(), 4);
}

TEST(TableFilter, CaseOptionCallbackAndErrors)
{
    auto t = MakeTable();
    AddRow(*t, 1, QStringLiteral("Abc"), QStringLiteral("X"));
    AddRow(*t, 2, QStringLiteral("abd"), QStringLiteral("Y"));
    t->SetFilter(QStringLiteral("Name like 'ab%'"));
    t->SetFiltered(true);
    // like is case-sensitive by default, so 'ab%' misses Abc.
    EXPECT_EQ(Ids(*t), (std::vector<int>{2}));
    t->SetFilterOptions(TFilterOption::foCaseInsensitive);
    // Changing the options re-applies the filter at once.
    EXPECT_EQ(Ids(*t), (std::vector<int>{1, 2}));
    // The callback is applied on top of the expression: both records pass 'ab%'
    // case-insensitively, and the callback then keeps only Code X.
    t->OnFilterRecord = [](TDADataTable* d, bool& accept) {
        accept = d->FieldByName(QStringLiteral("Code"))->AsString() == QStringLiteral("X");
    };
    t->Refilter();
    EXPECT_EQ(Ids(*t), (std::vector<int>{1}));
    // A record that no longer passes leaves the view when posted.
    t->Edit();
    t->FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("Z"));
    t->Post();
    EXPECT_EQ(t->RecordCount(), 0);
    t->OnFilterRecord = nullptr;
    // An incomplete like, an unclosed parenthesis, text against an integer field, an unknown
    // field, an unknown operator and an unterminated string each make SetFilter throw.
    for (const char* bad :
         {"Name like", "(ID = 1", "ID = 'x'", "Nope = 1", "ID = 1 xor ID = 2", "Name = 'open"})
        EXPECT_THROW(t->SetFilter(QString::fromLatin1(bad)), rtl::Exception) << bad;
    EXPECT_EQ(t->Filter(), QStringLiteral("Name like 'ab%'"))
        << "a bad expression leaves the filter as it was";
}

TEST(TableFilter, UnquotedNumberAgainstATextFieldKeepsItsDigits)
{
    auto t = MakeTable();
    AddRow(*t, 1, QStringLiteral("A"), QStringLiteral("0301"));
    AddRow(*t, 2, QStringLiteral("B"), QStringLiteral("301"));
    // The unquoted 0301 is compared to the text field Code as the text "0301", keeping its leading
    // zero, so 301 does not match.
    t->SetFilter(QStringLiteral("Name like '%' and Code=0301"));
    t->SetFiltered(true);
    EXPECT_EQ(Ids(*t), (std::vector<int>{1}));
}

TEST(TableFilter, LikeMatching)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        bool match;
    };
    // % matches any run of characters including none, and _ matches exactly one. The pattern must
    // cover the whole text, and the false argument keeps case significant.
    const Case cases[] = {{"abc", "abc", true},     {"abc", "a%", true},    {"abc", "%c", true},
                          {"abc", "%b%", true},     {"abc", "a_c", true},   {"abc", "a_", false},
                          {"abc", "%%", true},      {"", "%", true},        {"", "_", false},
                          {"aXbXc", "a%b%c", true}, {"ab", "a%b%c", false}, {"abc", "ABC", false}};
    for (const auto& c : cases)
        EXPECT_EQ(LikeMatch(QString::fromLatin1(c.text), QString::fromLatin1(c.pattern), false), c.match)
            << c.text << " like " << c.pattern;
    EXPECT_TRUE(LikeMatch(QStringLiteral("abc"), QStringLiteral("ABC"), true));
}
