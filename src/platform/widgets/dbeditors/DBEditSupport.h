#pragma once
// What the data-aware editors, grid cells and card rows share apart from any editor widget:
// the display text of a value under an editor's properties, the pictures of image combo boxes
// and button glyphs, hyperlink checks, and the value helpers the editor families use.

#include "platform/rtl/Variant.h"
#include "platform/widgets/dbeditors/EditProperties.h"

#include <QString>
#include <functional>

class QIcon;

namespace da {
class TDAField;
} // namespace da

// Pictures of image combo boxes and button glyphs by image name (the application's small
// image list); a null icon when there is none. Set once by the application.
using TcxImageResolver = std::function<QIcon(const QString& imageName)>;
void SetEditImageResolver(TcxImageResolver resolver);
QIcon EditImage(const QString& imageName);

// The text a value of a field shows with an editor's properties outside a focused editor:
// grid cells, footers and exports use it too. Password texts give a fixed mask.
QString EditDisplayText(const TcxCustomEditProperties* properties, const da::TDAField* field,
                        const rtl::Variant& value);

// Hyperlinks: only http, https and mailto addresses are opened; an address without a
// scheme is taken as http. The opener can be replaced (tests, kiosks).
bool IsSafeHyperLink(const QString& address, QString* normalized = nullptr);
using THyperLinkOpener = std::function<void(const QString& url)>;
void SetHyperLinkOpener(THyperLinkOpener opener);
bool OpenHyperLink(const QString& address);

// Internal to the editor families.
namespace dbedit {
// Values compared as the editors compare them: unlike kinds by their texts.
bool SameValue(const rtl::Variant& a, const rtl::Variant& b);
// A state text of exactly `count` characters: missing states are "0".
QString NormalizedStates(const QString& states, qsizetype count);
} // namespace dbedit
