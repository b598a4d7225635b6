#pragma once
// The one record a registration or payment procedure takes in its "Xml" parameter
// (docs/record-xml.md), read into the fields the procedure knows; other fields of the
// client's form are ignored.

#include "platform/dataaccess/DATypes.h"
#include "platform/rtl/Variant.h"

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace ozyserver::clinic {

struct XmlField
{
    QString Name;
    da::TDADataType Type = da::TDADataType::datString;
    int Size = 0; // texts: the column's length; a longer value is refused
    // Numbers: the column's NUMERIC(Precision, Scale); money without one is NUMERIC(14,4).
    int Precision = 0;
    int Scale = 0;
};

// The record's values by lower-case field name; a field the record lacks is Null.
class XmlRecord
{
public:
    rtl::Variant Value(const QString& name) const { return m_values.value(name.toLower(), rtl::Null()); }
    bool IsNull(const QString& name) const;
    // The trimmed text; empty for Null.
    QString Text(const QString& name) const;

    QHash<QString, rtl::Variant> m_values;
};

// Raises EDataServiceError "<what>格式错误: ..." for malformed XML or a value that does not fit
// its field, "<what>应为一行" unless the document holds exactly one row, "<label> 超过 N 个字符"
// for a text longer than its field, and the range refusal of core/DataValues.h for a number
// that does not fit its column (checked on the text sent, before it becomes a Currency).
XmlRecord ReadXmlRecord(const QString& xml, const std::vector<XmlField>& fields, const QString& what);

} // namespace ozyserver::clinic
