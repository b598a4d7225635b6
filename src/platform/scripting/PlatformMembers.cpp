/*
 * Converts between the C++ enumerations of the data-access and remoting libraries and the ordinals
 * of their script enumerations, turns TLocateOptions sets into flags and back, and checks the
 * object of each host method call before a binding uses it. CheckedBox is the shared gate:
 * CheckedQObject and the binding templates call it first, then narrow the pointer to the C++ type.
 * WrapCreated marks a newly constructed object as the script's and wraps it as the class the
 * script constructed. RegisterPlatformMembers runs the per-group registrations once per registry.
 */
#include "platform/scripting/PlatformMembers.h"

#include "platform/pascal/Registry.h"
#include "platform/scripting/PlatformMembers_p.h"

#include <array>

namespace scripting {

namespace {

using da::TDADataType;

// Script ordinal -> C++ type, in the order of the script enumeration TDADataType.
constexpr std::array<std::optional<TDADataType>, 27> kDataTypeByOrdinal = {
    TDADataType::datUnknown,
    TDADataType::datString,
    TDADataType::datDateTime,
    TDADataType::datFloat,
    TDADataType::datCurrency,
    TDADataType::datAutoInc,
    TDADataType::datInteger,
    TDADataType::datLargeInt,
    TDADataType::datBoolean,
    TDADataType::datMemo,
    TDADataType::datBlob,
    TDADataType::datWideString,
    TDADataType::datWideMemo,
    TDADataType::datLargeAutoInc,
    TDADataType::datByte,
    TDADataType::datShortInt,
    TDADataType::datWord,
    TDADataType::datSmallInt,
    TDADataType::datCardinal,
    TDADataType::datLargeUInt,
    TDADataType::datGuid,
    std::nullopt, // datXml
    TDADataType::datDecimal,
    TDADataType::datSingleFloat,
    TDADataType::datFixedChar,
    std::nullopt, // datFixedWideChar
    std::nullopt, // datCursor
};

// C++ state -> ordinal of the class library's TDataSetState.
constexpr int kDsInactive = 0, kDsBrowse = 1, kDsEdit = 2, kDsInsert = 3, kDsCalcFields = 5, kDsFilter = 6;

} // namespace

// Linear search of the table, so the ordinal is the index where the type sits (datDecimal gives
// 22). A nullopt slot never equals a type, and a type missing from the table gives 0, the
// datUnknown ordinal.
int ScriptOrdinalOfDataType(da::TDADataType type)
{
    for (std::size_t i = 0; i < kDataTypeByOrdinal.size(); ++i)
        if (kDataTypeByOrdinal[i] == type)
            return int(i);
    return 0;
}

std::optional<da::TDADataType> DataTypeOfScriptOrdinal(int ordinal)
{
    // Out-of-range ordinals give nullopt. In-range ones return the slot itself, so 21, 25 and 26
    // also give nullopt.
    if (ordinal < 0 || std::size_t(ordinal) >= kDataTypeByOrdinal.size())
        return std::nullopt;
    return kDataTypeByOrdinal[std::size_t(ordinal)];
}

// Remoting data types and parameter flags share their ordinals with the script, so only the
// reverse direction needs a validity check.
int ScriptOrdinalOfRODataType(remoting::TRODataType type)
{
    return int(type);
}

std::optional<remoting::TRODataType> RODataTypeOfScriptOrdinal(int ordinal)
{
    if (!remoting::IsValidDataType(ordinal))
        return std::nullopt;
    return remoting::TRODataType(ordinal);
}

int ScriptOrdinalOfParamFlag(remoting::TRODLParamFlag flag)
{
    return int(flag);
}

std::optional<remoting::TRODLParamFlag> ParamFlagOfScriptOrdinal(int ordinal)
{
    if (!remoting::IsValidParamFlag(ordinal))
        return std::nullopt;
    return remoting::TRODLParamFlag(ordinal);
}

int ScriptOrdinalOfBinaryOperator(da::TDABinaryOperator op)
{
    return int(op);
}

std::optional<da::TDABinaryOperator> BinaryOperatorOfScriptOrdinal(int ordinal)
{
    // Accepts 0 through the ordinal of dboNotIn, so the C++ operators must stay contiguous from
    // zero for this cast to hold.
    if (ordinal < 0 || ordinal > int(da::TDABinaryOperator::dboNotIn))
        return std::nullopt;
    return da::TDABinaryOperator(ordinal);
}

// The script ordinals skip 4, which no C++ state maps to. Any state outside the switch falls back
// to dsInactive.
int ScriptOrdinalOfDatasetState(da::TDatasetState state)
{
    switch (state) {
    case da::TDatasetState::dsInactive:
        return kDsInactive;
    case da::TDatasetState::dsBrowse:
        return kDsBrowse;
    case da::TDatasetState::dsEdit:
        return kDsEdit;
    case da::TDatasetState::dsInsert:
        return kDsInsert;
    case da::TDatasetState::dsCalcFields:
        return kDsCalcFields;
    case da::TDatasetState::dsFilter:
        return kDsFilter;
    }
    return kDsInactive;
}

da::TLocateOptions LocateOptionsOfScriptSet(const pascal::Value& set)
{
    da::TLocateOptions options;
    // A value that is not a set, or a set without storage, reads as no options.
    if (set.kind != pascal::ValueKind::Set || !set.box)
        return options;
    // Bit 0 of the set is loCaseInsensitive and bit 1 is loPartialKey, matching the script
    // enumeration's order. ScriptSetOfLocateOptions writes the same bits.
    if (set.Set()->bits.test(0))
        options |= da::TLocateOption::loCaseInsensitive;
    if (set.Set()->bits.test(1))
        options |= da::TLocateOption::loPartialKey;
    return options;
}

pascal::Value ScriptSetOfLocateOptions(da::TLocateOptions options)
{
    auto* box = new pascal::SetBox;
    box->bits.set(0, options.testFlag(da::TLocateOption::loCaseInsensitive));
    box->bits.set(1, options.testFlag(da::TLocateOption::loPartialKey));
    return pascal::Value::Boxed(pascal::ValueKind::Set, box);
}

namespace detail {

pascal::HostBox* CheckedBox(pascal::HostCall& hc)
{
    const pascal::Value& v = hc.self;
    // Checks run in order: nil, then freed (the box outlives its object), then whether the
    // object's class inherits from the class declaring the called routine.
    if (v.kind != pascal::ValueKind::Host || !v.box)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    pascal::HostBox* b = v.Host();
    if (!b->Valid())
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the %1 object was freed")
                                        .arg(b->cls ? b->cls->name : QString()));
    // With no routine, no owner, or no class on the box, the class check is skipped and only nil
    // and freed are caught.
    const pascal::ClassInfo* owner = hc.routine ? hc.routine->owner : nullptr;
    if (owner && b->cls && !b->cls->inheritsFrom(owner))
        throw rtl::EInvalidCast(
            QStringLiteral("Invalid class typecast: a %1 is not a %2").arg(b->cls->name, owner->name));
    return b;
}

QObject* CheckedQObject(pascal::HostCall& hc)
{
    pascal::HostBox* b = CheckedBox(hc);
    if (!b->isQObject)
        throw rtl::EInvalidCast(QStringLiteral("Invalid class typecast"));
    // The isQObject flag makes this static_cast sound. SelfOf then narrows further with
    // qobject_cast.
    return static_cast<QObject*>(b->ptr);
}

pascal::Value WrapCreated(pascal::HostCall& hc, QObject* object)
{
    MarkScriptCreated(object);
    pascal::Registry& reg = hc.program->GetRegistry();
    // hc.cls is the class named in the constructor call, so TMemoryStream.Create wraps as
    // TMemoryStream. Without it the registry wraps the object by its own meta-object.
    return hc.cls ? reg.Wrap(object, hc.cls, true) : reg.WrapQObject(object);
}

pascal::Value WrapCreated(pascal::HostCall& hc, void* object)
{
    MarkScriptCreated(object);
    // A non-QObject has no meta-object, so without hc.cls the class declaring the constructor is
    // used.
    return hc.program->GetRegistry().Wrap(object, hc.cls ? hc.cls : hc.routine->owner, false);
}

} // namespace detail

void RegisterPlatformMembers(pascal::Registry& reg)
{
    // The key makes repeat calls on the same registry return here, which keeps the function
    // idempotent.
    if (!reg.FirstRegistration(QStringLiteral("scripting.PlatformMembers")))
        return;
    detail::RegisterComponentMembers(reg);
    detail::RegisterListAndLockMembers(reg);
    detail::RegisterIniFileMembers(reg);
    detail::RegisterStreamMembers(reg);
    detail::RegisterDataMembers(reg);
}

} // namespace scripting
