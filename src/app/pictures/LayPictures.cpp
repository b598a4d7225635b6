// Lays the program's pictures into an installation's image folder from the icon theme,
// as pictures.csv maps them: ozy-lay-pictures <table> <theme folder> <image folder>.
// Run by the build; any row whose icon is missing fails it, so the table stays true.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

namespace {

// Reads a CSV table line by line and writes each picture it names from an icon theme folder into
// an image folder, counting every failure instead of stopping at the first. main checks the
// arguments, skips blank lines, "#" lines and the first remaining line as the header, splits each
// row into name, kind, size and icon, and hands the row to the Layer method for that kind. Layer
// holds both folder roots and the error count. Its methods read through ReadPng or ReadScaled,
// write through Target and Save, and report every problem through Fail. The process exits with 1
// when the count is above zero.
struct Layer
{
    QString themePath;
    QString imagePath;
    // Raised only by Fail. Later rows are still processed, but main returns 1 if this is non-zero,
    // so a single bad row fails the whole run.
    int errors = 0;

    void Fail(const QString& text)
    {
        std::fprintf(stderr, "ozy-lay-pictures: %s\n", qPrintable(text));
        ++errors;
    }

    // Backslashes become slashes, so a relative name "a\b.png" lands at imagePath/a/b.png. The
    // parent folders are created before the path is returned, so Save does not have to create
    // them.
    QString Target(const QString& relative) const
    {
        const QString path =
            imagePath + QLatin1Char('/') + QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/'));
        QDir().mkpath(QFileInfo(path).absolutePath());
        return path;
    }

    // With a null format, QImageWriter picks the format from the file suffix. Cursor passes "ico"
    // explicitly, so its output is ICO whatever the table's name ends in.
    void Save(const QImage& image, const QString& path, const char* format = nullptr)
    {
        QImageWriter writer(path, format);
        if (!writer.write(image))
            Fail(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()));
    }

    // Reads themePath/sizeFolder/icon.png, e.g. theme/16x16/edit.png. A missing or unreadable file
    // is reported and yields a null image, because converting a null image stays null. Callers
    // therefore only need to check isNull.
    QImage ReadPng(const QString& sizeFolder, const QString& icon)
    {
        const QString path =
            themePath + QLatin1Char('/') + sizeFolder + QLatin1Char('/') + icon + QStringLiteral(".png");
        QImage image(path);
        if (image.isNull())
            Fail(QStringLiteral("no icon %1").arg(path));
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    // The scalable form when the theme has one, else the largest bitmap, at side pixels.
    QImage ReadScaled(const QString& icon, int side)
    {
        // canRead is false when the file is absent or cannot be read as SVG. In that case, or when
        // reading fails, the 32x32 PNG below is used.
        QImageReader svg(themePath + QStringLiteral("/scalable/") + icon + QStringLiteral(".svg"));
        if (svg.canRead()) {
            // Setting the scaled size before read renders the vector form directly at side by
            // side, rather than enlarging a bitmap.
            svg.setScaledSize(QSize(side, side));
            QImage image = svg.read();
            if (!image.isNull())
                return image.convertToFormat(QImage::Format_ARGB32);
        }
        // KeepAspectRatio means a non-square bitmap ends up with only its longer edge equal to
        // side.
        const QImage image = ReadPng(QStringLiteral("32x32"), icon);
        return image.isNull() ? image
                              : image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void List(const QString& name, const QString& icon)
    {
        // Each size is read and written separately, so name "save" gives 16/save16.png and
        // 24/save24.png. A missing 24x24 icon fails only that copy.
        for (int size : {16, 24}) {
            const QImage image = ReadPng(QStringLiteral("%1x%1").arg(size), icon);
            if (!image.isNull())
                Save(image, Target(QStringLiteral("%1/%2%1.png").arg(QString::number(size), name)));
        }
    }

    // The name cell is the whole relative path, suffix included, so it also decides the written
    // format. side comes from the size cell through toInt.
    void Picture(const QString& name, const QString& icon, int side)
    {
        const QImage image = ReadScaled(icon, side);
        if (!image.isNull())
            Save(image, Target(name));
    }

    // Always taken from the 32x32 PNG and written under icon/ in ICO format.
    void Cursor(const QString& name, const QString& icon)
    {
        const QImage image = ReadPng(QStringLiteral("32x32"), icon);
        if (!image.isNull())
            Save(image, Target(QStringLiteral("icon/") + name), "ico");
    }

    // For a size of 800x600 the symbol is rendered at 300 px and drawn at x = 75 (height/8), y =
    // (600-300)/2 = 150, at 35% opacity over a vertical light-blue gradient.
    void Backdrop(const QString& name, const QString& icon, const QSize& size)
    {
        const QImage symbol = ReadScaled(icon, size.height() / 2);
        if (symbol.isNull())
            return;
        // A new QImage's pixels are uninitialised; the gradient fill below covers the whole rect
        // before the symbol is drawn.
        QImage image(size, QImage::Format_ARGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 0, size.height());
        gradient.setColorAt(0, QColor(0xf4, 0xf8, 0xfc));
        gradient.setColorAt(1, QColor(0xc9, 0xdc, 0xee));
        painter.fillRect(image.rect(), gradient);
        painter.setOpacity(0.35);
        painter.drawImage(size.height() / 8, (size.height() - symbol.height()) / 2, symbol);
        // The painter is ended before Save, so all drawing is finished when the image is written.
        painter.end();
        Save(image, Target(name));
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is constructed so the tool can run on a build machine with no
    // display, while still having the GUI-side image and SVG support.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The count includes the program name. Wrong usage exits with 2, unlike the 1 used for an
    // unreadable table or failed rows.
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: ozy-lay-pictures <table> <theme folder> <image folder>\n");
        return 2;
    }
    QFile table(args[1]);
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "ozy-lay-pictures: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    Layer layer{args[2], args[3]};
    QTextStream in(&table);
    // The first line that is neither blank nor a comment is skipped as the header, whatever it
    // holds.
    bool header = true;
    // Counts every physical line, skipped ones included, so error messages point at the file's own
    // line numbers.
    int line = 0;
    while (!in.atEnd()) {
        const QString text = in.readLine().trimmed();
        ++line;
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        if (header) { // name,kind,size,icon
            header = false;
            continue;
        }
        // A plain comma split with no quoting, so a cell cannot contain a comma. A row with any
        // other cell count is reported and skipped.
        const QStringList cells = text.split(QLatin1Char(','));
        if (cells.size() != 4) {
            layer.Fail(QStringLiteral("line %1: four cells expected").arg(line));
            continue;
        }
        const QString &name = cells[0], &kind = cells[1], &size = cells[2], &icon = cells[3];
        if (kind == QLatin1String("list")) {
            layer.List(name, icon);
        } else if (kind == QLatin1String("picture")) {
            layer.Picture(name, icon, size.toInt());
        } else if (kind == QLatin1String("cursor")) {
            layer.Cursor(name, icon);
        } else if (kind == QLatin1String("backdrop")) {
            // "800x600" gives 800 and 600. A missing part gives an empty string, which toInt turns
            // into 0.
            const QStringList wh = size.split(QLatin1Char('x'));
            layer.Backdrop(name, icon, QSize(wh.value(0).toInt(), wh.value(1).toInt()));
        } else {
            layer.Fail(QStringLiteral("line %1: unknown kind %2").arg(line).arg(kind));
        }
    }
    // Non-zero as soon as any row failed, even if every other picture was written.
    return layer.errors ? 1 : 0;
}
