// Pictures for scripts: TPicture, TGraphic, TBitmap, TBitmap32 and TdxGPImage all stand over a
// QImage the handle owns (TImage's picture belongs to its control); TImage shows one.
#include "framework/ScriptBindings/Controls/views/BindingSupport.h"
#include "framework/ScriptBindings/Controls/views/PlatformWidgets.h"
#include "framework/ScriptBindings/Controls/views/ScriptControls.h"
#include "framework/ScriptBindings/Controls/views/WidgetBindings.h"
#include "platform/pascal/HostBind.h"
#include "platform/scripting/ScriptOwnership.h"

#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <typeindex>

namespace scripting::detail {

using pascal::HostCall;
using pascal::Value;

namespace {

// Converts the call's self handle to the QImage it stands over, through the program's registry. A
// nil handle raises an access violation, as a Pascal nil dereference would, so every member below
// can use the result without checking it.
QImage* ImageSelf(HostCall& hc)
{
    auto* image = pascal::HostConv<QImage*>::From(hc.self, hc.program->GetRegistry());
    if (!image)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    return image;
}

// Only a picture owned by a TImage has someone to tell; its control relayouts and repaints. For a
// free-standing picture nothing happens.
void Changed(const QImage* image)
{
    if (TScriptImage* owner = TScriptImage::OwnerOf(image))
        owner->PictureChanged();
}

// The size a script gave a picture that has no pixels yet (Width set before Height): Qt has
// no image with one side zero.
QHash<const QImage*, QSize>& PendingSizes()
{
    // Keyed by image address. An entry goes away when the picture gets real pixels (Resize,
    // LoadFromFile) or is freed through DestroyImage.
    static QHash<const QImage*, QSize> sizes;
    return sizes;
}

// A null image reads its pending size, or 0×0 if none was stored, so Width reads back what the
// script set even though the QImage holds nothing. Example: Width := 10 on an empty bitmap stores
// 10×0, and Width then reads 10.
QSize SizeOf(const QImage* image)
{
    return image->isNull() ? PendingSizes().value(image, QSize(0, 0)) : image->size();
}

// The class library keeps a bitmap's pixels when it is resized; new pixels are white.
void Resize(QImage* image, int width, int height)
{
    // A negative side is rejected before anything is touched, so the picture stays as it was.
    if (width < 0 || height < 0)
        throw rtl::EInvalidOperation(QStringLiteral("A picture cannot have a negative size"));
    // Either side zero drops the pixels and remembers the request. Width := 10 then Height := 20
    // goes to 10×0 pending, then to a real 10×20 image, because Height's setter reads width 10
    // through SizeOf.
    if (width == 0 || height == 0) {
        *image = QImage();
        PendingSizes().insert(image, QSize(width, height));
        Changed(image);
        return;
    }
    // The image is about to get real pixels, so a pending size no longer applies.
    PendingSizes().remove(image);
    // The new image keeps the old pixel format, or uses ARGB32 when there were no pixels. It is
    // filled white and the old pixels are drawn at the top-left, cropped when shrinking. Example:
    // 4×4 to 6×2 keeps the top two old rows, and columns 4–5 are white.
    QImage resized(width, height, image->isNull() ? QImage::Format_ARGB32 : image->format());
    resized.fill(Qt::white);
    if (!image->isNull()) {
        QPainter p(&resized);
        p.drawImage(QPoint(0, 0), *image);
    }
    *image = resized;
    Changed(image);
}

bool IsPictureHandle(const Value& v, pascal::Registry& reg)
{
    // Accepts only a non-nil host handle whose class derives from one of the three classes this
    // file treats as standing over a QImage.
    if (v.kind != pascal::ValueKind::Host || !v.box)
        return false;
    const pascal::ClassInfo* cls = v.Host()->cls;
    for (const char* root : {"TPicture", "TGraphic", "TBitmap32"})
        if (cls->inheritsFrom(reg.FindClass(QLatin1String(root))))
            return true;
    return false;
}

void AddPictureMembers(pascal::Registry& reg, const QString& cls, bool resizable)
{
    PropertyWriter w(reg, cls);
    // LoadFromFile and SaveToFile exist on the class only when the registry grants full runtime
    // access.
    if (reg.RuntimeAccess() == pascal::TRuntimeAccess::Full)
        w.Method(QStringLiteral("procedure LoadFromFile(const FileName: string);"),
                 pascal::BindFunction([](HostCall& hc) {
                     QImage* image = ImageSelf(hc);
                     const QString file = hc.StringArg(0);
                     // A missing file is an open error, while a file Qt cannot decode is an
                     // invalid operation. The picture is replaced only after a successful load, so
                     // a failed load keeps the old pixels.
                     if (!QFileInfo::exists(file))
                         throw rtl::EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(file));
                     QImage loaded;
                     if (!loaded.load(file))
                         throw rtl::EInvalidOperation(
                             QStringLiteral("Unknown picture file format: %1").arg(file));
                     *image = loaded;
                     PendingSizes().remove(image);
                     Changed(image);
                     return Value();
                 }))
            .Method(QStringLiteral("procedure SaveToFile(const FileName: string);"),
                    pascal::BindFunction([](HostCall& hc) {
                        const QString file = hc.StringArg(0);
                        // No known suffix: a bitmap file, as the class library writes.
                        const QByteArray format =
                            QFileInfo(file).suffix().isEmpty() ? QByteArray("BMP") : QByteArray();
                        // A picture with no pixels cannot be saved and is reported like a failed
                        // write.
                        if (ImageSelf(hc)->isNull() ||
                            !ImageSelf(hc)->save(file, format.isEmpty() ? nullptr : format.constData()))
                            throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(file));
                        return Value();
                    }));
    // Copies the source's pixels (QImage assignment), so any picture class can take any other, and
    // a nil source clears the picture. `cls` is captured so the error names the target class. A
    // non-host source shows an empty class name.
    w.Method(
        QStringLiteral("procedure Assign(Source: TPersistent);"), pascal::BindFunction([cls](HostCall& hc) {
            pascal::Registry& r = hc.program->GetRegistry();
            QImage* image = ImageSelf(hc);
            const Value& source = hc.Arg(0);
            if (source.IsNilObject())
                *image = QImage();
            else if (IsPictureHandle(source, r))
                *image = *pascal::HostConv<QImage*>::From(const_cast<Value&>(source), r);
            else
                throw rtl::EConvertError(QStringLiteral("Cannot assign a %1 to a %2")
                                             .arg(source.Host() ? source.Host()->cls->name : QString(), cls));
            Changed(image);
            return Value();
        }));
    // TGraphic and TBitmap32 get writable sides that go through Resize, keeping the other side.
    // TPicture's sides are read only.
    if (resizable)
        w.ReadWrite(
             QStringLiteral("Width"), QStringLiteral("Integer"),
             pascal::BindFunction([](HostCall& hc) { return Value::Integer(SizeOf(ImageSelf(hc)).width()); }),
             pascal::BindFunction([](HostCall& hc) {
                 QImage* image = ImageSelf(hc);
                 // The other side comes from SizeOf, so a pending size counts when the image is
                 // empty.
                 Resize(image, int(hc.IntArg(0)), SizeOf(image).height());
                 return Value();
             }))
            .ReadWrite(QStringLiteral("Height"), QStringLiteral("Integer"),
                       pascal::BindFunction(
                           [](HostCall& hc) { return Value::Integer(SizeOf(ImageSelf(hc)).height()); }),
                       pascal::BindFunction([](HostCall& hc) {
                           QImage* image = ImageSelf(hc);
                           Resize(image, SizeOf(image).width(), int(hc.IntArg(0)));
                           return Value();
                       }));
    else
        w.ReadOnly(QStringLiteral("Width"), QStringLiteral("Integer"), pascal::BindFunction([](HostCall& hc) {
                       return Value::Integer(SizeOf(ImageSelf(hc)).width());
                   }))
            .ReadOnly(QStringLiteral("Height"), QStringLiteral("Integer"),
                      pascal::BindFunction(
                          [](HostCall& hc) { return Value::Integer(SizeOf(ImageSelf(hc)).height()); }));
}

