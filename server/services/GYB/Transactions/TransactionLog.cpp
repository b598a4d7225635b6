#include "services/GYB/Transactions/TransactionLog.h"

#include "core/DataValues.h"
#include "core/TableRules.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/rtl/DateTime.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

namespace ozyserver::gyb {

namespace {

// Who may write an envelope: the session that made it. Calls made in process without a
// session are told apart by their operator.
QString MakerKey(const CallerInfo& caller)
{
    return caller.SessionKey.isEmpty() ? QStringLiteral("op:") + caller.OpID : caller.SessionKey;
}

rtl::Variant Now()
{
    const QDateTime now = QDateTime::currentDateTime();
    return rtl::WallClockDateTime(now.date(),
                                  QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

QString Text(const rtl::Variant& v)
{
    return rtl::VarIsNull(v) ? QString() : rtl::VarToStr(v).trimmed();
}

// A member of that name in the JSON value: an object's own before its members' (searched in
// name order, depth first); empty when none or when it is not a text or number.
QString FindMember(const QJsonValue& value, const QString& name);

// Never a null text: it would be bound as NULL into a NOT NULL column.
QString Member(const QJsonValue& value, const QString& name)
{
    const QString found = FindMember(value, name).left(40);
    return found.isNull() ? QStringLiteral("") : found;
}

QString FindMember(const QJsonValue& value, const QString& name)
{
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        const QJsonValue own = o.value(name);
        if (own.isString())
            return own.toString();
        if (own.isDouble())
            return QString::number(own.toDouble(), 'g', 17);
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString found = FindMember(it.value(), name);
            if (!found.isEmpty())
                return found;
        }
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            const QString found = FindMember(element, name);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

void SysLogInsert(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QString infno = Text(call.Input(QStringLiteral("GYBID")));
    if (infno.isEmpty())
        throw EDataServiceError(QStringLiteral("存储过程 Pro_GYB_Sys_Log_Insert 缺少交易编号 GYBID"));
    QSqlQuery unit = RunSql(db, QStringLiteral("SELECT ParamValue FROM Sys_Param WHERE ParamName = ?"),
                            {QStringLiteral("GYB.UnitID")}, QStringLiteral("读取医保参数失败"));
    // The unit's code leads the msgid as the platform asks; what does not fit the column is cut.
    const QString prefix = unit.next() ? unit.value(0).toString().trimmed().left(22) : QString();
    QSqlQuery op = RunSql(db, QStringLiteral("SELECT OpName FROM Sys_Op WHERE OpID = ?"), {call.Caller.OpID},
                          QStringLiteral("读取操作员失败"));
    const QString opName = op.next() ? op.value(0).toString() : QString();
    const QDateTime now = QDateTime::currentDateTime();
    // The counter's row stays locked to the commit, so no two processes share a msgid.
    const QString msgid =
        TakeNumber(db, QStringLiteral("GYB_Sys_Log"), {prefix, QStringLiteral("yyyyMMdd"), 10}, now.date());
    RunSql(db,
           QStringLiteral("INSERT INTO GYB_InParam (msgid, infno, inf_time, opter, opter_name, MakerKey) "
                          "VALUES (?, ?, ?, ?, ?, ?)"),
           {msgid, infno, ToSql(Now(), da::TDADataType::datDateTime), call.Caller.OpID, opName,
            MakerKey(call.Caller)},
           QStringLiteral("保存医保交易报文失败"));
    // The reply's row waits for the reply, so the engine opens both envelopes the same way.
    RunSql(db, QStringLiteral("INSERT INTO GYB_OutParam (msgid) VALUES (?)"), {msgid},
           QStringLiteral("保存医保交易报文失败"));
    call.SetOutput(QStringLiteral("msgid"), msgid);
    call.RowsAffected = 1;
}

void SysLoginInsert(ProcedureCall& call)
{
    RunSql(call.Connection,
           QStringLiteral("INSERT INTO GYB_Sys_Login (opter_no, login_sign) VALUES (?, '2') "
                          "ON CONFLICT (opter_no) DO NOTHING"),
           {call.Caller.OpID}, QStringLiteral("保存医保平台签到记录失败"));
}

// The envelope's row, locked: refused unless the caller's session made it.
void CheckMaker(const TableRuleChange& c, const QString& msgid)
{
    if (msgid.isEmpty())
        c.Refuse(QStringLiteral("医保交易报文缺少报文ID"));
    QSqlQuery q = RunSql(c.Connection(),
                         QStringLiteral("SELECT MakerKey FROM GYB_InParam WHERE msgid = ?") + c.ForUpdate(),
                         {msgid}, QStringLiteral("读取医保交易报文失败"));
    if (!q.next())
        c.Refuse(QStringLiteral("医保交易报文 %1 不存在").arg(msgid));
    if (q.value(0).toString() != MakerKey(c.Caller()))
        c.Refuse(QStringLiteral("医保交易报文 %1 不是本次登录发出的，不能写入").arg(msgid));
}

bool HasReply(const TableRuleChange& c, const QString& msgid)
{
    QSqlQuery q =
        RunSql(c.Connection(), QStringLiteral("SELECT 1 FROM GYB_OutParam WHERE msgid = ? AND infcode <> ''"),
               {msgid}, QStringLiteral("读取医保交易应答失败"));
    return q.next();
}

void EnvelopeRule(TableRuleChange& c)
{
    if (c.IsInsert())
        c.Refuse(QStringLiteral("医保交易报文由 Pro_GYB_Sys_Log_Insert 生成"));
    if (c.IsDelete())
        c.Refuse(QStringLiteral("医保交易日志不能删除"));
    const QString msgid = Text(c.Stored(QStringLiteral("msgid")));
    CheckMaker(c, msgid);
    if (HasReply(c, msgid))
        c.Refuse(QStringLiteral("医保交易报文 %1 已有应答，不能修改").arg(msgid));
    if (c.Changes(QStringLiteral("input"))) {
        // The log names the person of the call and, for a reversal, the message it reverses. An
        // input that is not JSON (the XML form) names neither.
        const QJsonDocument doc = QJsonDocument::fromJson(Text(c.Value(QStringLiteral("input"))).toUtf8());
        const QJsonValue input = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
        c.Set(QStringLiteral("psn_no"), Member(input, QStringLiteral("psn_no")));
        c.Set(QStringLiteral("omsgid"), Text(c.Stored(QStringLiteral("infno"))) == u"2601"
                                            ? Member(input, QStringLiteral("omsgid"))
                                            : QStringLiteral(""));
    }
}

void ReplyRule(TableRuleChange& c)
{
    if (c.IsInsert())
        c.Refuse(QStringLiteral("医保交易应答由 Pro_GYB_Sys_Log_Insert 生成"));
    if (c.IsDelete())
        c.Refuse(QStringLiteral("医保交易日志不能删除"));
    CheckMaker(c, Text(c.Stored(QStringLiteral("msgid"))));
}

void LoginRule(TableRuleChange& c)
{
    if (!c.IsUpdate())
        c.Refuse(QStringLiteral("医保平台签到记录由 Pro_GYB_Sys_Login_Insert 生成"));
    if (Text(c.Stored(QStringLiteral("opter_no"))) != c.Caller().OpID)
        c.Refuse(QStringLiteral("只能修改本人的医保平台签到记录"));
    if (!c.Table().FindField(QStringLiteral("login_sign")) || !c.Changes(QStringLiteral("login_sign")))
        return;
    const QString sign = Text(c.Value(QStringLiteral("login_sign")));
    if (sign != u"1" && sign != u"2")
        c.Refuse(QStringLiteral("医保平台签到状态应为 1（签到）或 2（签退）：%1").arg(sign));
    // A sign number counts for a day from the server's clock, not the workstation's.
    if (sign == u"1" && c.Table().FindField(QStringLiteral("sign_in_time")))
        c.Set(QStringLiteral("sign_in_time"), Now());
}

void NumberedReplyRule(TableRuleChange& c)
{
    if (!c.IsInsert())
        c.Refuse(QStringLiteral("医保平台的应答记录不能修改或删除"));
    c.Set(QStringLiteral("RecID"), TakeKey(c.Connection(), c.Table().UpdateTable, QStringLiteral("RecID")));
}

} // namespace

void RegisterTransactionLog(DataServices& services)
{
    RegisterWriteProcedure(services, QStringLiteral("Pro_GYB_Sys_Log_Insert"), SysLogInsert);
    RegisterWriteProcedure(services, QStringLiteral("Pro_GYB_Sys_Login_Insert"), SysLoginInsert);
    services.RegisterTableRule(QStringLiteral("GYBEnvelopeRule"), EnvelopeRule);
    services.RegisterTableRule(QStringLiteral("GYBReplyRule"), ReplyRule);
    services.RegisterTableRule(QStringLiteral("GYBLoginRule"), LoginRule);
    services.RegisterTableRule(QStringLiteral("GYBNumberedReplyRule"), NumberedReplyRule);
}

} // namespace ozyserver::gyb
