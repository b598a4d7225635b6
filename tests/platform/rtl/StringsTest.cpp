/*
 * Tests of TStringList, a string list that can hold a weak object handle on each line. They cover
 * writing and reading comma-delimited, custom-delimited and line-broken text, name=value lookup,
 * and error messages for bad indexes, sorted lists and duplicates. They also cover stable sorting,
 * change notifications batched between BeginUpdate and EndUpdate, copying through Assign, and
 * saving and loading files. Each test builds its own lists, so the tests share no state.
 */
#include "platform/rtl/Strings.h"
#include "platform/rtl/Cp936.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <memory>

using namespace rtl;

// One list and its delimited text; the round-trip test uses each case in both directions, the
// reading test only from text to items.
struct DelimitedCase
{
    QStringList items;
    QString text;
};

// Items and their CommaText: quoting happens for a delimiter, a quote char, a blank or a
// control char, with inner quotes doubled; an empty list is "" and a lone empty item is "".
TEST(TStringsTest, CommaTextRoundTrips)
{
    // Each case must hold both ways: writing the items gives the text, and reading the text gives
    // the items back. So a lone empty item must be quoted to tell it from an empty list, and a
    // trailing empty item is written as nothing after the last comma.
    const DelimitedCase cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b", "c"}, "a,b,c"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"x,y", "z"}, "\"x,y\",z"},
        {{"say \"hi\"", "q"}, "\"say \"\"hi\"\"\",q"},
        {{"a", "", "b"}, "a,,b"},
        {{"tab\there"}, "\"tab\there\""},
        {{"中文", "名 字"}, "中文,\"名 字\""},
        {{"a", ""}, "a,"},
        {{" lead", "trail "}, "\" lead\",\"trail \""},
    };
    for (const auto& c : cases) {
        TStringList list(c.items);
        EXPECT_EQ(list.CommaText(), c.text) << c.items.join('|').toStdString();
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(back.ToStringList(), c.items) << c.text.toStdString();
    }
}

TEST(TStringsTest, CommaTextReadingRules)
{
    // Texts the writer never produces but the reader must accept. For example, a CR LF after a
    // delimiter is skipped like blanks, and blanks alone give no items, while a trailing comma
    // gives a trailing empty item.
    const DelimitedCase cases[] = {
        {{"a", "b", "c"}, "a b c"}, // blanks separate unquoted items
        {{"a", "b"}, "  a ,  b  "}, // and are skipped around them
        {{"a b", "c"}, "\"a b\"  c"},
        {{"ab", "cd", "e"}, "\"ab\"cd,e"}, // text after a closing quote is a new item
        {{"open, end"}, "\"open, end"},    // an unclosed quote runs to the end
        {{"x\"y"}, "\"x\"\"y\""},
        {{"a", "", "b"}, "a,,b"},
        {{"a", "b", ""}, "a,b,"},
        {{"a", "b"}, "a,\r\nb"},
        {{}, "   "},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetCommaText(c.text);
        EXPECT_EQ(list.ToStringList(), c.items) << c.text.toStdString();
    }
}

TEST(TStringsTest, DelimitedTextWithOtherCharsAndStrictDelimiter)
{
    TStringList list;
    list.SetDelimiter(';');
    list.SetQuoteChar('\'');
    // StrictDelimiter is off, so the blank in "a b" still splits it even with ';' as delimiter;
    // 'it''s' unquotes to it's.
    list.SetDelimitedText("a b;'c;d';'it''s'");
    EXPECT_EQ(list.ToStringList(), QStringList({"a", "b", "c;d", "it's"}));
    // Writing back quotes only the items that hold the delimiter or the quote char.
    EXPECT_EQ(list.DelimitedText(), "a;b;'c;d';'it''s'");
    // CommaText uses ',' and '"' whatever the list's own settings are, and leaves them alone.
    EXPECT_EQ(list.CommaText(), "a,b,c;d,it's");
    EXPECT_EQ(list.Delimiter(), QChar(';'));

    TStringList strict;
    // StrictDelimiter makes only the delimiter split, so leading, inner and trailing blanks all
    // stay inside the items.
    strict.SetStrictDelimiter(true);
    strict.SetDelimitedText(" a b , c");
    EXPECT_EQ(strict.ToStringList(), QStringList({" a b ", " c"}));
    EXPECT_EQ(strict.DelimitedText(), " a b , c"); // blanks are not quoted when strict
    strict.SetStringList({"x,y", "q\"r"});
    // Strict mode still quotes an item holding the delimiter or the quote char, and doubles inner
    // quotes.
    EXPECT_EQ(strict.DelimitedText(), "\"x,y\",\"q\"\"r\"");
}

