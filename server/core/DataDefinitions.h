#pragma once
// The logical tables and commands of the data services, declared in definition files in
// each service's home (server/services/<Service>/data/*.def, built into its library) and loaded into the
// definitions below and into the schema each service answers GetSchema with.
//
// A definition file, line by line ("#" starts a comment line; values with blanks, "=" or
// "#" are double-quoted with inner quotes doubled):
//
//   service OzyService_System
//
//   table Sys_Script                    a select table
//     read   = ""                       who may read it: "" every logged-in user
//     write  = Admin                    who may insert, update and delete: administrators
//     write delete = 1010               one kind told apart (write insert|update|delete)
//     from   = Sys_Script s             FROM/JOIN part with its aliases (trusted SQL)
//     where  = "s.Category = :Category or :Category = ''"   fixed condition, optional
//     order  = s.ScriptID                ORDER BY, optional
//     update = Sys_Script                the base table changes go to, optional
//     changelog = Sys_ChangeLog          a log table (Sys_ChangeLog's columns) getting one row
//                                        per accepted change, optional; needs "update"
//     rule   = ScriptRule                a C++ table rule a service registers (core/TableRules.h),
//                                        run per change inside UpdateData; optional; needs "update"
//     attr Access = Admin                ordered table attributes
//     param Category type=datString size=20 default=""
//     field ScriptID type=datString size=40 label=脚本编号 key required
//     field Disabled type=datBoolean label=停用 default=False expr=s.Disabled attr.Check=1
//
//   table Sys_ServerTime                a handler table: rows come from C++
//     handler = ServerTime
//     param ... / field ...
//
//   command Pro_Demo_Calc
//     access = 40                        who may run it
//     param OpID type=datString size=20 in session=operator
//     param Total type=datCurrency out
//
// Rights are access codes (two characters a level, held through a prefix, case ignored),
// several codes joined by commas ("4010,403010": holding any one grants the right),
// "Admin" for administrators only or "" for every logged-in user. A table or command that
// declares no right for an action leaves it to administrators. A where text's sub-select
// needs the read right of every table it names.
//
// Field options: type (required), size, label, key, required, readonly, nolog (a client-only
// column never written), hidden, default (value text of TDAField::FromText), align=left|
// right|center, precision, scale, expr (the SQL expression in the select, which may read the
// table's ":Param"s; default: the first alias of "from", a dot and the field name, NULL for a
// nolog field), column (the update table's
// column; default: the field name; none for nolog fields, nor for read-only ones unless named: a
// read-only field with a column is written by the table's rule only), attr.<Name>=<Value> in order,
// session=operator|office|time (a stamped column: on insert and update the server writes the session's
// operator or office or its own clock, whatever the client sent, and refuses a client's change of it). Param
// options: type, size, default, for tables values=a,b,c (the only values a request may give; another is
// refused naming the parameter), and for commands in|out|inout|result, session=operator|office|time (the
// server fills it from the session or its clock; a different value from the client is refused) and
// precision, scale (the column an input number goes into). A number a client sends for a field or a
// command's input that declares a precision, and any datCurrency one (NUMERIC(14,4) unless declared), is
// refused naming it when it does not fit, before anything is computed or written.

#include "core/ServerErrors.h"

#include "platform/dataaccess/DASchema.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ozyserver {

// A definition file that does not load, or definitions out of step with the database.
// Messages name the file and line, or the table and field.
RTL_DECLARE_EXCEPTION(EDataDefinitionError, RtlException)

enum class TableKind { Select, Handler };
enum class SessionValue { None, Operator, Office, Time };

// An access code a definition declares: "Admin" (administrators only), "" (every logged-in
// user) or a code of the rights tree ("20", "2010"). Absent: administrators only.
using RightCode = std::optional<QString>;

struct FieldDefinition
{
    da::TDASchemaField Schema;
    QString SqlExpression; // in the select, trusted definition text ("s.ScriptID")
    QString UpdateColumn;  // in the update table; empty when the field is never written
    // Written by the server from the session on insert and update, whatever the client sent;
    // a client's change of it afterwards is refused.
    SessionValue Session = SessionValue::None;
    int Line = 0;
};

