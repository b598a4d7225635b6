#pragma once
// A text value as a literal of a where text: in single quotes, inner quotes doubled.

#include <QString>

inline QString WhereTextLiteral(const QString& value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
