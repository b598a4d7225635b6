/*
 * Implements the generic list operations of TStrings on top of its abstract storage primitives,
 * and TStringList as a vector of text items with weakly held objects. Bulk operations wrap their
 * work in BeginUpdate/EndUpdate, with a catch that ends the update before rethrowing, so a failed
 * call still leaves the update count balanced. TStringList reports changes through
 * Changing/Changed. While an update is open, only the first change fires OnChanging, and OnChange
 * waits for SetUpdateState at the outermost EndUpdate. Sorted lists refuse positional inserts and
 * place added strings by binary search according to Duplicates.
 */
#include "platform/rtl/Strings.h"

#include "platform/rtl/Cp936.h"
#include "platform/rtl/Exceptions.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <numeric>

namespace rtl {

namespace {

// Every %1 in the text becomes the index, so messages without %1 ignore it; the function always
// throws.
[[noreturn]] void ListError(const char* text, int index = 0)
{
    QString message = QString::fromLatin1(text);
    message.replace(QLatin1String("%1"), QString::number(index));
    throw EStringListError(message);
}

const char* const kIndexError = "List index out of bounds (%1)";
const char* const kSortedError = "Operation not allowed on sorted list";
const char* const kDuplicateError = "String list does not allow duplicates";

// Every char up to the space, control chars included, counts as blank.
bool IsBlank(QChar c)
{
    return c.unicode() <= u' ';
}

// Wraps s in quotes and doubles each inner quote: a"b becomes "a""b".
QString QuotedStr(const QString& s, QChar quote)
{
    QString out;
    out.reserve(s.size() + 2);
    out += quote;
    for (QChar c : s) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

// Reads a quoted item starting at text[pos] (the opening quote). A doubled quote stands
// for one; an item without its closing quote runs to the end. pos ends after the item.
QString ExtractQuoted(const QString& text, qsizetype& pos, QChar quote)
{
    QString out;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (c == quote) {
            // A doubled quote stands for one: "a""b" reads as a"b.
            if (pos < text.size() && text[pos] == quote) {
                out += quote;
                ++pos;
            } else {
                return out;
            }
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- TStrings

void TStrings::InsertObject(int index, const QString& s, QObject* object)
{
    // Insert and SetObjects are two changes; the update bracket holds notifications until both are
    // done.
    BeginUpdate();
    try {
        Insert(index, s);
        SetObjects(index, object);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::Add(const QString& s)
{
    // Appends at the end; TStringList overrides this so a sorted list places the line by order.
    const int index = Count();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const QString& s, QObject* object)
{
    const int index = Add(s);
    SetObjects(index, object);
    return index;
}

void TStrings::AddStrings(const TStrings& other)
{
    const int n = other.Count(); // fixed first: adding a list to itself doubles it once
    BeginUpdate();
    try {
        for (int i = 0; i < n; ++i)
            AddObject(other.Strings(i), other.Objects(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::AddStrings(const QStringList& lines)
{
    BeginUpdate();
    try {
        for (const QString& s : lines)
            Add(s);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Assign(const TStrings& other)
{
    // Self-assignment would clear the list before copying it and leave it empty.
    if (&other == this)
        return;
    BeginUpdate();
    try {
        Clear();
        // The delimiter settings and line break are copied, and objects come with AddStrings;
        // sorting, duplicates and case sensitivity are not copied.
        m_delimiter = other.m_delimiter;
        m_quoteChar = other.m_quoteChar;
        m_nameValueSeparator = other.m_nameValueSeparator;
        m_strictDelimiter = other.m_strictDelimiter;
        m_lineBreak = other.m_lineBreak;
        AddStrings(other);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    // Read before the range check, so a bad curIndex raises from Strings before newIndex is looked
    // at.
    const QString s = Strings(curIndex);
    QObject* object = Objects(curIndex);
    if (newIndex < 0 || newIndex >= Count())
        ListError(kIndexError, newIndex);
    // Insert before deleting, so a list that refuses the insert (sorted) loses nothing.
    BeginUpdate();
    try {
        if (newIndex > curIndex) {
            // Moving down: inserting after the target and deleting the original. [a,b,c] move 0 to
            // 2 gives [a,b,c,a], then [b,c,a].
            InsertObject(newIndex + 1, s, object);
            Delete(curIndex);
        } else {
            // Moving up: the insert shifts the original one place later, so it is deleted at
            // curIndex + 1. [a,b,c] move 2 to 0 gives [c,a,b,c], then [c,a,b].
            InsertObject(newIndex, s, object);
            Delete(curIndex + 1);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Exchange(int index1, int index2)
{
    // Both lines are read before any write. On a sorted TStringList the first SetStrings raises
    // before anything changes.
    const QString s1 = Strings(index1);
    const QString s2 = Strings(index2);
    QObject* o1 = Objects(index1);
    QObject* o2 = Objects(index2);
    BeginUpdate();
    try {
        SetStrings(index1, s2);
        SetObjects(index1, o2);
        SetStrings(index2, s1);
        SetObjects(index2, o1);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::CompareStrings(const QString& a, const QString& b) const
{
    // Without CaseSensitive, "ab" and "AB" compare equal.
    return QString::compare(a, b, CaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int TStrings::IndexOf(const QString& s) const
{
    for (int i = 0, n = Count(); i < n; ++i)
        if (CompareStrings(Strings(i), s) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfName(const QString& name) const
{
    for (int i = 0, n = Count(); i < n; ++i) {
        const QString s = Strings(i);
        // Only the first separator splits, so "a=b=c" has the name a; lines without a separator
        // never match.
        const qsizetype p = s.indexOf(m_nameValueSeparator);
        if (p >= 0 && CompareStrings(s.left(p), name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const QObject* object) const
{
    // Compares pointers only; nullptr finds the first line whose object reads null.
    for (int i = 0, n = Count(); i < n; ++i)
        if (Objects(i) == object)
            return i;
    return -1;
}

bool TStrings::Equals(const TStrings& other) const
{
    const int n = Count();
    if (n != other.Count())
        return false;
    // Text is compared case-sensitively and objects are ignored, whatever CaseSensitive says.
    for (int i = 0; i < n; ++i)
        if (Strings(i) != other.Strings(i))
            return false;
    return true;
}

QString TStrings::Names(int index) const
{
    const QString s = Strings(index);
    const qsizetype p = s.indexOf(m_nameValueSeparator);
    return p >= 0 ? s.left(p) : QString();
}

QString TStrings::ValueFromIndex(int index) const
{
    // A negative index gives an empty value instead of raising, so ValueFromIndex(IndexOfName(n))
    // is empty for a missing name.
    if (index < 0)
        return {};
    const QString s = Strings(index);
    const qsizetype p = s.indexOf(m_nameValueSeparator);
    return p >= 0 ? s.mid(p + 1) : QString();
}

void TStrings::SetValueFromIndex(int index, const QString& value)
{
    // A non-empty value with a negative index appends "=value" (an empty name). An empty value
    // deletes the line at a valid index and does nothing for a negative one.
    if (!value.isEmpty()) {
        if (index < 0)
            Add(m_nameValueSeparator + value);
        else
            SetStrings(index, Names(index) + m_nameValueSeparator + value);
    } else if (index >= 0) {
        Delete(index);
    }
}

QString TStrings::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

void TStrings::SetValues(const QString& name, const QString& value)
{
    const int i = IndexOfName(name);
    if (!value.isEmpty()) {
        if (i < 0)
            Add(name + m_nameValueSeparator + value);
        else
            SetStrings(i, name + m_nameValueSeparator + value);
    } else if (i >= 0) {
        Delete(i);
    }
}

QString TStrings::Text() const
{
    QString out;
    for (int i = 0, n = Count(); i < n; ++i) {
        out += Strings(i);
        // Every line, the last one included, gets the break: [a,b] gives "a\r\nb\r\n" by default,
        // and an empty list gives "".
        out += m_lineBreak;
    }
    return out;
}

void TStrings::SetText(const QString& text)
{
    QStringList lines;
    // With a standard or empty LineBreak, any of CRLF, LF or CR ends a line; any other LineBreak
    // splits only on itself.
    const bool anyBreak = m_lineBreak == QLatin1String("\r\n") || m_lineBreak == QLatin1String("\n") ||
                          m_lineBreak == QLatin1String("\r") || m_lineBreak.isEmpty();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (anyBreak) {
            const QChar c = text[i];
            if (c == u'\r' || c == u'\n') {
                lines.append(text.mid(start, i - start));
                // CR followed by LF is one break, and a lone CR or LF is one too: "a\r\n\nb" gives
                // a, "" and b.
                i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
                start = i;
                continue;
            }
            ++i;
        } else {
            const qsizetype p = text.indexOf(m_lineBreak, i);
            if (p < 0)
                break;
            lines.append(text.mid(start, p - start));
            i = start = p + m_lineBreak.size();
        }
    }
    // A final break leaves start at the end, so "a\n" gives only a; empty text gives an empty
    // list.
    if (start < text.size())
        lines.append(text.mid(start));
    SetStringList(lines);
}

QString TStrings::CommaText() const
{
    TStringList copy;
    // Formats through a scratch TStringList with the default settings, so this list's own
    // Delimiter and QuoteChar play no part.
    copy.SetStringList(ToStringList());
    return copy.DelimitedText();
}

void TStrings::SetCommaText(const QString& text)
{
    // Restored on both the normal and the exception path, so SetCommaText never leaves the list's
    // settings changed.
    const QChar delimiter = m_delimiter;
    const QChar quote = m_quoteChar;
    const bool strict = m_strictDelimiter;
    m_delimiter = QLatin1Char(',');
    m_quoteChar = QLatin1Char('"');
    m_strictDelimiter = false;
    try {
        SetDelimitedText(text);
    } catch (...) {
        m_delimiter = delimiter;
        m_quoteChar = quote;
        m_strictDelimiter = strict;
        throw;
    }
    m_delimiter = delimiter;
    m_quoteChar = quote;
    m_strictDelimiter = strict;
}

QString TStrings::DelimitedText() const
{
    const int n = Count();
    // One empty line is written as two quote chars, since an empty text reads back as no lines at
    // all.
    if (n == 1 && Strings(0).isEmpty())
        return QString(m_quoteChar) + m_quoteChar;
    QString out;
    for (int i = 0; i < n; ++i) {
        const QString s = Strings(i);
        const bool quote = std::any_of(s.begin(), s.end(), [this](QChar c) {
            // With StrictDelimiter off, any blank forces quotes ("a b" becomes "\"a b\""); with it
            // on, only the quote char, the delimiter and NUL do. Empty items are not quoted:
            // [a,"",b] gives a,,b.
            return c == m_quoteChar || c == m_delimiter || c.unicode() == 0 ||
                   (!m_strictDelimiter && IsBlank(c));
        });
        if (i > 0)
            out += m_delimiter;
        out += quote ? QuotedStr(s, m_quoteChar) : s;
    }
    return out;
}

void TStrings::SetDelimitedText(const QString& text)
{
    QStringList items;
    const qsizetype n = text.size();
    // With StrictDelimiter off, blanks around items are skipped; with it on, they belong to the
    // item.
    auto skipBlanks = [&](qsizetype& p) {
        if (!m_strictDelimiter)
            while (p < n && IsBlank(text[p]))
                ++p;
    };
    qsizetype p = 0;
    skipBlanks(p);
    while (p < n) {
        if (text[p] == m_quoteChar) {
            // A quoted item may hold delimiters and blanks. Anything after its closing quote that
            // is not a delimiter starts a new item, so "a"b gives a and b.
            items.append(ExtractQuoted(text, p, m_quoteChar));
        } else {
            const qsizetype start = p;
            // With StrictDelimiter off, a blank also ends an unquoted item: "a b,c" gives a, b and
            // c.
            while (p < n && text[p] != m_delimiter && (m_strictDelimiter || !IsBlank(text[p])))
                ++p;
            items.append(text.mid(start, p - start));
        }
        skipBlanks(p);
        // A delimiter followed only by skipped blanks adds no item: "a, " gives one item while
        // "a," gives two.
        if (p < n && text[p] == m_delimiter) {
            if (p + 1 == n)
                items.append(QString()); // a trailing delimiter ends with an empty item
            ++p;
            skipBlanks(p);
        }
    }
    SetStringList(items);
}

QStringList TStrings::ToStringList() const
{
    QStringList out;
    const int n = Count();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(Strings(i));
    return out;
}

void TStrings::SetStringList(const QStringList& lines)
{
    BeginUpdate();
    try {
        Clear();
        for (const QString& s : lines)
            Add(s);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::BeginUpdate()
{
    // Only the outermost BeginUpdate tells the subclass; nested calls just count.
    if (m_updateCount == 0)
        SetUpdateState(true);
    ++m_updateCount;
}

void TStrings::EndUpdate()
{
    // An unmatched EndUpdate is ignored, so the count never goes below zero.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0)
        SetUpdateState(false);
}

bool TStrings::LoadFromFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Replaces the current lines with the file's lines split by SetText; a failed open returns
    // false and leaves the list unchanged.
    SetText(DecodeUtf8OrGBK(f.readAll()));
    return true;
}

void TStrings::SaveToFile(const QString& fileName) const
{
    QSaveFile f(fileName);
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file as
    // it was. Lines end with the list's LineBreak.
    if (!f.open(QIODevice::WriteOnly) || f.write(Text().toUtf8()) < 0 || !f.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
}

// ---------------------------------------------------------------- TStringList

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        ListError(kIndexError, index);
}

void TStringList::Changing()
{
    // Outside an update, each change fires OnChanging. Inside one, only the first change does, and
    // it marks the update so SetUpdateState fires OnChange at its end.
    if (UpdateCount() == 0) {
        if (OnChanging)
            OnChanging(this);
    } else if (!m_changedWhileUpdating) {
        m_changedWhileUpdating = true;
        if (OnChanging)
            OnChanging(this);
    }
}

void TStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::SetUpdateState(bool updating)
{
    // Notifications held during an update are given once at its end, and only when
    // something changed.
    if (!updating && m_changedWhileUpdating) {
        m_changedWhileUpdating = false;
        if (OnChange)
            OnChange(this);
    }
}

QString TStringList::Strings(int index) const
{
    CheckIndex(index);
    return m_items[size_t(index)].text;
}

void TStringList::SetStrings(int index, const QString& s)
{
    // Raises on a sorted list before the index is checked.
    if (m_sorted)
        ListError(kSortedError);
    CheckIndex(index);
    Changing();
    m_items[size_t(index)].text = s;
    Changed();
}

QObject* TStringList::Objects(int index) const
{
    CheckIndex(index);
    // The QPointer reads null once the object is destroyed, so a freed object comes back as
    // nullptr.
    return m_items[size_t(index)].object.data();
}

void TStringList::SetObjects(int index, QObject* object)
{
    // Unlike SetStrings, this is allowed on a sorted list.
    CheckIndex(index);
    Changing();
    m_items[size_t(index)].object = object;
    Changed();
}

void TStringList::Insert(int index, const QString& s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const QString& s, QObject* object)
{
    if (m_sorted)
        ListError(kSortedError);
    // index == Count() is allowed and appends.
    if (index < 0 || index > Count())
        ListError(kIndexError, index);
    Changing();
    m_items.insert(m_items.begin() + index, Item{s, object});
    Changed();
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    Changing();
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TStringList::Clear()
{
    // Clearing an empty list sends no notification.
    if (m_items.empty())
        return;
    Changing();
    m_items.clear();
    Changed();
}

int TStringList::Add(const QString& s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const QString& s, QObject* object)
{
    int index = Count();
    // On a sorted list, Find moves index to the place that keeps the order. With dupIgnore a match
    // returns the existing index without adding or notifying; dupError raises; dupAccept inserts
    // the duplicate.
    if (m_sorted && Find(s, index)) {
        if (m_duplicates == TDuplicates::dupIgnore)
            return index;
        if (m_duplicates == TDuplicates::dupError)
            ListError(kDuplicateError);
    }
    Changing();
    m_items.insert(m_items.begin() + index, Item{s, object});
    Changed();
    return index;
}

int TStringList::IndexOf(const QString& s) const
{
    // Only a sorted list uses binary search; Find's index is returned only when it found s.
    if (!m_sorted)
        return TStrings::IndexOf(s);
    int index = -1;
    return Find(s, index) ? index : -1;
}

bool TStringList::Find(const QString& s, int& index) const
{
    bool found = false;
    int lo = 0;
    // A lower-bound search: lo ends at the first item not less than s, which is 2 for c in
    // [a,b,d].
    int hi = Count() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareStrings(m_items[size_t(mid)].text, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Without dupAccept, a match ends the loop at once with lo on that item. With
                // dupAccept the search goes on leftwards, so a duplicate goes before the equal
                // items.
                if (m_duplicates != TDuplicates::dupAccept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

void TStringList::SetSorted(bool v)
{
    if (v == m_sorted)
        return;
    // Sorts while m_sorted is still false, since CustomSort does nothing on a sorted list.
    if (v)
        Sort();
    m_sorted = v;
}

void TStringList::SetCaseSensitive(bool v)
{
    if (v == m_caseSensitive)
        return;
    m_caseSensitive = v;
    // Clearing the flag makes SetSorted sort again under the new comparison.
    if (m_sorted) {
        m_sorted = false;
        SetSorted(true);
    }
}

void TStringList::Sort()
{
    CustomSort([](const TStringList& list, int a, int b) {
        return list.CompareStrings(list.m_items[size_t(a)].text, list.m_items[size_t(b)].text);
    });
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare)
{
    // A sorted list or one with fewer than two items is left as it is, without notification.
    if (m_sorted || m_items.size() < 2)
        return;
    // The compare function reads the list by index, so the list stays as it is while
    // an order of indexes is sorted; equal items keep their order.
    std::vector<int> order(m_items.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort needs a strict less-than, taken as compare returning below zero.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    Changing();
    // Items are copied in the new order and swapped in, so each object travels with its text.
    std::vector<Item> sorted;
    sorted.reserve(m_items.size());
    for (int i : order)
        sorted.push_back(m_items[size_t(i)]);
    m_items.swap(sorted);
    Changed();
}

} // namespace rtl
