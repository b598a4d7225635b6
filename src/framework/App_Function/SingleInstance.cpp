#include "framework/App_Function/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace {

std::unique_ptr<QLockFile>& KeptLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

// The title a GUI application shows (rtl::TApplication's Title, else Qt's display name), else
// the application name. Read as properties, so this library needs no GUI module.
QString ApplicationTitle()
{
    QString title;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        title = app->property("Title").toString();
        if (title.isEmpty())
            title = app->property("applicationDisplayName").toString();
    }
    if (title.isEmpty())
        title = QCoreApplication::applicationName();
    return title;
}

QString LockFileName()
{
    // The title may hold any character; percent-encoding keeps it one safe file name.
    const QString name =
        QString::fromLatin1(QUrl::toPercentEncoding(ApplicationTitle(), {}, "/\\:*?\"<>|~."));
    return QDir::temp().filePath(QStringLiteral("ozy-instance-%1.lock").arg(name));
}

} // namespace

bool AlreadyRunning()
{
    auto lock = std::make_unique<QLockFile>(LockFileName());
    // No age limit: only a lock whose process is gone counts as stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return true;
    KeptLock() = std::move(lock);
    return false;
}

void AllowProgramTwiceOpen()
{
    KeptLock().reset();
}
