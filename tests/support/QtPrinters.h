#pragma once
// How GoogleTest shows Qt's strings in a failure: as text in quotes instead of bytes. One
// definition for every fixture, so that fixtures used together in one program (and one unity
// batch) do not define it twice.

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& lines, std::ostream* os)
{
    *os << '{';
    for (const QString& line : lines)
        *os << " \"" << line.toStdString() << '"';
    *os << " }";
}
