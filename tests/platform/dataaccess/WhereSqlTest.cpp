// SQL from where clauses: names resolved through the catalog, every literal bound, the same
// meaning on SQLite and PostgreSQL; and the generated SQL run against a real SQLite database.

#include "platform/dataaccess/DAWhereSql.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <map>

using namespace da;

namespace {

// Turns where texts and expression trees into SQL with "?" placeholders and a matching list of
// bound values, using an in-memory catalog that maps logical tables and columns to SQL names. The
// cases check output for the SQLite and PostgreSQL dialects and the errors for unknown names or
// values that do not fit a column's type. They then run the generated SQL against a small SQLite
// database in memory. The catalog for Drug resolves columns, sub-select tables and parameters, and
// each table adds its fixed condition to every sub-select that reads it.
struct TColumn
{
    const char* Name;
    const char* Sql;
    TDADataType Type;
};

// Two logical tables: Drug over "Dict d" and Recipe over "Recipe r" with a fixed condition.
class TTestCatalog : public TDAWhereCatalog
{
public:
    // fixed is the condition every select from this table must carry; for Recipe it is r.Valid = ?
    // bound to 1.
    TTestCatalog(QString name, QString alias, QString from, std::vector<TColumn> columns,
                 TDABoundSql fixed = {})
        : m_name(std::move(name)), m_alias(std::move(alias)), m_from(std::move(from)),
          m_columns(std::move(columns)), m_fixed(std::move(fixed))
    {
    }
    // Accepts an empty qualifier, the logical name or the alias, all case-insensitively, then
    // matches the column name. For Drug, "Drug.Price" and "d.Price" both give "d.Price", while
    // "x.DrugID" and "Recipe.RecipeID" give nothing and so end in an unknown-field error.
    std::optional<TDAWhereColumnRef> FindColumn(const QString& qualifier, const QString& name) const override
    {
        if (!qualifier.isEmpty() && qualifier.compare(m_name, Qt::CaseInsensitive) != 0 &&
            qualifier.compare(m_alias, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        for (const auto& c : m_columns)
            if (name.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0)
                return TDAWhereColumnRef{QString::fromLatin1(c.Sql), c.Type};
        return std::nullopt;
    }
    // Searches only Others, so a catalog with an empty Others list, such as Recipe, can name no
    // table in its own sub-selects.
    const TDAWhereCatalog* FindTable(const QString& logicalName) const override
    {
        for (const auto* t : Others)
            if (t->m_name.compare(logicalName, Qt::CaseInsensitive) == 0)
                return t;
        return nullptr;
    }
    TDAWhereSource SqlSource() const override { return {m_from, m_fixed}; }
    // The lookup is case-insensitive only because Params keys are stored in lower case, so
    // FilterText finds "filtertext".
    std::optional<Variant> FindParam(const QString& name) const override
    {
        const auto it = Params.find(name.toLower());
        if (it == Params.end())
            return std::nullopt;
        return it->second;
    }

    std::vector<const TTestCatalog*> Others;
    std::map<QString, Variant> Params;

private:
    QString m_name, m_alias, m_from;
    std::vector<TColumn> m_columns;
    TDABoundSql m_fixed;
};

class WhereSql : public ::testing::Test
{
protected:
    // Both tables are built here, with Recipe's fixed condition, before the constructor body links
    // them.
    WhereSql()
        : m_recipe(QStringLiteral("Recipe"), QStringLiteral("r"), QStringLiteral("Recipe r"),
                   {{"RecipeID", "r.RecipeID", TDADataType::datInteger},
                    {"DrugID", "r.DrugID", TDADataType::datString}},
                   {QStringLiteral("r.Valid = ?"), {QVariant(1)}}),
          m_drug(QStringLiteral("Drug"), QStringLiteral("d"), QStringLiteral("Dict d"),
                 {{"DrugID", "d.DrugID", TDADataType::datString},
                  {"DrugName", "d.DrugName", TDADataType::datString},
                  {"PyCode", "d.PyCode", TDADataType::datString},
                  {"Price", "d.Price", TDADataType::datCurrency},
                  {"Disabled", "d.Disabled", TDADataType::datBoolean},
                  {"Stock", "d.Stock", TDADataType::datInteger},
                  {"Made", "d.Made", TDADataType::datDateTime}})
    {
        // Drug's sub-selects may read Recipe or Drug itself.
        m_drug.Others = {&m_recipe, &m_drug};
        m_drug.Params[QStringLiteral("filtertext")] = Variant(QStringLiteral("am%"));
        // A parameter holding Null becomes the NULL keyword rather than a bound value, as the
        // DrugID = :None case shows.
        m_drug.Params[QStringLiteral("none")] = rtl::Null();
    }

    // Parses the text into a clause and generates SQL against Drug, in the SQLite dialect unless
    // told otherwise.
    TDABoundSql Sql(const char* text, TDASqlDialect dialect = TDASqlDialect::sdSQLite)
    {
        TDAWhereClause clause;
        clause.SetText(QString::fromUtf8(text));
        return GenerateWhereSql(clause, m_drug, dialect);
    }
    // Returns the message of the where error the text raises, or "(accepted)" if it raises none,
    // so a bad case fails with readable output.
    QString ErrorOf(const char* text)
    {
        try {
            Sql(text);
        } catch (const EDAWhereError& e) {
            return e.Message();
        }
        return QStringLiteral("(accepted)");
    }

    TTestCatalog m_recipe;
    TTestCatalog m_drug;
};

} // namespace

TEST_F(WhereSql, GeneratesBoundSql)
{
    using D = TDASqlDialect;
    struct TCase
    {
        const char* Text;
        D Dialect;
        const char* Sql;
        QVariantList Values;
    };
    // A date-only literal against a date-time column is bound as this full timestamp text in both
    // dialects.
    const QString date = QStringLiteral("2026-01-01 00:00:00");
    // Literals take the type of the column they meet. DrugID = 5 binds the string "5" because
    // DrugID is text. Stock = '7' binds the integer 7, cast to BIGINT for PostgreSQL.
    const TCase cases[] = {
        {"DrugName like '%阿莫%'", D::sdSQLite, "(d.DrugName LIKE ?)", {QStringLiteral("%阿莫%")}},
        {"DrugName like '%阿莫%'",
         D::sdPostgreSQL,
         "(d.DrugName ILIKE CAST(? AS TEXT))",
         {QStringLiteral("%阿莫%")}},
        {"Stock like '1%'",
         D::sdPostgreSQL,
         "(CAST(d.Stock AS TEXT) ILIKE CAST(? AS TEXT))",
         {QStringLiteral("1%")}},
        {"PyCode not like :FilterText", D::sdSQLite, "(NOT (d.PyCode LIKE ?))", {QStringLiteral("am%")}},
        // Literals take the type of the column they meet.
        {"DrugID = 5", D::sdSQLite, "(d.DrugID = ?)", {QStringLiteral("5")}},
        {"Stock = '7'", D::sdPostgreSQL, "(d.Stock = CAST(? AS BIGINT))", {qlonglong(7)}},
        {"Stock = -1 + 1",
         D::sdPostgreSQL,
         "(d.Stock = (CAST(? AS BIGINT) + CAST(? AS BIGINT)))",
         {qlonglong(-1), qlonglong(1)}},
        {"Price > Stock / 2", D::sdPostgreSQL, "(d.Price > (d.Stock / CAST(? AS BIGINT)))", {qlonglong(2)}},
        {"Disabled = 0", D::sdSQLite, "(d.Disabled = ?)", {0}},
        {"Drug.Price >= 10.5", D::sdSQLite, "(d.Price >= ?)", {10.5}},
        {"Made > '2026-01-01'", D::sdSQLite, "(d.Made > ?)", {date}},
        {"Made > '2026-01-01'", D::sdPostgreSQL, "(d.Made > ?)", {date}},
        {"5 < Stock", D::sdSQLite, "(? < d.Stock)", {qlonglong(5)}},
        {"Stock between '1' and 5", D::sdSQLite, "(d.Stock BETWEEN ? AND ?)", {qlonglong(1), qlonglong(5)}},
        {"d.DrugID not in ('a', 'b')",
         D::sdSQLite,
         "(d.DrugID NOT IN (?, ?))",
         {QStringLiteral("a"), QStringLiteral("b")}},
        {"DrugName is not null", D::sdSQLite, "(NOT (d.DrugName IS NULL))", {}},
        {"not (Stock = 1 xor Stock = 2)",
         D::sdSQLite,
         "(NOT ((d.Stock = ?) <> (d.Stock = ?)))",
         {qlonglong(1), qlonglong(2)}},
        {"Stock * 2 - -1 > 3",
         D::sdSQLite,
         "(((d.Stock * ?) - ?) > ?)",
         {qlonglong(2), qlonglong(-1), qlonglong(3)}},
        // A sub-select reads the other table with its fixed condition, bound first.
        {"DrugID in (select DrugID from Recipe where RecipeID > 3)",
         D::sdSQLite,
         "(d.DrugID IN (SELECT r.DrugID FROM Recipe r WHERE (r.Valid = ?) AND (r.RecipeID > ?)))",
         {1, qlonglong(3)}},
        {"Stock = (select RecipeID from Recipe)",
         D::sdSQLite,
         "(d.Stock = (SELECT r.RecipeID FROM Recipe r WHERE (r.Valid = ?)))",
         {1}},
        // Null is the keyword, never a bound value: no row compares equal to it.
        {"DrugID = null", D::sdSQLite, "(d.DrugID = NULL)", {}},
        {"DrugID = :None", D::sdPostgreSQL, "(d.DrugID = NULL)", {}},
        // Without a column beside them PostgreSQL gets typed parameters.
        {"1=0", D::sdSQLite, "(? = ?)", {qlonglong(1), qlonglong(0)}},
        {"1=0", D::sdPostgreSQL, "(CAST(? AS BIGINT) = CAST(? AS BIGINT))", {qlonglong(1), qlonglong(0)}},
        {"'a' = 'b' or 1.5 > 1",
         D::sdPostgreSQL,
         "((CAST(? AS TEXT) = CAST(? AS TEXT)) OR (CAST(? AS DOUBLE PRECISION) > CAST(? AS BIGINT)))",
         {QStringLiteral("a"), QStringLiteral("b"), 1.5, qlonglong(1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TDABoundSql out = Sql(c.Text, c.Dialect);
        EXPECT_EQ(out.Sql.toStdString(), c.Sql);
        EXPECT_EQ(out.Values, c.Values);
        // Every "?" has exactly one value; none of the expected SQL contains a question mark
        // except as a placeholder.
        EXPECT_EQ(out.Sql.count(u'?'), out.Values.size());
    }
}

TEST_F(WhereSql, StructuredTreesWithNullAndEmptyLists)
{
    using E = TDAWhereExpression;
    // A detail of a master without a current record: ForeignField = Null.
    const auto masterless = E::NewBinary(TDABinaryOperator::dboEqual,
                                         E::NewField(QStringLiteral("Drug"), QStringLiteral("DrugID")),
                                         E::NewConstant(rtl::Null(), TDADataType::datString));
    // A Null constant compares with the NULL keyword, so a detail with no master record matches
    // nothing.
    EXPECT_EQ(GenerateWhereSql(masterless, m_drug, TDASqlDialect::sdSQLite).Sql,
              QStringLiteral("(d.DrugID = NULL)"));
    const auto inNothing = E::NewBinary(TDABinaryOperator::dboIn,
                                        E::NewField(QString(), QStringLiteral("DrugID")), E::NewList({}));
    // IN over an empty list cannot be sent as "IN ()", so it becomes a condition that is always
    // false.
    EXPECT_EQ(GenerateWhereSql(inNothing, m_drug, TDASqlDialect::sdSQLite).Sql, QStringLiteral("(1 = 0)"));
    // No tree at all means no restriction: a condition that is always true.
    EXPECT_EQ(GenerateWhereSql(nullptr, m_drug, TDASqlDialect::sdSQLite).Sql, QStringLiteral("(1 = 1)"));
    // A value where a condition belongs is refused, not sent to the database.
    EXPECT_THROW(
        GenerateWhereSql(E::NewField(QString(), QStringLiteral("DrugID")), m_drug, TDASqlDialect::sdSQLite),
        EDAWhereError);
    // The right side of and is a constant, not a condition, so the whole tree is refused.
    EXPECT_THROW(GenerateWhereSql(E::NewBinary(TDABinaryOperator::dboAnd, masterless,
                                               E::NewConstant(Variant(1), TDADataType::datInteger)),
                                  m_drug, TDASqlDialect::sdSQLite),
                 EDAWhereError);
}

TEST_F(WhereSql, RefusesUnknownNamesAndMismatchedValues)
{
    struct TCase
    {
        const char* Text;
        const char* Message;
    };
    // Character positions are 1-based: in "DrugID = ;" the semicolon is the 10th character.
    // Recipe.RecipeID fails because the main table only accepts Drug's name or alias as a
    // qualifier.
    const TCase cases[] = {
        {"Name = 1", "条件中的字段不存在: Name"},
        {"x.DrugID = 1", "条件中的字段不存在: x.DrugID"},
        {"Recipe.RecipeID = 1", "条件中的字段不存在: Recipe.RecipeID"},
        {"DrugID in (select DrugID from Nope)", "条件中的逻辑表不存在: Nope"},
        {"DrugID in (select Nope from Recipe)", "条件中的字段不存在: Recipe.Nope"},
        {"DrugID in (select DrugID from Recipe where DrugName = 'x')", "条件中的字段不存在: DrugName"},
        {"DrugID = :Missing", "条件中的参数不存在: :Missing"},
        {"Stock = 'abc'", "条件中的值 abc 不能与datInteger类型的字段比较"},
        {"Made = 'yesterday'", "条件中的值 yesterday 不能与datDateTime类型的字段比较"},
        {"Disabled = 'maybe'", "条件中的值 maybe 不能与datBoolean类型的字段比较"},
        {"DrugID = ;", "条件文本第 10 个字符处无法识别: ;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ErrorOf(c.Text).toStdString(), c.Message);
    }
}

// The generated SQL runs on SQLite and selects what the where text means.
TEST_F(WhereSql, RunsOnSqlite)
{
    // A unique connection name keeps this database apart from any other connection in the process.
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // D3 has no Made date, and D4's recipe row has Valid = 0, so Recipe's fixed condition
        // hides it from every sub-select.
        const char* setup[] = {
            "CREATE TABLE Dict (DrugID VARCHAR(20), DrugName VARCHAR(100), PyCode VARCHAR(40), Price "
            "NUMERIC(12,4), "
            "Disabled INTEGER, Stock INTEGER, Made VARCHAR(19))",
            "CREATE TABLE Recipe (RecipeID INTEGER, DrugID VARCHAR(20), Valid INTEGER)",
            "INSERT INTO Dict VALUES ('D1', '阿莫西林胶囊', 'AMXLJN', 12.5, 0, 10, '2025-12-31 23:59:59')",
            "INSERT INTO Dict VALUES ('D2', '阿莫西林片', 'amxlp', 8, 0, 0, '2026-03-01 08:00:00')",
            "INSERT INTO Dict VALUES ('D3', '布洛芬', 'BLF', 3.25, 1, 5, NULL)",
            "INSERT INTO Dict VALUES ('D4', 'it''s', 'ITS', 0, 0, 7, '2026-01-01 00:00:00')",
            "INSERT INTO Recipe VALUES (1, 'D1', 1), (5, 'D3', 1), (6, 'D4', 0)",
        };
        for (const char* s : setup)
            ASSERT_TRUE(q.exec(QString::fromUtf8(s))) << q.lastError().text().toStdString();

        struct TCase
        {
            const char* Text;
            const char* Ids;
        };
        // Example: "not in (select DrugID from Recipe)" sees only the valid recipes D1 and D3, so
        // D2 and D4 remain. "not (DrugID = null)" is empty too, because NOT of an unknown
        // comparison stays unknown.
        const TCase cases[] = {
            {"DrugName like '%阿莫%'", "D1,D2"},
            {"DrugName like '%胶囊'", "D1"},
            {"PyCode like 'am%'", "D1,D2"}, // ASCII case does not matter
            {"PyCode = 'amxlp'", "D2"},
            {"DrugName = 'it''s'", "D4"},
            {"DrugID in (select DrugID from Recipe where RecipeID > 3)", "D3"}, // D4's recipe is not valid
            {"DrugID not in (select DrugID from Recipe)", "D2,D4"},
            {"Stock = (select RecipeID from Recipe where DrugID = 'D3')", "D3"},
            {"Stock between '5' and 10", "D1,D3,D4"},
            {"Price >= 8 and Disabled = 0", "D1,D2"},
            {"Made >= '2026-01-01'", "D2,D4"},
            {"Made is null", "D3"},
            {"not (Made is null) and Stock * 2 > 10", "D1,D4"},
            {"DrugID = null", ""},
            {"not (DrugID = null)", ""},
            {"1=0", ""},
            {"Stock = 1 xor Disabled = 1", "D3"},
            {"DrugID in ('D1', 'D4') or Stock = -1 + 1", "D1,D2,D4"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Text);
            // The fragment goes after a fixed select over Dict d, and its values are bound in
            // order, one per placeholder.
            const TDABoundSql where = Sql(c.Text);
            QSqlQuery select(db);
            ASSERT_TRUE(select.prepare(QStringLiteral("SELECT d.DrugID FROM Dict d WHERE ") + where.Sql +
                                       QStringLiteral(" ORDER BY d.DrugID")))
                << select.lastError().text().toStdString();
            for (const QVariant& v : where.Values)
                select.addBindValue(v);
            ASSERT_TRUE(select.exec()) << select.lastError().text().toStdString();
            QStringList ids;
            while (select.next())
                ids << select.value(0).toString();
            EXPECT_EQ(ids.join(u',').toStdString(), c.Ids);
        }
    }
    // The connection can only be removed here, after the scope above has released it.
    QSqlDatabase::removeDatabase(connection);
}
