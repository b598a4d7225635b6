#include "core/DataService.h"

#include "core/DataQuery.h"
#include "core/LoginServices.h"

#include "platform/dataaccess/DAWhereText.h"
#include "platform/remoting/Codec.h"
#include "platform/rtl/AccessRule.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Decimal.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

#include <sqlite3.h>

#include <cstring>

namespace ozyserver {

Q_LOGGING_CATEGORY(lcData, "ozy.server.data")

using namespace remoting;
using da::TDADataType;

namespace {

[[noreturn]] void Refuse(const QString& message)
{
    throw EDataServiceError(message);
}

// Identifiers come from the server's own definitions; checked anyway before they enter SQL.
const QString& Ident(const QString& name)
{
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ok.match(name).hasMatch())
        Refuse(QStringLiteral("不是合法的名称: %1").arg(name));
    return name;
}

// A client's value converted to the field's type; raises naming the field when it does not convert.
rtl::Variant ToType(const rtl::Variant& v, TDADataType type, const QString& name)
{
    if (rtl::VarIsEmptyOrNull(v))
        return rtl::Null();
    try {
        if (da::IsTextType(type))
            return rtl::VarToStr(v);
        if (type == TDADataType::datLargeInt || type == TDADataType::datLargeAutoInc ||
            type == TDADataType::datLargeUInt || type == TDADataType::datCardinal)
            return qlonglong(rtl::VarToInt64(v));
        if (da::IsIntegerType(type))
            return rtl::VarToInt(v);
        switch (type) {
        case TDADataType::datBoolean:
            return rtl::VarToBool(v);
        case TDADataType::datFloat:
        case TDADataType::datSingleFloat:
            return rtl::VarToFloat(v);
        case TDADataType::datCurrency:
            return QVariant::fromValue(rtl::VarToCurr(v));
        case TDADataType::datDecimal:
            return QVariant::fromValue(rtl::VarToDecimal(v));
        case TDADataType::datDateTime: {
            const QDateTime dt = rtl::VarToDateTime(v);
            if (!dt.isValid())
                Refuse(QStringLiteral("字段 %1 的值不是日期时间").arg(name));
            return dt;
        }
        case TDADataType::datBlob:
            return rtl::VarToBytes(v);
        default:
            return v;
        }
    } catch (const EDataServiceError&) {
        throw;
    } catch (const std::exception&) {
        Refuse(QStringLiteral("字段 %1 的值类型不对: %2").arg(name, rtl::VarToStr(v)));
    }
}

// A typed value as the database takes it.
QVariant ToSql(const rtl::Variant& v, TDADataType type)
{
    if (rtl::VarIsEmptyOrNull(v))
        return QVariant();
    switch (type) {
    case TDADataType::datBoolean:
        return v.toBool() ? 1 : 0; // Boolean columns hold 0/1 on every database
    case TDADataType::datCurrency:
        return v.value<rtl::Currency>().ToDouble();
    case TDADataType::datDecimal:
        return v.value<rtl::Decimal>().ToString();
    case TDADataType::datDateTime:
        return v.toDateTime().toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss")); // as the schema files keep them
    default:
        return v;
    }
}

// A value the database gave, as the field's type (Null for NULL).
rtl::Variant FromSql(const QVariant& v, TDADataType type)
{
    if (v.isNull() || !v.isValid())
        return rtl::Null();
    if (type == TDADataType::datDateTime && v.metaType().id() == QMetaType::QString) {
        QString text = v.toString();
        text.replace(QLatin1Char('T'), QLatin1Char(' '));
        for (const char* f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(text, QLatin1String(f));
            if (dt.isValid())
                return rtl::WallClockDateTime(dt.date(), dt.time());
        }
        return rtl::Null();
    }
    if (type == TDADataType::datDateTime && v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return rtl::WallClockDateTime(dt.date(), dt.time());
    }
    return v;
}

QVariantList DataParamsToList(const da::TDADataParameterArray& a)
{
    QVariantList out;
    for (const auto& p : a)
        out.append(MakeDataParameter(p.Name, p.Value));
    return out;
}

// A text longer than its declared size is refused on every database (SQLite would keep it).
void CheckSize(const rtl::Variant& v, TDADataType type, int size, const QString& what, const QString& name)
{
    if (size <= 0 || !da::IsTextType(type) || rtl::VarIsEmptyOrNull(v))
        return;
    const qsizetype length = rtl::VarToStr(v).size();
    if (length > size)
        Refuse(QStringLiteral("%1的字段 %2 最长 %3 个字符，值有 %4 个字符")
                   .arg(what, name)
                   .arg(size)
                   .arg(length));
}

} // namespace

// ---------------------------------------------------------------------------- caller

CallerInfo CallerInfo::FromSession(const Session& session)
{
    CallerInfo c;
    c.OpID = session.Value(SessionKey::OpID).toString();
    c.OfficeID = session.Value(SessionKey::OfficeID).toString();
    c.IsAdmin = session.Value(SessionKey::IsAdmin).toBool();
    c.Accesses = session.Value(SessionKey::Accesses).toStringList();
    return c;
}

