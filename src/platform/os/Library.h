#pragma once
// Shared libraries loaded by path, and their exports by name.
//
// Contract: OpenLibrary gives nullptr when the file is missing or cannot be loaded (never
// raises); Resolve gives nullptr for a missing export. The library stays loaded while its
// TLibrary lives. The loader is replaceable, so a caller's tests can hand out a library of
// functions of their own instead of a file.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace os {

class TLibrary
{
public:
    virtual ~TLibrary();
    virtual QString Path() const = 0;
    // The export's address, nullptr when the library has none of that name.
    virtual QFunctionPointer Resolve(const QByteArray& AName) const = 0;

    template <typename F> F Function(const QByteArray& AName) const
    {
        return reinterpret_cast<F>(Resolve(AName));
    }
};

using TLibraryLoader = std::function<std::unique_ptr<TLibrary>(const QString& APath)>;

// Loads the library at APath through the current loader; nullptr when it cannot.
std::unique_ptr<TLibrary> OpenLibrary(const QString& APath);
// Replaces the loader; an empty one restores the system's.
void SetLibraryLoader(TLibraryLoader ALoader);
// The system's loader, for a replacement that hands some paths on.
std::unique_ptr<TLibrary> OpenSystemLibrary(const QString& APath);

} // namespace os
