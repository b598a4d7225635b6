#pragma once
// What the banded site and the band header ask of the banded view that hosts them, and the
// band layout they paint from. The parts sit below the banded view: they see it only through
// TcxGridBandedHost (its table side through TcxGridTableHost), and the view implements it.

#include "platform/widgets/tableview/GridTableHost.h"

#include <QRect>
#include <QString>

#include <vector>

class TcxGridBandHeader;
class TcxGridColumn;

// Hit code of a band caption (the table view's codes go up to 107).
constexpr int htBandHeader = 108;

// The computed places, in line units down and pixels across (band x from the left edge of
// the data area, fixed bands first).
struct TcxGridBandPlace
{
    int BandIndex = -1;
    int Left = 0;
    int Width = 0;
    int LineCount = 0; // lines its rows of columns take
    bool Fixed = false;
};

struct TcxGridColumnPlace
{
    TcxGridColumn* Column = nullptr;
    int BandIndex = -1;
    int Left = 0; // from the left edge of the data area
    int Width = 0;
    int Line = 0;
    int LineCount = 1;
    bool Fixed = false;
};

struct TcxGridBandLayout
{
    std::vector<TcxGridBandPlace> Bands;     // shown bands, left to right
    std::vector<TcxGridColumnPlace> Columns; // placed columns, band by band, row by row
    int LineCount = 1;                       // lines of one record (at least 1)
    int FixedWidth = 0;                      // width of the bands fixed at the left
    int TotalWidth = 0;

    const TcxGridColumnPlace* PlaceOf(const TcxGridColumn* column) const;
    const TcxGridBandPlace* BandPlaceOf(int bandIndex) const;
};

struct TcxGridBandedOptionsView
{
    bool BandHeaders = true;
};

struct TcxGridBandedOptionsCustomize
{
    bool BandsQuickCustomization = false;
};

class TcxGridBandedHost
{
public:
    virtual ~TcxGridBandedHost() = default;

    // The same view as a table view.
    virtual TcxGridTableHost* TableHost() = 0;
    virtual TcxGridBandedOptionsView& BandedOptionsView() = 0;
    // The places as they are now.
    virtual const TcxGridBandLayout& Layout() const = 0;
    // The cell of a placed column in a record, in the site viewport's coordinates.
    virtual QRect CellRect(const TcxGridColumnPlace& place, int recordTop, int recordHeight) const = 0;
    virtual int HorizontalOffset() const = 0;
    virtual TcxGridBandHeader* BandHeader() const = 0;
    // Empty for an index that names no band.
    virtual QString BandCaption(int bandIndex) const = 0;
};
