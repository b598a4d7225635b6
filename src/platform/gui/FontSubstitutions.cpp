/*
 * Maps Windows font family names onto installed faces and, for PDF output, builds patched copies
 * of the CJK faces. Table is the one list, read by FontSubstitutesOf and by
 * InstallFontSubstitutions, which once per process puts each entry missing on the machine into
 * QFont's substitutions. TextExtractableFamily resolves a family through that table and reads the
 * matching font collection. It then lets FontPatcher rewrite the collection's character maps and
 * family names in place, registers the result with QFontDatabase, and caches the outcome per file.
 */
#include "platform/gui/FontSubstitutions.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <mutex>
#include <utility>

namespace gui {

namespace {

const QString SerifCjk = QStringLiteral("Noto Serif CJK SC");
const QString SansCjk = QStringLiteral("Noto Sans CJK SC");
const QString Sans = QStringLiteral("DejaVu Sans");
const QString Serif = QStringLiteral("DejaVu Serif");
const QString Mono = QStringLiteral("DejaVu Sans Mono");
const QString MonoNoto = QStringLiteral("Noto Sans Mono");

// The one table. Latin faces fall back to a CJK face so that Chinese text in a Latin font
// (common in forms: "Tahoma" captions with Chinese words) still shows.
const std::pair<const char*, QStringList>* Table(int& count)
{
    // A function-local static, built on the first call. Substitutes are listed best first.
    static const std::pair<const char*, QStringList> table[] = {
        {"宋体", {SerifCjk, SansCjk}},
        {"新宋体", {SerifCjk, SansCjk}},
        {"SimSun", {SerifCjk, SansCjk}},
        {"NSimSun", {SerifCjk, SansCjk}},
        {"楷体", {SerifCjk, SansCjk}},
        {"楷体_GB2312", {SerifCjk, SansCjk}},
        {"KaiTi", {SerifCjk, SansCjk}},
        {"仿宋", {SerifCjk, SansCjk}},
        {"黑体", {SansCjk, SerifCjk}},
        {"SimHei", {SansCjk, SerifCjk}},
        {"微软雅黑", {SansCjk, SerifCjk}},
        {"Microsoft YaHei", {SansCjk, SerifCjk}},
        {"Tahoma", {Sans, SansCjk}},
        {"Arial", {Sans, SansCjk}},
        {"MS Sans Serif", {Sans, SansCjk}},
        {"MS Shell Dlg", {Sans, SansCjk}},
        {"MS Shell Dlg 2", {Sans, SansCjk}},
        {"Segoe UI", {Sans, SansCjk}},
        {"Times New Roman", {Serif, SerifCjk}},
        {"Courier New", {Mono, MonoNoto, SansCjk}},
        {"Courier", {Mono, MonoNoto, SansCjk}},
    };
    count = int(std::size(table));
    return table;
}

// The radicals blocks (CJK Radicals Supplement and Kangxi Radicals).
constexpr quint32 RadicalsFirst = 0x2E80;
constexpr quint32 RadicalsLast = 0x2FDF;

// Edits an OpenType font or collection in place, in its byte array. A read outside the data clears
// m_ok and gives 0, and a write outside it is skipped, so Patch returns false for a truncated
// file.
class FontPatcher
{
public:
    explicit FontPatcher(QByteArray& data) : m_data(data) {}

