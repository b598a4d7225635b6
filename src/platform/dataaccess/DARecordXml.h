#pragma once
// The XML record text: a table's records as one UTF-8 XML document (docs/record-xml.md).

#include "platform/dataaccess/DATypes.h"

#include <QByteArray>

class QIODevice;

namespace da {

// The document of the visible records from position `from` (0-based), at most
// maxRecords of them (all when below 0). The record being edited shows its edited values.
QByteArray WriteRecordXml(const TDADataTable& table, int from = 0, int maxRecords = -1);

// Appends the records of a document to an open table as unchanged records. Fields are
// matched by name ignoring case; unknown and calculated or lookup fields are ignored.
// Malformed XML, a DTD, or a value that does not fit its field raises EReadError (naming
// the field and the record); the table is then left as it was.
void ReadRecordXml(TDADataTable& table, const QByteArray& document);

// Whether a name can be an XML element name (field names are written as element names).
bool IsXmlName(const QString& name);

} // namespace da