TEST(TStringsTest, TextSplitsEveryLineBreakAndEndsEachLine)
{
    TStringList list;
    // CR LF, lone LF and lone CR each end a line.
    list.SetText("a\r\nb\nc\rd");
    EXPECT_EQ(list.ToStringList(), QStringList({"a", "b", "c", "d"}));
    // Text writes the default CR LF after every line, the last one included.
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n");

    list.SetText("a\r\n"); // a final break adds no empty line
    EXPECT_EQ(list.ToStringList(), QStringList({"a"}));
    list.SetText("a\n\n");
    // Only the final break is dropped, so the second LF in "a\n\n" leaves an empty second line.
    EXPECT_EQ(list.ToStringList(), QStringList({"a", ""}));
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), "");

    // SetLineBreak changes only what Text writes; reading still splits at CR LF, as "x\r\ny"
    // shows.
    list.SetLineBreak("\n");
    list.SetText("x\r\ny");
    EXPECT_EQ(list.Text(), "x\ny\n");
}

TEST(TStringsTest, NamesAndValues)
{
    // A line without '=' has no name and no value; a line starting with '=' has an empty name and
    // a value.
    TStringList list(QStringList{"Host=srv", "port=211", "plain", "Path=a=b", "=anon"});
    // Name lookup ignores case.
    EXPECT_EQ(list.Values("HOST"), "srv");
    EXPECT_EQ(list.Values("Path"), "a=b"); // only the first '=' separates
    EXPECT_EQ(list.Values("plain"), "");
    EXPECT_EQ(list.Values("missing"), "");
    EXPECT_EQ(list.Names(0), "Host");
    EXPECT_EQ(list.Names(2), "");
    EXPECT_EQ(list.ValueFromIndex(2), "");
    EXPECT_EQ(list.ValueFromIndex(4), "anon");
    EXPECT_EQ(list.IndexOfName("PORT"), 1);

    list.SetValues("PORT", "8099"); // replaces the line, with the name as given
    EXPECT_EQ(list.Strings(1), "PORT=8099");
    list.SetValues("New", "1");
    EXPECT_EQ(list.Strings(list.Count() - 1), "New=1");
    list.SetValues("host", ""); // an empty value deletes the line
    EXPECT_EQ(list.IndexOfName("Host"), -1);
    // Count is back to 5: New=1 added one line and the empty value for host deleted one.
    EXPECT_EQ(list.Count(), 5);
    list.SetValueFromIndex(0, "9");
    EXPECT_EQ(list.Strings(0), "PORT=9");

    // The separator is a per-list setting; from here on lines split at ':' and lookup still
    // ignores case.
    list.SetNameValueSeparator(':');
    list.Add("k:v");
    EXPECT_EQ(list.Values("K"), "v");
}

TEST(TStringsTest, ObjectsAreWeak)
{
    TStringList list;
    // The list does not own obj; after the delete below, the handle must read as null rather than
    // point at freed memory.
    auto* obj = new QObject;
    list.AddObject("one", obj);
    list.Add("two");
    EXPECT_EQ(list.Objects(0), obj);
    EXPECT_EQ(list.IndexOfObject(obj), 0);
    EXPECT_EQ(list.Objects(1), nullptr);
    delete obj;
    // The line keeps its text after its object is gone.
    EXPECT_EQ(list.Objects(0), nullptr);
    EXPECT_EQ(list.Strings(0), "one");
}

