#pragma once
// The demo programs' answer to a table they do not know: their usage and the logical tables
// the demo server offers, with their captions, instead of an error from deep inside.

#include "framework/App_DAModel/DataService.h"
#include "platform/dataaccess/DASchema.h"

#include <QString>

#include <cstdio>

namespace demo {

// True when the service's schema has the table (ignoring case); otherwise prints the usage
// line and the tables to stderr.
inline bool CheckTable(TDataConnection& connection, const QString& service, const QString& table,
                       const char* usage)
{
    const da::TDASchema& schema = connection.GetDataService(service)->DAAdapter()->Schema();
    if (schema.FindTable(table))
        return true;
    std::fprintf(stderr, "unknown table \"%s\"\nusage: %s\ndemo tables:\n", qPrintable(table), usage);
    for (const da::TDASchemaTable& t : schema.Tables)
        std::fprintf(stderr, "  %-20s %s\n", qPrintable(t.Name),
                     qPrintable(t.CustomAttributes.Values(QStringLiteral("Caption"))));
    return false;
}

} // namespace demo
