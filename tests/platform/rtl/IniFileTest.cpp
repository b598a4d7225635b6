/*
 * Checks TIniFile against real files in a temporary folder. WriteAll lays down the starting bytes,
 * a TIniFile reads them, and ReadAll shows what its writes left on disk. The tests cover
 * case-insensitive lookup, typed reads that fall back to defaults, and edits that keep comments,
 * free text and blank lines. Other cases read code page 936 and rewrite it as UTF-8, create
 * missing folders, and run two objects on one file. The last ones cover batching writes between
 * BeginUpdate and EndUpdate, and failed writes that must leave the old file and no temporary file
 * behind.
 */
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Cp936.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace rtl;

namespace {

// Gives empty bytes when the file cannot be opened, so a missing file compares as empty.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT_TRUE here returns only from this helper, and the calling test goes on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test gets its own QTemporaryDir, removed with the fixture. Path names a file in it,
// client.ini by default.
class TIniFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString Path(const QString& name = QStringLiteral("client.ini")) const { return dir.filePath(name); }
};

} // namespace

TEST_F(TIniFileTest, ReadsRawValuesIgnoringCase)
{
    // Covers CRLF line ends, a comment that holds '=', spaces around a key, a value holding commas
    // and a semicolon, a line with no '=', and a section with only a comment.
    WriteAll(Path(), "; comment=not a key\r\n"
                     "[Server]\r\n"
                     "  Host = 10.0.0.1 \r\n"
                     "URL=http://h/a?x=1,2;3\r\n"
                     "Empty=\r\n"
                     "just text\r\n"
                     "[Other]\r\n"
                     "Host=other\r\n"
                     "[NoKeys]\r\n"
                     "; only a comment\r\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("SERVER", "host", "def"), " 10.0.0.1 "); // key trimmed, value raw
    EXPECT_EQ(ini.ReadString("server", "url", ""), "http://h/a?x=1,2;3");
    EXPECT_EQ(ini.ReadString("Server", "Empty", "def"), "");
    EXPECT_EQ(ini.ReadString("Server", "Missing", "def"), "def");
    EXPECT_EQ(ini.ReadString("Nope", "Host", "def"), "def");
    EXPECT_EQ(ini.ReadString("other", "HOST", ""), "other");
    EXPECT_TRUE(ini.ValueExists("server", "EMPTY"));
    // A line without '=' is no key.
    EXPECT_FALSE(ini.ValueExists("server", "just text"));
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.SectionExists("Missing"));
    EXPECT_FALSE(ini.SectionExists("NoKeys")); // a section counts once it holds a key

    TStringList keys;
    // The stale entry shows that ReadSection clears the list before filling it.
    keys.Add("stale");
    ini.ReadSection("server", keys);
    // Keys come in file order and with the file's spelling, whatever case the section was asked
    // in.
    EXPECT_EQ(keys.ToStringList(), QStringList({"Host", "URL", "Empty"}));
    ini.ReadSectionValues("Server", keys);
    // ReadSectionValues fills name=value lines, and Values finds "URL" when asked for "url".
    EXPECT_EQ(keys.Values("url"), "http://h/a?x=1,2;3");
    ini.ReadSections(keys);
    // ReadSections lists every header, NoKeys included, though SectionExists said false for it.
    EXPECT_EQ(keys.ToStringList(), QStringList({"Server", "Other", "NoKeys"}));
}

