/*
 * Runs a named server procedure for a client. It finds the command in the service's definitions,
 * checks the caller's execute right and looks up the handler registered under that name. It then
 * checks and converts each input, fills defaults and session-stamped parameters, and runs the
 * handler inside one database transaction. Output and in/out parameters come back in the
 * definition's order, with Null for any the handler left unset.
 */
#include "core/DataService_p.h"

namespace ozyserver {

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
        // The handler is looked up by lower-case name under the read lock and copied out, so the
        // lock is not held while the procedure runs.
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
    // Each input must name an input or in/out parameter of the command. Its range is checked
    // before and after conversion to the declared type, then its size.
    for (const auto& in : inputs) {
        const CommandParamDefinition* p = command->FindParam(in.Name);
        if (!p || !isInput(*p))
            Refuse(QStringLiteral("存储过程 %1 没有输入参数 %2").arg(command->Name, in.Name));
        const QString what = QStringLiteral("存储过程 %1 ").arg(command->Name);
        const NumericRange range = RangeOf(p->Schema.DataType, p->Precision, p->Scale);
        CheckRange(in.Value, range, what, p->Schema.Name);
        const rtl::Variant v = ToType(in.Value, p->Schema.DataType, p->Schema.Name);
        CheckRange(v, range, what, p->Schema.Name); // a text only the conversion read as a number
        CheckSize(v, p->Schema.DataType, p->Schema.Size, what, p->Schema.Name);
        // Keys are lower-cased so names match ignoring case. A name sent twice keeps the later
        // value.
        values.insert(p->Schema.Name.toLower(), v);
    }
    for (const auto& p : command->Params) {
        // A default applies only to an input the client left out, and only when the definition
        // gives a non-null default.
        if (isInput(p) && !values.contains(p.Schema.Name.toLower()) &&
            !rtl::VarIsEmptyOrNull(p.Schema.DefaultValue))
            values.insert(p.Schema.Name.toLower(),
                          ToType(p.Schema.DefaultValue, p.Schema.DataType, p.Schema.Name));
        if (p.Session == SessionValue::None)
            continue;
        // A session parameter always ends with the caller's own value. A client value is accepted
        // only when it is null or has the same text as that stamp. For example, an operator
        // parameter sent as the caller's own OpID passes and is then replaced by the stamp.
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
    try {
        m_db.InTransaction([&](QSqlDatabase& db) {
            // The call starts with no outputs and zero rows. The handler must store outputs under
            // lower-case names, because they are read back that way below.
            ProcedureCall call{*command, db, caller, values, {}, 0};
            run(call);
            rows = call.RowsAffected;
            outs = call.Outputs;
        });
    } catch (const rtl::EOverflow&) {
        // Inputs are bounded, so only a sum of many stored rows gets here; nothing was kept.
        Refuse(QStringLiteral("存储过程 %1 计算的金额超出范围").arg(command->Name));
    }
    outputs.clear();
    // Outputs follow the definition's parameter order, not the order the handler set them in.
    for (const auto& p : command->Params)
        if (p.Schema.ParamType == da::TDAParamType::daptOutput ||
            p.Schema.ParamType == da::TDAParamType::daptInputOutput)
            outputs.push_back({p.Schema.Name, outs.value(p.Schema.Name.toLower(), rtl::Null())});
    return rows;
}

} // namespace ozyserver