TEST(TStringsTest, ErrorsCarryTheClassLibraryTexts)
{
    TStringList list(QStringList{"a"});
    try {
        list.Strings(3);
        FAIL() << "no exception";
    } catch (const EStringListError& e) {
        // The message carries the bad index in parentheses.
        EXPECT_EQ(e.Message(), "List index out of bounds (3)");
    }
    EXPECT_THROW(list.Delete(-1), EStringListError);
    // Insert accepts indexes 0 to Count, and 2 is past Count 1.
    EXPECT_THROW(list.Insert(2, "x"), EStringListError);
    list.Insert(1, "x"); // inserting at Count is appending
    EXPECT_EQ(list.Strings(1), "x");

    // With Sorted on, edits that choose a position are refused, so both Insert and SetStrings
    // throw.
    list.SetSorted(true);
    try {
        list.Insert(0, "b");
        FAIL() << "no exception";
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "Operation not allowed on sorted list");
    }
    EXPECT_THROW(list.SetStrings(0, "z"), EStringListError);
    // The list is not case-sensitive, so "A" clashes with the existing "a" under dupError.
    list.SetDuplicates(TDuplicates::dupError);
    try {
        list.Add("A");
        FAIL() << "no exception";
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    // The refused calls left the list unchanged.
    EXPECT_EQ(list.ToStringList(), QStringList({"a", "x"}));
}

TEST(TStringsTest, MoveKeepsTheLineWhenTheListRefuses)
{
    TStringList list(QStringList{"a", "b", "c"});
    // Move takes the line out and inserts it at the new index: a at 0 moved to 2 gives b, c, a.
    list.Move(0, 2);
    EXPECT_EQ(list.ToStringList(), QStringList({"b", "c", "a"}));
    list.Move(2, 0);
    EXPECT_EQ(list.ToStringList(), QStringList({"a", "b", "c"}));
    list.Exchange(0, 2);
    EXPECT_EQ(list.ToStringList(), QStringList({"c", "b", "a"}));
    // 3 is past the last index 2.
    EXPECT_THROW(list.Move(0, 3), EStringListError);
    list.SetSorted(true);
    EXPECT_THROW(list.Move(0, 2), EStringListError);
    // Turning Sorted on already reordered c, b, a into a, b, c, and the refused Move changed
    // nothing after that.
    EXPECT_EQ(list.ToStringList(), QStringList({"a", "b", "c"}));
}

