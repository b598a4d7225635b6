#pragma once
// Small helpers shared by the tests.

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The project's source folder, given to every test by CTest at run time (never compiled in,
// so that clones share their compiler cache).
inline QString SourceDir()
{
    return qEnvironmentVariable("OZY_SOURCE_DIR");
}

// A program built beside the tests (all programs land in one bin folder).
inline QString BuiltProgram(const char* name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

// A temporary application folder laid out like an installation: <root>/bin, log, image, ...
inline QString MakeAppTree(QTemporaryDir& dir)
{
    const QString root = dir.path() + QLatin1Char('/');
    for (const char* sub : {"bin", "log", "image", "data", "user", "temp"})
        QDir().mkpath(root + QLatin1String(sub));
    return root;
}

} // namespace testsupport
