#pragma once
// Shared pieces of the App_DAView bindings: checked access to the bound object, procedure
// values kept past the call that gave them, and the host view classes a class reference
// may name.

#include "framework/App_DAView/views/CustomDataView.h"

#include "platform/pascal/HostBind.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/scripting/ScriptOwnership.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace daview_binding {

// "<Class>.<Member> is not available in this client".
[[noreturn]] void RaiseNotAvailable(const QString& AClassName, const QString& AMember);
pascal::HostFn NotAvailable(const QString& AClassName, const QString& AMember);

// The bound QObject as T; raises when the handle is nil, freed or of another class.
template <class T> T* SelfAs(pascal::HostCall& hc)
{
    pascal::Value& v = hc.self;
    if (v.kind != pascal::ValueKind::Host || !v.box)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    pascal::HostBox* box = v.Host();
    if (!box->Valid())
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the %1 object was freed")
                                        .arg(box->cls ? box->cls->name : QString()));
    T* self = box->isQObject ? qobject_cast<T*>(box->qobject.data()) : nullptr;
    if (!self)
        throw rtl::EInvalidCast(QStringLiteral("The object is not a %1")
                                    .arg(QString::fromLatin1(T::staticMetaObject.className())));
    return self;
}

// A method of a QObject class: the first lambda parameter receives the object, checked.
template <class T, class F> pascal::HostFn Method(F f)
{
    return [f](pascal::HostCall& hc) mutable -> pascal::Value {
        T* self = SelfAs<T>(hc);
        using Args = typename pascal::detail::Traits<F>::Args;
        return pascal::detail::callRest<F, Args>(f, self, hc,
                                                 std::make_index_sequence<std::tuple_size_v<Args> - 1>{});
    };
}

// A procedure or method value a script handed to the host, callable later for as long as
// the program that compiled it keeps that code; afterwards a call raises a clear error.
class TScriptProcedure
{
public:
    TScriptProcedure() = default;
    TScriptProcedure(pascal::Program* AProgram, pascal::Value AProc);

    bool Assigned() const;
    pascal::Program* Program() const { return m_program; }
    const pascal::Value& Proc() const { return m_proc; }
    bool SameCode(const pascal::Program* AProgram) const;
    // The program, while it still holds the code; raises once it is gone or recompiled.
    pascal::Program& LiveProgram() const;
    // Raises as LiveProgram does.
    pascal::Value Invoke(std::vector<pascal::Value> AArgs) const;

private:
    pascal::Program* m_program = nullptr;
    std::weak_ptr<const void> m_lifetime;
    pascal::Value m_proc;
};

// A TNotifyEvent over a script procedure value (empty for a nil value).
TNotifyEvent NotifyEventOf(pascal::HostCall& hc, int AArgIndex);

// Host view classes by script class: how a class reference creates the real view.
struct THostViewClass
{
    const QMetaObject* MetaObject = nullptr;
    std::function<QObject*(QObject* AOwner)> Create;
    bool DataView = false;
    bool PopupEditor = false; // implements IPopupEditorForm
};
void RegisterHostViewClass(pascal::ClassInfo* AClass, const THostViewClass& AHostClass);
// The host class a class reference value names; raises for nil and for a class the
// client has no view for (a class the script declared itself).
const THostViewClass& HostViewClassOf(const pascal::Value& AClassRef, const QString& AWhat);
TCustomDataViewClass DataViewClassOfRef(const pascal::Value& AClassRef, const QString& AWhat);
// The class reference for a view class of the client (its nearest registered script class).
pascal::Value ClassRefOf(pascal::Registry& reg, const QMetaObject* AMetaObject);

// The accessor property forms by name, for the many properties of the view classes.
struct TPropertyBinder
{
    pascal::ClassBinder& binder;

    void ReadOnly(const QString& AName, const QString& AType, pascal::HostFn AGet)
    {
        binder.AddAccessorProperty(AName, AType, std::move(AGet));
    }
    void ReadWrite(const QString& AName, const QString& AType, pascal::HostFn AGet, pascal::HostFn APut)
    {
        binder.AddAccessorProperty(AName, AType, std::move(AGet), std::move(APut));
    }
    void WriteOnly(const QString& AName, const QString& AType, pascal::HostFn APut)
    {
        binder.AddAccessorProperty(AName, AType, {}, std::move(APut));
    }
};

// Registration of the class members, in the order the namespace lists them.
void RegisterPluginManager(pascal::Registry& reg);
void RegisterDataViews(pascal::Registry& reg);
void RegisterDialogsAndEditors(pascal::Registry& reg);

} // namespace daview_binding
