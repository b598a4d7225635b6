#pragma once
// Image lists filled from files on first use: an image name maps to an index in
// ImageList() and, in grey, in DisabledImages(). Files are <path><name><postfix> with
// ".bmp", ".png" or ".ico", tried in that order. A missing or unreadable file maps the
// name to -1, and the name is never looked for again.

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>

#include <vector>

class TImageList
{
public:
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetSize(int width, int height);
    int Count() const { return int(m_images.size()); }
    const QImage& Image(int index) const { return m_images.at(size_t(index)); }
    // Pixels of `transparent` become fully transparent; the image is fitted to the list's size.
    int Add(const QImage& image, QRgb transparent);
    QIcon Icon(int index) const; // needs a GUI application; a null icon for a bad index

private:
    int m_width = 16;
    int m_height = 16;
    std::vector<QImage> m_images;
};

class TFileImageList : public QObject
{
    Q_OBJECT
public:
    TFileImageList(QObject* owner, const QString& imagePath, const QString& imageNamePostfix,
                   const QString& defaultImageName, int imageWidth, int imageHeight);

    int IndexOf(const QString& imageName);

    TImageList& ImageList() { return m_imageList; }
    TImageList& DisabledImages() { return m_disabledImages; }
    // The image at index with its grey copy as the disabled mode.
    QIcon Icon(int index) const;
    QIcon DisabledIcon(int index) const { return m_disabledImages.Icon(index); }

    QString ImagePath() const { return m_imagePath; }
    QString ImageNamePostfix() const { return m_postfix; }
    int DefaultIndex() const { return m_defaultIndex; }
    // Names asked for so far, with their index (-1 for names without a usable file).
    const QHash<QString, int>& ImageNames() const { return m_imageNames; }

    // The disabled copy: the top-left colour stays transparent, every other pixel becomes
    // the grey (R + G + B + 765) div 6.
    static QImage MakeDisabled(const QImage& image);

private:
    int LoadImage(const QString& imageName);

    TImageList m_imageList;
    TImageList m_disabledImages;
    QString m_imagePath;
    QString m_postfix;
    QHash<QString, int> m_imageNames; // keyed by the case-folded name
    int m_defaultIndex = -1;
};
