/*
 * Walks the lines and the check flags side by side, stopping at the shorter of the two, and joins
 * the value parts of the checked lines.
 */
#include "framework/App_Class/CheckedValues.h"

QString CheckedValueText(const rtl::TStrings& ALines, const QList<bool>& AChecked, QChar ADelimiter)
{
    rtl::TStringList values;
    values.SetDelimiter(ADelimiter);
    values.SetQuoteChar(QLatin1Char('"'));
    for (int i = 0; i < ALines.Count() && i < AChecked.size(); ++i)
        if (AChecked[i])
            values.Add(ALines.ValueFromIndex(i));
    return values.DelimitedText();
}