TEST_F(TIniFileTest, TypedValues)
{
    // "$1F" is hex for 31, "12abc" is no integer, "b2" is a nonzero number, and "yes" is no
    // number.
    WriteAll(Path(), "[N]\nint=42\nhex=$1F\nneg=-7\nbad=12abc\nb0=0\nb2=2\nbword=yes\nf=3.25\n"
                     "dt=2024-02-29 13:45:10\nd=2024-03-01\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("N", "int", 0), 42);
    EXPECT_EQ(ini.ReadInteger("N", "hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("N", "neg", 0), -7);
    EXPECT_EQ(ini.ReadInteger("N", "bad", 5), 5);
    EXPECT_EQ(ini.ReadInteger("N", "none", 9), 9);
    EXPECT_FALSE(ini.ReadBool("N", "b0", true));
    EXPECT_TRUE(ini.ReadBool("N", "b2", false));
    EXPECT_TRUE(ini.ReadBool("N", "bword", true)); // not a number: the default
    EXPECT_FALSE(ini.ReadBool("N", "bword", false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "f", 0), 3.25);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "bad", 1.5), 1.5);
    // Dates are read in the form yyyy-MM-dd HH:mm:ss, as written by WriteDateTime below.
    EXPECT_EQ(ini.ReadDateTime("N", "dt", {}), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)));
    EXPECT_EQ(ini.ReadDate("N", "d", {}), QDate(2024, 3, 1));
    const QDateTime def(QDate(2000, 1, 1), QTime(0, 0));
    EXPECT_EQ(ini.ReadDateTime("N", "bad", def), def);

    // Each write reaches the disk at once, so a second object opened on the same path reads them
    // without any flush call.
    ini.WriteInteger("W", "i", -3);
    ini.WriteBool("W", "b", true);
    ini.WriteFloat("W", "f", 0.1);
    ini.WriteDateTime("W", "dt", QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
    TIniFile again(Path());
    EXPECT_EQ(again.ReadString("W", "i", ""), "-3");
    // WriteBool stores true as 1, and WriteFloat stores 0.1 in its shortest form.
    EXPECT_EQ(again.ReadString("W", "b", ""), "1");
    EXPECT_EQ(again.ReadString("W", "f", ""), "0.1");
    EXPECT_EQ(again.ReadString("W", "dt", ""), "2025-12-31 23:59:58");
}

TEST_F(TIniFileTest, WritesKeepTheRestOfTheFile)
{
    // Holds a leading comment, a comment and free text inside [A], and a blank line before [B].
    WriteAll(Path(), "; settings\r\n[A]\r\nx=1\r\n; keep me\r\nfree text\r\n\r\n[B]\r\ny=2\r\n");
    TIniFile ini(Path());
    ini.WriteString("a", "X", "10");  // existing key keeps its spelling
    ini.WriteString("A", "z", "new"); // new key after the section's last line
    ini.WriteString("C", "k", "v");   // new section at the end
    EXPECT_EQ(ReadAll(Path()),
              QByteArray("; settings\r\n[A]\r\nx=10\r\n; keep me\r\nfree text\r\nz=new\r\n\r\n"
                         "[B]\r\ny=2\r\n[C]\r\nk=v\r\n"));
    ini.DeleteKey("a", "x");
    // Section names match without regard to case. Erasing B drops its header and key, while the
    // blank line before it stays.
    ini.EraseSection("b");
    EXPECT_EQ(ReadAll(Path()), QByteArray("; settings\r\n[A]\r\n; keep me\r\nfree text\r\nz=new\r\n\r\n"
                                          "[C]\r\nk=v\r\n"));
    EXPECT_FALSE(ini.ValueExists("A", "x"));
    EXPECT_FALSE(ini.SectionExists("B"));
}

TEST_F(TIniFileTest, ChineseKeysAndValuesAreWrittenAsUtf8)
{
    {
        // The object lives only in this block. The file is read after the block ends.
        TIniFile ini(Path());
        ini.WriteString(QStringLiteral("科室"), QStringLiteral("名称"), QStringLiteral("内科 一病区"));
    }
    const QByteArray bytes = ReadAll(Path());
    EXPECT_TRUE(IsValidUtf8(bytes));
    EXPECT_TRUE(bytes.contains(QStringLiteral("名称=内科 一病区").toUtf8()));
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("科室"), QStringLiteral("名称"), ""),
              QStringLiteral("内科 一病区"));
}

