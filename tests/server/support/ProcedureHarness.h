#pragma once
// Runs a table of cases through the real data service of a server in process: each case has
// a caller (operator, office, rights), a procedure with its inputs or a table with its
// parameters or change, and what must come of it (outputs, rows read, the refusal text, and
// rows of the database afterwards). Derive a parameterised suite from it, so that the same
// table runs on SQLite and on PostgreSQL.

#include "tests/server/support/ServerFixture.h"

#include "core/DataService.h"

#include <optional>
#include <utility>
#include <vector>

namespace testsupport {

// The schema and rows a suite starts from: statements both databases accept, run in order,
// and definitions added to the services beside the built-in ones (empty: none).
struct HarnessFixture
{
    QStringList Sql;
    QString Definitions;
};

// Who calls, as the data service sees the session.
struct HarnessCaller
{
    QString OpID = DemoUser;
    QString OfficeID = QStringLiteral("01");
    QStringList Accesses;
    bool IsAdmin = false;
    // The session's name (CallerInfo::SessionKey); empty: a call without a session.
    QString SessionKey{};

    ozyserver::CallerInfo Info() const;
};
// The demo administrator of the fixture's server.
HarnessCaller Administrator();

using HarnessValues = std::vector<std::pair<QString, rtl::Variant>>;

enum class HarnessAction { Execute, Read, Insert, Update, Delete };

// A query and the rows it must give afterwards, each row its values joined with "|".
struct HarnessRows
{
    QString Sql;
    QStringList Rows;
};

// Values are compared as text: NULL is "<null>", Currency and doubles without trailing zeros
// ("12.5", "30"), date-times as 'yyyy-MM-dd hh:mm:ss'. An expected AnyValue matches any
// value but NULL.
inline const QString AnyValue = QStringLiteral("<any>");
QString HarnessText(const QVariant& v);

struct HarnessCase
{
    std::string Name{};
    HarnessCaller Caller{};
    HarnessAction Action = HarnessAction::Execute;
    QString Target{};                  // the procedure, or the logical table
    HarnessValues Inputs{};            // procedure inputs, a read's parameters, or the new values of a change
    HarnessValues Old{};               // an update's or a delete's values before (the key among them)
    HarnessValues Outputs{};           // procedure outputs that must come back (by name)
    std::optional<int> RowsAffected{}; // a procedure's count
    std::optional<QStringList> ReadRows{}; // a read's rows
    QString Refusal{};                     // part of the refusal; empty: the case must succeed
    std::vector<HarnessRows> After{};
};

// A change of a logical table as a case: the new values, the old ones (the key among them), the
// refusal expected (empty: it must succeed) and the rows to find afterwards.
inline HarnessCase ChangeCase(std::string name, HarnessCaller caller, HarnessAction action, QString table,
                              HarnessValues values, HarnessValues old, QString refusal,
                              std::vector<HarnessRows> after)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Action = action;
    c.Target = std::move(table);
    c.Inputs = std::move(values);
    c.Old = std::move(old);
    c.Refusal = std::move(refusal);
    c.After = std::move(after);
    return c;
}

class ProcedureHarness : public ServerFixture
{
protected:
    // Runs the fixture's statements and adds its definitions.
    void LoadFixture(const HarnessFixture& fixture);
    // Each case in turn; a failure names the case.
    void RunCases(const std::vector<HarnessCase>& cases);
    void RunCase(const HarnessCase& c);
    // The rows of a query on the server's database, as HarnessRows keeps them.
    QStringList Rows(const QString& sql, const QVariantList& values = {});
    // One column of a logical table's rows as the caller reads them with these parameters
    // (as HarnessText writes them), or "refused: " and the refusal's text as the only entry.
    QStringList ReadColumn(const QString& tableName, const HarnessValues& params, const HarnessCaller& caller,
                           const QString& column);
    ozyserver::DataServices& Services() { return m_server->GetDataServices(); }

    QString Service = QStringLiteral("OzyService_System");

private:
    // What the call gave: the refusal text (empty when it went through).
    QString Execute(const HarnessCase& c);
    QString Read(const HarnessCase& c);
    QString Change(const HarnessCase& c);
};

} // namespace testsupport