TEST(TStringsTest, SortedListsAndDuplicates)
{
    TStringList list;
    list.SetSorted(true);
    // Added as pear, Apple, fig, apple; each is placed by case-insensitive order.
    for (const char* s : {"pear", "Apple", "fig", "apple"})
        list.Add(s);
    // dupIgnore: the second "apple" is dropped, its index returned.
    EXPECT_EQ(list.ToStringList(), QStringList({"Apple", "fig", "pear"}));
    // Adding a duplicate under dupIgnore returns the index of the line already there.
    EXPECT_EQ(list.Add("APPLE"), 0);
    int index = -1;
    // Find ignores case and sets index to the match.
    EXPECT_TRUE(list.Find("FIG", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find("grape", index));
    EXPECT_EQ(index, 2); // where it would go
    EXPECT_EQ(list.IndexOf("PEAR"), 2);
    EXPECT_EQ(list.IndexOf("grape"), -1);

    // dupAccept places the equal item next to the existing one.
    list.SetDuplicates(TDuplicates::dupAccept);
    list.Add("fig");
    EXPECT_EQ(list.ToStringList(), QStringList({"Apple", "fig", "fig", "pear"}));

    // With case sensitivity on, lowercase apple no longer equals Apple, so it is added (Count 5),
    // and APPLE matches neither.
    list.SetCaseSensitive(true);
    list.Add("apple");
    EXPECT_EQ(list.IndexOf("APPLE"), -1);
    EXPECT_EQ(list.Count(), 5);
}

TEST(TStringsTest, SortIsStable)
{
    TStringList list(QStringList{"b1", "a1", "B2", "A2", "b3"});
    auto* tag = new QObject;
    list.SetObjects(3, tag);
    // Only the first letter counts: equal items must keep their order.
    list.CustomSort([](const TStringList& l, int i, int j) {
        // Compares only the first letter, ignoring case, so a1 equals A2, and b1, B2 and b3 are
        // all equal.
        return QString::compare(l.Strings(i).left(1), l.Strings(j).left(1), Qt::CaseInsensitive);
    });
    EXPECT_EQ(list.ToStringList(), QStringList({"a1", "A2", "b1", "B2", "b3"}));
    EXPECT_EQ(list.Objects(1), tag); // objects travel with their lines
    delete tag;

    // Sort's own comparison ignores case, so equal items keep their input order: a before A, b
    // before B.
    TStringList plain(QStringList{"b", "B", "a", "A"});
    plain.Sort();
    EXPECT_EQ(plain.ToStringList(), QStringList({"a", "A", "b", "B"}));
}

TEST(TStringsTest, OnChangeFiresOnceAfterAnUpdate)
{
    TStringList list;
    int changes = 0;
    int changing = 0;
    // Outside an update, each edit fires OnChanging once and OnChange once.
    list.OnChange = [&](TStringList*) { ++changes; };
    list.OnChanging = [&](TStringList*) { ++changing; };
    list.Add("a");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(changing, 1);

    list.BeginUpdate();
    // Updates nest; only the outermost EndUpdate notifies.
    list.BeginUpdate();
    list.Add("b");
    list.Add("c");
    list.EndUpdate();
    // The inner EndUpdate fired nothing.
    EXPECT_EQ(changes, 1);
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(changes, 2);
    // The three edits inside the block raised each counter by exactly one.
    EXPECT_EQ(changing, 2);

    list.BeginUpdate(); // no change, no notification
    list.EndUpdate();
    EXPECT_EQ(changes, 2);

    list.SetCommaText("x,y,z"); // one notification for the whole text
    EXPECT_EQ(changes, 3);
}

TEST(TStringsTest, AssignAndAddStrings)
{
    TStringList src(QStringList{"a", "b"});
    src.SetDelimiter(';');
    // obj outlives both lists; neither list owns it.
    auto obj = std::make_unique<QObject>();
    src.SetObjects(1, obj.get());
    TStringList dst(QStringList{"old"});
    // Assign replaces the old line and copies the lines, their objects and the delimiter setting.
    dst.Assign(src);
    EXPECT_TRUE(dst.Equals(src));
    EXPECT_EQ(dst.Objects(1), obj.get());
    EXPECT_EQ(dst.Delimiter(), QChar(';'));
    dst.AddStrings(dst); // adding a list to itself doubles it once
    EXPECT_EQ(dst.ToStringList(), QStringList({"a", "b", "a", "b"}));
    EXPECT_FALSE(dst.Equals(src));
}

TEST(TStringsTest, FilesAreUtf8WithCodePage936Fallback)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    // The non-ASCII line checks the text encoding of the saved file.
    TStringList list(QStringList{QStringLiteral("张三"), "b"});
    list.SaveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QStringLiteral("张三\r\nb\r\n").toUtf8());
    f.close();

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // These code-page-936 bytes have no final line break; LoadFromFile must still read both lines
    // through its fallback.
    f.write(ToGBK(QStringLiteral("李四\r\n王五")));
    f.close();
    TStringList back;
    EXPECT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.ToStringList(), QStringList({QStringLiteral("李四"), QStringLiteral("王五")}));
    // A missing file is reported by a false result, while a failed save throws EFCreateError.
    EXPECT_FALSE(back.LoadFromFile(dir.filePath("missing.txt")));
    EXPECT_THROW(list.SaveToFile(dir.filePath("no/such/dir/x.txt")), EFCreateError);
}
