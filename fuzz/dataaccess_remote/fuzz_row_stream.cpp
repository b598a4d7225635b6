// Fuzz target: a row stream loaded into a table with one field of each stored kind. A stream
// that loads must leave exactly the rows it claimed; one that fails must leave none.
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/remote/DAWire.h"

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
    t.AddField(QStringLiteral("Pic"), da::TDADataType::datBlob);
    t.Open();
    da::TDAWireLimits limits;
    limits.MaxRows = 100000;
    qint64 loaded = -1;
    try {
        loaded =
            da::LoadRowStream(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), t, limits);
    } catch (const rtl::Exception&) {
        if (t.RecordCount() != 0)
            __builtin_trap();
        return 0;
    }
    if (loaded != t.RecordCount())
        __builtin_trap();
    // Every cell reads back.
    for (int r = 0; r < t.ViewCount(); ++r)
        for (int f = 0; f < t.FieldCount(); ++f)
            (void)t.ViewValue(r, f);
    return 0;
}
