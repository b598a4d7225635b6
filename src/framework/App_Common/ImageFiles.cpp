/*
 * Resolves a Windows-style picture path to an existing file on a case-sensitive file system,
 * trying the exact name first and then a case-insensitive match of each part.
 */
#include "framework/App_Common/ImageFiles.h"

#include <QDir>
#include <QFileInfo>

QString ExistingImageFile(const QString& path)
{
    QString name = path;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty())
        return {};
    QFileInfo exact(name);
    if (exact.isFile())
        return name;
    // Walk the parts below the longest existing folder, matching each ignoring case.
    QString folder = exact.path();
    QStringList rest{exact.fileName()};
    // For "img/Misc/Key.png" where only "img" exists, this leaves folder "img" and rest ["Misc",
    // "Key.png"]; reaching a path whose parent is itself means no part of it exists.
    while (!QFileInfo(folder).isDir()) {
        const QFileInfo up(folder);
        if (up.path() == folder)
            return {};
        rest.prepend(up.fileName());
        folder = up.path();
    }
    for (int i = 0; i < rest.size(); ++i) {
        const bool last = i == rest.size() - 1;
        const QDir dir(folder);
        const QStringList entries = dir.entryList(last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot);
        QString match;
        for (const QString& entry : entries) {
            // The first matching entry in the listing wins; the last part must be a file, the
            // earlier ones folders.
            if (entry.compare(rest[i], Qt::CaseInsensitive) == 0) {
                match = entry;
                break;
            }
        }
        if (match.isEmpty())
            return {};
        folder = dir.filePath(match);
    }
    return folder;
}
