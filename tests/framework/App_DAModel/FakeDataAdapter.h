/*
 * Tests load TFakeDataAdapter with a schema built by Field and Table and with rows keyed by schema
 * table name. FillSchema copies one schema table's fields, parameters and attributes onto a data
 * table. Fill then runs the stored rows through that table's where tree, applies MaxRecords and
 * loads the rows it keeps. The public fields serve as inputs and as a record of the last request:
 * Fill saves the where clause, parameters and limit, and ExecuteCommand saves the command and
 * inputs and hands back answer. Every override except ClearSchema bumps its own counter before
 * anything else, so a call that throws is still counted.
 */
#pragma once
// An in-memory stand-in for a data service's adapter: a schema, rows per logical table, a
// where-tree evaluator for the fetches, and counters of every call.

#include "platform/dataaccess/DADataAdapter.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"

#include <map>

namespace fake {

using namespace da;

// One schema field; the rest of TDASchemaField keeps its defaults.
inline TDASchemaField Field(const QString& name, TDADataType type, int size = 0, bool key = false,
                            QStringList attributes = {})
{
    TDASchemaField f;
    f.Name = name;
    f.DataType = type;
    f.Size = size;
    f.InPrimaryKey = key;
    f.CustomAttributes.SetLines(attributes);
    return f;
}

// The field order given here is the column order Fill uses for stored rows, so rows[name][i]
// belongs to fields[i] both when loading and when Value reads a column by index.
inline TDASchemaTable Table(const QString& name, std::vector<TDASchemaField> fields,
                            QStringList attributes = {})
{
    TDASchemaTable t;
    t.Name = name;
    t.Fields = std::move(fields);
    t.CustomAttributes.SetLines(attributes);
    return t;
}

class TFakeDataAdapter : public TDADataAdapter
{
public:
    TDASchema schema;
    // The key must equal the schema table's Name exactly, because Fill looks rows up by t->Name
    // and std::map compares QString keys exactly. Each row's values follow the schema field order,
    // and QVector::value gives a default value for a column a short row lacks.
    std::map<QString, std::vector<QVector<Variant>>> rows; // by logical name as the schema spells it
    // The adapter itself never resets these counters; they only grow.
    int schemaCalls = 0, fillSchemaCalls = 0, fillCalls = 0, applyCalls = 0, commandCalls = 0;
    TDAWhereClause lastWhere;
    TDAParams lastParams;
    std::map<QString, TDAParams> paramsOf; // the last fetch's parameters per logical name
    // Holds -2 until the first Fill copies the table's MaxRecords over it; Fill treats any
    // negative limit as no limit.
    int lastMaxRecords = -2;
    QString lastCommand;
    TDADataParameterArray lastInputs;
    TDADataParameterArray answer; // the outputs ExecuteCommand gives back
    QString failFill;             // when set, Fill counts the call and raises this text (a lost server)

