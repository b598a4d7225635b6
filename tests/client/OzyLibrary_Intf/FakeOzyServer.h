/*
 * Each registered handler calls Record first, so Requests returns calls in arrival order, guarded
 * by m_lock. Login and Logout open and close a session. The System, Report and data-access
 * handlers all go through Answer, which checks Failures, then the GetFieldMaxValue table, then the
 * methods without a result, then Results. The dispatcher is built on the session store, and the
 * local server on the dispatcher. A test connects its client to `local` and sets the public hashes
 * before making the call they should shape.
 */
#pragma once
// An in-process server with the services of library "OzyLibrary" as the client sees them: it
// records every request (service, method, parameters), answers the login with a settable reply
// and holds sessions, answers GetFieldMaxValue from a table the test fills, and can be made to
// fail a method or to forget its sessions, as a restarted server does.

#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "platform/remoting/Dispatcher.h"
#include "platform/remoting/LocalServer.h"
#include "platform/remoting/SessionStore.h"
#include "platform/rtl/Exceptions.h"

#include <QHash>
#include <QMutex>

class FakeOzyServer
{
public:
    // One captured request; Params keeps each parameter's name, wire type and value in the order
    // sent, which the proxy tests compare by position.
    struct Recorded
    {
        QString Service, Method;
        remoting::ParamList Params;
    };

    // Registers every method the proxies can send. Login and Logout get the false option. The nine
    // System methods, PrintReport, and fourteen data-access methods on each DataAbstract service
    // get true.
    FakeOzyServer()
    {
        using namespace remoting;
        dispatcher.Register(
            QStringLiteral("OzyService_Login"), QStringLiteral("Login"),
            [this](CallContext& ctx) {
                Record(ctx);
                // The session opened here is what the later System calls run under; DropSessions
                // removes it.
                ctx.CreateSession();
                // The reply is whatever LoginReply holds when the call arrives, sent as a string.
                ctx.SetResult(LoginReply, rtString);
            },
            MethodOptions{false, {}});
        dispatcher.Register(
            QStringLiteral("OzyService_Login"), QStringLiteral("Logout"),
            [this](CallContext& ctx) {
                Record(ctx);
                ctx.EndSession();
            },
            MethodOptions{false, {}});
        const QStringList systemMethods{
            QStringLiteral("IsFieldValueExists"), QStringLiteral("ChangePassword"),
            QStringLiteral("ResetPassword"),      QStringLiteral("WriteLog"),
            QStringLiteral("GetParam"),           QStringLiteral("WriteParam"),
            QStringLiteral("GetNextNumber"),      QStringLiteral("GetFieldMaxValue"),
            QStringLiteral("SelectOffice")};
        // These use the true option, unlike Login and Logout; the proxy test expects them to raise
        // EROSessionNotFound once DropSessions has run.
        for (const QString& method : systemMethods)
            dispatcher.Register(
                QStringLiteral("OzyService_System"), method, [this](CallContext& ctx) { Answer(ctx); },
                MethodOptions{true, {}});
        dispatcher.Register(
            QStringLiteral("OzyService_Report"), QStringLiteral("PrintReport"),
            [this](CallContext& ctx) { Answer(ctx); }, MethodOptions{true, {}});
        const QStringList daMethods{QStringLiteral("GetSchema"),
                                    QStringLiteral("GetData"),
                                    QStringLiteral("UpdateData"),
                                    QStringLiteral("ExecuteCommand"),
                                    QStringLiteral("ExecuteCommandEx"),
                                    QStringLiteral("GetTableSchema"),
                                    QStringLiteral("GetCommandSchema"),
                                    QStringLiteral("SQLGetData"),
                                    QStringLiteral("SQLGetDataEx"),
                                    QStringLiteral("SQLExecuteCommand"),
                                    QStringLiteral("SQLExecuteCommandEx"),
                                    QStringLiteral("GetDatasetScripts"),
                                    QStringLiteral("RegisterForDataChangeNotification"),
                                    QStringLiteral("UnregisterForDataChangeNotification")};
        // One registration per service name and method, so each DataAbstract service answers under
        // its own name; services not marked DataAbstract get none of these methods.
        for (const TOzyServiceEntry& e : OzyServiceTable())
            if (e.DataAbstract)
                for (const QString& method : daMethods)
                    dispatcher.Register(
                        QString::fromLatin1(e.ServiceName), method, [this](CallContext& ctx) { Answer(ctx); },
                        MethodOptions{true, {}});
    }

