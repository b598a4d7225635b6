#pragma once
// Declarations of SOAP web services: the interfaces a unit declares, each under a namespace
// with its encoding, its operations, a default SOAP action pattern and its invocation
// options, and the remotable (XML schema) types its messages carry. Both registries keep the
// registration order. They describe services only: nothing here sends a request.

#include <QString>
#include <QStringList>

#include <vector>

namespace soap {

// Invocation options of an interface (a set of flags).
enum TInvokeOption : unsigned {
    ioDefault = 0,
    ioDocument = 1,     // document style instead of RPC
    ioLiteral = 2,      // literal instead of SOAP encoding
    ioHasNamespace = 4, // elements of the body carry the namespace
    ioHasReturnParamNames = 8,
};

// One operation: its parameters' names and types and its result type (empty: none).
struct TOperationInfo
{
    QString Name;
    std::vector<std::pair<QString, QString>> Params; // name, type
    QString ResultType;
};

struct TInterfaceEntry
{
    QString Name;
    QString Namespace;
    QString Encoding;
    // The action pattern; "%operationName%" stands for the operation. Empty: none.
    QString DefaultSOAPAction;
    unsigned Options = ioDefault;
    std::vector<TOperationInfo> Operations;

    // The SOAP action of AOperation from the pattern; empty without one.
    QString SOAPAction(const QString& AOperation) const;
    bool IsDocumentStyle() const { return Options & ioDocument; }
    const TOperationInfo* FindOperation(const QString& AName) const;
};

class TInvokableClassRegistry
{
public:
    // Raises rtl::Exception for a name registered already (names ignore case), an empty name
    // or namespace, or an operation named twice.
    void RegisterInterface(const QString& AName, const QString& ANamespace, const QString& AEncoding,
                           std::vector<TOperationInfo> AOperations);
    // The interface must be registered (else rtl::Exception).
    void RegisterDefaultSOAPAction(const QString& AName, const QString& AActionPattern);
    void RegisterInvokeOptions(const QString& AName, unsigned AOptions);
    void UnRegisterInterface(const QString& AName);

    const TInterfaceEntry* Find(const QString& AName) const;
    const std::vector<TInterfaceEntry>& Interfaces() const { return m_interfaces; }

private:
    TInterfaceEntry& Entry(const QString& AName);
    std::vector<TInterfaceEntry> m_interfaces;
};

struct TRemotableEntry
{
    QString Name; // the XML name, which is also the class's
    QString Namespace;
    std::vector<std::pair<QString, QString>> Members; // name, type
};

class TRemotableClassRegistry
{
public:
    // Raises rtl::Exception for a name registered already in that namespace or an empty one.
    void RegisterXSClass(const QString& AName, const QString& ANamespace,
                         std::vector<std::pair<QString, QString>> AMembers = {});
    void UnRegisterXSClass(const QString& AName, const QString& ANamespace);

    const TRemotableEntry* Find(const QString& AName, const QString& ANamespace) const;
    const std::vector<TRemotableEntry>& Classes() const { return m_classes; }

private:
    std::vector<TRemotableEntry> m_classes;
};

// The process's registries.
TInvokableClassRegistry& InvRegistry();
TRemotableClassRegistry& RemClassRegistry();

} // namespace soap
