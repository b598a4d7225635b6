#include "platform/os/Library.h"

#include <QFileInfo>
#include <QLibrary>

namespace os {

TLibrary::~TLibrary() = default;

namespace {

class TSystemLibrary : public TLibrary
{
public:
    explicit TSystemLibrary(const QString& APath) : m_lib(APath) {}
    ~TSystemLibrary() override { m_lib.unload(); }

    bool Load() { return m_lib.load(); }
    QString Path() const override { return m_lib.fileName(); }
    QFunctionPointer Resolve(const QByteArray& AName) const override
    {
        // QLibrary::resolve is not const although it changes nothing the caller sees.
        return const_cast<QLibrary&>(m_lib).resolve(AName.constData());
    }

private:
    QLibrary m_lib;
};

TLibraryLoader& Loader()
{
    static TLibraryLoader loader;
    return loader;
}

} // namespace

std::unique_ptr<TLibrary> OpenSystemLibrary(const QString& APath)
{
    // QLibrary would also try name variants (prefix, suffix); a path names one file.
    if (APath.isEmpty() || !QFileInfo(APath).isFile())
        return nullptr;
    auto lib = std::make_unique<TSystemLibrary>(APath);
    if (!lib->Load())
        return nullptr;
    return lib;
}

std::unique_ptr<TLibrary> OpenLibrary(const QString& APath)
{
    if (const TLibraryLoader& loader = Loader())
        return loader(APath);
    return OpenSystemLibrary(APath);
}

void SetLibraryLoader(TLibraryLoader ALoader)
{
    Loader() = std::move(ALoader);
}

} // namespace os
