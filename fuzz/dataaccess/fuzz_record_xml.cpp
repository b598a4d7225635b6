// Fuzz target: the XML record text reader on a table with one field of each kind.
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DARecordXml.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    da::TDADataTable t;
    t.AddField(QStringLiteral("ID"), da::TDADataType::datInteger);
    t.AddField(QStringLiteral("Name"), da::TDADataType::datWideString, 40);
    t.AddField(QStringLiteral("Fee"), da::TDADataType::datCurrency);
    t.AddField(QStringLiteral("Dec"), da::TDADataType::datDecimal);
    t.AddField(QStringLiteral("Day"), da::TDADataType::datDateTime);
    t.AddField(QStringLiteral("Ok"), da::TDADataType::datBoolean);
    t.AddField(QStringLiteral("Rate"), da::TDADataType::datFloat);
    t.AddField(QStringLiteral("G"), da::TDADataType::datGuid);
    t.AddField(QStringLiteral("Pic"), da::TDADataType::datBlob);
    t.Open();
    try {
        da::ReadRecordXml(t, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        // What was read must write again and read back to as many records.
        const QByteArray again = da::WriteRecordXml(t);
        da::TDADataTable u;
        for (int i = 0; i < t.FieldCount(); ++i)
            u.AddField(t.Fields(i)->Name(), t.Fields(i)->DataType(), t.Fields(i)->Size());
        u.Open();
        da::ReadRecordXml(u, again);
        if (u.RecordCount() != t.RecordCount())
            __builtin_trap();
    } catch (const rtl::Exception&) {
    }
    return 0;
}
