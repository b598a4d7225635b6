#pragma once
// Picture resolution, measures, temporary files and folder deletion.

#include <QString>

// Density of a JPEG picture from its JFIF segment (looked for in the first 50 bytes):
// dots per inch (dots per centimetre are converted, rounded down); 200 and 200 when the
// file has no JFIF segment there. The file is opened read-only; EFOpenError when it cannot
// be opened.
void GetJpgResolution(const QString& JPGFile, quint16& HorzRes, quint16& VertRes);
// Writes dots per inch and the two densities into the JFIF segment in place; a file
// without one is left unchanged. EFOpenError when it cannot be opened for writing.
void SetJpgResolution(const QString& JPGFile, quint16 dpix, quint16 dpiy);

double Inch2Cm(double Inch);
double Cm2Inch(double Cm);

// The system's temporary folder with a trailing '/'.
QString GetTempDirectory();
// A new, empty file "<first three characters of the prefix><hex number>.tmp" in the
// temporary folder (or ATempPath); returns its full path. EFCreateError when none can be made.
QString GetTempFile(const QString& APrefix);
QString GetTempFile(const QString& ATempPath, const QString& APrefix);

// Deletes the folder (or the files and folders matched by a wildcard name in its last part)
// with everything in it, permanently, without following symbolic links. Returns 0, or the
// system's error code: EINVAL for an empty path, the file-system root or a wildcard in a
// folder part, ENOENT when nothing matches.
int DelDirectory(const QString& Source);