    bool Patch()
    {
        std::vector<quint32> faces;
        // A collection keeps its face count at byte 8 and four-byte face offsets from byte 12. At
        // most 64 faces are read.
        if (m_data.startsWith("ttcf")) {
            const quint32 count = U32(8);
            for (quint32 i = 0; i < count && i < 64; ++i)
                faces.push_back(U32(12 + 4 * i));
        } else {
            faces.push_back(0);
        }
        QSet<quint32> done;
        for (quint32 face : faces) {
            // Each face has its table count at +4 and 16-byte table records from +12, with the
            // table's offset at +8 and its length at +12.
            const quint32 tables = U16(face + 4);
            for (quint32 t = 0; t < tables; ++t) {
                const quint32 record = face + 12 + 16 * t;
                const QByteArray tag = m_data.mid(record, 4);
                const quint32 offset = U32(record + 8), length = U32(record + 12);
                // Faces of a collection can share a table, and each shared table is handled only
                // once.
                if (done.contains(offset))
                    continue;
                done.insert(offset);
                if (tag == "cmap")
                    PatchCmap(offset);
                else if (tag == "name")
                    Rename(offset, length);
            }
        }
        return m_ok;
    }

private:
    // Summed in 64 bits, so an offset plus a size cannot wrap round and pass the test.
    bool Inside(quint64 at, quint64 size) const { return at + size <= quint64(m_data.size()); }
    quint32 U16(quint64 at)
    {
        if (!Inside(at, 2))
            return m_ok = false, 0;
        return qFromBigEndian<quint16>(m_data.constData() + at);
    }
    quint32 U32(quint64 at)
    {
        if (!Inside(at, 4))
            return m_ok = false, 0;
        return qFromBigEndian<quint32>(m_data.constData() + at);
    }
    void Put16(quint64 at, quint16 v)
    {
        if (Inside(at, 2))
            qToBigEndian<quint16>(v, m_data.data() + at);
    }
    void Put32(quint64 at, quint32 v)
    {
        if (Inside(at, 4))
            qToBigEndian<quint32>(v, m_data.data() + at);
    }

    // Radicals map to glyph 0, so that no glyph of the ideographs has them as its character.
    void PatchCmap(quint32 base)
    {
        const quint32 count = U16(base + 2);
        for (quint32 i = 0; i < count && m_ok; ++i) {
            // Encoding records are 8 bytes long and start at +4. The last four bytes of each hold
            // the subtable offset from the start of the cmap.
            const quint32 sub = base + U32(base + 4 + 8 * i + 4);
            const quint32 format = U16(sub);
            if (format == 12) {
                // Format 12 groups are 12 bytes long, starting at +16: first code, last code,
                // first glyph. Only one-code groups inside the radicals blocks get glyph 0.
                const quint32 groups = U32(sub + 12);
                for (quint32 g = 0; g < groups && m_ok; ++g) {
                    const quint64 at = sub + 16 + 12 * quint64(g);
                    const quint32 start = U32(at), end = U32(at + 4);
                    if (start >= RadicalsFirst && end <= RadicalsLast && start == end)
                        Put32(at + 8, 0);
                }
            } else if (format == 4) {
                // Format 4 stores the segment count doubled. End codes start at +14, then come two
                // pad bytes, then the start codes, deltas and range offsets, one word per segment
                // each.
                const quint32 segments = U16(sub + 6) / 2;
                const quint32 ends = sub + 14, starts = ends + 2 + 2 * segments,
                              deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
                for (quint32 s = 0; s < segments && m_ok; ++s) {
                    const quint32 start = U16(starts + 2 * s), end = U16(ends + 2 * s);
                    if (start < RadicalsFirst || end > RadicalsLast)
                        continue;
                    const quint32 rangeOffset = U16(ranges + 2 * s);
                    if (rangeOffset == 0) {
                        // Without a range offset, the glyph is the code plus the delta, modulo
                        // 65536. A delta of 0x10000 - start sends a one-code segment to glyph 0:
                        // 0x2F00 + 0xD100 = 0x10000, which is 0. Longer segments of this kind are
                        // left as they are.
                        if (start == end)
                            Put16(deltas + 2 * s, quint16(0x10000 - start));
                    } else {
                        // With a range offset, each code's glyph-array entry lies at its
                        // range-offset word, plus that offset, plus twice the code's distance from
                        // start. Each such entry is set to 0.
                        for (quint32 c = start; c <= end; ++c)
                            Put16(ranges + 2 * s + rangeOffset + 2 * (c - start), 0);
                    }
                }
            }
        }
    }