    const TDASchema& Schema() override
    {
        ++schemaCalls;
        return schema;
    }
    // Does nothing and is not counted, so the schema field stays exactly as the test set it.
    void ClearSchema() override {}
    void FillSchema(TDADataTable& table) override
    {
        ++fillSchemaCalls;
        // An unknown logical name raises before any field is added, leaving the table untouched.
        const TDASchemaTable* t = schema.FindTable(table.LogicalName());
        if (!t)
            throw rtl::Exception(QStringLiteral("no table ") + table.LogicalName());
        // Each schema field becomes a data field in schema order, carrying its key flag, required
        // flag, label, default and custom attributes.
        for (const auto& s : t->Fields) {
            TDAField* f = table.AddField(s.Name, s.DataType, s.Size);
            f->SetInPrimaryKey(s.InPrimaryKey);
            f->SetRequired(s.Required);
            f->SetDisplayLabel(s.DisplayLabel);
            f->SetDefaultValue(s.DefaultValue);
            f->CustomAttributes() = s.CustomAttributes;
        }
        // The schema's parameters are added with their defaults, so a fetch starts from those
        // values unless the caller changes them before Fill.
        for (const auto& p : t->Params)
            table.Params().Add(p.Name, p.DataType, p.DefaultValue);
        table.CustomAttributes() = t->CustomAttributes;
    }
    void Fill(TDADataTable& table) override
    {
        // The count comes before the failure check, and the check comes before anything is
        // recorded, so a failed Fill leaves lastWhere, the params and the table as they were.
        ++fillCalls;
        if (!failFill.isEmpty())
            throw rtl::Exception(failFill);
        // As the remote adapter: a table without fields takes them from the schema first.
        if (table.FieldCount() == 0)
            FillSchema(table);
        // paramsOf keeps one entry per logical name, overwritten by each later Fill of that name,
        // while the last* fields follow the most recent Fill of any table.
        lastWhere = table.Where();
        lastParams = table.Params();
        paramsOf[table.LogicalName()] = table.Params();
        lastMaxRecords = table.MaxRecords();
        const TDASchemaTable* t = schema.FindTable(table.LogicalName());
        QStringList names;
        for (const auto& f : t->Fields)
            names << f.Name;
        std::vector<QVector<Variant>> chosen;
        // Rows are taken in stored order and only matching rows count toward the limit. A limit of
        // 0 loads nothing, and a negative one loads every match. With limit 2 and rows a, b, c
        // where only a and c match, a and c are loaded.
        for (const auto& row : rows[t->Name]) {
            if (table.MaxRecords() >= 0 && int(chosen.size()) >= table.MaxRecords())
                break;
            // A table with no where expression takes every row.
            if (!table.Where().Expression() || Truth(*table.Where().Expression(), *t, row))
                chosen.push_back(row);
        }
        // An open table is emptied rather than reopened, so a refetch replaces its records instead
        // of adding to them.
        if (!table.Active())
            table.Open();
        else
            table.EmptyTable();
        // Values are matched to columns by the schema field names, in schema order.
        table.LoadRecords(names, chosen);
    }
    void ApplyUpdates(TDADataTable& table) override
    {
        // Commits only on the table; rows is left untouched, so a later Fill returns the stored
        // rows, not the applied changes.
        ++applyCalls;
        table.CommitChanges();
    }
    int ExecuteCommand(const QString& commandName, const TDADataParameterArray& inputs,
                       TDADataParameterArray& outputs) override
    {
        // Whatever the command name, this records the call, copies answer into outputs and returns
        // 1.
        ++commandCalls;
        lastCommand = commandName;
        lastInputs = inputs;
        outputs = answer;
        return 1;
    }

private:
    // Resolves one operand. A field node reads the row's column at the index of the first schema
    // field whose name matches case-insensitively. A constant node gives its value, and any other
    // kind gives Null, which makes the comparison false.
    static Variant Value(const TDAWhereExpression& e, const TDASchemaTable& t, const QVector<Variant>& row)
    {
        if (e.Kind == TDAWhereExpression::TKind::Field) {
            for (std::size_t i = 0; i < t.Fields.size(); ++i)
                if (t.Fields[i].Name.compare(e.FieldName, Qt::CaseInsensitive) == 0)
                    return row.value(qsizetype(i));
            // An unknown field name raises instead of comparing as Null, so a where clause naming
            // a nonexistent field fails the whole fetch.
            throw rtl::Exception(QStringLiteral("no field ") + e.FieldName);
        }
        return e.Kind == TDAWhereExpression::TKind::Constant ? e.Value : rtl::Null();
    }
    // Walks the where tree recursively: And and Or combine their two children with short-circuit,
    // so an unknown field on an undecided right side is never looked up. Any other node compares
    // two operands: for Amount >= 5 on a row holding 5, compare gives Equivalent and the node is
    // true.
    static bool Truth(const TDAWhereExpression& e, const TDASchemaTable& t, const QVector<Variant>& row)
    {
        const auto op = e.BinaryOperator;
        if (op == TDABinaryOperator::dboAnd)
            return Truth(*e.Items[0], t, row) && Truth(*e.Items[1], t, row);
        if (op == TDABinaryOperator::dboOr)
            return Truth(*e.Items[0], t, row) || Truth(*e.Items[1], t, row);
        const Variant a = Value(*e.Items[0], t, row), b = Value(*e.Items[1], t, row);
        if (rtl::VarIsNull(a) || rtl::VarIsNull(b))
            return false; // as SQL: a comparison with Null is never true
        // QVariant::compare gives Unordered for values it cannot order. That fails every case
        // below except NotEqual, which then returns true.
        const auto c = QVariant::compare(a, b);
        switch (op) {
        case TDABinaryOperator::dboEqual:
            return c == QPartialOrdering::Equivalent;
        case TDABinaryOperator::dboNotEqual:
            return c != QPartialOrdering::Equivalent;
        case TDABinaryOperator::dboGreaterOrEqual:
            return c == QPartialOrdering::Greater || c == QPartialOrdering::Equivalent;
        case TDABinaryOperator::dboLessOrEqual:
            return c == QPartialOrdering::Less || c == QPartialOrdering::Equivalent;
        case TDABinaryOperator::dboGreater:
            return c == QPartialOrdering::Greater;
        case TDABinaryOperator::dboLess:
            return c == QPartialOrdering::Less;
        // Any operator other than the six comparisons and And/Or raises.
        default:
            throw rtl::Exception(QStringLiteral("operator not evaluated here"));
        }
    }
};

} // namespace fake