    // Ends every session, as a restarted server has none.
    void DropSessions() { sessions.Clear(); }

    // Returns a copy taken under the lock, so a test can iterate it while handlers keep appending.
    QList<Recorded> Requests()
    {
        const QMutexLocker lock(&m_lock);
        return m_requests;
    }
    // Filters a snapshot by method name only, whatever service the request went to.
    QList<Recorded> RequestsOf(const QString& AMethod)
    {
        QList<Recorded> found;
        for (const Recorded& r : Requests())
            if (r.Method == AMethod)
                found << r;
        return found;
    }
    void ClearRequests()
    {
        const QMutexLocker lock(&m_lock);
        m_requests.clear();
    }

    // Members are built in declaration order: sessions before the dispatcher that takes it, and
    // the dispatcher before the local server that takes it, so these three must keep this order.
    remoting::MemorySessionStore sessions;
    remoting::Dispatcher dispatcher{sessions};
    remoting::TROLocalServer local{dispatcher};

    QString LoginReply =
        QStringLiteral("OK\r\nUserID=0101\r\nUserName=张三\r\nOfficeID=0301\r\nOfficeName=挂号室");
    // GetFieldMaxValue answers by "table.field"; a pair not listed answers Null (no rows).
    QHash<QString, QVariant> MaxValues;
    // Methods that raise this server exception instead of answering.
    QHash<QString, QString> Failures;
    // Results of the other methods by method name (Result with the type the request declared).
    QHash<QString, QVariant> Results;

private:
    // Each handler calls this before anything else, so a request is recorded even when Answer then
    // throws.
    void Record(remoting::CallContext& ctx)
    {
        const QMutexLocker lock(&m_lock);
        m_requests << Recorded{ctx.GetRequest().Service, ctx.GetRequest().Method, ctx.GetRequest().Params};
    }
    void Answer(remoting::CallContext& ctx)
    {
        using namespace remoting;
        Record(ctx);
        const QString method = ctx.GetRequest().Method;
        // Failures is checked before every other rule, so a listed method throws even when
        // MaxValues or Results also hold an answer for it.
        if (Failures.contains(method))
            throw rtl::Exception(Failures.value(method));
        if (method == QLatin1String("GetFieldMaxValue")) {
            // Example: ATableName "Dict_Drug" and AFieldName "DrugID" give the key
            // "Dict_Drug.DrugID"; a key not in MaxValues answers rtl::Null().
            const QString key = ctx.ParamString(QStringLiteral("ATableName")) + QLatin1Char('.') +
                                ctx.ParamString(QStringLiteral("AFieldName"));
            ctx.SetResult(MaxValues.value(key, rtl::Null()), rtVariant);
            return;
        }
        // These methods return without setting any result.
        if (method == QLatin1String("SelectOffice") || method == QLatin1String("WriteParam") ||
            method.contains(QLatin1String("DataChangeNotification")))
            return;
        // ExecuteCommandEx also gets an empty aOutputParameters array as an out parameter, then
        // falls through to the Results lookup.
        if (method == QLatin1String("ExecuteCommandEx"))
            ctx.SetOut(QStringLiteral("aOutputParameters"), QVariantList{}, rtArray,
                       QStringLiteral("DataParameterArray"));
        // Any other method answers Results[method], or an invalid QVariant when the test set none;
        // no wire type is given here, unlike the GetFieldMaxValue branch.
        ctx.SetResult(Results.value(method, QVariant()));
    }

    QMutex m_lock;
    QList<Recorded> m_requests;
};
