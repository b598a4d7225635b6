/*
 * Linear lookups into a band layout: the place of a column by pointer and of a band by index, each
 * giving the first match, or null when nothing is placed.
 */
#include "platform/widgets/tableview/BandedTableHost.h"

// ---- TcxGridBandLayout ------------------------------------------------------------------

const TcxGridColumnPlace* TcxGridBandLayout::PlaceOf(const TcxGridColumn* column) const
{
    for (const TcxGridColumnPlace& place : Columns)
        if (place.Column == column)
            return &place;
    return nullptr;
}

const TcxGridBandPlace* TcxGridBandLayout::BandPlaceOf(int bandIndex) const
{
    for (const TcxGridBandPlace& place : Bands)
        if (place.BandIndex == bandIndex)
            return &place;
    return nullptr;
}
