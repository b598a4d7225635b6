/*
 * Stores SOAP interface declarations and remotable type declarations in two vectors, in
 * registration order, and finds them by linear search. Names compare without regard to case, while
 * remotable namespaces compare exactly. The calls that set options or an action pattern find their
 * interface through Entry, which raises for an unknown name, so they must come after
 * RegisterInterface.
 */
#include "platform/soap/InvokeRegistry.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>

namespace soap {

namespace {

const QString kOperationName = QStringLiteral("%operationName%");

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString TInterfaceEntry::SOAPAction(const QString& AOperation) const
{
    // The copy is needed because replace changes the string in place. Every occurrence is
    // replaced: the pattern "urn:Shop#%operationName%" with GetPrice gives "urn:Shop#GetPrice",
    // and an empty pattern gives an empty action.
    QString action = DefaultSOAPAction;
    return action.replace(kOperationName, AOperation);
}

const TOperationInfo* TInterfaceEntry::FindOperation(const QString& AName) const
{
    const auto it = std::find_if(Operations.begin(), Operations.end(),
                                 [&](const TOperationInfo& o) { return SameName(o.Name, AName); });
    return it == Operations.end() ? nullptr : &*it;
}

// --- TInvokableClassRegistry ---

void TInvokableClassRegistry::RegisterInterface(const QString& AName, const QString& ANamespace,
                                                const QString& AEncoding,
                                                std::vector<TOperationInfo> AOperations)
{
    if (AName.isEmpty() || ANamespace.isEmpty())
        throw rtl::Exception(QStringLiteral("接口名和命名空间不能为空"));
    // The lookup spans all namespaces, so an interface name can be registered only once, even
    // under different namespaces.
    if (Find(AName))
        throw rtl::Exception(QStringLiteral("接口 %1 已经注册").arg(AName));
    // Compares each operation with every earlier one, so "Get" and "get" in the same list raise
    // before anything is stored.
    for (std::size_t i = 0; i < AOperations.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (SameName(AOperations[i].Name, AOperations[j].Name))
                throw rtl::Exception(
                    QStringLiteral("接口 %1 的方法 %2 重复").arg(AName, AOperations[i].Name));
    // A new entry starts with no SOAP action pattern and with ioDefault options. Pointers from
    // Find may be invalidated here, because push_back can reallocate the vector.
    m_interfaces.push_back({AName, ANamespace, AEncoding, QString(), ioDefault, std::move(AOperations)});
}

void TInvokableClassRegistry::RegisterDefaultSOAPAction(const QString& AName, const QString& AActionPattern)
{
    Entry(AName).DefaultSOAPAction = AActionPattern;
}

void TInvokableClassRegistry::RegisterInvokeOptions(const QString& AName, unsigned AOptions)
{
    Entry(AName).Options = AOptions;
}

void TInvokableClassRegistry::UnRegisterInterface(const QString& AName)
{
    // Removes every entry that matches the name and does nothing for an unknown one.
    m_interfaces.erase(std::remove_if(m_interfaces.begin(), m_interfaces.end(),
                                      [&](const TInterfaceEntry& e) { return SameName(e.Name, AName); }),
                       m_interfaces.end());
}

const TInterfaceEntry* TInvokableClassRegistry::Find(const QString& AName) const
{
    const auto it = std::find_if(m_interfaces.begin(), m_interfaces.end(),
                                 [&](const TInterfaceEntry& e) { return SameName(e.Name, AName); });
    return it == m_interfaces.end() ? nullptr : &*it;
}

TInterfaceEntry& TInvokableClassRegistry::Entry(const QString& AName)
{
    const auto it = std::find_if(m_interfaces.begin(), m_interfaces.end(),
                                 [&](const TInterfaceEntry& e) { return SameName(e.Name, AName); });
    if (it == m_interfaces.end())
        throw rtl::Exception(QStringLiteral("接口 %1 没有注册").arg(AName));
    return *it;
}

// --- TRemotableClassRegistry ---

void TRemotableClassRegistry::RegisterXSClass(const QString& AName, const QString& ANamespace,
                                              std::vector<std::pair<QString, QString>> AMembers)
{
    if (AName.isEmpty())
        throw rtl::Exception(QStringLiteral("类型名不能为空"));
    // Unlike an interface name, a type name may be registered once per namespace, and an empty
    // namespace is accepted.
    if (Find(AName, ANamespace))
        throw rtl::Exception(QStringLiteral("类型 %1 已经注册").arg(AName));
    m_classes.push_back({AName, ANamespace, std::move(AMembers)});
}

void TRemotableClassRegistry::UnRegisterXSClass(const QString& AName, const QString& ANamespace)
{
    m_classes.erase(std::remove_if(m_classes.begin(), m_classes.end(),
                                   [&](const TRemotableEntry& e) {
                                       // The namespace uses ==, so it is case-sensitive while the
                                       // name is not.
                                       return SameName(e.Name, AName) && e.Namespace == ANamespace;
                                   }),
                    m_classes.end());
}

const TRemotableEntry* TRemotableClassRegistry::Find(const QString& AName, const QString& ANamespace) const
{
    const auto it = std::find_if(m_classes.begin(), m_classes.end(), [&](const TRemotableEntry& e) {
        return SameName(e.Name, AName) && e.Namespace == ANamespace;
    });
    return it == m_classes.end() ? nullptr : &*it;
}

TInvokableClassRegistry& InvRegistry()
{
    // One registry per process, created on the first call and holding whatever was registered
    // until the process ends.
    static TInvokableClassRegistry registry;
    return registry;
}

TRemotableClassRegistry& RemClassRegistry()
{
    static TRemotableClassRegistry registry;
    return registry;
}

} // namespace soap