    // A family name of its own, so the copy never stands in for the installed face.
    void Rename(quint32 base, quint32 length)
    {
        if (!Inside(base, length))
            return;
        for (const char* from : {"Noto Serif CJK", "Noto Sans CJK", "NotoSerifCJK", "NotoSansCJK"}) {
            const QString f = QString::fromLatin1(from);
            // Four letters replace four, so each name keeps its byte length and the name table's
            // offsets and lengths stay right.
            const QString t = QStringLiteral("Ozyr") + f.mid(4);
            QByteArray wideFrom(f.size() * 2, '\0'), wideTo(t.size() * 2, '\0');
            // Builds the UTF-16 big-endian spelling: a zero high byte, then the letter.
            for (int i = 0; i < f.size(); ++i) {
                wideFrom[2 * i + 1] = char(f.at(i).unicode());
                wideTo[2 * i + 1] = char(t.at(i).unicode());
            }
            // Both the UTF-16 and the single-byte spelling are replaced, and only where the match
            // ends inside the name table.
            for (const auto& [a, b] : {std::pair{wideFrom, wideTo}, std::pair{f.toLatin1(), t.toLatin1()}}) {
                qsizetype at = m_data.indexOf(a, base);
                while (at >= 0 && at + a.size() <= qsizetype(base + length)) {
                    m_data.replace(at, b.size(), b);
                    at = m_data.indexOf(a, at + b.size());
                }
            }
        }
    }

    QByteArray& m_data;
    bool m_ok = true;
};

QString RegisterPatched(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray data = f.readAll();
    // The result is empty unless the file was read, patched with no out-of-range read, and
    // accepted by QFontDatabase.
    if (!FontPatcher(data).Patch())
        return QString();
    const int id = QFontDatabase::addApplicationFontFromData(data);
    return id < 0 ? QString() : QStringLiteral("ok");
}

} // namespace

QString TextExtractableFamily(const QString& family, bool bold)
{
    static std::mutex lock;
    static QHash<QString, bool> registered; // file -> registered
    QString face = family;
    // A family that is not installed is resolved through the table; if it has no entry, it comes
    // back unchanged.
    if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
        const QStringList subs = FontSubstitutesOf(family);
        if (subs.isEmpty())
            return family;
        face = subs.front();
    }
    QString stem;
    if (face == SerifCjk)
        stem = QStringLiteral("NotoSerifCJK");
    else if (face == SansCjk)
        stem = QStringLiteral("NotoSansCJK");
    else
        return family;
    const QString file = QStringLiteral("/usr/share/fonts/opentype/noto/%1-%2.ttc")
                             .arg(stem, bold ? QStringLiteral("Bold") : QStringLiteral("Regular"));
    // One lock covers both the lookup and the registration, so each file is registered at most
    // once.
    std::lock_guard<std::mutex> hold(lock);
    auto it = registered.find(file);
    if (it == registered.end())
        it = registered.insert(file, !RegisterPatched(file).isEmpty());
    // Applies the same four-letter swap that Rename wrote into the copy's family name.
    return *it ? QStringLiteral("Ozyr") + face.mid(4) : family;
}

QStringList FontSubstitutesOf(const QString& family)
{
    int count = 0;
    const auto* table = Table(count);
    for (int i = 0; i < count; ++i)
        if (family.compare(QString::fromUtf8(table[i].first), Qt::CaseInsensitive) == 0)
            return table[i].second;
    return {};
}

void InstallFontSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        int count = 0;
        const auto* table = Table(count);
        const QStringList installed = QFontDatabase::families();
        for (int i = 0; i < count; ++i) {
            const QString name = QString::fromUtf8(table[i].first);
            // A machine that has the real face keeps it.
            if (installed.contains(name, Qt::CaseInsensitive))
                continue;
            QFont::insertSubstitutions(name, table[i].second);
        }
    });
}

} // namespace gui
