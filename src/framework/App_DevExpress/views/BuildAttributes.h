#pragma once
// Readers of the view builder's table and field attributes, shared by the builders of each
// view kind. A present attribute that does not read keeps the given fallback.

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"

#include "platform/dataaccess/DAAttributes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/dbeditors/EditDelegate.h"

#include <QString>

#include <functional>
#include <vector>

struct TcxGridOptionsData;
struct TcxGridOptionsView;

namespace buildattr {

inline void LogLine(const QString& text, TLogType type)
{
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(text, type, 0);
}

inline bool Has(const da::TDAAttributes& attributes, const QString& name)
{
    return attributes.IndexOfName(name) >= 0;
}

// A present attribute read as Boolean text; `fallback` when it is no Boolean text.
inline void ReadBoolean(const da::TDAAttributes& attributes, const QString& name, bool fallback, bool& target)
{
    if (!Has(attributes, name))
        return;
    bool value = fallback;
    if (!rtl::TryStrToBool(attributes.Values(name).trimmed(), value))
        value = fallback;
    target = value;
}

// ---- The view attributes every builder reads ----

// How an attribute's text reads.
enum class TAttributeType {
    atBoolean,         // Boolean text
    atInteger,         // a whole number
    atShowEditButtons, // gsebNever, gsebForFocusedRecord or gsebAlways
    atPicture,         // an image name below the image folder
};

// Where a builder wants the table's view attributes: each builder points the members at its
// own view's settings. A null member is an attribute that kind of view does not take.
struct TViewSettings
{
    bool* Editing = nullptr;
    bool* Deleting = nullptr;
    bool* Inserting = nullptr;
    bool* GroupByBox = nullptr;
    TcxGridShowEditButtons* ShowEditButtons = nullptr;
    int* IndicatorWidth = nullptr;
    int* DataRowHeight = nullptr;
    bool* CellAutoHeight = nullptr;
    bool* Footer = nullptr;
    bool* ColumnAutoWidth = nullptr;
    bool* MultiSelect = nullptr;
    bool* ColumnSorting = nullptr;
    // "RowLayout": 1 lays a card's rows out vertically, any other number horizontally.
    std::function<void(int rowLayout)> RowLayout;
    int* CardWidth = nullptr;
    int* CardBorderWidth = nullptr;
    int* SeparatorWidth = nullptr;
    int* CaptionWidth = nullptr;
    // Edit forms: the editors' width and whether each field starts a row.
    int* FormControlWidth = nullptr;
    bool* DefaultBeginsLayer = nullptr;
    // "BackgroundBitmaps": the image name; the callee loads (and logs) it.
    std::function<void(const QString& imageName, const QString& logText)> BackgroundBitmap;
};

// A view attribute: its name, how it reads, the value a present attribute takes when its
// text does not read, and where it goes. An absent attribute leaves the setting alone.
struct TAttributeDescriptor
{
    QLatin1String Name;
    TAttributeType Type;
    int Default;
    // Gives the read value (a number, Boolean 0/1 or the TcxGridShowEditButtons value; the
    // text for pictures) to the builder's setting, when the builder has one.
    void (*Set)(TViewSettings& settings, int value, const QString& text, const QString& logText);
};

// Every view attribute of the table, table and banded views, card views, tree lists and edit
// forms, in the order they are applied.
const std::vector<TAttributeDescriptor>& ViewAttributes();

// Reads each present attribute of the table into the settings the builder gave. `logText`
// names the builder in log lines ("(BuildTableView)").
// The settings a table and a banded view share: their data and view options and the multi-select
// flag. The caller adds what only its view has.
TViewSettings GridViewSettings(TcxGridOptionsData& data, TcxGridOptionsView& view, bool& multiSelect);

void ApplyViewAttributes(const da::TDAAttributes& attributes, TViewSettings& settings,
                         const QString& logText);

} // namespace buildattr
