/*
 * Three independent queries of the machine that share no state: the short host name from the
 * system, the last IPv4 address that the local host name resolves to, and the hardware address of
 * the first suitable network interface.
 */
#include "framework/App_Function/Workstation.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSysInfo>

QString GetLocalName()
{
    const QString host = QSysInfo::machineHostName();
    // Keeps only the part before the first dot and upper-cases it: "ws01.lab.local" gives "WS01".
    return host.section(QLatin1Char('.'), 0, 0).toUpper().left(15);
}

QString GetLocalIP()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    if (info.error() != QHostInfo::NoError)
        return {};
    QString last;
    // Each IPv4 address overwrites the one before, so the last one listed wins; IPv6 addresses are
    // skipped.
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            last = a.toString();
    return last;
}

QString GetNetBIOSAddress()
{
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (nic.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString mac = nic.hardwareAddress();
        // Six bytes, as "AA:BB:CC:DD:EE:FF"; tunnels and the like have none.
        if (mac.size() != 17 || mac == QLatin1String("00:00:00:00:00:00"))
            continue;
        return mac.toUpper().replace(QLatin1Char(':'), QLatin1Char('-'));
    }
    return {};
}
