#pragma once
// What a table bound to a data service asks of its adapter. The remote adapter speaks the
// data-service methods to the server; tests may put a fake in its place.

#include "platform/dataaccess/DAParams.h"
#include "platform/dataaccess/DASchema.h"

namespace da {

class TDADataTable;

class TDADataAdapter
{
public:
    virtual ~TDADataAdapter() = default;

    // The service's schema, fetched on first use and cached until ClearSchema.
    virtual const TDASchema& Schema() = 0;
    virtual void ClearSchema() = 0;
    // Defines the closed table's fields, parameters and table attributes from the schema
    // table of its LogicalName; raises when the schema has no such table.
    virtual void FillSchema(TDADataTable& table) = 0;
    // Replaces the table's records with the server's rows for its LogicalName, Params,
    // Where and MaxRecords (-1 all, 0 none), loaded unchanged (not logged).
    virtual void Fill(TDADataTable& table) = 0;
    // Sends the table's logged changes in one call (all or nothing on the server). On success
    // the values the server refreshed (generated keys ...) are merged without logging and the
    // log is committed; on failure it raises with the server's message and keeps the log.
    virtual void ApplyUpdates(TDADataTable& table) = 0;
    // "ExecuteCommandEx": runs a stored procedure by name; returns the rows affected.
    virtual int ExecuteCommand(const QString& commandName, const TDADataParameterArray& inputs,
                               TDADataParameterArray& outputs) = 0;
};

} // namespace da