bool CallerInfo::HaveAccess(const QString& code) const
{
    return rtl::HaveAccessCode(code, IsAdmin, Accesses);
}

namespace {

enum class Right { Read, Insert, Update, Delete, Execute };

// Refuses, naming the table or command and the right, unless the caller holds the declared
// code; a right not declared is the administrators' alone.
void RequireRight(const CallerInfo& caller, const RightCode& code, Right right, const QString& kind,
                  const QString& name)
{
    static const char* const names[] = {"读取", "新增", "修改", "删除", "执行"};
    const QString action = QString::fromUtf8(names[int(right)]);
    if (!code) {
        if (caller.IsAdmin)
            return;
        Refuse(QStringLiteral("%1 %2 未声明%3权限，只有管理员可以%3").arg(kind, name, action));
    }
    if (!caller.HaveAccess(*code))
        Refuse(QStringLiteral("没有%1%2 %3 的权限（需要权限 %4）").arg(action, kind, name, *code));
}

bool HasRight(const CallerInfo& caller, const RightCode& code)
{
    return code ? caller.HaveAccess(*code) : caller.IsAdmin;
}

rtl::Variant SessionStamp(SessionValue kind, const CallerInfo& caller)
{
    switch (kind) {
    case SessionValue::Operator:
        return caller.OpID;
    case SessionValue::Office:
        return caller.OfficeID;
    case SessionValue::Time: {
        const QDateTime now = QDateTime::currentDateTime();
        return rtl::WallClockDateTime(now.date(),
                                      QTime(now.time().hour(), now.time().minute(), now.time().second()));
    }
    case SessionValue::None:
        break;
    }
    return rtl::Null();
}

} // namespace

// ---------------------------------------------------------------------------- registry

DataServices::DataServices(Database& db) : m_db(db) {}

void DataServices::AddService(const ServiceDefinition& service)
{
    QWriteLocker lock(&m_lock);
    m_services.insert(service.Name.toLower(), std::make_shared<const ServiceDefinition>(service));
}

void DataServices::AddDefinitions(const DataDefinitions& definitions)
{
    for (const ServiceDefinition& s : definitions.Services())
        AddService(s);
}

void DataServices::RegisterTableHandler(const QString& name, TableHandler handler)
{
    QWriteLocker lock(&m_lock);
    m_tableHandlers.insert(name.toLower(), std::move(handler));
}

void DataServices::RegisterProcedure(const QString& commandName, ProcedureHandler handler)
{
    QWriteLocker lock(&m_lock);
    m_procedures.insert(commandName.toLower(), std::move(handler));
}

DataServices::ServicePtr DataServices::Find(const QString& service) const
{
    QReadLocker lock(&m_lock);
    const ServicePtr s = m_services.value(service.toLower());
    if (!s)
        Refuse(QStringLiteral("没有数据服务 %1").arg(service));
    return s;
}

QStringList DataServices::ServiceNames() const
{
    QReadLocker lock(&m_lock);
    QStringList out;
    for (const auto& s : m_services)
        out << s->Name;
    out.sort();
    return out;
}

da::TDASchema DataServices::Schema(const QString& service) const
{
    return Find(service)->Schema();
}

da::TDASchema DataServices::Schema(const QString& service, const CallerInfo& caller) const
{
    const ServicePtr s = Find(service);
    da::TDASchema out;
    for (const TableDefinition& t : s->Tables)
        if (HasRight(caller, t.Rights.Read))
            out.Tables.push_back(t.Schema());
    for (const CommandDefinition& c : s->Commands)
        if (HasRight(caller, c.Access))
            out.Commands.push_back(c.Schema());
    return out;
}

void DataServices::CheckRead(const QString& service, const QString& table, const CallerInfo& caller) const
{
    const ServicePtr s = Find(service);
    const TableDefinition* t = s->FindTable(table);
    if (!t)
        Refuse(QStringLiteral("数据服务 %1 没有表 %2").arg(s->Name, table));
    RequireRight(caller, t->Rights.Read, Right::Read, QStringLiteral("表"), t->Name);
}

void DataServices::CheckExecute(const QString& service, const QString& command,
                                const CallerInfo& caller) const
{
    const ServicePtr s = Find(service);
    const CommandDefinition* c = s->FindCommand(command);
    if (!c)
        Refuse(QStringLiteral("存储过程 %1 不存在").arg(command));
    RequireRight(caller, c->Access, Right::Execute, QStringLiteral("存储过程"), c->Name);
}

// ---------------------------------------------------------------------------- GetData

