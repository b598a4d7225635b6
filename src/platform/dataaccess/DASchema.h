#pragma once
// The schema of a data service as the server declares it: logical tables (ordered fields
// with their properties, key fields, table parameters, ordered custom attributes) and
// commands (stored procedures with typed parameters). The client's adapter fetches it once
// per service; the server builds it from its table definitions.

#include "platform/dataaccess/DAAttributes.h"
#include "platform/dataaccess/DATypes.h"

#include <QString>

#include <vector>

namespace da {

enum class TDAParamType { daptUnknown, daptInput, daptOutput, daptInputOutput, daptResult };

struct TDASchemaField
{
    QString Name;
    TDADataType DataType = TDADataType::datUnknown;
    int Size = 0;
    bool InPrimaryKey = false;
    bool Required = false;
    bool ReadOnly = false;
    bool LogChanges = true; // false: a client-only column (a selection tick) that is never written
    bool Visible = true;
    QString DisplayLabel;
    QString DefaultValue; // in the locale-independent value text of TDAField::FromText
    TAlignment Alignment = TAlignment::taLeftJustify;
    int DecimalPrecision = 0;
    int DecimalScale = 0;
    TDAAttributes CustomAttributes;
};

struct TDASchemaParam
{
    QString Name;
    TDADataType DataType = TDADataType::datUnknown;
    int Size = 0;
    TDAParamType ParamType = TDAParamType::daptInput;
    Variant DefaultValue; // Null when there is none
};

struct TDASchemaTable
{
    QString Name;
    std::vector<TDASchemaField> Fields;
    std::vector<TDASchemaParam> Params;
    TDAAttributes CustomAttributes;

    // Found ignoring ASCII case; nullptr when missing.
    const TDASchemaField* FindField(const QString& name) const
    {
        for (const auto& f : Fields)
            if (f.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &f;
        return nullptr;
    }
    const TDASchemaParam* FindParam(const QString& name) const
    {
        for (const auto& p : Params)
            if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &p;
        return nullptr;
    }
};

struct TDASchemaCommand
{
    QString Name;
    std::vector<TDASchemaParam> Params;
};

struct TDASchema
{
    std::vector<TDASchemaTable> Tables;
    std::vector<TDASchemaCommand> Commands;

    const TDASchemaTable* FindTable(const QString& name) const
    {
        for (const auto& t : Tables)
            if (t.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
        return nullptr;
    }
    const TDASchemaCommand* FindCommand(const QString& name) const
    {
        for (const auto& c : Commands)
            if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }
};

} // namespace da
