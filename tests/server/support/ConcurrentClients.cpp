/*
 * Sets up a number of operators, each with its own local channel, session and remote data adapter,
 * and then drives them from one thread each. The constructor writes an optional work group with
 * its access codes to the database, adds the operators through the server's accounts and logs each
 * one in, all in turn. Run starts one thread per client and holds every thread at a shared gate
 * until all of them are waiting, so the bodies begin together. It collects each body's exception
 * text by operator under the same mutex.
 */
#include "tests/server/support/ConcurrentClients.h"

#include "platform/rtl/Exceptions.h"

#include <QSqlQuery>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testsupport {

// Members are built in declaration order. Channel exists before Remote is given it, and Service
// exists before Adapter takes its address; Service is filled in only afterwards, in the body.
ConcurrentClient::ConcurrentClient(remoting::TROLocalServer* server, const QString& service)
    : Channel(server), Remote(Channel), Adapter(&Service)
{
    Service.ServiceName = service;
    // The service uses Remote's message, so the adapter's calls carry the session that Remote's
    // login sets up later.
    Service.Message = &Remote.Message();
    Service.Channel = &Channel;
}

int ConcurrentClient::Execute(const QString& procedure, const da::TDADataParameterArray& inputs,
                              da::TDADataParameterArray& outputs)
{
    return Adapter.ExecuteCommand(procedure, inputs, outputs);
}

rtl::Variant ConcurrentClient::Output(const da::TDADataParameterArray& outputs, const QString& name)
{
    // The name is matched without regard to case; a name with no matching output gives a null
    // variant, not an error.
    for (const auto& p : outputs)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return p.Value;
    return rtl::Null();
}

ConcurrentClients::ConcurrentClients(ozyserver::OzyServer& server, int count, const QString& service,
                                     const QString& officeID, const QStringList& accesses)
{
    auto& db = server.GetDatabase();
    // The counter is shared by all instances in the process, so each group gets a new id (WGC1,
    // WGC2, ...) and never clashes with one inserted earlier on the same database.
    static std::atomic<int> groups{0};
    const QString group = QStringLiteral("WGC%1").arg(++groups);
    // With no access codes, no work group is written and the operators are not added to one.
    if (!accesses.isEmpty()) {
        db.Exec(QStringLiteral("INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES (?, ?)"),
                {group, QStringLiteral("并发测试")});
        for (const QString& code : accesses) {
            QSqlQuery known =
                db.Exec(QStringLiteral("SELECT COUNT(*) FROM Sys_Power WHERE PowerID = ?"), {code});
            // An access code missing from Sys_Power is added first, named after itself with an
            // empty parent, so the work-group row can refer to it.
            if (!known.next() || known.value(0).toInt() == 0)
                db.Exec(
                    QStringLiteral("INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES (?, ?, '')"),
                    {code, code});
            db.Exec(QStringLiteral("INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES (?, ?)"),
                    {group, code});
        }
    }
    auto& accounts = server.GetAccounts();
    for (int i = 0; i < count; ++i) {
        // The number is padded to three digits: i = 0 gives W001 and i = 11 gives W012, with
        // passwords pw-W001 and pw-W012.
        const QString id = QStringLiteral("W%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        const QString password = QStringLiteral("pw-") + id;
        accounts.AddOperator({id, QStringLiteral("工作站 %1").arg(i + 1), officeID, false, 0}, password);
        if (!accesses.isEmpty())
            accounts.AddToWorkGroup(id, group);
        auto client = std::make_unique<ConcurrentClient>(&server.LocalServer(), service);
        client->Index = i;
        client->OpID = id;
        // A failed login throws before the client is kept, so the clients already built are
        // destroyed with the half-made object.
        if (!HasOkLine(client->Remote.Login(id, password)))
            throw std::runtime_error("a concurrent client could not log in: " + id.toStdString());
        m_clients.push_back(std::move(client));
    }
}

ConcurrentClients::~ConcurrentClients() = default;

void ConcurrentClients::Run(const std::function<void(ConcurrentClient&)>& body)
{
    // Errors from an earlier run are dropped, so Errors() reports only this run.
    m_errors.clear();
    std::mutex mutex;
    std::condition_variable go;
    bool released = false;
    int ready = 0;
    std::vector<std::thread> threads;
    for (auto& client : m_clients) {
        threads.emplace_back([&, c = client.get()] {
            {
                std::unique_lock lock(mutex);
                ++ready;
                go.notify_all();
                // Each thread reports that it is ready and waits for the release, so no body
                // starts while other threads are still being created.
                go.wait(lock, [&] { return released; });
            }
            QString error;
            try {
                // A body that throws only records its message. The thread still ends normally, so
                // the joins below finish and the failures can be read after Run.
                body(*c);
            } catch (const rtl::Exception& e) {
                error = e.Message();
            } catch (const std::exception& e) {
                error = QString::fromLocal8Bit(e.what());
            }
            if (!error.isEmpty()) {
                // The error list is shared by all threads and is appended under the same mutex
                // that guards the gate.
                std::lock_guard lock(mutex);
                m_errors << QStringLiteral("%1: %2").arg(c->OpID, error);
            }
        });
    }
    {
        std::unique_lock lock(mutex);
        // The release comes only when every thread has counted itself ready. One notify_all then
        // wakes them all at the same time.
        go.wait(lock, [&] { return ready == int(m_clients.size()); });
        released = true;
        go.notify_all();
    }
    for (auto& t : threads)
        t.join();
}

} // namespace testsupport
