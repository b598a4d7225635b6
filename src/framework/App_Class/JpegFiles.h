#pragma once
// Saving a 32-bit picture as JPEG with a given quality and, when asked, a resolution.

#include <QImage>
#include <QString>

// Writes ABitmap32 (alpha dropped) as a JPEG file of quality AQuality (0-100); then, when
// both AHorzRes and AVertRes are above 72, writes that resolution (dots per inch) into the
// file. EFCreateError when the file cannot be written.
void Bitmap32ToJpg(const QImage& ABitmap32, const QString& AFileName, int AQuality, int AHorzRes,
                   int AVertRes);