struct TableRights
{
    RightCode Read;
    RightCode Insert, Update, Delete; // "write" sets all three; each may be told apart
    int Line = 0;                     // of the first right, for messages
};

struct TableDefinition
{
    QString Name;
    TableKind Kind = TableKind::Select;
    QString From;        // select tables: "Sys_Script s", joins included
    QString FixedWhere;  // trusted condition with ":Param" references; may be empty
    QString OrderBy;     // may be empty
    QString UpdateTable; // empty: the table takes no changes
    QString ChangeLog;   // a table getting one row per accepted change; empty: none
    int ChangeLogLine = 0;
    QString Rule; // a registered table rule run per change; empty: none
    int RuleLine = 0;
    QString Handler; // handler tables: the registered handler's name
    std::vector<FieldDefinition> Fields;
    std::vector<da::TDASchemaParam> Params;
    // A parameter's only accepted values (`values=1,2,3`), by lower-case name; a request
    // giving another is refused. Parameters without a list take any value of their type.
    QHash<QString, QStringList> ParamValues;
    da::TDAAttributes Attributes;
    TableRights Rights;
    QString File;
    int Line = 0;

    // Found ignoring ASCII case; nullptr when missing.
    const FieldDefinition* FindField(const QString& name) const;
    const da::TDASchemaParam* FindParam(const QString& name) const;
    // The table as GetSchema describes it.
    da::TDASchemaTable Schema() const;
};

struct CommandParamDefinition
{
    da::TDASchemaParam Schema;
    SessionValue Session = SessionValue::None;
    QStringList Values; // table parameters: `values=`
    // The column a number goes into (`precision=`, `scale=`); money without one is NUMERIC(14,4).
    int Precision = 0;
    int Scale = 0;
};

struct CommandDefinition
{
    QString Name;
    std::vector<CommandParamDefinition> Params;
    RightCode Access;
    QString File;
    int Line = 0;

    const CommandParamDefinition* FindParam(const QString& name) const;
    da::TDASchemaCommand Schema() const;
};

struct ServiceDefinition
{
    QString Name;
    QString File;
    std::vector<TableDefinition> Tables;
    std::vector<CommandDefinition> Commands;

    const TableDefinition* FindTable(const QString& name) const;
    const CommandDefinition* FindCommand(const QString& name) const;
    // The GetSchema answer: tables and commands in file order.
    da::TDASchema Schema() const;
};

// The aliases of a select table's FROM part ("Sys_Script s" gives "s"; a table without
// alias gives its own name), the main table's first.
QStringList TableAliases(const TableDefinition& table);

class DataDefinitions
{
public:
    // The definition files of the built-in services, in service order (defined beside the
    // list of services, server/services/Services.cpp, in ozy_server).
    static DataDefinitions BuiltIn();

    // Each raises EDataDefinitionError "<file> 第 N 行: <reason>". A service may be spread
    // over several files; a table or command name may appear once per service.
    void LoadFile(const QString& path);
    void LoadFolder(const QString& path); // every *.def file, in name order
    void LoadText(const QString& fileName, const QString& text);

    const std::vector<ServiceDefinition>& Services() const { return m_services; }
    const ServiceDefinition* FindService(const QString& name) const;

private:
    std::vector<ServiceDefinition> m_services;
};

// A file of SQL statements by its name.
struct SqlFileText
{
    QString File;
    QString Text;
};

// The access codes the services' rows name (`INSERT INTO Sys_Power (PowerID, PowerName, ...)`
// with VALUES or SELECT): a code that two files name differently would give one right two
// meanings, so it raises EDataDefinitionError naming the code, both names and both files.
// The same name again (a module that adds its codes only when missing) is fine. Returns each
// code's name, by the code as first written.
QHash<QString, QString> CheckAccessCodeNames(const std::vector<SqlFileText>& files);

} // namespace ozyserver
