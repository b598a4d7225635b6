// TComponent on any QObject, TList, TCriticalSection and TIniFile.
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Strings.h"
#include "platform/scripting/PlatformMembers_p.h"
#include "platform/scripting/ScriptObjects.h"

#include <QHash>
#include <QObject>
#include <QRecursiveMutex>
#include <QVariant>

namespace scripting {

// Appends the item and returns its new index, which is the count before the append: on a list of
// 3, Add returns 3 and Count becomes 4.
int TScriptList::Add(const pascal::Value& item)
{
    m_items.push_back(item);
    return Count() - 1;
}

void TScriptList::Insert(int index, const pascal::Value& item)
{
    // Index may equal Count, which appends at the end. Any other index must name an existing item,
    // so on a list of 3 the indexes 0 to 3 are accepted and 4 raises EListError before the vector
    // is touched.
    if (index != Count())
        CheckIndex(index);
    m_items.insert(m_items.begin() + index, item);
}

// Items after the index shift down by one. An index outside 0..Count-1 raises EListError and
// leaves the list unchanged.
void TScriptList::Delete(int index)
{
    CheckIndex(index);
    m_items.erase(m_items.begin() + index);
}

namespace {
// What makes two list items the same item: the object, the pointer or the number.
bool SameItem(const pascal::Value& a, const pascal::Value& b)
{
    using pascal::ValueKind;
    // Reduces a reference-like value to one identity. A Host value gives the pointer its box
    // carries, or null when it has no box. An Obj gives its box, and a Ptr, ClassRef or Proc gives
    // its address.
    auto objectOf = [](const pascal::Value& v) -> const void* {
        if (v.kind == ValueKind::Host)
            return v.box ? v.Host()->ptr : nullptr;
        if (v.kind == ValueKind::Obj)
            return v.box;
        if (v.kind == ValueKind::Ptr || v.kind == ValueKind::ClassRef || v.kind == ValueKind::Proc)
            return v.address;
        return nullptr;
    };
    // Tells whether each side is one of the five reference kinds that objectOf resolves.
    const bool aRef = a.kind == ValueKind::Host || a.kind == ValueKind::Obj || a.kind == ValueKind::Ptr ||
                      a.kind == ValueKind::ClassRef || a.kind == ValueKind::Proc;
    const bool bRef = b.kind == ValueKind::Host || b.kind == ValueKind::Obj || b.kind == ValueKind::Ptr ||
                      b.kind == ValueKind::ClassRef || b.kind == ValueKind::Proc;
    // A reference matches only another reference, and it does so across kinds, so a Host and an
    // Obj naming the same pointer are the same item. A reference never matches a number, even when
    // the integer equals the address.
    if (aRef || bRef)
        return aRef && bRef && objectOf(a) == objectOf(b);
    // Other values match on equal kind and equal intValue. When the stored value a is a heap
    // value, it matches nothing here.
    return a.kind == b.kind && !a.IsHeap() && a.intValue == b.intValue;
}
} // namespace

// Scans from the front, so with duplicates the first match wins. Returns -1 when nothing matches,
// which is always the case on an empty list.
int TScriptList::IndexOf(const pascal::Value& item) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (SameItem(m_items[i], item))
            return int(i);
    return -1;
}

