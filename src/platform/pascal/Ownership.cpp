/*
 * Records the addresses of plain objects a script created in one process-wide set. Each access to
 * the set takes the same mutex, so script threads can mark, test and release concurrently.
 */
#include "platform/pascal/Ownership.h"

#include "platform/rtl/Exceptions.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace pascal {

namespace {

// Scripts of the server side run on several threads.
struct TScriptMade
{
    QMutex lock;
    QSet<const void*> objects;
};

TScriptMade& Made()
{
    static TScriptMade made;
    return made;
}

} // namespace

void MarkScriptMade(const void* object)
{
    if (!object)
        return;
    QMutexLocker guard(&Made().lock);
    Made().objects.insert(object);
}

bool IsScriptMade(const void* object)
{
    QMutexLocker guard(&Made().lock);
    return Made().objects.contains(object);
}

bool ReleaseScriptMade(const void* object)
{
    QMutexLocker guard(&Made().lock);
    // QSet::remove returns true only when the address was present, so releasing the same object
    // twice gives false the second time.
    return Made().objects.remove(object);
}

void RaiseNotScriptMade(const QString& className)
{
    throw rtl::EInvalidOperation(
        QStringLiteral("%1.Destroy: the object belongs to the application and cannot be freed by a script")
            .arg(className));
}

} // namespace pascal
