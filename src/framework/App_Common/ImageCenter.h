#pragma once
// A cache of whole pictures by file name (names compared ignoring case). A file that is
// missing or unreadable is cached as nil and never read again.

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <memory>

class TImageCenter
{
public:
    explicit TImageCenter(const QString& imagePath);
    ~TImageCenter();
    TImageCenter(const TImageCenter&) = delete;
    TImageCenter& operator=(const TImageCenter&) = delete;

    QString ImagePath() const { return m_imagePath; }
    // The picture from ImagePath + name (the name includes its extension); nullptr when the
    // file is missing or cannot be read. The cache owns it.
    const QImage* Get(const QString& imageName);
    // The picture as a pixmap; a null pixmap when Get gives nullptr (needs a GUI application).
    QPixmap GetBitmap(const QString& imageName);

private:
    QString m_imagePath;
    QHash<QString, std::shared_ptr<QImage>> m_pictures; // case-folded name -> picture or nullptr
};