void DestroyImage(void* p)
{
    // Destroy hook for picture handles. A TImage's picture lives inside its control, so freeing it
    // from a script is refused. Otherwise the pending size is dropped first, so a later image at
    // the same address does not inherit it.
    auto* image = static_cast<QImage*>(p);
    if (TScriptImage::OwnerOf(image))
        throw rtl::EInvalidOperation(QStringLiteral("A TImage's picture is freed with its control"));
    PendingSizes().remove(image);
    delete image;
}

pascal::HostFn NewImage()
{
    // Constructor shared by four classes: a new empty image, marked as script-created, wrapped as
    // hc.cls, the class Create was called on.
    return [](HostCall& hc) {
        auto* image = new QImage;
        MarkScriptCreated(image);
        return hc.program->GetRegistry().Wrap(image, hc.cls, false);
    };
}

} // namespace

void RegisterGraphics(pascal::Registry& reg)
{
    // Free on handles of these classes goes through DestroyImage.
    for (const char* name : {"TPicture", "TGraphic", "TBitmap32"}) {
        pascal::ClassInfo* cls = reg.FindClass(QLatin1String(name));
        cls->ops.destroy = ScriptFree(QLatin1String(name), DestroyImage);
    }
    // A QImage the host hands over unnamed is a bitmap.
    reg.SetClassType(reg.FindClass(QStringLiteral("TBitmap")), std::type_index(typeid(QImage)));

    // These four classes get a parameterless Create that makes their own empty image.
    for (const char* name : {"TPicture", "TBitmap", "TBitmap32", "TdxGPImage"})
        reg.ExtendClass(QLatin1String(name)).AddMethod(QStringLiteral("constructor Create;"), NewImage());
    AddPictureMembers(reg, QStringLiteral("TPicture"), false);
    AddPictureMembers(reg, QStringLiteral("TGraphic"), true);
    AddPictureMembers(reg, QStringLiteral("TBitmap32"), true);
    // Makes a second handle over the same QImage under another class. TPicture.Bitmap and
    // TPicture.Graphic both come back as TBitmap and share pixels with the picture, so resizing
    // one resizes the other.
    auto sameImageAs = [](const char* cls) {
        return [cls](HostCall& hc) {
            pascal::Registry& r = hc.program->GetRegistry();
            return r.Wrap(ImageSelf(hc), r.FindClass(QLatin1String(cls)), false);
        };
    };
    PropertyWriter(reg, QStringLiteral("TPicture"))
        .ReadOnly(QStringLiteral("Bitmap"), QStringLiteral("TBitmap"), sameImageAs("TBitmap"))
        .ReadOnly(QStringLiteral("Graphic"), QStringLiteral("TGraphic"), sameImageAs("TBitmap"));

    reg.BeginNamespace(QStringLiteral("ExtCtrls"));
    // The getter hands out a handle to the control's own picture, which DestroyImage refuses to
    // free. The setter copies the source's pixels into that picture rather than keeping the source
    // handle; nil clears it. Either way, the control then relayouts.
    PropertyWriter(reg, QStringLiteral("TImage"))
        .ReadWrite(
            QStringLiteral("Picture"), QStringLiteral("TPicture"), pascal::BindFunction([](HostCall& hc) {
                pascal::Registry& r = hc.program->GetRegistry();
                auto* image = As<TScriptImage>(SelfObject(hc), "TImage");
                return r.Wrap(image->Picture(), r.FindClass(QStringLiteral("TPicture")), false);
            }),
            pascal::BindFunction([](HostCall& hc) {
                pascal::Registry& r = hc.program->GetRegistry();
                auto* image = As<TScriptImage>(SelfObject(hc), "TImage");
                const Value& source = hc.Arg(0);
                if (source.IsNilObject())
                    *image->Picture() = QImage();
                else if (IsPictureHandle(source, r))
                    *image->Picture() = *pascal::HostConv<QImage*>::From(const_cast<Value&>(source), r);
                else
                    throw rtl::EConvertError(QStringLiteral("A TImage's picture must be a picture"));
                image->PictureChanged();
                return Value();
            }));
}

} // namespace scripting::detail
