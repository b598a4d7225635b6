#pragma once
// SQL for a where tree with every literal and every parameter bound as a positional "?":
// the names of the tree are resolved through a catalog that the server builds from its
// table definitions, so a client's text never reaches the database as SQL.
//
// What is generated, the same for SQLite and PostgreSQL:
// - like and not like match case-insensitively for ASCII letters (PostgreSQL: ILIKE;
//   SQLite's LIKE already does); "%" and "_" are the wildcards, there is no escape.
// - The Null constant is generated as the keyword NULL (never bound): a comparison with it
//   (ForeignField = Null from a master without a current record) is SQL's unknown, so it
//   selects no rows and raises no error, and "not" over it stays unknown. "is null" is the
//   test for missing values.
// - A literal compared with a column is bound in the column's type (a text column against
//   5 binds '5', a date column binds 'yyyy-MM-dd hh:mm:ss', Boolean 0/1); a literal that
//   does not convert raises EDAWhereError.

#include "platform/dataaccess/DAParams.h"
#include "platform/dataaccess/DAWhere.h"
#include "platform/dataaccess/DAWhereText.h"

#include <QString>
#include <QVariantList>

#include <optional>

namespace da {

enum class TDASqlDialect { sdSQLite, sdPostgreSQL };

struct TDABoundSql
{
    QString Sql;
    QVariantList Values; // one per "?" in Sql, in order
};

struct TDAWhereColumnRef
{
    QString SqlExpression; // trusted server text, e.g. "crm.ClinID"
    TDADataType DataType = TDADataType::datUnknown;
};

// A logical table's FROM part for a sub-select: "Clin_RecMaster crm LEFT JOIN ...", and the
// table's fixed condition (may be empty) with its bound values.
struct TDAWhereSource
{
    QString From;
    TDABoundSql FixedWhere;
};

class TDAWhereCatalog
{
public:
    virtual ~TDAWhereCatalog() = default;
    // A column of this logical table: bare name (qualifier empty), or qualifier (the logical
    // name or an alias of its select) and name. Found ignoring ASCII case; nullopt when unknown.
    virtual std::optional<TDAWhereColumnRef> FindColumn(const QString& qualifier,
                                                        const QString& name) const = 0;
    // Another logical table that sub-selects may read; nullptr when unknown or not selectable.
    virtual const TDAWhereCatalog* FindTable(const QString& logicalName) const = 0;
    virtual TDAWhereSource SqlSource() const = 0;
    // A table parameter's value for ":Name" in a tree; nullopt when the table has no such
    // parameter (Null is a value).
    virtual std::optional<Variant> FindParam(const QString& name) const = 0;
};

// The condition as SQL (without "WHERE"), parenthesised so it can be and-ed with others.
// A null expression gives "(1 = 1)". Raises EDAWhereError naming an unknown column, table
// or parameter, a type mismatch or a too deep tree.
TDABoundSql GenerateWhereSql(const TDAWhereExpressionPtr& expression, const TDAWhereCatalog& catalog,
                             TDASqlDialect dialect);

// The clause in either form: a text is parsed first (EDAWhereError as ParseWhereText).
TDABoundSql GenerateWhereSql(const TDAWhereClause& clause, const TDAWhereCatalog& catalog,
                             TDASqlDialect dialect);

} // namespace da
