#pragma once
// The insurance mapping of charge items: the mappings of one item ("GYB_Base_FeeMapping") and the
// insurance catalogue ("Pro_Base_FeeGYB") with the two settings the item views make on it.

#include "client/OzyClient_Classes/OzyClient_Classes.h"

// The mappings of the current charge item: opening lists the rows whose "FeeID" is the master
// key (none while there is no master row). A mapping with "MapSign" other than 0 was uploaded
// and cannot be edited; "停用" still stops it.
class TcdBaseItemYB : public TOzyData
{
    Q_OBJECT
public:
    using TOzyData::TOzyData;

    bool CanEdit() override;
    void Open() override;

    // Whether the current mapping may be stopped: there is one and its "StopSign" is not set.
    bool CanStop();
    // Sets "StopSign" to 1 on the current mapping and saves it.
    void StopMapping();
};

// The insurance catalogue, searched through the inherited server filter: one request per typed
// change, none for a text shorter than "FilterMinLen".
class TcdBaseFeeGYB : public TCustomData
{
    Q_OBJECT
public:
    using TCustomData::TCustomData;
};

// Parameter "FilterSign" := AFeeSign (1 drugs, 2 treatments), "FilterText" emptied, data closed.
void SetFeeGYBFilterSign(TCustomData* AData, const rtl::Variant& AFeeSign);
// Parameter "StatTypeID" := AStatTypeID, "FilterText" emptied, data closed.
void SetFeeGYBStatType(TCustomData* AData, const rtl::Variant& AStatTypeID);
