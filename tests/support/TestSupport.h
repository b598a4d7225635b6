#pragma once
// Small helpers shared by the tests.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A temporary application folder laid out like an installation: <root>/bin, log, image, ...
inline QString MakeAppTree(QTemporaryDir& dir)
{
    const QString root = dir.path() + QLatin1Char('/');
    for (const char* sub : {"bin", "log", "image", "data", "user", "temp"})
        QDir().mkpath(root + QLatin1String(sub));
    return root;
}

} // namespace testsupport
