/*
 * Keeps fixed-size image lists in which pixels of one key colour are made transparent, and fills a
 * pair of them from image files on demand. TFileImageList::IndexOf looks a name up in a
 * case-folded cache and otherwise calls LoadImage. LoadImage finds the file, adds the picture to
 * the normal list and a greyed copy to the disabled list, so both lists share indexes. Icons are
 * built only when a GUI application exists.
 */
#include "framework/App_Common/FileImageList.h"

#include "framework/App_Common/ImageFiles.h"

#include <QGuiApplication>
#include <QPixmap>

namespace {

// QPixmap needs a QGuiApplication, so a plain core application gets null icons instead of a
// failure.
bool HaveGui()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QImage ApplyTransparent(QImage image, QRgb transparent)
{
    // After conversion to straight ARGB32 the key is compared against full ARGB values, and the
    // RGB kept under alpha 0 stays as it is because the format is not premultiplied.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == transparent)
                line[x] = qRgba(qRed(transparent), qGreen(transparent), qBlue(transparent), 0);
    }
    return image;
}

} // namespace

void TImageList::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

int TImageList::Add(const QImage& image, QRgb transparent)
{
    QImage img = image;
    // Scaling ignores aspect ratio, so a 32x24 picture in a 16x16 list is squeezed to 16x16; the
    // returned index is the new last slot.
    if (img.width() != m_width || img.height() != m_height)
        img = img.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_images.push_back(ApplyTransparent(img, transparent));
    return Count() - 1;
}

QIcon TImageList::Icon(int index) const
{
    if (index < 0 || index >= Count() || !HaveGui())
        return {};
    return QIcon(QPixmap::fromImage(Image(index)));
}

TFileImageList::TFileImageList(QObject* owner, const QString& imagePath, const QString& imageNamePostfix,
                               const QString& defaultImageName, int imageWidth, int imageHeight)
    : QObject(owner), m_imagePath(imagePath), m_postfix(imageNamePostfix)
{
    m_imageList.SetSize(imageWidth, imageHeight);
    m_disabledImages.SetSize(imageWidth, imageHeight);
    // Loading the default image here can still resize both lists, since the first picture loaded
    // into an empty list sets their size.
    m_defaultIndex = IndexOf(defaultImageName);
}

int TFileImageList::IndexOf(const QString& imageName)
{
    // Failed loads are cached as -1 too, so a missing file is searched for only once per name,
    // whatever the letter case used later.
    const QString key = imageName.toCaseFolded();
    auto it = m_imageNames.constFind(key);
    if (it != m_imageNames.constEnd())
        return *it;
    const int index = LoadImage(imageName);
    m_imageNames.insert(key, index);
    return index;
}

int TFileImageList::LoadImage(const QString& imageName)
{
    const QString base = m_imagePath + imageName + m_postfix;
    QString fileName;
    for (const char* ext : {".bmp", ".png", ".ico"}) {
        fileName = ExistingImageFile(base + QLatin1String(ext));
        if (!fileName.isEmpty())
            break;
    }
    if (fileName.isEmpty())
        return -1;
    QImage picture(fileName);
    if (picture.isNull())
        return -1;
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    // The first picture loaded decides the size of both lists and overrides the size given to the
    // constructor.
    if (m_imageList.Count() == 0) {
        m_imageList.SetSize(picture.width(), picture.height());
        m_disabledImages.SetSize(picture.width(), picture.height());
    }
    const QRgb transparent = picture.pixel(0, 0);
    const int index = m_imageList.Add(picture, transparent);

    // Scaled before greying so that the disabled list's Add does not rescale it; MakeDisabled
    // leaves the top-left colour untouched, so that pixel again serves as the transparent key.
    QImage sized = picture;
    if (sized.size() != QSize(m_imageList.Width(), m_imageList.Height()))
        sized = sized.scaled(m_imageList.Width(), m_imageList.Height(), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    const QImage disabled = MakeDisabled(sized);
    m_disabledImages.Add(disabled, disabled.pixel(0, 0));
    return index;
}

QImage TFileImageList::MakeDisabled(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    const QRgb transparent = out.pixel(0, 0);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            if (p == transparent)
                continue;
            // Greys are lightened into 127..255: black gives (0 + 765) / 6 = 127, white gives (765
            // + 765) / 6 = 255.
            const int g = (qRed(p) + qGreen(p) + qBlue(p) + 765) / 6;
            line[x] = qRgba(g, g, g, qAlpha(p));
        }
    }
    return out;
}

QIcon TFileImageList::Icon(int index) const
{
    if (index < 0 || index >= m_imageList.Count() || !HaveGui())
        return {};
    QIcon icon(QPixmap::fromImage(m_imageList.Image(index)));
    if (index < m_disabledImages.Count())
        icon.addPixmap(QPixmap::fromImage(m_disabledImages.Image(index)), QIcon::Disabled);
    return icon;
}