// Removes only the first matching item and returns the index it had. When nothing matches, it
// returns -1 and leaves the list unchanged.
int TScriptList::Remove(const pascal::Value& item)
{
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

// Returns a reference into the vector. It stays valid only until the next Add, Insert or Delete,
// which can move or reallocate the items.
const pascal::Value& TScriptList::Items(int index) const
{
    CheckIndex(index);
    return m_items[std::size_t(index)];
}

// Overwrites the item in place after the same bounds check as Items. Unlike Insert, it cannot
// extend the list, so index Count raises.
void TScriptList::SetItems(int index, const pascal::Value& item)
{
    CheckIndex(index);
    m_items[std::size_t(index)] = item;
}

// This is the bounds rule shared by Items, SetItems, Delete and Insert: 0 <= index < Count. Any
// other index raises EListError, with the index in the message.
void TScriptList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Seeds the buffer with the text as UTF-8 bytes, then opens it. Non-ASCII characters take more
// than one byte, so the stream size can exceed the string length.
TScriptStringStream::TScriptStringStream(const QString& text, QObject* parent) : QBuffer(parent)
{
    setData(text.toUtf8());
    // Opening ReadWrite without Truncate keeps the seeded bytes, so reading starts at the first
    // byte right after construction.
    open(QIODevice::ReadWrite);
}

namespace detail {

using pascal::HostCall;
using pascal::Registry;
using pascal::Value;

namespace {

// Components[i] is the i-th direct child in QObject child order. An out-of-range index raises
// EListError with the same message that TList uses.
QObject* ChildAt(QObject* o, int index)
{
    const QObjectList& children = o->children();
    if (index < 0 || index >= children.size())
        throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return children.at(index);
}

// Unwraps a TStrings argument for the ini methods. When the script passed nil, it raises
// EAccessViolation instead of returning a reference to null.
rtl::TStrings& ListArg(Checked<rtl::TStrings> list)
{
    if (!list.ptr)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the string list is nil"));
    return *list.ptr;
}

// Locks a script holds on this thread, so a Leave without an Enter raises instead of
// unlocking a mutex the thread does not own.
QHash<const void*, int>& heldLocks()
{
    // Being thread_local, each thread keeps its own enter counts, keyed by the mutex address, so a
    // Leave on one thread cannot consume an Enter made on another.
    thread_local QHash<const void*, int> held;
    return held;
}

} // namespace

// Binds TComponent members onto any QObject. Owner is the parent, ComponentCount and Components
// are the direct children, and Tag lives in a dynamic property named Tag, which reads as 0 until
// it is set.
void RegisterComponentMembers(Registry& reg)
{
    reg.BeginNamespace(QStringLiteral("Classes"));
    // Registers QObject's meta-object for TComponent, and the members below receive the object as
    // a QObject*.
    reg.SetClassMetaObject(reg.FindClass(QStringLiteral("TComponent")), &QObject::staticMetaObject);
    reg.ExtendClass(QStringLiteral("TComponent"))
        .AddMethod(QStringLiteral("function FindComponent(const AName: string): TComponent;"),
                   Bind([](QObject* o, QString name) -> QObject* {
                       // An empty name finds nothing, even when a child has an empty object name.
                       // Otherwise only direct children are searched, ignoring case, and the first
                       // match in child order is returned.
                       if (name.isEmpty())
                           return nullptr;
                       for (QObject* child : o->children())
                           if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
                               return child;
                       return nullptr;
                   }))
        .AddMethod(QStringLiteral("function TComponent_GetName: string;"),
                   Bind([](QObject* o) { return o->objectName(); }))
        .AddMethod(QStringLiteral("procedure TComponent_PutName(const Value: string);"),
                   Bind([](QObject* o, QString name) { o->setObjectName(name); }))
        .AddProperty(QStringLiteral("property Name: string read TComponent_GetName write TComponent_PutName"))
        .AddMethod(QStringLiteral("function TComponent_GetOwner: TComponent;"),
                   Bind([](QObject* o) { return o->parent(); }))
        .AddProperty(QStringLiteral("property Owner: TComponent read TComponent_GetOwner"))
        .AddMethod(QStringLiteral("function TComponent_GetTag: Integer;"),
                   Bind([](QObject* o) { return o->property("Tag").toInt(); }))
        .AddMethod(QStringLiteral("procedure TComponent_PutTag(const Value: Integer);"),
                   Bind([](QObject* o, int tag) { o->setProperty("Tag", tag); }))
        .AddProperty(QStringLiteral("property Tag: Integer read TComponent_GetTag write TComponent_PutTag"))
        .AddMethod(QStringLiteral("function TComponent_GetComponentCount: Integer;"),
                   Bind([](QObject* o) { return int(o->children().size()); }))
        .AddProperty(QStringLiteral("property ComponentCount: Integer read TComponent_GetComponentCount"))
        .AddMethod(QStringLiteral("function TComponent_GetComponents(Index: Integer): TComponent;"),
                   Bind([](QObject* o, int index) { return ChildAt(o, index); }))
        .AddProperty(
            QStringLiteral("property Components[Index: Integer]: TComponent read TComponent_GetComponents"));
}

// TList becomes a TScriptList of script values, and TCriticalSection becomes a recursive mutex
// tracked by per-thread enter counts.
void RegisterListAndLockMembers(Registry& reg)
{
    reg.BeginNamespace(QStringLiteral("Classes"));
    pascal::ClassInfo* list = reg.FindClass(QStringLiteral("TList"));
    reg.SetClassType(list, std::type_index(typeid(TScriptList)));
    // An object a script frees is deleted as a TScriptList, which matches the type the constructor
    // below creates.
    list->ops.destroy =
        ScriptFree(QStringLiteral("TList"), [](void* p) { delete static_cast<TScriptList*>(p); });
    reg.ExtendClass(QStringLiteral("TList"))
        .AddMethod(QStringLiteral("constructor Create;"),
                   pascal::BindFunction([](HostCall& hc) { return WrapCreated(hc, new TScriptList); }))
        .AddMethod(QStringLiteral("function Add(Item: Pointer): Integer;"),
                   Bind([](TScriptList* l, Value item) { return l->Add(item); }))
        .AddMethod(QStringLiteral("procedure Insert(Index: Integer; Item: Pointer);"),
                   Bind([](TScriptList* l, int index, Value item) { l->Insert(index, item); }))
        .AddMethod(QStringLiteral("procedure Delete(Index: Integer);"),
                   Bind([](TScriptList* l, int index) { l->Delete(index); }))
        .AddMethod(QStringLiteral("procedure Clear;"), Bind([](TScriptList* l) { l->Clear(); }))
        .AddMethod(QStringLiteral("function IndexOf(Item: Pointer): Integer;"),
                   Bind([](TScriptList* l, Value item) { return l->IndexOf(item); }))
        .AddMethod(QStringLiteral("function Remove(Item: Pointer): Integer;"),
                   Bind([](TScriptList* l, Value item) { return l->Remove(item); }))
        .AddMethod(QStringLiteral("function TList_GetCount: Integer;"),
                   Bind([](TScriptList* l) { return l->Count(); }))
        .AddProperty(QStringLiteral("property Count: Integer read TList_GetCount"))
        .AddMethod(QStringLiteral("function TList_GetItems(Index: Integer): Pointer;"),
                   Bind([](TScriptList* l, int index) { return l->Items(index); }))
        .AddMethod(QStringLiteral("procedure TList_PutItems(Index: Integer; const Value: Pointer);"),
                   Bind([](TScriptList* l, int index, Value item) { l->SetItems(index, item); }))
        .AddProperty(QStringLiteral(
            "property Items[Index: Integer]: Pointer read TList_GetItems write TList_PutItems; default;"));

    // Because TCriticalSection is a QRecursiveMutex, the thread holding it may Enter again, and
    // each Enter then needs its own Leave.
    reg.BeginNamespace(QStringLiteral("SyncObjs"));
    pascal::ClassInfo* lock = reg.FindClass(QStringLiteral("TCriticalSection"));
    reg.SetClassType(lock, std::type_index(typeid(QRecursiveMutex)));
    // Unlocks once for each Enter this thread still counts, then deletes the mutex. take() removes
    // the entry, so a later mutex at the same address starts at zero. Counts held by other threads
    // are not released here.
    lock->ops.destroy = ScriptFree(QStringLiteral("TCriticalSection"), [](void* p) {
        auto* mutex = static_cast<QRecursiveMutex*>(p);
        // A script that frees a section it still holds lets go of it first.
        for (int n = heldLocks().take(p); n > 0; --n)
            mutex->unlock();
        delete mutex;
    });
    // The count rises only after lock() returns. A thread still waiting for the mutex has
    // therefore added nothing.
    auto enter = Bind([](QRecursiveMutex* m) {
        m->lock();
        ++heldLocks()[m];
    });
    // Checks the count before unlocking. With no entry, or a count of zero, Leave raises
    // EInvalidOperation and never calls unlock. At zero the entry is erased, so the table holds
    // only mutexes this thread currently holds.
    auto leave = Bind([](QRecursiveMutex* m) {
        auto it = heldLocks().find(m);
        if (it == heldLocks().end() || *it == 0)
            throw rtl::EInvalidOperation(
                QStringLiteral("The critical section is left without having been entered"));
        if (--*it == 0)
            heldLocks().erase(it);
        m->unlock();
    });
    // Enter and Acquire share one bound function, as do Leave and Release, so both names of each
    // pair update the same counts.
    reg.ExtendClass(QStringLiteral("TCriticalSection"))
        .AddMethod(QStringLiteral("constructor Create;"),
                   pascal::BindFunction([](HostCall& hc) { return WrapCreated(hc, new QRecursiveMutex); }))
        .AddMethod(QStringLiteral("procedure Enter;"), enter)
        .AddMethod(QStringLiteral("procedure Acquire;"), enter)
        .AddMethod(QStringLiteral("procedure Leave;"), leave)
        .AddMethod(QStringLiteral("procedure Release;"), leave);
}

// Destruction and every member sit on TCustomIniFile, while the constructor sits only on TIniFile.
// Scripts can therefore use ini objects through either class but can create only a TIniFile.
void RegisterIniFileMembers(Registry& reg)
{
    using rtl::TIniFile;
    reg.BeginNamespace(QStringLiteral("IniFiles"));
    pascal::ClassInfo* ini = reg.FindClass(QStringLiteral("TIniFile"));
    reg.SetClassType(ini, std::type_index(typeid(TIniFile)));
    // Every object freed through TCustomIniFile is deleted as rtl::TIniFile, the only ini type
    // constructed in this file.
    reg.FindClass(QStringLiteral("TCustomIniFile"))->ops.destroy =
        ScriptFree(QStringLiteral("TIniFile"), [](void* p) { delete static_cast<TIniFile*>(p); });
    // Every member sits on TCustomIniFile, as in the class library; the file class adds the
    // constructor.
    reg.ExtendClass(QStringLiteral("TCustomIniFile"))
        .AddMethod(QStringLiteral("function ReadString(const Section, Ident, Default: string): string;"),
                   Bind([](TIniFile* f, QString s, QString k, QString d) { return f->ReadString(s, k, d); }))
        .AddMethod(QStringLiteral("procedure WriteString(const Section, Ident, Value: string);"),
                   Bind([](TIniFile* f, QString s, QString k, QString v) { f->WriteString(s, k, v); }))
        .AddMethod(
            QStringLiteral("function ReadInteger(const Section, Ident: string; Default: Integer): Integer;"),
            Bind([](TIniFile* f, QString s, QString k, int d) { return f->ReadInteger(s, k, d); }))
        .AddMethod(QStringLiteral("procedure WriteInteger(const Section, Ident: string; Value: Integer);"),
                   Bind([](TIniFile* f, QString s, QString k, int v) { f->WriteInteger(s, k, v); }))
        .AddMethod(
            QStringLiteral("function ReadBool(const Section, Ident: string; Default: Boolean): Boolean;"),
            Bind([](TIniFile* f, QString s, QString k, bool d) { return f->ReadBool(s, k, d); }))
        .AddMethod(QStringLiteral("procedure WriteBool(const Section, Ident: string; Value: Boolean);"),
                   Bind([](TIniFile* f, QString s, QString k, bool v) { f->WriteBool(s, k, v); }))
        .AddMethod(
            QStringLiteral("function ReadFloat(const Section, Ident: string; Default: Double): Double;"),
            Bind([](TIniFile* f, QString s, QString k, double d) { return f->ReadFloat(s, k, d); }))
        .AddMethod(QStringLiteral("procedure WriteFloat(const Section, Ident: string; Value: Double);"),
                   Bind([](TIniFile* f, QString s, QString k, double v) { f->WriteFloat(s, k, v); }))
        .AddMethod(
            QStringLiteral("procedure ReadSection(const Section: string; Strings: TStrings);"),
            Bind([](TIniFile* f, QString s, Checked<rtl::TStrings> l) { f->ReadSection(s, ListArg(l)); }))
        .AddMethod(QStringLiteral("procedure ReadSections(Strings: TStrings);"),
                   Bind([](TIniFile* f, Checked<rtl::TStrings> l) { f->ReadSections(ListArg(l)); }))
        .AddMethod(QStringLiteral("procedure ReadSectionValues(const Section: string; Strings: TStrings);"),
                   Bind([](TIniFile* f, QString s, Checked<rtl::TStrings> l) {
                       f->ReadSectionValues(s, ListArg(l));
                   }))
        .AddMethod(QStringLiteral("function SectionExists(const Section: string): Boolean;"),
                   Bind([](TIniFile* f, QString s) { return f->SectionExists(s); }))
        .AddMethod(QStringLiteral("function ValueExists(const Section, Ident: string): Boolean;"),
                   Bind([](TIniFile* f, QString s, QString k) { return f->ValueExists(s, k); }))
        .AddMethod(QStringLiteral("procedure EraseSection(const Section: string);"),
                   Bind([](TIniFile* f, QString s) { f->EraseSection(s); }))
        .AddMethod(QStringLiteral("procedure DeleteKey(const Section, Ident: string);"),
                   Bind([](TIniFile* f, QString s, QString k) { f->DeleteKey(s, k); }))
        // Each write reaches the disk at once; what is left to do is take in what other
        // writers put into the file meanwhile, which a flush-and-reread gives in the class library.
        .AddMethod(QStringLiteral("procedure UpdateFile;"), Bind([](TIniFile* f) { f->Reload(); }))
        .AddMethod(QStringLiteral("function TCustomIniFile_GetFileName: string;"),
                   Bind([](TIniFile* f) { return f->FileName(); }))
        .AddProperty(QStringLiteral("property FileName: string read TCustomIniFile_GetFileName"));
    // The constructor, which opens a file by name, is added only when the registry grants full
    // runtime access. Without it, scripts can use ini objects handed to them but cannot create
    // one.
    if (reg.RuntimeAccess() == pascal::TRuntimeAccess::Full)
        reg.ExtendClass(QStringLiteral("TIniFile"))
            .AddMethod(QStringLiteral("constructor Create(const FileName: string);"),
                       pascal::BindFunction([](HostCall& hc) {
                           // Takes the file name from script argument 0 and wraps the new object
                           // as created by the script.
                           return WrapCreated(hc, static_cast<void*>(new TIniFile(hc.StringArg(0))));
                       }));
}

} // namespace detail
} // namespace scripting
