// The six methods of OzyService_System that no client feature uses: each is refused with a
// message that names it and writes nothing, whatever the call carries; without a login the
// server asks for one first.

#include "tests/server/support/ServerFixture.h"
#include "tests/server/support/TestHashers.h"

#include "platform/remoting/Errors.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;
using remoting::Param;

namespace {

struct RefusedCall
{
    const char* Method;
    // Each list holds the names and types the method declares, but with values that would change
    // data if any call went through.
    remoting::ParamList Inputs; // as the interface declares them
};

// Clin.PrintReg, the admin operator, counters and the log are exactly what Snapshot watches, so a
// call that slipped through would show there.
std::vector<RefusedCall> Calls()
{
    using namespace remoting;
    auto text = [](const char* name, const char* value) {
        return Param{QString::fromUtf8(name), rtString, fIn, QString::fromUtf8(value), {}};
    };
    auto number = [](const char* name, int value) {
        return Param{QString::fromUtf8(name), rtInteger, fIn, value, {}};
    };
    auto variant = [](const char* name, const QVariant& value) {
        return Param{QString::fromUtf8(name), rtVariant, fIn, value, {}};
    };
    return {
        {"IsFieldValueExists",
         {text("ATableName", "Sys_Op"), text("AFieldName", "OpID"), text("AFieldValue", "admin")}},
        {"ResetPassword", {text("UserID", "admin"), text("NewPassword", "new-Pass-2")}},
        {"WriteLog",
         {number("AWorkerID", 1), number("AFlag", 0), text("ATitle", "t"), text("AContent", "c")}},
        {"GetParam", {text("AParamName", "Clin.PrintReg"), variant("ADefaultValue", true)}},
        {"WriteParam",
         {text("AParamName", "Clin.PrintReg"), variant("AParamValue", QStringLiteral("False"))}},
        {"GetNextNumber", {text("NumberName", "MZ"), text("NumberBits", "4"), number("YMDFlag", 1)}},
    };
}

} // namespace

class RefusedMethodsTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        // Set before the base setup so that it is already in place when that setup runs.
        m_hasher = std::make_shared<CountingHasher>();
        ServerFixture::SetUp();
    }

    // The exception class and message of the call; empty when it went through.
    std::pair<QString, QString> Outcome(const RefusedCall& call)
    {
        try {
            m_client->Call(QStringLiteral("OzyService_System"), QString::fromUtf8(call.Method), call.Inputs);
        } catch (const rtl::Exception& e) {
            return {e.ClassName(), e.Message()};
        }
        return {};
    }

    QString Snapshot()
    {
        QStringList out;
        for (const char* sql : {"SELECT ParamValue FROM Sys_Param WHERE ParamName = 'Clin.PrintReg'",
                                "SELECT PassHash FROM Sys_Op WHERE OpID = 'admin'",
                                "SELECT COUNT(*) FROM Sys_Counter", "SELECT COUNT(*) FROM Sys_ChangeLog"}) {
            QSqlQuery q = m_server->GetDatabase().Exec(QString::fromUtf8(sql));
            out << (q.next() ? q.value(0).toString() : QStringLiteral("<none>"));
        }
        return out.join(u'|');
    }
};

TEST_P(RefusedMethodsTest, EachIsRefusedByNameAndWritesNothing)
{
    ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
    const QString before = Snapshot();
    for (const RefusedCall& call : Calls()) {
        SCOPED_TRACE(call.Method);
        // Each method is called twice, with its declared inputs and with none. Both calls must
        // fail with the same class and a message naming the method, so the refusal does not depend
        // on the inputs.
        for (const bool withInputs : {true, false}) {
            const auto [kind, message] = Outcome(withInputs ? call : RefusedCall{call.Method, {}});
            EXPECT_EQ(kind.toStdString(), "ESystemServiceError");
            EXPECT_TRUE(message.contains(QString::fromUtf8(call.Method))) << message.toStdString();
        }
    }
    EXPECT_EQ(Snapshot().toStdString(), before.toStdString());
    // The password was not reset: the old one still logs in.
    EXPECT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
}

TEST_P(RefusedMethodsTest, WithoutALoginTheServerAsksForOne)
{
    // No login happens in this test, so the session check fails before each method's own refusal
    // can be reached.
    for (const RefusedCall& call : Calls()) {
        SCOPED_TRACE(call.Method);
        EXPECT_EQ(Outcome(call).first.toStdString(), "EROSessionNotFound");
    }
}

// Both tests run against SQLite and PostgreSQL, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, RefusedMethodsTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
