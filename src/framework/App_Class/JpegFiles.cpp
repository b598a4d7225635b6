/*
 * Writes a QImage as a JPEG through QImageWriter at the given quality, raising EFCreateError for a
 * null image or a failed write, then stamps the resolution into the file when both values exceed
 * 72.
 */
#include "framework/App_Class/JpegFiles.h"

#include "framework/App_Function/FunctionFiles.h"

#include "platform/rtl/Exceptions.h"

#include <QImageWriter>

#include <algorithm>

void Bitmap32ToJpg(const QImage& ABitmap32, const QString& AFileName, int AQuality, int AHorzRes,
                   int AVertRes)
{
    QImageWriter writer(AFileName, "jpeg");
    writer.setQuality(AQuality);
    if (ABitmap32.isNull() || !writer.write(ABitmap32.convertToFormat(QImage::Format_RGB32)))
        throw rtl::EFCreateError(
            QStringLiteral("无法保存 JPEG 文件 %1: %2").arg(AFileName, writer.errorString()));
    // Each value is capped at 65535 before the quint16 cast so it cannot wrap: 70000 is written as
    // 65535.
    if (AHorzRes > 72 && AVertRes > 72)
        SetJpgResolution(AFileName, quint16(std::min(AHorzRes, 65535)), quint16(std::min(AVertRes, 65535)));
}