namespace {

std::vector<da::TDARowStreamColumn> StreamColumns(const TableDefinition& t)
{
    std::vector<da::TDARowStreamColumn> cols;
    for (const auto& f : t.Fields)
        cols.push_back({f.Schema.Name, f.Schema.DataType});
    return cols;
}

// The client's table parameters, each converted to its declared type; a name the table does
// not declare is refused. Parameters the client left out take their defaults.
da::TDAParams TypedParams(const TableDefinition& t, const da::TDAParams& given)
{
    for (int i = 0; i < given.Count(); ++i)
        if (!t.FindParam(given.Items(i).Name))
            Refuse(QStringLiteral("表 %1 没有参数 %2").arg(t.Name, given.Items(i).Name));
    da::TDAParams out;
    for (const auto& sp : t.Params) {
        const da::TDAParam* g = given.FindParam(sp.Name);
        out.Add(sp.Name, sp.DataType, ToType(g ? g->Value : sp.DefaultValue, sp.DataType, sp.Name));
    }
    return out;
}

// SQLite's rows read with its C API on the connection QtSql opened (the driver uses the same
// system library): numbers and texts go into the stream without a variant per cell, which is
// most of the cost of a large fetch. Types stored in other forms (currency, date-times,
// decimals) take the variant road.
void SqliteRows(QSqlDatabase& connection, const da::TDABoundSql& select,
                const std::vector<TDADataType>& types, int maxRecords, da::TDARowStreamWriter& rows,
                const QString& table)
{
    const QVariant handle = connection.driver()->handle();
    sqlite3* db = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                      ? *static_cast<sqlite3* const*>(handle.constData())
                      : nullptr;
    if (!db)
        Refuse(QStringLiteral("查询 %1 失败: 没有 SQLite 连接").arg(table));
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = select.Sql.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        Refuse(QStringLiteral("查询 %1 失败: %2").arg(table, QString::fromUtf8(sqlite3_errmsg(db))));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
    for (int i = 0; i < select.Values.size(); ++i) {
        const QVariant& v = select.Values[i];
        const int at = i + 1;
        switch (v.metaType().id()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            sqlite3_bind_null(st, at);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            sqlite3_bind_int64(st, at, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(st, at, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob(st, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString text = v.isNull() ? QString() : v.toString();
            if (v.isNull())
                sqlite3_bind_null(st, at);
            else
                sqlite3_bind_text16(st, at, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    const int n = int(types.size());
    qint64 count = 0;
    int rc = SQLITE_ROW;
    while ((maxRecords < 0 || count < maxRecords) && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            const int kind = sqlite3_column_type(st, i);
            if (kind == SQLITE_NULL) {
                rows.AddNull();
                continue;
            }
            const TDADataType type = types[std::size_t(i)];
            if (da::IsIntegerType(type)) {
                rows.AddInt(sqlite3_column_int64(st, i));
            } else if (type == TDADataType::datBoolean) {
                rows.AddInt(sqlite3_column_int64(st, i) != 0 ? 1 : 0);
            } else if (type == TDADataType::datFloat || type == TDADataType::datSingleFloat) {
                rows.AddFloat(sqlite3_column_double(st, i));
            } else if (da::IsTextType(type) && type != TDADataType::datGuid) {
                // As stored (UTF-8): SQLite's own conversion would allocate a copy per cell.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                rows.AddTextUtf8(text, sqlite3_column_bytes(st, i));
            } else if (type == TDADataType::datBlob) {
                const auto* data = static_cast<const char*>(sqlite3_column_blob(st, i));
                rows.AddBytes(QByteArray(data, sqlite3_column_bytes(st, i)));
            } else {
                QVariant v;
                switch (kind) {
                case SQLITE_INTEGER:
                    v = qlonglong(sqlite3_column_int64(st, i));
                    break;
                case SQLITE_FLOAT:
                    v = sqlite3_column_double(st, i);
                    break;
                default: {
                    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(st, i));
                    v = QString::fromUtf16(text, sqlite3_column_bytes16(st, i) / 2);
                    break;
                }
                }
                rows.AddValue(FromSql(v, type));
            }
        }
        rows.EndRow();
        ++count;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Refuse(QStringLiteral("查询 %1 失败: %2").arg(table, QString::fromUtf8(sqlite3_errmsg(db))));
}

} // namespace

void DataServices::TableRows(const ServiceDefinition& s, const da::TDATableRequest& request,
                             const CallerInfo& caller, QByteArray& out)
{
    const TableDefinition* t = s.FindTable(request.LogicalName);
    if (!t)
        Refuse(QStringLiteral("数据服务 %1 没有表 %2").arg(s.Name, request.LogicalName));
    RequireRight(caller, t->Rights.Read, Right::Read, QStringLiteral("表"), t->Name);
    const da::TDAParams params = TypedParams(*t, request.Params);
    da::TDARowStreamWriter rows(StreamColumns(*t));
    if (t->Kind == TableKind::Handler) {
        TableHandler handler;
        {
            QReadLocker lock(&m_lock);
            handler = m_tableHandlers.value(t->Handler.toLower());
        }
        if (!handler)
            Refuse(QStringLiteral("表 %1 的处理程序 %2 未注册").arg(t->Name, t->Handler));
        if (!request.Where.IsEmpty())
            Refuse(QStringLiteral("表 %1 不支持条件查询").arg(t->Name));
        if (request.MaxRecords != 0) {
            HandlerTableCall call{*t, params, request.MaxRecords, caller, m_db, rows};
            handler(call);
        }
        rows.FinishInto(out);
        return;
    }
    if (request.MaxRecords == 0) {
        rows.FinishInto(out);
        return;
    }
    da::TDABoundSql select;
    try {
        // A sub-select reads another table: it needs that table's read right too.
        select = BuildSelectSql(s, *t, params, request.Where, request.MaxRecords, SqlDialect(m_db.Kind()),
                                [&caller](const TableDefinition& other) {
                                    RequireRight(caller, other.Rights.Read, Right::Read, QStringLiteral("表"),
                                                 other.Name);
                                });
    } catch (const da::EDAWhereError& e) {
        Refuse(QStringLiteral("表 %1 的查询条件无效: %2").arg(t->Name, e.Message()));
    }
    std::vector<TDADataType> types;
    for (const auto& f : t->Fields)
        types.push_back(f.Schema.DataType);
    QSqlDatabase connection = m_db.Connection();
    if (m_db.Kind() == DatabaseKind::SQLite) {
        SqliteRows(connection, select, types, request.MaxRecords, rows, t->Name);
        rows.FinishInto(out);
        return;
    }
    QSqlQuery q(connection);
    q.setForwardOnly(true);
    if (!q.prepare(select.Sql))
        Refuse(QStringLiteral("查询 %1 失败: %2").arg(t->Name, q.lastError().text()));
    for (const QVariant& v : select.Values)
        q.addBindValue(v);
    if (!q.exec())
        Refuse(QStringLiteral("查询 %1 失败: %2").arg(t->Name, q.lastError().text()));
    const int n = int(types.size());
    qint64 count = 0;
    while ((request.MaxRecords < 0 || count < request.MaxRecords) && q.next()) {
        for (int i = 0; i < n; ++i)
            rows.AddValue(FromSql(q.value(i), types[std::size_t(i)]));
        rows.EndRow();
        ++count;
    }
    rows.FinishInto(out);
}

QByteArray DataServices::GetData(const QString& service, const QStringList& tableNames,
                                 const QByteArray& requestBytes, const CallerInfo& caller)
{
    const ServicePtr s = Find(service);
    std::vector<da::TDATableRequest> requests;
    try {
        requests = da::DecodeTableRequests(requestBytes);
    } catch (const da::EDAWireError& e) {
        Refuse(QStringLiteral("请求格式错误: %1").arg(e.Message()));
    }
    // Tables named without a request of their own get all their rows.
    for (const QString& name : tableNames) {
        const bool asked = std::any_of(requests.begin(), requests.end(), [&](const da::TDATableRequest& r) {
            return r.LogicalName.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!asked) {
            da::TDATableRequest r;
            r.LogicalName = name;
            requests.push_back(r);
        }
    }
    // The reply is written in front of the rows rather than the rows copied into it.
    QByteArray out(remoting::ReplyFrontRoom, '\0');
    const quint32 count = qToLittleEndian(quint32(requests.size()));
    out.append(reinterpret_cast<const char*>(&count), 4);
    for (const auto& r : requests) {
        // The stream goes straight after its length, which is filled in when it is known.
        const qsizetype at = out.size();
        out.append(8, '\0');
        TableRows(*s, r, caller, out);
        const quint64 len = qToLittleEndian(quint64(out.size() - at - 8));
        std::memcpy(out.data() + at, &len, 8);
    }
    out.remove(0, remoting::ReplyFrontRoom); // leaves the room free in front
    return out;
}

// ---------------------------------------------------------------------------- UpdateData

namespace {

struct WriteFailure
{
    da::TDAChangeResult Result;
};

} // namespace

da::TDAChangeResult DataServices::ApplyChange(QSqlDatabase& db, const TableDefinition& table,
                                              const da::TDADelta& delta, const da::TDADeltaChange& change,
                                              const CallerInfo& caller)
{
    const QString& name = table.Name;
    const QString target = Ident(table.UpdateTable);
    da::TDAChangeResult result;
    result.RecID = change.RecID;
    auto fail = [&](const QString& message) {
        result.Failed = true;
        result.Message = message;
        throw WriteFailure{result};
    };
    auto run = [&](const QString& sql, const QVariantList& values) {
        QSqlQuery q(db);
        if (!q.prepare(sql))
            fail(QStringLiteral("保存 %1 失败: %2").arg(name, q.lastError().text()));
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            fail(QStringLiteral("保存 %1 失败: %2").arg(name, q.lastError().text()));
        return q;
    };
    // A key column is found by its update column, else by its name.
    auto keyColumn = [](const FieldDefinition& f) {
        return Ident(f.UpdateColumn.isEmpty() ? f.Schema.Name : f.UpdateColumn);
    };
    std::vector<const FieldDefinition*> keys;
    for (const auto& f : table.Fields)
        if (f.Schema.InPrimaryKey)
            keys.push_back(&f);
    auto whereKey = [&](QVariantList& values) {
        QStringList parts;
        for (const auto* k : keys) {
            const int i = delta.IndexOfField(k->Schema.Name);
            if (i < 0)
                Refuse(QStringLiteral("表 %1 的修改缺少主键 %2").arg(name, k->Schema.Name));
            const rtl::Variant v = ToType(change.OldValues.value(i), k->Schema.DataType, k->Schema.Name);
            if (rtl::VarIsNull(v))
                Refuse(QStringLiteral("表 %1 的修改缺少主键 %2 的值").arg(name, k->Schema.Name));
            parts << keyColumn(*k) + QStringLiteral(" = ?");
            values << ToSql(v, k->Schema.DataType);
        }
        return parts.join(QStringLiteral(" AND "));
    };
    // Whether the client may write this field: never for a read-only one; a column that logs
    // no changes (a selection tick) is skipped without a word.
    auto writable = [&](const FieldDefinition& f) {
        if (!f.Schema.LogChanges || f.Session != SessionValue::None)
            return false; // stamped columns are written below, from the session
        if (f.Schema.ReadOnly || f.UpdateColumn.isEmpty() || da::IsAutoIncType(f.Schema.DataType))
            Refuse(QStringLiteral("表 %1 的字段 %2 只读").arg(name, f.Schema.Name));
        return true;
    };

    // The stamped columns and what the server writes into them, whatever the client sent.
    std::vector<std::pair<const FieldDefinition*, rtl::Variant>> stamps;
    if (change.ChangeType != da::TDAChangeType::ctDelete)
        for (const auto& f : table.Fields)
            if (f.Session != SessionValue::None && !f.UpdateColumn.isEmpty())
                stamps.emplace_back(&f, SessionStamp(f.Session, caller));
    auto valueFor = [&](const FieldDefinition& f, const rtl::Variant& given) {
        const rtl::Variant v = ToType(given, f.Schema.DataType, f.Schema.Name);
        CheckSize(v, f.Schema.DataType, f.Schema.Size, QStringLiteral("表 %1 ").arg(name), f.Schema.Name);
        return v;
    };

    switch (change.ChangeType) {
    case da::TDAChangeType::ctInsert: {
        QStringList cols;
        QVariantList values;
        for (const auto& [f, v] : stamps) {
            const rtl::Variant typed = valueFor(*f, v);
            cols << Ident(f->UpdateColumn);
            values << ToSql(typed, f->Schema.DataType);
            result.FieldNames << f->Schema.Name;
            result.Values << typed;
        }
        const FieldDefinition* generated = nullptr;
        std::vector<const FieldDefinition*> defaulted;
        for (int i = 0; i < delta.FieldNames.size(); ++i) {
            const FieldDefinition* f = table.FindField(delta.FieldNames[i]);
            if (da::IsAutoIncType(f->Schema.DataType)) {
                generated = f;
                continue; // the database makes it
            }
            if (f->Session != SessionValue::None)
                continue; // stamped above
            const rtl::Variant v = valueFor(*f, change.NewValues.value(i));
            if (rtl::VarIsNull(v)) {
                // Left to the database, whose default the reply then carries back.
                if (f->Schema.LogChanges && !f->UpdateColumn.isEmpty())
                    defaulted.push_back(f);
                continue;
            }
            if (!writable(*f))
                continue;
            cols << Ident(f->UpdateColumn);
            values << ToSql(v, f->Schema.DataType);
        }
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(target, cols.join(QStringLiteral(", ")),
                               QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        if (cols.isEmpty())
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target);
        const bool pg = m_db.Kind() == DatabaseKind::PostgreSQL;
        if (generated && pg)
            sql += QStringLiteral(" RETURNING ") + keyColumn(*generated);
        QSqlQuery q = run(sql, values);
        if (generated) {
            QVariant id;
            if (pg) {
                if (q.next())
                    id = q.value(0);
            } else {
                id = q.lastInsertId();
            }
            result.FieldNames << generated->Schema.Name;
            result.Values << ToType(id, generated->Schema.DataType, generated->Schema.Name);
        }
        if (!defaulted.empty() && !keys.empty()) {
            QStringList cols, parts;
            QVariantList keyValues;
            for (const auto* f : defaulted)
                cols << Ident(f->UpdateColumn);
            for (const auto* k : keys) {
                const int i = delta.IndexOfField(k->Schema.Name);
                const rtl::Variant v =
                    k == generated ? result.Values.constLast()
                                   : ToType(change.NewValues.value(i), k->Schema.DataType, k->Schema.Name);
                parts << keyColumn(*k) + QStringLiteral(" = ?");
                keyValues << ToSql(v, k->Schema.DataType);
            }
            QSqlQuery back =
                run(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                        .arg(cols.join(QStringLiteral(", ")), target, parts.join(QStringLiteral(" AND "))),
                    keyValues);
            if (back.next())
                for (std::size_t k = 0; k < defaulted.size(); ++k) {
                    const rtl::Variant v = FromSql(back.value(int(k)), defaulted[k]->Schema.DataType);
                    if (!rtl::VarIsNull(v)) {
                        result.FieldNames << defaulted[k]->Schema.Name;
                        result.Values << v;
                    }
                }
        }
        break;
    }
    case da::TDAChangeType::ctUpdate: {
        if (keys.empty())
            Refuse(QStringLiteral("表 %1 没有主键，不能修改").arg(name));
        QStringList sets;
        QVariantList values;
        for (const QString& changed : change.ChangedFields) {
            const FieldDefinition* f = table.FindField(changed);
            if (f->Session != SessionValue::None) {
                // Only the server writes it; a client's value that differs is a forgery.
                const int i = delta.IndexOfField(changed);
                if (rtl::VarToStr(change.NewValues.value(i)) != rtl::VarToStr(change.OldValues.value(i)))
                    Refuse(
                        QStringLiteral("表 %1 的字段 %2 由服务器填写，不能修改").arg(name, f->Schema.Name));
                continue;
            }
            if (!writable(*f))
                continue;
            const int i = delta.IndexOfField(changed);
            sets << Ident(f->UpdateColumn) + QStringLiteral(" = ?");
            values << ToSql(valueFor(*f, change.NewValues.value(i)), f->Schema.DataType);
        }
        if (sets.isEmpty())
            break;
        for (const auto& [f, v] : stamps) {
            const rtl::Variant typed = valueFor(*f, v);
            sets << Ident(f->UpdateColumn) + QStringLiteral(" = ?");
            values << ToSql(typed, f->Schema.DataType);
            result.FieldNames << f->Schema.Name;
            result.Values << typed;
        }
        const QString where = whereKey(values);
        QSqlQuery q = run(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(target, sets.join(QStringLiteral(", ")), where),
            values);
        if (q.numRowsAffected() != 1)
            fail(QStringLiteral("表 %1 的记录已被删除或改动，未能修改").arg(name));
        break;
    }
    case da::TDAChangeType::ctDelete: {
        if (keys.empty())
            Refuse(QStringLiteral("表 %1 没有主键，不能删除").arg(name));
        QVariantList values;
        const QString where = whereKey(values);
        QSqlQuery q = run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(target, where), values);
        if (q.numRowsAffected() != 1)
            fail(QStringLiteral("表 %1 的记录已被删除，未能删除").arg(name));
        break;
    }
    }
    return result;
}

QByteArray DataServices::UpdateData(const QString& service, const QByteArray& deltaBytes,
                                    const CallerInfo& caller)
{
    const ServicePtr s = Find(service);
    da::TDADelta delta;
    try {
        delta = da::DecodeDelta(deltaBytes);
    } catch (const da::EDAWireError& e) {
        Refuse(QStringLiteral("修改数据格式错误: %1").arg(e.Message()));
    }
    const TableDefinition* table = s->FindTable(delta.LogicalName);
    if (!table)
        Refuse(QStringLiteral("数据服务 %1 没有表 %2").arg(s->Name, delta.LogicalName));
    if (table->Kind != TableKind::Select || table->UpdateTable.isEmpty())
        Refuse(QStringLiteral("表 %1 只读").arg(table->Name));
    for (const QString& field : delta.FieldNames)
        if (!table->FindField(field))
            Refuse(QStringLiteral("表 %1 没有字段 %2").arg(table->Name, field));
    if (delta.Changes.empty())
        return da::EncodeChangeResults({});
    // Every change kind the delta holds needs its right, before anything is written.
    for (const auto& change : delta.Changes) {
        switch (change.ChangeType) {
        case da::TDAChangeType::ctInsert:
            RequireRight(caller, table->Rights.Insert, Right::Insert, QStringLiteral("表"), table->Name);
            break;
        case da::TDAChangeType::ctUpdate:
            RequireRight(caller, table->Rights.Update, Right::Update, QStringLiteral("表"), table->Name);
            break;
        case da::TDAChangeType::ctDelete:
            RequireRight(caller, table->Rights.Delete, Right::Delete, QStringLiteral("表"), table->Name);
            break;
        }
    }

    std::vector<da::TDAChangeResult> results;
    try {
        m_db.InTransaction([&](QSqlDatabase& db) {
            for (const auto& change : delta.Changes) {
                results.push_back(ApplyChange(db, *table, delta, change, caller));
                if (!table->ChangeLog.isEmpty())
                    LogChange(db, *table, delta, change, caller);
            }
        });
    } catch (const WriteFailure& failure) {
        // Nothing was written: the reply names the change that failed, alone.
        qCInfo(lcData).noquote() << "update of" << table->Name << "by" << caller.OpID
                                 << "rolled back:" << failure.Result.Message;
        return da::EncodeChangeResults({failure.Result});
    }
    return da::EncodeChangeResults(results);
}

// The key of the changed row ("a;b" for several key fields), its kind and its author, in the
// same transaction as the change, so a change is never kept without its record.
void DataServices::LogChange(QSqlDatabase& db, const TableDefinition& table, const da::TDADelta& delta,
                             const da::TDADeltaChange& change, const CallerInfo& caller)
{
    const bool insert = change.ChangeType == da::TDAChangeType::ctInsert;
    const QVector<rtl::Variant>& values = insert ? change.NewValues : change.OldValues;
    QStringList key;
    for (const auto& f : table.Fields)
        if (f.Schema.InPrimaryKey)
            key << rtl::VarToStr(values.value(delta.IndexOfField(f.Schema.Name)));
    const QString kind = insert                                             ? QStringLiteral("insert")
                         : change.ChangeType == da::TDAChangeType::ctDelete ? QStringLiteral("delete")
                                                                            : QStringLiteral("update");
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 (TableName, KeyValue, ChangeKind, OpID, ChangeTime) "
                             "VALUES (?, ?, ?, ?, ?)")
                  .arg(Ident(table.ChangeLog)));
    q.addBindValue(table.Name);
    q.addBindValue(key.join(u';'));
    q.addBindValue(kind);
    q.addBindValue(caller.OpID);
    q.addBindValue(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    if (!q.exec()) {
        da::TDAChangeResult failed;
        failed.RecID = change.RecID;
        failed.Failed = true;
        failed.Message = QStringLiteral("记录 %1 的修改日志失败: %2").arg(table.Name, q.lastError().text());
        throw WriteFailure{failed};
    }
    qCInfo(lcData).noquote() << caller.OpID << kind << table.Name << key.join(u';');
}

// ---------------------------------------------------------------------------- commands

int DataServices::ExecuteCommand(const QString& service, const QString& name,
                                 const da::TDADataParameterArray& inputs, da::TDADataParameterArray& outputs,
                                 const CallerInfo& caller)
{
    const ServicePtr s = Find(service);
    const CommandDefinition* command = s->FindCommand(name);
    if (!command)
        Refuse(QStringLiteral("存储过程 %1 不存在").arg(name));
    RequireRight(caller, command->Access, Right::Execute, QStringLiteral("存储过程"), command->Name);
    ProcedureHandler run;
    {
        QReadLocker lock(&m_lock);
        run = m_procedures.value(command->Name.toLower());
    }
    if (!run)
        Refuse(QStringLiteral("存储过程 %1 未在服务器注册").arg(command->Name));
    auto isInput = [](const CommandParamDefinition& p) {
        return p.Schema.ParamType == da::TDAParamType::daptInput ||
               p.Schema.ParamType == da::TDAParamType::daptInputOutput;
    };
    QHash<QString, rtl::Variant> values;
    for (const auto& in : inputs) {
        const CommandParamDefinition* p = command->FindParam(in.Name);
        if (!p || !isInput(*p))
            Refuse(QStringLiteral("存储过程 %1 没有输入参数 %2").arg(command->Name, in.Name));
        const rtl::Variant v = ToType(in.Value, p->Schema.DataType, p->Schema.Name);
        CheckSize(v, p->Schema.DataType, p->Schema.Size, QStringLiteral("存储过程 %1 ").arg(command->Name),
                  p->Schema.Name);
        values.insert(p->Schema.Name.toLower(), v);
    }
    for (const auto& p : command->Params) {
        if (isInput(p) && !values.contains(p.Schema.Name.toLower()) &&
            !rtl::VarIsEmptyOrNull(p.Schema.DefaultValue))
            values.insert(p.Schema.Name.toLower(),
                          ToType(p.Schema.DefaultValue, p.Schema.DataType, p.Schema.Name));
        if (p.Session == SessionValue::None)
            continue;
        const rtl::Variant own = SessionStamp(p.Session, caller);
        const rtl::Variant given = values.value(p.Schema.Name.toLower(), rtl::Null());
        // The server's clock is never the client's to send.
        if (!rtl::VarIsNull(given) &&
            (p.Session == SessionValue::Time || rtl::VarToStr(given) != rtl::VarToStr(own)))
            Refuse(QStringLiteral("存储过程 %1 的参数 %2 与当前登录不符").arg(command->Name, p.Schema.Name));
        values.insert(p.Schema.Name.toLower(), ToType(own, p.Schema.DataType, p.Schema.Name));
    }
    int rows = 0;
    QHash<QString, rtl::Variant> outs;
    m_db.InTransaction([&](QSqlDatabase& db) {
        ProcedureCall call{*command, db, caller, values, {}, 0};
        run(call);
        rows = call.RowsAffected;
        outs = call.Outputs;
    });
    outputs.clear();
    for (const auto& p : command->Params)
        if (p.Schema.ParamType == da::TDAParamType::daptOutput ||
            p.Schema.ParamType == da::TDAParamType::daptInputOutput)
            outputs.push_back({p.Schema.Name, outs.value(p.Schema.Name.toLower(), rtl::Null())});
    return rows;
}

// ---------------------------------------------------------------------------- methods

void DataServices::RegisterMethods(Dispatcher& dispatcher)
{
    for (const QString& service : ServiceNames()) {
        auto caller = [](CallContext& ctx) { return CallerInfo::FromSession(*ctx.Session()); };
        // The schema shows a caller what it may read and run; naming one it may not is refused.
        dispatcher.Register(service, QStringLiteral("GetSchema"), [this, service, caller](CallContext& ctx) {
            ctx.SetResult(da::EncodeSchema(Schema(service, caller(ctx))), rtBinary);
        });
        dispatcher.Register(
            service, QStringLiteral("GetTableSchema"),
            [this, service, caller](CallContext& ctx) {
                const da::TDASchema all = Schema(service);
                da::TDASchema some;
                for (const QVariant& n : ctx.Param(QStringLiteral("aTableNameArray")).toList())
                    if (const auto* t = all.FindTable(n.toString())) {
                        CheckRead(service, t->Name, caller(ctx));
                        some.Tables.push_back(*t);
                    }
                ctx.SetResult(da::EncodeSchema(some), rtBinary);
            },
            MethodOptions{
                true, {InputDef{QStringLiteral("aTableNameArray"), rtArray, QStringLiteral("StringArray")}}});
        dispatcher.Register(
            service, QStringLiteral("GetCommandSchema"),
            [this, service, caller](CallContext& ctx) {
                const da::TDASchema all = Schema(service);
                da::TDASchema some;
                for (const QVariant& n : ctx.Param(QStringLiteral("aCommandNameArray")).toList())
                    if (const auto* c = all.FindCommand(n.toString())) {
                        CheckExecute(service, c->Name, caller(ctx));
                        some.Commands.push_back(*c);
                    }
                ctx.SetResult(da::EncodeSchema(some), rtBinary);
            },
            MethodOptions{
                true,
                {InputDef{QStringLiteral("aCommandNameArray"), rtArray, QStringLiteral("StringArray")}}});
        dispatcher.Register(
            service, QStringLiteral("GetData"),
            [this, service, caller](CallContext& ctx) {
                QStringList names;
                for (const QVariant& n : ctx.Param(QStringLiteral("aTableNames")).toList())
                    names << n.toString();
                ctx.SetResult(GetData(service, names,
                                      ctx.Param(QStringLiteral("aTableRequestInfoArray")).toByteArray(),
                                      caller(ctx)),
                              rtBinary);
            },
            MethodOptions{true,
                          {InputDef{QStringLiteral("aTableNames"), rtArray, QStringLiteral("StringArray")},
                           InputDef{QStringLiteral("aTableRequestInfoArray"), rtBinary, {}}}});
        dispatcher.Register(
            service, QStringLiteral("UpdateData"),
            [this, service, caller](CallContext& ctx) {
                ctx.SetResult(
                    UpdateData(service, ctx.Param(QStringLiteral("aDelta")).toByteArray(), caller(ctx)),
                    rtBinary);
            },
            MethodOptions{true, {InputDef{QStringLiteral("aDelta"), rtBinary, {}}}});
        auto execute = [this, service, caller](CallContext& ctx, bool withOutputs) {
            da::TDADataParameterArray inputs;
            try {
                inputs = da::FromDataParameterArray(ctx.Param(QStringLiteral("aInputParameters")));
            } catch (const da::EDAWireError& e) {
                Refuse(e.Message());
            }
            da::TDADataParameterArray outputs;
            const int rows = ExecuteCommand(service, ctx.ParamString(QStringLiteral("aCommandName")), inputs,
                                            outputs, caller(ctx));
            if (withOutputs)
                ctx.SetOut(QStringLiteral("aOutputParameters"), DataParamsToList(outputs), rtArray,
                           QStringLiteral("DataParameterArray"));
            ctx.SetResult(rows, rtInteger);
        };
        const MethodOptions commandInputs{
            true,
            {InputDef{QStringLiteral("aCommandName"), rtUTF8String, {}},
             InputDef{QStringLiteral("aInputParameters"), rtArray, QStringLiteral("DataParameterArray")}}};
        dispatcher.Register(
            service, QStringLiteral("ExecuteCommandEx"), [execute](CallContext& ctx) { execute(ctx, true); },
            commandInputs);
        dispatcher.Register(
            service, QStringLiteral("ExecuteCommand"), [execute](CallContext& ctx) { execute(ctx, false); },
            commandInputs);
        // Clients never send SQL, and changes are not pushed to clients.
        for (const char* method :
             {"SQLGetData", "SQLGetDataEx", "SQLExecuteCommand", "SQLExecuteCommandEx", "GetDatasetScripts",
              "RegisterForDataChangeNotification", "UnregisterForDataChangeNotification"}) {
            const QString m = QLatin1String(method);
            dispatcher.Register(service, m,
                                [m](CallContext&) { Refuse(QStringLiteral("服务器不提供 %1").arg(m)); });
        }
    }
}

} // namespace ozyserver
