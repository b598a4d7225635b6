/*
 * Reads and edits "name=value" lines, where the name is the text before the first '=' and the
 * value is everything after it. Lookups by name ignore case and stop at the first match, and an
 * index out of range reads as an empty line because QStringList::value is used.
 */
#include "platform/dataaccess/DAAttributes.h"

namespace da {

QString TDAAttributes::Names(int index) const
{
    const QString line = m_lines.value(index);
    const int eq = line.indexOf(QLatin1Char('='));
    // A line with no '=' is all name: "ReadOnly" gives name "ReadOnly" and an empty value, while
    // "a=b=c" gives name "a" and value "b=c".
    return eq < 0 ? line : line.left(eq);
}

QString TDAAttributes::ValueFromIndex(int index) const
{
    const QString line = m_lines.value(index);
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

int TDAAttributes::IndexOfName(const QString& name) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines[i];
        const int eq = line.indexOf(QLatin1Char('='));
        // Lines without '=' never match a name, so "Key=1" is found by "KEY", but "Key" alone is
        // not.
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TDAAttributes::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TDAAttributes::SetValues(const QString& name, const QString& value)
{
    const int i = IndexOfName(name);
    // Replacing rewrites the whole line in place, so the line keeps its position and its name
    // takes the spelling just passed.
    const QString line = name + QLatin1Char('=') + value;
    if (i < 0)
        m_lines.append(line);
    else
        m_lines[i] = line;
}

} // namespace da
