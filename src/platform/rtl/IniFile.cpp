/*
 * Keeps a settings file as its list of text lines, where lookups scan for "[name]" headers and
 * "key=value" entries ignoring case, and edits change only the lines they touch, so comments and
 * unknown lines survive. Each write, key delete or section erase becomes a Change that Impl::Do
 * applies to the in-memory Document and queues in pending. Flush then re-reads the file, replays
 * every pending change onto that copy, saves it through QSaveFile and adopts it as the in-memory
 * Document. BeginUpdate and EndUpdate raise and lower updateCount, and Do skips Flush while it is
 * above zero. Reads look only at the in-memory Document.
 */
#include "platform/rtl/IniFile.h"

#include "platform/rtl/Cp936.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

namespace rtl {

namespace {

bool SameText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool IsComment(const QString& trimmed)
{
    return trimmed.startsWith(QLatin1Char(';'));
}

// "[name]" -> name; false for any other line.
bool ParseHeader(const QString& line, QString& name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    // The name is trimmed inside the brackets, so "[ Main ]" gives "Main".
    name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// "key=value": the key is trimmed, the value is everything after the first '='.
bool ParseEntry(const QString& line, QString& key, QString& value)
{
    const QString t = line.trimmed();
    // Comments and headers are excluded before the '=' search, so "[a=b]" or ";x=1" is never taken
    // for an entry.
    if (t.isEmpty() || IsComment(t) || t.startsWith(QLatin1Char('[')))
        return false;
    // The first '=' splits the line: the key is trimmed, the value keeps its spaces and any later
    // '='. So "  Port = a=b " gives key "Port" and value " a=b ".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    if (key.isEmpty())
        return false;
    value = line.mid(eq + 1);
    return true;
}

// The file as lines; comments, blank and unknown lines are kept as they are.
struct Document
{
    QStringList lines;
    bool crlf = false;

    void Parse(const QString& text)
    {
        lines.clear();
        // A single CRLF anywhere in the text makes Serialize end every line with CRLF.
        crlf = text.contains(QLatin1String("\r\n"));
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            // CR, LF and a CRLF pair each end a line. "a\r\nb\n" gives ["a","b"], and "a\n\n"
            // gives ["a",""]. A last line without a break is added after the loop.
            if (c == u'\r' || c == u'\n') {
                lines.append(text.mid(start, i - start));
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                start = i + 1;
            }
        }
        if (start < text.size())
            lines.append(text.mid(start));
    }

    QByteArray Serialize() const
    {
        // Every line gets a break, the last one too, so a saved file always ends with a line
        // break.
        const QString eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        QString text;
        for (const QString& l : lines) {
            text += l;
            text += eol;
        }
        return text.toUtf8();
    }

    int FindSection(const QString& section) const
    {
        QString name;
        // Only the first matching header is returned, so later duplicate sections are never read
        // or written here.
        for (int i = 0; i < lines.size(); ++i)
            if (ParseHeader(lines[i], name) && SameText(name, section))
                return i;
        return -1;
    }

    // One past the section's last line: the next header or the end.
    int SectionEnd(int header) const
    {
        QString name;
        int i = header + 1;
        while (i < lines.size() && !ParseHeader(lines[i], name))
            ++i;
        return i;
    }

    int FindKey(int header, const QString& ident, QString* value = nullptr) const
    {
        QString key, v;
        // The search stops at the next header, and only the first matching key in the section is
        // returned.
        for (int i = header + 1, end = SectionEnd(header); i < end; ++i)
            if (ParseEntry(lines[i], key, v) && SameText(key, ident)) {
                if (value)
                    *value = v;
                return i;
            }
        return -1;
    }

    void Write(const QString& section, const QString& ident, const QString& value)
    {
        int header = FindSection(section);
        if (header < 0) {
            // A new section goes at the end of the file with no blank line before it.
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(ident + QLatin1Char('=') + value);
            return;
        }
        QString key, old;
        const int at = FindKey(header, ident);
        if (at >= 0) {
            // The line is rebuilt from the key as it is stored. An existing "Port" keeps that
            // spelling when written as "port", and any indentation before it is dropped.
            ParseEntry(lines[at], key, old);
            lines[at] = key + QLatin1Char('=') + value;
            return;
        }
        // After the section's last non-blank line, so blank separators stay before the next one.
        int pos = SectionEnd(header);
        // Blank lines are skipped back toward the header. With ["[A]","x=1","","[B]"], SectionEnd
        // is 3 and pos steps back to 2, giving ["[A]","x=1","y=2","","[B]"].
        while (pos > header + 1 && lines[pos - 1].trimmed().isEmpty())
            --pos;
        lines.insert(pos, ident + QLatin1Char('=') + value);
    }

    void DeleteKey(const QString& section, const QString& ident)
    {
        const int header = FindSection(section);
        if (header < 0)
            return;
        const int at = FindKey(header, ident);
        if (at >= 0)
            lines.removeAt(at);
    }

    void EraseSection(const QString& section)
    {
        int header;
        // FindSection finds only the first header, so the loop repeats until every section of that
        // name is removed, from its header up to the next one.
        while ((header = FindSection(section)) >= 0) {
            const int end = SectionEnd(header);
            lines.remove(header, end - header);
        }
    }
};

// A change to replay onto the file as it is on disk when writing, so that another
// object's earlier writes to the same file are not overwritten with stale contents.
struct Change
{
    enum Kind { Write, DeleteKey, EraseSection } kind;
    QString section, ident, value;
};

void Apply(Document& doc, const Change& c)
{
    switch (c.kind) {
    case Change::Write:
        doc.Write(c.section, c.ident, c.value);
        break;
    case Change::DeleteKey:
        doc.DeleteKey(c.section, c.ident);
        break;
    case Change::EraseSection:
        doc.EraseSection(c.section);
        break;
    }
}

} // namespace

struct TIniFile::Impl
{
    QString fileName;
    Document doc;
    // Changes not yet known to be on disk. Flush replays them onto the file's current contents,
    // and Reload replays them onto a fresh read.
    std::vector<Change> pending;
    // Nesting depth of BeginUpdate. Do flushes only while it is zero.
    int updateCount = 0;

