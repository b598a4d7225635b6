/*
 * Supplies the helpers the App_Common script bindings share: unwrapping handles to QObjects,
 * keeping script procedures as host callbacks that first check their program is still loaded,
 * tracking which parts hang off which owner, per-owner string-list snapshots, and converting
 * between QKeySequence and shortcut numbers. Three function-local registries hold the shared
 * state: parts by owner, QObjects already watched for destruction, and snapshots by owner.
 * WrapPart fills the parts registry. WatchOwner or ScriptMade arrange for Forget to run on
 * destruction. Forget clears every entry for an object and recurses into its parts.
 */
#include "framework/ScriptBindings/App_Common/CommonBind.h"

#include "framework/App_Common/AppCore.h"

#include "platform/rtl/Exceptions.h"

#include <QCoreApplication>
#include <QHash>
#include <QMultiHash>
#include <QPointer>
#include <QSet>
#include <QThread>

namespace commonbind {

namespace {

// Maps each owner to the parts handed out through WrapPart; one owner may have many parts, and
// Forget uses this map to invalidate them along with it.
QMultiHash<const void*, void*>& Parts()
{
    static QMultiHash<const void*, void*> parts;
    return parts;
}

// QObjects whose destroyed signal is already connected to Forget, so that WatchOwner connects each
// owner only once.
QSet<const QObject*>& Watched()
{
    static QSet<const QObject*> watched;
    return watched;
}

// One string list per owner, kept until Forget removes it; the raw pointer SnapshotFor returns
// stays valid until then.
QHash<const void*, std::shared_ptr<rtl::TStringList>>& Snapshots()
{
    static QHash<const void*, std::shared_ptr<rtl::TStringList>> snapshots;
    return snapshots;
}

} // namespace

rtl::TStringList* SnapshotFor(const void* owner)
{
    // operator[] inserts an empty pointer for a new owner, so the list is created on the first
    // request and reused on every later one.
    auto& list = Snapshots()[owner];
    if (!list)
        list = std::make_shared<rtl::TStringList>();
    return list.get();
}

QObject* QObjectArg(const pascal::Value& v)
{
    // A by-reference argument is followed to the value it refers to.
    const pascal::Value& value = v.kind == pascal::ValueKind::Ref ? *v.ref : v;
    // Nil, scalars and script objects yield nullptr instead of raising.
    if (value.kind != pascal::ValueKind::Host || !value.box)
        return nullptr;
    pascal::HostBox* box = value.Host();
    // A handle whose object was freed raises, naming the class when the box has one.
    if (!box->Valid())
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the %1 object was freed")
                                        .arg(box->cls ? box->cls->name : QString()));
    // A valid host object that is not a QObject also yields nullptr.
    return box->isQObject ? box->qobject.data() : nullptr;
}

// Unwraps a by-reference argument so the handler keeps the procedure value itself, and takes a
// weak token of the program's lifetime that Alive and Call test.
TScriptHandler::TScriptHandler(pascal::HostCall& hc, const pascal::Value& procedure)
    : m_program(hc.program), m_registry(&hc.program->GetRegistry()), m_lifetime(hc.program->Lifetime()),
      m_procedure(procedure.kind == pascal::ValueKind::Ref ? *procedure.ref : procedure)
{
}

bool TScriptHandler::Assigned() const
{
    // A plain procedure counts as assigned only with a code address, and a method only with an
    // object to call it on.
    return (m_procedure.kind == pascal::ValueKind::Proc && m_procedure.address) ||
           (m_procedure.kind == pascal::ValueKind::Method && m_procedure.box);
}

pascal::Value TScriptHandler::Call(std::vector<pascal::Value> args) const
{
    // Holding the locked token across Invoke keeps it from expiring while the call runs.
    const std::shared_ptr<const void> alive = m_lifetime.lock();
    if (!alive)
        throw rtl::Exception(QStringLiteral("The script that set this handler is no longer loaded"));
    return m_program->Invoke(m_procedure, std::move(args));
}

TNotifyEvent NotifyEventArg(pascal::HostCall& hc, int index)
{
    // Shared, so that the direct lambda and any posted copy refer to the same handler.
    auto handler = std::make_shared<TScriptHandler>(hc, hc.Arg(index));
    // A nil procedure gives an empty event, which the host can test for.
    if (!handler->Assigned())
        return {};
    // The thread that installs the handler is the one the script is run on.
    QThread* home = QThread::currentThread();
    return [handler, home](QObject* sender) {
        if (!handler->Alive())
            return; // the script that installed it is unloaded
        if (QThread::currentThread() == home) {
            handler->Call({handler->Registry().WrapQObject(sender)});
            return;
        }
        // Announced on another thread (the log's writers): the script runs on its own thread
        // later, with the sender when it still exists.
        QPointer<QObject> later(sender);
        QObject* context = QCoreApplication::instance();
        // With no application object, or with one living on another thread, there is nowhere to
        // post to, and the event is dropped.
        if (!context || context->thread() != home)
            return;
        // The queued connection runs the lambda in the application object's event loop, which is
        // the home thread checked above.
        QMetaObject::invokeMethod(
            context,
            [handler, later] {
                // Checked again because the program may be unloaded between posting and running.
                if (!handler->Alive())
                    return;
                try {
                    handler->Call({handler->Registry().WrapQObject(later.data())});
                } catch (const std::exception& e) {
                    // nobody waits for a posted call: its failure goes where the client's own go
                    if (AppCore)
                        AppCore->HandleException(nullptr, e);
                }
            },
            Qt::QueuedConnection);
    };
}

