#pragma once
// Identity of the workstation, reported to the insurance platform.

#include <QString>

// The host name without domain, upper case, at most 15 characters.
QString GetLocalName();
// The last IPv4 address the host's own name resolves to, dotted; "" when it does not resolve.
QString GetLocalIP();
// Hardware address of the first interface that is not a loopback and has one, as
// "00-1A-2B-3C-4D-5E"; "" when there is none. (Linux has no NetBIOS adapters: the network
// card address comes from the interface list.)
QString GetNetBIOSAddress();
