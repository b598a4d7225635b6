/*
 * Carries a data table's schema, rows, changes and commands over a remote service, naming each
 * call by a settable method name and reading its answer by parameter name. Schema caches the
 * decoded schema, which FillSchema turns into fields and params; Fill fills the table's fields
 * from it when it has none, then asks for the rows. ApplyUpdates sends the table's delta and
 * merges values the server sends back before committing. LoadSchemas can fill the schema cache of
 * several adapters with one call, so that their later Schema calls need no fetch of their own.
 */
#include "platform/dataaccess/remote/DARemoteDataAdapter.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/RemoteService.h"

#include <QtEndian>

#include <algorithm>

namespace da {

using namespace remoting;

namespace {

// Every parameter built here is an input; typeName is only set for array types, where it names the
// wire type of the array.
Param MakeParam(const QString& name, TRODataType type, const Variant& value, const QString& typeName = {})
{
    Param p;
    p.Name = name;
    p.DataType = type;
    p.Flag = fIn;
    p.Value = value;
    p.TypeName = typeName;
    return p;
}

// Matches the name without regard to case and gives the first parameter that matches; null when
// none does.
const Param* FindOut(const Reply& reply, const QString& name)
{
    for (const Param& p : reply.Params)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// The result must hold a byte array: a missing Result or one of another type raises the same wire
// error naming the method.
QByteArray ResultBytes(const Reply& reply, const QString& method)
{
    const Param* p = FindOut(reply, QStringLiteral("Result"));
    if (!p || p->Value.metaType().id() != QMetaType::QByteArray)
        throw EDAWireError(QStringLiteral("%1 answered without its result").arg(method));
    return p->Value.toByteArray();
}

} // namespace

void TDARemoteDataAdapter::Assign(const TDARemoteDataAdapter& source)
{
    GetSchemaCall = source.GetSchemaCall;
    GetServiceSchemasCall = source.GetServiceSchemasCall;
    GetDataCall = source.GetDataCall;
    UpdateDataCall = source.UpdateDataCall;
    ExecuteCommandCall = source.ExecuteCommandCall;
    CacheSchema = source.CacheSchema;
    Limits = source.Limits;
}

remoting::TRORemoteService& TDARemoteDataAdapter::Service() const
{
    if (!m_service)
        throw EROException(QStringLiteral("The data adapter has no remote service"));
    return *m_service;
}

const TDASchema& TDARemoteDataAdapter::Schema()
{
    // With CacheSchema false the cached schema is never returned, so every call fetches and
    // decodes again and counts one more fetch.
    if (m_schema && CacheSchema)
        return *m_schema;
    const Reply reply =
        Service().Call(GetSchemaCall, {MakeParam(QStringLiteral("aFilter"), rtUTF8String, QString())});
    ++m_schemaFetches;
    // A decode that raises leaves the earlier cached schema in place, but the fetch is already
    // counted.
    m_schema = DecodeSchema(ResultBytes(reply, GetSchemaCall), Limits);
    return *m_schema;
}

void TDARemoteDataAdapter::LoadSchemas(const std::vector<TDARemoteDataAdapter*>& adapters)
{
    if (adapters.empty())
        return;
    // Two service objects may share a name: one entry asked, both given its schema.
    QStringList names;
    // Names are kept in first-seen order and compared without case, so services "Orders" and
    // "orders" send one name and both adapters later match its entry.
    for (const TDARemoteDataAdapter* a : adapters) {
        const QString name = a->Service().ServiceName;
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    // The call goes through the first adapter's service and uses its method name and limits for
    // all the adapters.
    TDARemoteDataAdapter& first = *adapters.front();
    const Reply reply = first.Service().Call(
        first.GetServiceSchemasCall,
        {MakeParam(QStringLiteral("aServiceNames"), rtArray, names, QStringLiteral("StringArray"))});
    const std::vector<TDAServiceSchema> schemas =
        DecodeSchemaSet(ResultBytes(reply, first.GetServiceSchemasCall), first.Limits);
    for (TDARemoteDataAdapter* a : adapters) {
        const QString name = a->Service().ServiceName;
        const auto found = std::find_if(schemas.begin(), schemas.end(), [&](const TDAServiceSchema& s) {
            return s.Service.compare(name, Qt::CaseInsensitive) == 0;
        });
        // An adapter whose service is missing from the answer keeps whatever schema it held
        // before.
        if (found != schemas.end())
            a->m_schema = found->Schema;
    }
}

void TDARemoteDataAdapter::FillSchema(TDADataTable& table)
{
    table.CheckInactive();
    const TDASchemaTable* st = Schema().FindTable(table.LogicalName());
    if (!st)
        DatabaseErrorFmt("Table '%1' is not in the schema of the data service", table.LogicalName());
    // Fields are rebuilt from scratch, so fields added by hand before this call are lost.
    table.ClearFields();
    for (const TDASchemaField& sf : st->Fields) {
        TDAField* f = table.AddField(sf.Name, sf.DataType, sf.Size);
        f->SetInPrimaryKey(sf.InPrimaryKey);
        f->SetRequired(sf.Required);
        f->SetReadOnly(sf.ReadOnly);
        f->SetLogChanges(sf.LogChanges);
        f->SetVisible(sf.Visible);
        f->SetDisplayLabel(sf.DisplayLabel);
        f->SetDefaultValue(sf.DefaultValue);
        f->SetAlignment(sf.Alignment);
        f->SetDecimalPrecision(sf.DecimalPrecision);
        f->SetDecimalScale(sf.DecimalScale);
        f->CustomAttributes() = sf.CustomAttributes;
    }
    // Values the caller already set survive a schema filled again.
    TDAParams params;
    // Only the schema's params survive; a param the table had but the schema lacks is dropped, and
    // a new one starts at its schema default.
    for (const TDASchemaParam& sp : st->Params) {
        const TDAParam* old = table.Params().FindParam(sp.Name);
        params.Add(sp.Name, sp.DataType, old ? old->Value : sp.DefaultValue);
    }
    table.Params() = params;
    table.CustomAttributes() = st->CustomAttributes;
}

void TDARemoteDataAdapter::Fill(TDADataTable& table)
{
    // A table with no fields gets them from the schema first, so a fresh table can be filled with
    // one call.
    if (table.FieldCount() == 0)
        FillSchema(table);
    TDATableRequest request;
    request.LogicalName = table.LogicalName();
    request.MaxRecords = table.MaxRecords();
    request.Params = table.Params();
    request.Where = table.Where();
    const Reply reply = Service().Call(
        GetDataCall,
        {MakeParam(QStringLiteral("aTableNames"), rtArray, QStringList{request.LogicalName},
                   QStringLiteral("StringArray")),
         MakeParam(QStringLiteral("aTableRequestInfoArray"), rtBinary, EncodeTableRequests({request}))});
    const QByteArray data = ResultBytes(reply, GetDataCall);
    // One stream per table asked for: u32 count, then u64 length and the stream, each.
    if (data.size() < 12 || qFromLittleEndian<quint32>(data.constData()) != 1)
        throw EDAWireError(
            QStringLiteral("%1 answered with no rows of %2").arg(GetDataCall, request.LogicalName));
    // For example a 112-byte answer holds count 1 in bytes 0 to 3, length 100 in bytes 4 to 11 and
    // the stream in bytes 12 to 111; any other length is refused before the table is touched.
    const quint64 length = qFromLittleEndian<quint64>(data.constData() + 4);
    if (length != quint64(data.size() - 12))
        throw EDAWireError(QStringLiteral("%1 answered with a stream of the wrong length").arg(GetDataCall));
    // The table is opened or emptied only after the answer passed its checks, so a malformed
    // answer leaves the old rows in place.
    if (!table.Active())
        table.Open();
    else
        table.EmptyTable();
    // The stream is read in place from the answer's buffer; data outlives this call.
    LoadRowStream(QByteArray::fromRawData(data.constData() + 12, data.size() - 12), table, Limits);
    table.First();
}

void TDARemoteDataAdapter::ApplyUpdates(TDADataTable& table)
{
    const TDADelta delta = table.GetDelta();
    // Nothing to send: no call is made and nothing is committed.
    if (delta.Changes.empty())
        return;
    const Reply reply =
        Service().Call(UpdateDataCall, {MakeParam(QStringLiteral("aDelta"), rtBinary, EncodeDelta(delta))});
    const std::vector<TDAChangeResult> results =
        DecodeChangeResults(ResultBytes(reply, UpdateDataCall), Limits);
    // Failures are checked in a pass of their own, before any value is merged into the table.
    for (const TDAChangeResult& r : results)
        if (r.Failed)
            DatabaseError(r.Message.isEmpty() ? QStringLiteral("The server refused a change") : r.Message);
    // Server-set values, such as generated keys, come back as field names and values; results
    // without them need no merge.
    for (const TDAChangeResult& r : results) {
        if (r.FieldNames.isEmpty())
            continue;
        const auto change = std::find_if(delta.Changes.begin(), delta.Changes.end(),
                                         [&](const TDADeltaChange& c) { return c.RecID == r.RecID; });
        // A result for a record the delta lacks, or for a deleted record, has no row to merge into
        // and is skipped.
        if (change == delta.Changes.end() || change->ChangeType == TDAChangeType::ctDelete)
            continue;
        QStringList names;
        QVector<Variant> values;
        // Names and values pair by index; fields the table does not have are dropped from both
        // lists together.
        for (int i = 0; i < r.FieldNames.size(); ++i)
            if (table.FindField(r.FieldNames[i])) {
                names << r.FieldNames[i];
                values << r.Values[i];
            }
        table.MergeValues(r.RecID, names, values);
    }
    // Reached only when every result was checked and merged.
    table.CommitChanges();
}

int TDARemoteDataAdapter::ExecuteCommand(const QString& commandName, const TDADataParameterArray& inputs,
                                         TDADataParameterArray& outputs)
{
    const Reply reply = Service().Call(
        ExecuteCommandCall, {MakeParam(QStringLiteral("aCommandName"), rtUTF8String, commandName),
                             MakeParam(QStringLiteral("aInputParameters"), rtArray,
                                       ToDataParameterArray(inputs), QStringLiteral("DataParameterArray"))});
    // Unlike the schema and data calls, a missing output list gives an empty array and a missing
    // Result gives 0 instead of an error.
    const Param* out = FindOut(reply, QStringLiteral("aOutputParameters"));
    outputs = out ? FromDataParameterArray(out->Value) : TDADataParameterArray();
    const Param* result = FindOut(reply, QStringLiteral("Result"));
    return result ? rtl::VarToInt(result->Value) : 0;
}

} // namespace da
