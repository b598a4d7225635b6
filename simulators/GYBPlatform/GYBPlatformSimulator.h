#pragma once
// TGYBPlatform: the national insurance platform and its security control without a network.
// The control is the automation object "yinhai.yh_hb_sctr" with the one method "yh_hb_call"
// (InfNo, Input, Output, all text by reference): Input is the request envelope, JSON, in code
// page 936 carried one byte per character as an ANSI text crosses an automation call (a text
// with characters above U+00FF is taken as it is); the reply is left in Output as text.
//
// The platform answers from its own state: persons (insurance rows with their account
// balances, identity rows, chronic-disease registrations), sign-ins, visits, uploaded fee lines,
// settlements, catalogue, matches, departments, clearing applications, settlement lists and every
// message ID with its reply. A message ID seen before gets its stored reply again and nothing
// runs twice; 2601 undoes the transaction of its "omsgid" (nothing, successfully, for an ID
// never processed). With a state file the state is read at start and written after every
// transaction, so that runs of the demo share one platform. Shares of a settlement follow the
// policy in docs/gyb.md.
//
// A fault plan makes chosen calls of a transaction go wrong (see TGYBFaultKind); tests set it
// and read the state.

#include "platform/rtl/Json.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace rtl {
class TIniFile;
}
namespace os {
class TAutomationRegistry;
}

extern const QString GYBControlProgID; // "yinhai.yh_hb_sctr"

enum class TGYBFaultKind {
    EmptyReply,    // nothing done; Output stays empty
    Raise,         // nothing done; the call raises
    Refuse,        // nothing done; infcode -1 with err_msg (Text)
    Decline,       // nothing done; a positive infcode (Code) with err_msg (Text)
    TextAround,    // done; the reply without "output" (a flat object) inside other text
    OzyFrame,      // done; a string member of the reply holds "OZY入参：{...}" unescaped
    MissingPaging, // done; the paging member Text (default "pages") is left out of "output"
    XmlRows,       // done; an XML transaction's output holds "row" elements
    XmlFlat,       // done; an XML transaction's output holds its values without "row"
    ReplyLost,     // done and stored; the reply does not arrive
};

struct TGYBFault
{
    TGYBFault(TGYBFaultKind AKind = TGYBFaultKind::EmptyReply, int ATimes = 1, QString AText = {},
              int ACode = 1)
        : Kind(AKind), Times(ATimes), Text(std::move(AText)), Code(ACode)
    {
    }

    TGYBFaultKind Kind;
    int Times;    // consecutive calls of the transaction it takes
    QString Text; // err_msg of Refuse and Decline; the member of MissingPaging
    int Code;     // infcode of Decline
};

struct TGYBCall
{
    QString InfNo;
    QString Input;  // decoded
    QString Output; // as returned (empty when lost or raised)
};

class TGYBPlatform
{
public:
    // AStateFile empty: state in memory only, seeded with the demo persons.
    explicit TGYBPlatform(QString AStateFile = {});

    // One call of the control's method, the input already decoded. Raises for a Raise fault.
    QString Call(const QString& AInfNo, const QString& AInput);

    // Faults of one transaction apply to its next calls, in the order added.
    void AddFault(const QString& AInfNo, TGYBFault AFault);
    void ClearFaults();

    const QList<TGYBCall>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }

    // The whole state (the state file's content): "persons", "signins", "visits", "uploads",
    // "settlements", "catalogue", "matches", "departments", "clearing", "setllists", "messages".
    const rtl::TJson& State() const { return m_state; }
    rtl::TJson& MutableState() { return m_state; }
    QString StateFile() const { return m_stateFile; }
    // Writes the state file now (nothing without one).
    void Save() const;
    // The stored reply of a message ID (empty when never processed) and whether 2601 undid it.
    QString StoredReply(const QString& AMsgID) const;
    bool IsReversed(const QString& AMsgID) const;

    // The demo's state: persons matching the demo patients, a small catalogue.
    static rtl::TJson DemoState();

private:
    // Takes the fault for this call of the transaction, if any.
    bool TakeFault(const QString& AInfNo, TGYBFault& AFault);
    rtl::TJson Process(const QString& AInfNo, const rtl::TJson& ARequest, const TGYBFault* AFault);

    QString m_stateFile;
    rtl::TJson m_state;
    QList<TGYBCall> m_calls;
    QHash<QString, QList<TGYBFault>> m_faults;
};

// The control's text argument as the platform reads it (code page 936 bytes one per character,
// or already Unicode).
QString DecodeGYBControlText(const QString& AText);

// Registers "yinhai.yh_hb_sctr" in ARegistry: every object made is a control in front of
// APlatform.
void RegisterGYBControl(os::TAutomationRegistry& ARegistry, std::shared_ptr<TGYBPlatform> APlatform);

// The client program's hook: when AConfig has [GYB] Simulator=1, a platform on the state file
// [GYB] SimulatorState (relative to the configuration's folder; memory only when empty) is made
// and registered in the process's automation registry, and returned; else nullptr. The caller
// calls RemoveGYBSimulator before it lets the platform go.
std::shared_ptr<TGYBPlatform> InstallGYBSimulator(const rtl::TIniFile* AConfig);
void RemoveGYBSimulator(const std::shared_ptr<TGYBPlatform>& APlatform);
