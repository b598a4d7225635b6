#pragma once
// Custom attributes: ordered "name=value" lines attached to a table or a field.
// Names are found ignoring case; the order of the lines is kept.

#include <QString>
#include <QStringList>

namespace da {

class TDAAttributes
{
public:
    int Count() const { return int(m_lines.size()); }
    QString Strings(int index) const { return m_lines.value(index); }
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    int IndexOfName(const QString& name) const;

    // The value of the first line of that name; empty when there is none.
    QString Values(const QString& name) const;
    // Replaces the value of the first line of that name, else appends a line.
    void SetValues(const QString& name, const QString& value);
    void Add(const QString& line) { m_lines.append(line); }
    void Clear() { m_lines.clear(); }

    const QStringList& Lines() const { return m_lines; }
    void SetLines(const QStringList& lines) { m_lines = lines; }
    // The lines joined with "\r\n", as a multi-line text property reads.
    QString Text() const { return m_lines.join(QStringLiteral("\r\n")); }

    bool operator==(const TDAAttributes&) const = default;

private:
    QStringList m_lines;
};

} // namespace da
