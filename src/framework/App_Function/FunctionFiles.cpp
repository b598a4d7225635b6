/*
 * Reads and writes the density fields of a JPEG's JFIF segment in place, converts between inches
 * and centimetres, creates empty temporary files, and deletes folders or wildcard matches. Both
 * JPEG routines share FindJfif on the first 50 bytes, so a segment is only seen when it and its
 * density fields lie wholly inside that window. Temporary-file names are claimed atomically by
 * creating the file. Deletion goes through std::filesystem::remove_all and reports errno-style
 * codes rather than throwing.
 */
#include "framework/App_Function/FunctionFiles.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

constexpr qint64 kJfifWindow = 50;

// Offset of "JFIF\0" in the first bytes, -1 when absent or too near the end for the
// unit and both densities to follow.
qsizetype FindJfif(const QByteArray& head)
{
    // The match includes the zero byte after "JFIF", so "JFIF" followed by any other byte does not
    // count.
    const qsizetype at = head.indexOf(QByteArrayView("JFIF\0", 5));
    // Twelve bytes are needed from the match: five of identifier, two of version, the unit at +7,
    // then the horizontal density at +8..+9 and the vertical at +10..+11.
    if (at < 0 || at + 12 > head.size())
        return -1;
    return at;
}

} // namespace

void GetJpgResolution(const QString& JPGFile, quint16& HorzRes, quint16& VertRes)
{
    QFile file(JPGFile);
    if (!file.open(QIODevice::ReadOnly))
        throw rtl::EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(JPGFile, file.errorString()));
    const QByteArray head = file.read(kJfifWindow);
    const qsizetype at = FindJfif(head);
    if (at < 0) {
        HorzRes = 200;
        VertRes = 200;
        return;
    }
    // The head was read from offset 0, so offsets into it are also offsets into the file.
    const auto* p = reinterpret_cast<const uchar*>(head.constData()) + at;
    const quint8 unit = p[7];
    // Densities are big-endian: bytes 0x01 0x2C give 300.
    quint32 h = quint32(p[8]) << 8 | p[9];
    quint32 v = quint32(p[10]) << 8 | p[11];
    // 118 dots per centimetre becomes 118 * 254 / 100 = 299, because integer division rounds down.
    // Any other unit, 0 included, passes the stored values through unchanged.
    if (unit == 2) { // dots per centimetre
        h = h * 254 / 100;
        v = v * 254 / 100;
    }
    HorzRes = quint16(h);
    VertRes = quint16(v);
}

void SetJpgResolution(const QString& JPGFile, quint16 dpix, quint16 dpiy)
{
    QFile file(JPGFile);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        throw rtl::EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(JPGFile, file.errorString()));
    const QByteArray head = file.read(kJfifWindow);
    const qsizetype at = FindJfif(head);
    if (at < 0)
        return;
    // The unit is set to 1 (dots per inch), then each density is written high byte first, so 300
    // is written as 0x01, 0x2C.
    const char density[5] = {1, char(dpix >> 8), char(dpix & 0xFF), char(dpiy >> 8), char(dpiy & 0xFF)};
    // at + 7 is the unit byte's position in the file; the five bytes overwrite the unit and both
    // densities and nothing else.
    if (!file.seek(at + 7) || file.write(density, 5) != 5)
        throw rtl::EWriteError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(JPGFile, file.errorString()));
}

double Inch2Cm(double Inch)
{
    return Inch * 2.54;
}

double Cm2Inch(double Cm)
{
    // The reciprocal of 2.54, so Cm2Inch(2.54) is very close to 1.
    return Cm * 0.393700787;
}

QString GetTempDirectory()
{
    return rtl::IncludeTrailingPathDelimiter(QDir::tempPath());
}

QString GetTempFile(const QString& APrefix)
{
    return GetTempFile(GetTempDirectory(), APrefix);
}

QString GetTempFile(const QString& ATempPath, const QString& APrefix)
{
    const QDir dir(ATempPath);
    const QString prefix = APrefix.left(3);
    // A random start in 0..0xFFFF; the loop then tries each of the 65536 numbers once, wrapping
    // from 0xFFFF to 0.
    quint32 number = QRandomGenerator::global()->bounded(0x10000u);
    for (int attempt = 0; attempt < 0x10000; ++attempt, number = (number + 1) & 0xFFFF) {
        const QString path =
            dir.absoluteFilePath(prefix + QString::number(number, 16).toUpper() + QLatin1String(".tmp"));
        QFile file(path);
        // NewOnly fails when the file exists, so creating the file is what claims the name; it is
        // closed, still empty, when file goes out of scope.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // A failure with no file at that path cannot be a clash, so trying further numbers would
        // not help.
        if (!QFileInfo::exists(path))
            break; // not a name clash: the folder cannot take files
    }
    throw rtl::EFCreateError(QStringLiteral("Cannot create a temporary file in \"%1\"").arg(ATempPath));
}

namespace {

bool HasWildcard(const QString& s)
{
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
}

int RemoveAll(const std::filesystem::path& path)
{
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing. remove_all removes a
    // symbolic link itself, not what it points to.
    std::filesystem::remove_all(path, ec);
    return ec ? ec.value() : 0;
}

bool IsRoot(const QString& absolutePath)
{
    // isRoot covers drive roots; the cleaned-path test also catches "/".
    return QDir(absolutePath).isRoot() || QDir::cleanPath(absolutePath) == QLatin1String("/");
}

} // namespace

int DelDirectory(const QString& Source)
{
    if (Source.trimmed().isEmpty())
        return EINVAL;
    // A relative Source is resolved against the current directory, and cleanPath drops ".." parts
    // and a trailing '/': "/data/tmp/" gives name "tmp" and folder "/data".
    const QFileInfo info(QDir::cleanPath(QDir(Source).absolutePath()));
    const QString name = info.fileName();
    const QString folder = info.path();
    if (HasWildcard(folder))
        return EINVAL;
    if (!HasWildcard(name)) {
        const QString target = info.absoluteFilePath();
        if (IsRoot(target) || name.isEmpty())
            return EINVAL;
        // A dangling symbolic link does not exist as a target but is still a link, so it is
        // removed rather than reported as missing.
        if (!info.exists() && !info.isSymLink())
            return ENOENT;
        // encodeName gives the path in the local file-name encoding that std::filesystem expects.
        return RemoveAll(std::filesystem::path(QFile::encodeName(target).toStdString()));
    }
    // A wildcard empties a folder: never the root, only what lies below the folder.
    if (IsRoot(folder))
        return EINVAL;
    const QDir dir(folder);
    const QFileInfoList matches =
        dir.entryInfoList({name}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (matches.isEmpty())
        return ENOENT;
    // Stops at the first failing match and returns its code; matches removed before it stay
    // removed.
    for (const QFileInfo& m : matches)
        if (int rc = RemoveAll(std::filesystem::path(QFile::encodeName(m.absoluteFilePath()).toStdString())))
            return rc;
    return 0;
}
