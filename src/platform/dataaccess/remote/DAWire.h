#pragma once
// The data-service structures as they travel (docs/protocol.md, "Data service" sections):
// the schema, the table requests of GetData, the row stream, the delta of UpdateData and its
// per-change results. Each travels as one Binary parameter. Decoders are strict: a stream that
// is truncated, has bytes left over, or claims more than it holds raises EDAWireError before
// anything is allocated for the claim.

#include "platform/dataaccess/DAChangeLog.h"
#include "platform/dataaccess/DAParams.h"
#include "platform/dataaccess/DASchema.h"
#include "platform/dataaccess/DAWhere.h"
#include "platform/dataaccess/DAWhereText.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace da {

class TDADataTable;

using RtlException = rtl::Exception;
RTL_DECLARE_EXCEPTION(EDAWireError, RtlException)

struct TDAWireLimits
{
    qint64 MaxRows = 50'000'000;
    int MaxColumns = 4096;
    int MaxItems = 1'000'000;          // changes of a delta, tables, params, schema entries
    int MaxWhereNodes = WhereMaxNodes; // the nodes of all where trees of one table request
};

// ---- schema
QByteArray EncodeSchema(const TDASchema& schema);
TDASchema DecodeSchema(const QByteArray& bytes, const TDAWireLimits& limits = {});

// ---- the schemas of several services in one answer
struct TDAServiceSchema
{
    QString Service;
    TDASchema Schema;
};
QByteArray EncodeSchemaSet(const std::vector<TDAServiceSchema>& schemas);
std::vector<TDAServiceSchema> DecodeSchemaSet(const QByteArray& bytes, const TDAWireLimits& limits = {});

// ---- GetData requests
struct TDATableRequest
{
    QString LogicalName;
    int MaxRecords = -1; // -1 all, 0 none (the fields only)
    TDAParams Params;
    TDAWhereClause Where;
};
QByteArray EncodeTableRequests(const std::vector<TDATableRequest>& requests);
std::vector<TDATableRequest> DecodeTableRequests(const QByteArray& bytes, const TDAWireLimits& limits = {});

// ---- row stream: typed columns, one null bitmap per column
struct TDARowStreamColumn
{
    QString Name;
    TDADataType DataType = TDADataType::datUnknown;
};

// Builds a row stream row by row (the server's side); cells go in column order.
class TDARowStreamWriter
{
public:
    explicit TDARowStreamWriter(std::vector<TDARowStreamColumn> columns);
    ~TDARowStreamWriter();
    TDARowStreamWriter(const TDARowStreamWriter&) = delete;
    TDARowStreamWriter& operator=(const TDARowStreamWriter&) = delete;
    const std::vector<TDARowStreamColumn>& Columns() const { return m_columns; }
    qint64 RowCount() const { return m_rows; }

    void AddNull();
    void AddInt(std::int64_t v); // integer kinds, Boolean (0/1), Currency (raw 1/10000),
                                 // DateTime (wall-clock milliseconds)
    void AddFloat(double v);
    void AddDecimal(const rtl::Decimal& v);
    void AddText(QStringView v);
    // A text given as UTF-8 (as SQLite keeps it), converted straight into the stream.
    void AddTextUtf8(const char* data, qsizetype size);
    void AddBytes(const QByteArray& v);
    // Converts the value to the column's type (Null and Empty give Null).
    void AddValue(const Variant& v);
    void EndRow(); // raises when the row did not get one cell per column
    QByteArray Finish() const;
    // The same appended to out (no second copy of a large stream).
    void FinishInto(QByteArray& out) const;

private:
    struct Column;
    Column& Next();
    std::vector<TDARowStreamColumn> m_columns;
    std::vector<Column> m_data;
    std::size_t m_cell = 0;
    qint64 m_rows = 0;
};

// The stream's columns without its rows.
std::vector<TDARowStreamColumn> DecodeRowStreamColumns(const QByteArray& bytes,
                                                       const TDAWireLimits& limits = {});
// Appends the stream's rows to the open table as unchanged records, decoded straight into its
// column storage. Stream columns the table lacks are skipped; a stream column whose type is
// stored differently from the table field's raises. Returns the rows loaded.
qint64 LoadRowStream(const QByteArray& bytes, TDADataTable& table, const TDAWireLimits& limits = {});

// ---- UpdateData
QByteArray EncodeDelta(const TDADelta& delta);
TDADelta DecodeDelta(const QByteArray& bytes, const TDAWireLimits& limits = {});

struct TDAChangeResult
{
    TBookmark RecID;
    bool Failed = false;
    QString Message;        // why it failed
    QStringList FieldNames; // values the server refreshed (generated keys, defaults)
    QVector<Variant> Values;
};
QByteArray EncodeChangeResults(const std::vector<TDAChangeResult>& results);
std::vector<TDAChangeResult> DecodeChangeResults(const QByteArray& bytes, const TDAWireLimits& limits = {});

// ---- ExecuteCommandEx: "DataParameterArray" as the remoting layer carries it
Variant ToDataParameterArray(const TDADataParameterArray& params);
TDADataParameterArray FromDataParameterArray(const Variant& value); // raises on a malformed entry

} // namespace da
