#include "core/DataService_p.h"

#include "core/DataQuery.h"
#include "core/Database.h"
#include "core/KeptStatements.h"

#include "platform/dataaccess/DAWhereText.h"
#include "platform/remoting/Codec.h"
#include "platform/rtl/HeapTuning.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

#include <sqlite3.h>

#include <cstring>

namespace ozyserver {

using da::TDADataType;

namespace {

// What large where trees took (their nodes, SQL and compiled statements) is freed with the
// request, but the heap, tuned to keep freed blocks for the large reads, would hold it for
// good: from this many nodes on, it goes back to the system when the request is done.
constexpr int WhereNodesToReturnMemory = 8192;

class TReturnMemory
{
public:
    TReturnMemory(const int& budget, const int& left) : m_budget(budget), m_left(left) {}
    ~TReturnMemory()
    {
        if (m_budget - m_left >= WhereNodesToReturnMemory)
            rtl::ReturnFreedMemory();
    }
    TReturnMemory(const TReturnMemory&) = delete;
    TReturnMemory& operator=(const TReturnMemory&) = delete;

private:
    const int& m_budget;
    const int& m_left;
};

std::vector<da::TDARowStreamColumn> StreamColumns(const TableDefinition& t)
{
    std::vector<da::TDARowStreamColumn> cols;
    for (const auto& f : t.Fields)
        cols.push_back({f.Schema.Name, f.Schema.DataType});
    return cols;
}

// The client's table parameters, each converted to its declared type; a name the table does
// not declare, or a value outside a parameter's `values=` list, is refused. Parameters the
// client left out take their defaults.
da::TDAParams TypedParams(const TableDefinition& t, const da::TDAParams& given)
{
    for (int i = 0; i < given.Count(); ++i)
        if (!t.FindParam(given.Items(i).Name))
            Refuse(QStringLiteral("表 %1 没有参数 %2").arg(t.Name, given.Items(i).Name));
    da::TDAParams out;
    for (const auto& sp : t.Params) {
        const da::TDAParam* g = given.FindParam(sp.Name);
        const rtl::Variant v = ToType(g ? g->Value : sp.DefaultValue, sp.DataType, sp.Name);
        const auto choices = t.ParamValues.constFind(sp.Name.toLower());
        if (choices != t.ParamValues.cend() && !choices->contains(rtl::VarToStr(v)))
            Refuse(QStringLiteral("表 %1 的参数 %2 不能为 %3，只能是 %4")
                       .arg(t.Name, sp.Name, rtl::VarToStr(v), choices->join(QStringLiteral("、"))));
        out.Add(sp.Name, sp.DataType, v);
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
                             const CallerInfo& caller, QByteArray& out, int& whereNodes)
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
        da::TDAWhereClause where = request.Where;
        if (!where.Expression() && !where.Text().isEmpty()) {
            where.SetExpression(da::ParseWhereText(where.Text(), whereNodes));
            whereNodes -= da::WhereNodeCount(where.Expression());
        }
        // A sub-select reads another table: it needs that table's read right too.
        select = BuildSelectSql(s, *t, params, where, request.MaxRecords, SqlDialect(m_db.Kind()),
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
    if (!ExecKept(q, select.Sql, select.Values))
        Refuse(DatabaseFailure(QStringLiteral("查询 %1 失败").arg(t->Name), q.lastError()));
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
    int whereNodes = m_whereNodeBudget;
    // Declared before the requests, so it runs once they are gone, whatever the way out.
    const TReturnMemory returnMemory(m_whereNodeBudget, whereNodes);
    std::vector<da::TDATableRequest> requests;
    da::TDAWireLimits limits;
    limits.MaxWhereNodes = m_whereNodeBudget;
    try {
        requests = da::DecodeTableRequests(requestBytes, limits);
    } catch (const da::EDAWireError& e) {
        Refuse(QStringLiteral("请求格式错误: %1").arg(e.Message()));
    }
    for (const auto& r : requests)
        whereNodes -= da::WhereNodeCount(r.Where.Expression());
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
        TableRows(*s, r, caller, out, whereNodes);
        const quint64 len = qToLittleEndian(quint64(out.size() - at - 8));
        std::memcpy(out.data() + at, &len, 8);
    }
    out.remove(0, remoting::ReplyFrontRoom); // leaves the room free in front
    return out;
}

} // namespace ozyserver
