// What a user reads when a call cannot reach the server: one Chinese sentence per failure,
// naming the server once, whatever the channel.
#include "platform/remoting/ErrorTexts.h"
#include "tests/platform/remoting/TestServer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace remoting;
using namespace remotingtest;

namespace {

// One sentence: the URL once, no other Latin letters, one full stop at the end.
void ExpectOneChineseSentence(const QString& text, const QString& url)
{
    EXPECT_EQ(text.count(url), 1) << qPrintable(text);
    QString rest = text;
    rest.remove(url);
    EXPECT_FALSE(rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << qPrintable(text);
    EXPECT_TRUE(rest.endsWith(QLatin1Char('.'))) << qPrintable(text);
    EXPECT_EQ(rest.count(QLatin1Char('.')), 1) << qPrintable(text);
}

} // namespace

TEST(RemotingErrorTexts, EachFailureIsOneChineseSentenceNamingTheServerOnce)
{
    SilentListener stopped;
    HangUpListener hangUp;
    const quint16 closed = ClosedPort();
    ChannelOptions options;
    options.CallTimeoutMs = 300;
    struct Case
    {
        const char* scheme;
        quint16 port;
        bool timeout;      // EROTimeout rather than its base
        const char* words; // what the sentence says
    };
    const Case cases[] = {
        {"supertcp", closed, false, "拒绝连接"},
        {"http", closed, false, "拒绝连接"},
        {"supertcp", stopped.port, true, "300 毫秒内没有应答"},
        {"http", stopped.port, true, "300 毫秒内没有应答"},
        {"supertcp", hangUp.listener.port, false, "连接中断了"},
        {"http", hangUp.listener.port, false, "连接中断了"},
    };
    for (const Case& c : cases) {
        const QString url = QStringLiteral("%1://127.0.0.1:%2/bin").arg(QLatin1String(c.scheme)).arg(c.port);
        SCOPED_TRACE(url.toStdString());
        Client client(url, options);
        try {
            client.echo({});
            ADD_FAILURE() << "the call did not fail";
        } catch (const EROCommunicationError& e) {
            EXPECT_EQ(dynamic_cast<const EROTimeout*>(&e) != nullptr, c.timeout) << e.what();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.words))) << e.what();
            ExpectOneChineseSentence(e.Message(), url);
        }
    }
}

TEST(RemotingErrorTexts, EveryKindOfFailureReadsAsOneSentence)
{
    const QString url = QStringLiteral("supertcp://his.example:9900/bin");
    for (TCallFailure f : {TCallFailure::Refused, TCallFailure::UnknownHost, TCallFailure::Unreachable,
                           TCallFailure::ConnectTimeout, TCallFailure::ReplyTimeout, TCallFailure::Lost,
                           TCallFailure::Secure, TCallFailure::Other})
        ExpectOneChineseSentence(CallFailureText(f, url, 60000), url);
    // Whole seconds read better than milliseconds; a short wait keeps its milliseconds.
    EXPECT_TRUE(CallFailureText(TCallFailure::ReplyTimeout, url, 60000).contains(QStringLiteral("60 秒")));
    EXPECT_TRUE(CallFailureText(TCallFailure::ConnectTimeout, url, 10000).contains(QStringLiteral("10 秒")));
}
