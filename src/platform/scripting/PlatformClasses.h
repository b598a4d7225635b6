#pragma once
// The classes, records, enumerations and procedural types of the platform (the visual class
// library, the data access and remoting layers, the grid suite, the bar and layout managers)
// that the framework's script bindings name in their declaration texts. Registered once per
// registry, before any framework namespace; binding units add members with ExtendClass and map
// a class to its C++ type with SetClassType / SetClassMetaObject.

namespace pascal {
class Registry;
}

namespace scripting {

// Idempotent: a second call on the same registry does nothing.
void RegisterPlatformClasses(pascal::Registry& reg);

} // namespace scripting
