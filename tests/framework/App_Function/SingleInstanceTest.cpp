// The single-instance lock in a GUI application: the title it shows names the lock.
#include "framework/App_Function/SingleInstance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QUuid>

// The lock is a file in the system temp folder named ozy-instance-<title>.lock, where the title is
// the display name, not the application name; the UUID keeps this run's names distinct from locks
// left by earlier runs.
TEST(SingleInstance, TheShownTitleNamesTheLock)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QCoreApplication::setApplicationName(QStringLiteral("ozyname-") + id);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ozytitle-") +
                                               id); // what TApplication::SetTitle sets
    const auto lockOf = [](const QString& title) {
        return QDir::temp().filePath(QStringLiteral("ozy-instance-%1.lock").arg(title));
    };
    ASSERT_FALSE(AlreadyRunning());
    EXPECT_TRUE(QFile::exists(lockOf(QStringLiteral("ozytitle-") + id)));
    EXPECT_FALSE(QFile::exists(lockOf(QStringLiteral("ozyname-") + id)));
    // Releasing the lock deletes the file.
    AllowProgramTwiceOpen();
    EXPECT_FALSE(QFile::exists(lockOf(QStringLiteral("ozytitle-") + id)));
    // Clearing the display name keeps it from reaching later tests in the same process.
    QGuiApplication::setApplicationDisplayName(QString());
}

TEST(SingleInstance, TheApplicationObjectsTitleComesFirst)
{
    // rtl::TApplication keeps its title as the property "Title", apart from Qt's display name.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ozyshown-") + id);
    // When set, the application object's Title property names the lock instead of the display
    // name.
    qApp->setProperty("Title", QString(QStringLiteral("ozyapp-") + id));
    const QString lock = QDir::temp().filePath(QStringLiteral("ozy-instance-ozyapp-%1.lock").arg(id));
    ASSERT_FALSE(AlreadyRunning());
    EXPECT_TRUE(QFile::exists(lock));
    AllowProgramTwiceOpen();
    EXPECT_FALSE(QFile::exists(lock));
    qApp->setProperty("Title", QVariant());
    QGuiApplication::setApplicationDisplayName(QString());
}
