#include "services/Clinic/Registration/ClinicXml.h"

#include "core/DataService.h"
#include "core/DataValues.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DARecordXml.h"
#include "platform/rtl/Exceptions.h"

namespace ozyserver::clinic {

bool XmlRecord::IsNull(const QString& name) const
{
    const rtl::Variant v = Value(name);
    return rtl::VarIsNull(v) || !v.isValid();
}

QString XmlRecord::Text(const QString& name) const
{
    // Never a null text (an empty one trims to null): it would be bound as NULL.
    const QString text = IsNull(name) ? QString() : Value(name).toString().trimmed();
    return text.isNull() ? QStringLiteral("") : text;
}

XmlRecord ReadXmlRecord(const QString& xml, const std::vector<XmlField>& fields, const QString& what)
{
    da::TDADataTable table;
    // Texts are read unbounded and measured afterwards, so that a long value gets a message
    // naming the field rather than a reader's error; numbers with a range are read as their
    // text, which is checked before it is converted.
    auto rangeOf = [](const XmlField& f) { return RangeOf(f.Type, f.Precision, f.Scale); };
    for (const XmlField& f : fields)
        table.AddField(f.Name, rangeOf(f).IsSet() ? da::TDADataType::datString : f.Type, 0);
    table.Open();
    try {
        da::ReadRecordXml(table, xml.toUtf8());
    } catch (const rtl::Exception& e) {
        throw EDataServiceError(QStringLiteral("%1格式错误: %2").arg(what, e.Message()));
    }
    if (table.RecordCount() != 1)
        throw EDataServiceError(QStringLiteral("%1应为一行，收到 %2 行").arg(what).arg(table.RecordCount()));
    XmlRecord record;
    for (int i = 0; i < int(fields.size()); ++i) {
        const XmlField& f = fields[std::size_t(i)];
        rtl::Variant v = table.ViewValue(0, i);
        if (f.Size > 0 && !rtl::VarIsNull(v) && v.toString().size() > f.Size)
            throw EDataServiceError(QStringLiteral("%1 超过 %2 个字符").arg(f.Name).arg(f.Size));
        if (rangeOf(f).IsSet() && !rtl::VarIsNull(v)) {
            const QString text = v.toString().trimmed();
            CheckRange(text, rangeOf(f), what, f.Name);
            try {
                v = text.isEmpty() ? rtl::Null() : ToType(text, f.Type, f.Name);
            } catch (const EDataServiceError& e) {
                throw EDataServiceError(QStringLiteral("%1格式错误: %2").arg(what, e.Message()));
            }
        }
        record.m_values.insert(f.Name.toLower(), v);
    }
    return record;
}

} // namespace ozyserver::clinic
