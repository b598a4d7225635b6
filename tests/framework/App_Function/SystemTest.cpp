/*
 * Tests EnumDataSet, the single-instance lock and the workstation identity helpers. Table builds
 * an in-memory table with IDs 10, 20, and so on. EnumDataSet must call the callback once per
 * record with controls disabled, pass its extra argument along, and restore the cursor and control
 * state afterwards, even when the callback throws. The lock tests first set a unique application
 * name so they don't meet locks from other runs, and one forks a child that leaves a lock behind.
 * The workstation test checks only the form of each value.
 */
#include "framework/App_Function/DataSetEnum.h"
#include "framework/App_Function/SingleInstance.h"
#include "framework/App_Function/Workstation.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUuid>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>

using namespace da;

namespace {

std::unique_ptr<TDADataTable> Table(int rows)
{
    auto t = std::make_unique<TDADataTable>();
    t->AddField(QStringLiteral("ID"), TDADataType::datInteger);
    t->Open();
    for (int i = 1; i <= rows; ++i) {
        t->Append();
        t->FieldByName(QStringLiteral("ID"))->SetAsInteger(i * 10);
        t->Post();
    }
    return t;
}

QString UniqueTitle()
{
    return QStringLiteral("ozy test/%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

} // namespace

TEST(EnumDataSet, VisitsEveryRecordAndReturnsToTheCurrentOne)
{
    auto t = Table(4);
    t->SetRecNo(3);
    QList<int> seen;
    EnumDataSet(
        t.get(),
        [&](TDADataTable* ds, const QVariant& p) {
            EXPECT_TRUE(ds->ControlsDisabled());
            // Each ID plus the parameter 1: from 10 + 1 to 40 + 1 this gives 11, 21, 31, 41.
            seen << ds->FieldByName(QStringLiteral("ID"))->AsInteger() + p.toInt();
        },
        1);
    EXPECT_EQ(seen, (QList<int>{11, 21, 31, 41}));
    EXPECT_EQ(t->RecNo(), 3);
    EXPECT_FALSE(t->ControlsDisabled());

    // The walk ends past the last record: standing on it before, the cursor is back on it, not at Eof.
    t->SetRecNo(4);
    EnumDataSet(t.get(), [](TDADataTable*, const QVariant&) {}, {});
    EXPECT_EQ(t->RecNo(), 4);
    EXPECT_FALSE(t->Eof());
}

TEST(EnumDataSet, RestoresOnErrorsAndChecksItsArguments)
{
    auto t = Table(3);
    t->SetRecNo(2);
    int calls = 0;
    EXPECT_THROW(EnumDataSet(t.get(),
                             [&](TDADataTable*, const QVariant&) {
                                 // Throws on the second record; afterwards the cursor is back on
                                 // record 2 and controls are enabled again.
                                 if (++calls == 2)
                                     throw rtl::Exception(QStringLiteral("stop"));
                             },
                             {}),
                 rtl::Exception);
    EXPECT_EQ(t->RecNo(), 2);
    EXPECT_FALSE(t->ControlsDisabled());

    auto empty = Table(0);
    EnumDataSet(empty.get(), [&](TDADataTable*, const QVariant&) { ++calls; }, {});
    // An empty table never calls the callback, so calls stays at the 2 reached above.
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(empty->ControlsDisabled());

    // A null table or a null callback raises EAssertionFailed.
    EXPECT_THROW(EnumDataSet(nullptr, [](TDADataTable*, const QVariant&) {}, {}), rtl::EAssertionFailed);
    EXPECT_THROW(EnumDataSet(t.get(), nullptr, {}), rtl::EAssertionFailed);
}

TEST(SingleInstance, SecondCopyIsRefusedUntilAllowed)
{
    QCoreApplication::setApplicationName(UniqueTitle());
    // The first call takes the lock and reports false, and a second call in the same process finds
    // it held. After a release the next call takes it anew, and the last release leaves no lock
    // for later tests.
    EXPECT_FALSE(AlreadyRunning());
    EXPECT_TRUE(AlreadyRunning());
    AllowProgramTwiceOpen();
    EXPECT_FALSE(AlreadyRunning());
    AllowProgramTwiceOpen();
}

TEST(SingleInstance, LockOfACrashedProgramIsStale)
{
    QCoreApplication::setApplicationName(UniqueTitle());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit so no cleanup runs and the lock stays on disk; exit code 0
    // means it took the lock.
    if (child == 0) {
        // The copy takes the lock and dies without releasing it.
        const bool running = AlreadyRunning();
        _exit(running ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The dead child's lock does not count: the parent takes it (false) and then finds itself
    // holding it (true).
    EXPECT_FALSE(AlreadyRunning());
    EXPECT_TRUE(AlreadyRunning());
    AllowProgramTwiceOpen();
}

TEST(Workstation, NameAddressAndCardAddressHaveTheirForms)
{
    const QString name = GetLocalName();
    EXPECT_FALSE(name.isEmpty());
    // The name must be non-empty, at most 15 characters, upper case and without a dot. The address
    // and the card address may be empty; otherwise they must be an IPv4 address and six upper-case
    // hex pairs joined by dashes.
    EXPECT_LE(name.size(), 15);
    EXPECT_EQ(name, name.toUpper());
    EXPECT_FALSE(name.contains(QLatin1Char('.')));

    const QString ip = GetLocalIP();
    if (!ip.isEmpty()) {
        QHostAddress a;
        EXPECT_TRUE(a.setAddress(ip)) << ip.toStdString();
        EXPECT_EQ(a.protocol(), QAbstractSocket::IPv4Protocol);
    }
    const QString mac = GetNetBIOSAddress();
    if (!mac.isEmpty()) {
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^([0-9A-F]{2}-){5}[0-9A-F]{2}$")).match(mac).hasMatch())
            << mac.toStdString();
    }
}