TEST_F(TIniFileTest, ReadsCodePage936AndRewritesAsUtf8)
{
    // ToGBK gives the code page 936 bytes of the text.
    WriteAll(Path(), ToGBK(QStringLiteral("[系统]\r\n医院名称=人民医院\r\n")));
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("系统"), QStringLiteral("医院名称"), ""),
              QStringLiteral("人民医院"));
    ini.WriteString(QStringLiteral("系统"), "Port", "211");
    const QByteArray bytes = ReadAll(Path());
    EXPECT_TRUE(IsValidUtf8(bytes));
    // After one write the whole file is UTF-8, the CRLF ends are kept and the new key follows the
    // old one.
    EXPECT_EQ(QString::fromUtf8(bytes), QStringLiteral("[系统]\r\n医院名称=人民医院\r\nPort=211\r\n"));
}

TEST_F(TIniFileTest, MissingFileAndFolder)
{
    // Neither folder exists yet. Reading gives defaults, and writing creates them.
    const QString path = dir.filePath("sub/deeper/user.ini");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
    EXPECT_FALSE(ini.SectionExists("S"));
    ini.WriteString("S", "k", "v");
    // A new file gets bare "\n" line ends.
    EXPECT_EQ(ReadAll(path), QByteArray("[S]\nk=v\n"));
}

TEST_F(TIniFileTest, TwoObjectsDoNotLoseEachOthersWrites)
{
    TIniFile a(Path());
    TIniFile b(Path());
    a.WriteString("S", "fromA", "1");
    // b's write must keep a's key on disk, since c later finds both.
    b.WriteString("S", "fromB", "2");
    // a's memory copy does not pick up b's change by itself.
    EXPECT_EQ(a.ReadString("S", "fromB", "unseen"), "unseen"); // seen after Reload only
    a.Reload();
    EXPECT_EQ(a.ReadString("S", "fromB", ""), "2");
    TIniFile c(Path());
    EXPECT_EQ(c.ReadString("S", "fromA", ""), "1");
    EXPECT_EQ(c.ReadString("S", "fromB", ""), "2");
}

TEST_F(TIniFileTest, BeginUpdateWritesOnce)
{
    TIniFile ini(Path());
    ini.BeginUpdate();
    ini.WriteString("S", "a", "1");
    ini.WriteString("S", "b", "2");
    // Inside BeginUpdate writes stay in memory only, while reads already see them.
    EXPECT_FALSE(QFile::exists(Path()));
    EXPECT_EQ(ini.ReadString("S", "b", ""), "2");
    ini.EndUpdate();
    // EndUpdate writes both keys in one go.
    EXPECT_EQ(ReadAll(Path()), QByteArray("[S]\na=1\nb=2\n"));
}

TEST_F(TIniFileTest, FailedWriteLeavesTheFileUntouched)
{
    // Root can create files in a folder without write permission.
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root: a read-only folder cannot refuse the write";
    const QString sub = dir.filePath("ro");
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString path = sub + "/client.ini";
    const QByteArray original("[S]\nkeep=1\n");
    WriteAll(path, original);
    // The folder loses write permission, so no file can be created in it.
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
    TIniFile ini(path);
    try {
        ini.WriteString("S", "new", "2");
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_TRUE(e.Message().contains(path));
    }
    // Write permission comes back so the file can be checked and the temporary folder removed.
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadAll(path), original);
    EXPECT_EQ(ini.ReadString("S", "new", ""), "2"); // the memory copy keeps the value
    // The write left neither a changed file nor a stray temporary file.
    EXPECT_EQ(QDir(sub).entryList(QDir::Files), QStringList({"client.ini"})); // no temporary left
}

TEST_F(TIniFileTest, WriteThatCannotMakeItsTemporaryFileFails)
{
    // The name leaves no room for the temporary file's suffix, whoever runs the test.
    const QString path = Path(QString(250, QLatin1Char('n')) + ".ini");
    const QByteArray original("[S]\nkeep=1\n");
    WriteAll(path, original);
    ASSERT_EQ(ReadAll(path), original);
    TIniFile ini(path);
    EXPECT_THROW(ini.WriteString("S", "new", "2"), EIniFileException);
    EXPECT_EQ(ReadAll(path), original);
    // Only the original file remains in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}