pascal::Value WrapPart(pascal::Registry& reg, const void* owner, void* part, const QString& className)
{
    // A null part gives nil and is not recorded.
    if (!part)
        return pascal::Value::Nil();
    // The check stops repeated property reads from adding the same pair to the multi-hash again.
    if (!Parts().contains(owner, part))
        Parts().insert(owner, part);
    return reg.Wrap(part, reg.FindClass(className), false);
}

void WatchOwner(QObject* owner)
{
    // A null owner is ignored, and an owner is connected only once.
    if (!owner || Watched().contains(owner))
        return;
    Watched().insert(owner);
    // The captured pointer is only used as a key here, since the object is already being
    // destroyed.
    QObject::connect(owner, &QObject::destroyed, [owner] {
        Watched().remove(owner);
        Forget(owner);
    });
}

void Forget(const void* object)
{
    // The object's own handles are invalidated first, then its script-made mark is dropped.
    pascal::Registry::ObjectDestroyed(const_cast<void*>(object));
    scripting::ReleaseScriptCreated(object);
    // The parts are copied and their entry removed before recursing, so that parts which own parts
    // of their own are forgotten in turn.
    const QList<void*> parts = Parts().values(object);
    Parts().remove(object);
    for (void* part : parts)
        Forget(part);
    // Snapshots handed out through WrapPart were invalidated with the parts above before their
    // list is freed here.
    Snapshots().remove(object);
}

// An argument whose type derives from QObject picks the other overload, because a derived-to-base
// pointer conversion ranks above a conversion to void*.
void ScriptMade(const void* object)
{
    scripting::MarkScriptCreated(object);
}

// Also watches the object, so Forget runs for it when it is destroyed, whoever deletes it.
void ScriptMade(QObject* object)
{
    scripting::MarkScriptCreated(object);
    WatchOwner(object);
}

// Always throws, so lambdas that call it need no return statement after it.
void NotAvailable(const QString& member)
{
    throw rtl::Exception(QStringLiteral("%1 is not available in this client").arg(member));
}

namespace {

// Modifier flags set above the key code in a shortcut number; the key code itself stays in the low
// byte.
constexpr int scShift = 0x2000;
constexpr int scCtrl = 0x4000;
constexpr int scAlt = 0x8000;

// Virtual key codes of the keys that are not letters or digits.
const QList<QPair<int, Qt::Key>>& KeyTable()
{
    // Each Qt key appears once, and both conversions search the table linearly.
    static const QList<QPair<int, Qt::Key>> table = {
        {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},    {0x0D, Qt::Key_Return},   {0x1B, Qt::Key_Escape},
        {0x20, Qt::Key_Space},     {0x21, Qt::Key_PageUp}, {0x22, Qt::Key_PageDown}, {0x23, Qt::Key_End},
        {0x24, Qt::Key_Home},      {0x25, Qt::Key_Left},   {0x26, Qt::Key_Up},       {0x27, Qt::Key_Right},
        {0x28, Qt::Key_Down},      {0x2D, Qt::Key_Insert}, {0x2E, Qt::Key_Delete},   {0x6A, Qt::Key_Asterisk},
        {0x6B, Qt::Key_Plus},      {0x6D, Qt::Key_Minus},  {0xBC, Qt::Key_Comma},    {0xBE, Qt::Key_Period},
        {0xBF, Qt::Key_Slash},
    };
    return table;
}

} // namespace

// For example, Ctrl+F2 gives the F-key code 0x70 + 1 = 0x71, and 0x71 | 0x4000 = 0x4071; Shift+A
// gives Qt::Key_A (0x41) | 0x2000 = 0x2041. Keypad Enter maps to the same code as Return.
int ShortCutToWord(const QKeySequence& key)
{
    // An empty sequence is shortcut 0.
    if (key.isEmpty())
        return 0;
    // Only the first key combination of a multi-key sequence is converted.
    const QKeyCombination combination = key[0];
    const int k = combination.key();
    int code = 0;
    // Qt's codes for A to Z and 0 to 9 equal their ASCII codes, which the virtual keys share.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        code = k; // the same codes as the virtual keys
    else if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        code = 0x70 + (k - Qt::Key_F1);
    else
        for (const auto& [vk, qt] : KeyTable())
            if (qt == k || (qt == Qt::Key_Return && k == Qt::Key_Enter))
                code = vk;
    // A key with no code gives 0 even when modifiers are held.
    if (code == 0)
        return 0;
    // Only Shift, Ctrl and Alt are encoded; other modifiers such as Meta or the keypad flag are
    // dropped.
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    if (mods & Qt::ShiftModifier)
        code |= scShift;
    if (mods & Qt::ControlModifier)
        code |= scCtrl;
    if (mods & Qt::AltModifier)
        code |= scAlt;
    return code;
}

// Reverses ShortCutToWord: 0x4071 splits into key code 0x71, which falls in the F-key range and
// gives Qt::Key_F1 + 1, that is F2, and the 0x4000 bit, which gives Ctrl.
QKeySequence WordToShortCut(int shortCut)
{
    // Only the low byte is the key; bits other than the three modifier flags are ignored.
    const int vk = shortCut & 0xFF;
    int key = 0;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        key = vk;
    else if (vk >= 0x70 && vk <= 0x87)
        key = Qt::Key_F1 + (vk - 0x70);
    else
        for (const auto& [code, qt] : KeyTable())
            if (code == vk)
                key = qt;
    // An unknown key code gives an empty sequence, whatever modifier bits are set.
    if (key == 0)
        return {};
    Qt::KeyboardModifiers mods;
    if (shortCut & scShift)
        mods |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        mods |= Qt::ControlModifier;
    if (shortCut & scAlt)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

} // namespace commonbind
