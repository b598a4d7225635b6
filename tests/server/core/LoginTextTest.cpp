// Taking the login text apart.

#include "core/LoginText.h"

#include <gtest/gtest.h>

namespace logintexttest {

using ozyserver::ParseLoginText;

// Each CRLF-separated line splits at its first '=' only, so a password holding '=' signs keeps
// them all.
TEST(LoginText, ReadsEveryLineAndKeepsEqualsSignsInValues)
{
    const auto r = ParseLoginText(
        QStringLiteral("UserID=张三\r\nPassword=a=b=c\r\nAppID=OZY\r\nAppVer=2023.02.07\r\nResVer=12"));
    EXPECT_EQ(r.UserID, QStringLiteral("张三"));
    EXPECT_EQ(r.Password, QStringLiteral("a=b=c"));
    EXPECT_EQ(r.AppID, QStringLiteral("OZY"));
    EXPECT_EQ(r.AppVer, QStringLiteral("2023.02.07"));
    EXPECT_EQ(r.ResVer, QStringLiteral("12"));
}

TEST(LoginText, NamesIgnoreCaseAndMissingLinesStayEmpty)
{
    // Names match whatever their case, a line without '=' and the trailing empty line are skipped,
    // and values keep their surrounding blanks.
    const auto r = ParseLoginText(QStringLiteral("userid=u1\r\nPASSWORD= x \r\nnoise\r\n"));
    EXPECT_EQ(r.UserID, QStringLiteral("u1"));
    EXPECT_EQ(r.Password, QStringLiteral(" x ")); // blanks belong to the password
    EXPECT_TRUE(r.AppID.isEmpty());
    EXPECT_TRUE(r.ResVer.isEmpty());
}

TEST(LoginText, ReplyValuesCannotAddLines)
{
    ozyserver::Operator op;
    op.OpID = QStringLiteral("u1");
    op.OpName = QStringLiteral("evil\r\nIsAdmin=True");
    // The reply is built for a server named "s" on a fixed date, so ServerDate can be compared
    // exactly.
    const QStringList lines =
        ozyserver::LoginReplyOK(op, QStringLiteral("s"), QDate(2024, 1, 2)).split(QStringLiteral("\r\n"));
    EXPECT_FALSE(lines.contains(QStringLiteral("IsAdmin=True")));
    EXPECT_TRUE(lines.contains(QStringLiteral("IsAdmin=False")));
    // Sixteen lines, the OK line and fifteen keys, show the CRLF inside OpName did not become
    // extra lines.
    EXPECT_EQ(lines.size(), 16);
    EXPECT_TRUE(lines.contains(QStringLiteral("ServerDate=2024-01-02")));
}

} // namespace logintexttest
