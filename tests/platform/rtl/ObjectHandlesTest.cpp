/*
 * Checks ObjectHandles, which gives each registered QObject a nonzero integer handle and turns
 * handles back into typed pointers. A handle resolves to its object's own class or a base. Stale,
 * unknown and wrongly typed handles raise EInvalidHandle with a message saying which. An object
 * built later at a freed object's address needs a new handle. Variants resolve from an int handle
 * or an object reference, Empty and Null give nullptr, and other kinds throw.
 */
#include "platform/rtl/ObjectHandles.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <memory>
#include <new>

using rtl::EInvalidHandle;
using rtl::ObjectHandles;

TEST(ObjectHandlesTest, RegisteredObjectResolvesToItselfAsItsOwnClassOrABase)
{
    QTimer timer;
    const auto handle = ObjectHandles::Register(&timer);
    EXPECT_NE(handle, 0);
    // Registering the same object again returns its first handle.
    EXPECT_EQ(ObjectHandles::Register(&timer), handle) << "one object, one handle";
    EXPECT_EQ(ObjectHandles::Find(&timer), handle);
    EXPECT_EQ(ObjectHandles::Resolve<QTimer>(handle), &timer);
    // Resolving to a base class QObject gives the same pointer.
    EXPECT_EQ(ObjectHandles::Resolve<QObject>(handle), &timer);
    EXPECT_EQ(ObjectHandles::FromVariant<QTimer>(ObjectHandles::ToVariant(&timer)), &timer);
}

TEST(ObjectHandlesTest, DistinctObjectsGetDistinctHandles)
{
    QObject a, b;
    EXPECT_NE(ObjectHandles::Register(&a), ObjectHandles::Register(&b));
}

TEST(ObjectHandlesTest, StaleUnknownAndWronglyTypedHandlesAreRejectedWithAClearMessage)
{
    // The handle is kept after the object is deleted.
    auto freed = std::make_unique<QTimer>();
    const auto staleHandle = ObjectHandles::Register(freed.get());
    freed.reset();
    QObject plain;
    const auto plainHandle = ObjectHandles::Register(&plain);

    struct Case
    {
        const char* what;
        ObjectHandles::Handle handle;
        const char* messagePart;
    };
    const Case cases[] = {
        {"freed object", staleHandle, "stale"},
        {"never issued", staleHandle + 1000000, "not an object handle"},
        {"zero", 0, "not an object handle"},
        {"wrong class", plainHandle, "not a QTimer"},
    };
    for (const Case& c : cases) {
        try {
            ObjectHandles::Resolve<QTimer>(c.handle);
            ADD_FAILURE() << c.what << ": resolved";
        } catch (const EInvalidHandle& e) {
            // Streaming e.what() shows the actual message when the expected part is missing.
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.messagePart))) << c.what << ": " << e.what();
        }
    }
}

TEST(ObjectHandlesTest, AnObjectAtTheAddressOfAFreedOneGetsANewHandle)
{
    // Two objects built one after the other in the same storage share their address.
    alignas(QObject) unsigned char storage[sizeof(QObject)];
    // Placement new, so the second object reuses the exact address of the first.
    auto* first = new (storage) QObject;
    const auto oldHandle = ObjectHandles::Register(first);
    first->~QObject();
    auto* second = new (storage) QObject;
    // The registration belongs to the freed object, not to its address.
    EXPECT_EQ(ObjectHandles::Find(second), 0);
    const auto newHandle = ObjectHandles::Register(second);
    EXPECT_NE(newHandle, oldHandle);
    EXPECT_THROW(ObjectHandles::Resolve<QObject>(oldHandle), EInvalidHandle);
    EXPECT_EQ(ObjectHandles::Resolve<QObject>(newHandle), second);
    // The destructor is called by hand, since the storage is on the stack.
    second->~QObject();
}

TEST(ObjectHandlesTest, VariantsResolveOnlyFromHandlesAndObjectReferences)
{
    QTimer timer;
    const auto handle = ObjectHandles::Register(&timer);
    // An int holding the handle resolves like the handle itself.
    EXPECT_EQ(ObjectHandles::FromVariant<QTimer>(rtl::Variant(int(handle))), &timer) << "an Integer handle";
    EXPECT_EQ(ObjectHandles::FromVariant<QTimer>(rtl::VarFromObject(&timer)), &timer);
    // Empty and Null variants give nullptr rather than an error.
    EXPECT_EQ(ObjectHandles::FromVariant<QTimer>(rtl::Variant()), nullptr) << "Empty";
    EXPECT_EQ(ObjectHandles::FromVariant<QTimer>(rtl::Null()), nullptr);
    EXPECT_EQ(ObjectHandles::ToVariant(nullptr), rtl::Null());

    QObject plain;
    // An object of the wrong class, a numeric string and a double each raise EInvalidHandle.
    EXPECT_THROW(ObjectHandles::FromVariant<QTimer>(rtl::VarFromObject(&plain)), EInvalidHandle);
    EXPECT_THROW(ObjectHandles::FromVariant<QTimer>(rtl::Variant(QStringLiteral("12"))), EInvalidHandle);
    EXPECT_THROW(ObjectHandles::FromVariant<QTimer>(rtl::Variant(1.5)), EInvalidHandle);
}
