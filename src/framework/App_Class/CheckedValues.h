#pragma once
// The value parts of the checked name=value lines of a check list, as delimited text with
// the class library's rules (a value holding a blank, a quote or the delimiter is quoted).

#include "platform/rtl/Strings.h"

#include <QList>

QString CheckedValueText(const rtl::TStrings& ALines, const QList<bool>& AChecked,
                         QChar ADelimiter = QLatin1Char(','));
