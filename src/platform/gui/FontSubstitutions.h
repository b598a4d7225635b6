#pragma once
// The Windows font names that templates, forms and settings use, mapped onto installed fonts.
// Every program calls InstallFontSubstitutions once at start (after the application object
// exists), so that text is measured and drawn with the same faces everywhere.

#include <QString>
#include <QStringList>

namespace gui {

// Installs the substitutions for the process; calling it again does nothing.
void InstallFontSubstitutions();

// The installed families that stand in for a family name, best first (empty when the name
// has no entry in the table).
QStringList FontSubstitutesOf(const QString& family);

// The family to draw with where the text must be read back from the output (PDF). The
// CJK faces map the Kangxi radicals to the glyphs of the ideographs, so a PDF's text map
// would give 门 back as ⻔; this returns a private copy of the same face (same outlines
// and metrics) whose character map leaves the radicals out, registered on first use. Other
// families, and machines without the Noto CJK files, get the family unchanged.
QString TextExtractableFamily(const QString& family, bool bold);

} // namespace gui