    static Document ReadDisk(const QString& fileName)
    {
        Document d;
        QFile f(fileName);
        // A file that cannot be opened reads as an empty document.
        if (f.open(QIODevice::ReadOnly))
            d.Parse(DecodeUtf8OrGBK(f.readAll()));
        return d;
    }

    void Do(const Change& c)
    {
        // The change is applied before Flush runs. If Flush throws, reads still see the new value,
        // and the change stays in pending for the next Flush.
        Apply(doc, c);
        pending.push_back(c);
        if (updateCount == 0)
            Flush();
    }

    void Flush()
    {
        if (pending.empty())
            return;
        Document fresh = ReadDisk(fileName);
        // An empty or missing file takes its line breaks from the in-memory copy.
        if (fresh.lines.isEmpty())
            fresh.crlf = doc.crlf;
        for (const auto& c : pending)
            Apply(fresh, c);
        const QFileInfo info(fileName);
        // Creates the file's folder and any parents before saving.
        QDir().mkpath(info.absolutePath());
        QSaveFile f(fileName);
        // On a throw, pending and doc are left as they are, so the next Flush retries every held
        // change.
        if (!f.open(QIODevice::WriteOnly) || f.write(fresh.Serialize()) < 0 || !f.commit())
            throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName));
        pending.clear();
        // The adopted copy also holds whatever other writers had put on disk.
        doc = std::move(fresh);
    }
};

TIniFile::TIniFile(const QString& fileName) : d(std::make_unique<Impl>())
{
    d->fileName = fileName;
    d->doc = Impl::ReadDisk(fileName);
}

TIniFile::~TIniFile() = default;

