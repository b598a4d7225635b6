/*
 * Loads whole pictures on first request and caches them by case-folded name, nullptr entries
 * included, so each name is read from disk at most once.
 */
#include "framework/App_Common/ImageCenter.h"

#include "framework/App_Common/ImageFiles.h"

#include <QGuiApplication>

TImageCenter::TImageCenter(const QString& imagePath) : m_imagePath(imagePath) {}

TImageCenter::~TImageCenter() = default;

const QImage* TImageCenter::Get(const QString& imageName)
{
    const QString key = imageName.toCaseFolded();
    auto it = m_pictures.constFind(key);
    if (it != m_pictures.constEnd())
        return it->get();
    // The picture sits on the heap behind a shared pointer, so the returned pointer stays valid
    // while the cache lives, even when later inserts rehash the table.
    std::shared_ptr<QImage> picture;
    const QString fileName = ExistingImageFile(m_imagePath + imageName);
    if (!fileName.isEmpty()) {
        auto image = std::make_shared<QImage>(fileName);
        if (!image->isNull())
            picture = std::move(image);
    }
    m_pictures.insert(key, picture);
    return picture.get();
}

QPixmap TImageCenter::GetBitmap(const QString& imageName)
{
    const QImage* image = Get(imageName);
    if (!image || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    return QPixmap::fromImage(*image);
}
