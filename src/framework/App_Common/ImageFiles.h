#pragma once
// Picture names are written as on Windows: "misc\key.png", "Dict". On Linux a backslash is
// no separator and file names are case-sensitive, so the image code finds its files here.

#include <QString>

// The existing file that path names, with "\" taken as a folder separator and, when the
// exact name does not exist, each part matched ignoring letter case; empty when none exists.
QString ExistingImageFile(const QString& path);