QString TIniFile::FileName() const
{
    return d->fileName;
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    // Section and ident are trimmed here just as the writes trim them.
    const int header = d->doc.FindSection(section.trimmed());
    QString value;
    if (header >= 0 && d->doc.FindKey(header, ident.trimmed(), &value) >= 0)
        return value;
    return def;
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int def) const
{
    int v;
    // A missing key reads as empty text. The default is returned whenever TryStrToInt rejects the
    // text.
    return TryStrToInt(ReadString(section, ident, QString()), v) ? v : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool def) const
{
    // The default becomes 1 or 0, so a missing or non-numeric value such as "yes" gives def back.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& ident, double def) const
{
    double v;
    return TryStrToFloat(ReadString(section, ident, QString()), v) ? v : def;
}

QDateTime TIniFile::ReadDateTime(const QString& section, const QString& ident, const QDateTime& def) const
{
    QDateTime v;
    const QString s = ReadString(section, ident, QString());
    // Empty text goes straight to the default without being parsed.
    return !s.isEmpty() && TryStrToDateTime(s, v) ? v : def;
}

QDate TIniFile::ReadDate(const QString& section, const QString& ident, const QDate& def) const
{
    QDateTime v;
    const QString s = ReadString(section, ident, QString());
    // The text is parsed as a date-time, and only its date is kept.
    return !s.isEmpty() && TryStrToDateTime(s, v) ? v.date() : def;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    // The value is stored as given, untrimmed, so leading and trailing spaces are kept.
    d->Do({Change::Write, section.trimmed(), ident.trimmed(), value});
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString& section, const QString& ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

void TIniFile::WriteDateTime(const QString& section, const QString& ident, const QDateTime& value)
{
    WriteString(section, ident, value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void TIniFile::WriteDate(const QString& section, const QString& ident, const QDate& value)
{
    WriteString(section, ident, value.toString(QStringLiteral("yyyy-MM-dd")));
}

void TIniFile::ReadSection(const QString& section, TStrings& keys) const
{
    // EndUpdate runs on both the normal path and the throwing path, so keys never stays in update
    // mode.
    keys.BeginUpdate();
    try {
        keys.Clear();
        const int header = d->doc.FindSection(section.trimmed());
        if (header >= 0) {
            QString key, value;
            for (int i = header + 1, end = d->doc.SectionEnd(header); i < end; ++i)
                if (ParseEntry(d->doc.lines[i], key, value))
                    keys.Add(key);
        }
    } catch (...) {
        keys.EndUpdate();
        throw;
    }
    keys.EndUpdate();
}

void TIniFile::ReadSections(TStrings& sections) const
{
    sections.BeginUpdate();
    try {
        sections.Clear();
        QString name;
        // Lists every header in file order, including duplicates and sections that hold no keys.
        for (const QString& line : d->doc.lines)
            if (ParseHeader(line, name))
                sections.Add(name);
    } catch (...) {
        sections.EndUpdate();
        throw;
    }
    sections.EndUpdate();
}

void TIniFile::ReadSectionValues(const QString& section, TStrings& lines) const
{
    lines.BeginUpdate();
    try {
        lines.Clear();
        const int header = d->doc.FindSection(section.trimmed());
        if (header >= 0) {
            QString key, value;
            for (int i = header + 1, end = d->doc.SectionEnd(header); i < end; ++i)
                if (ParseEntry(d->doc.lines[i], key, value))
                    lines.Add(key + QLatin1Char('=') + value);
        }
    } catch (...) {
        lines.EndUpdate();
        throw;
    }
    lines.EndUpdate();
}

void TIniFile::EraseSection(const QString& section)
{
    d->Do({Change::EraseSection, section.trimmed(), {}, {}});
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    d->Do({Change::DeleteKey, section.trimmed(), ident.trimmed(), {}});
}

bool TIniFile::SectionExists(const QString& section) const
{
    // As the class library: a section counts once it holds a key.
    TStringList keys;
    ReadSection(section, keys);
    return keys.Count() > 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& ident) const
{
    const int header = d->doc.FindSection(section.trimmed());
    return header >= 0 && d->doc.FindKey(header, ident.trimmed()) >= 0;
}

void TIniFile::Reload()
{
    Document fresh = Impl::ReadDisk(d->fileName);
    for (const auto& c : d->pending) // writes that could not reach the disk yet
        Apply(fresh, c);
    // The result is the disk contents plus any held changes. Lines edited by other writers replace
    // this object's view.
    d->doc = std::move(fresh);
}

void TIniFile::BeginUpdate()
{
    ++d->updateCount;
}

void TIniFile::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, and only the outermost one flushes.
    // The count is already zero if Flush throws.
    if (d->updateCount > 0 && --d->updateCount == 0)
        d->Flush();
}

} // namespace rtl
