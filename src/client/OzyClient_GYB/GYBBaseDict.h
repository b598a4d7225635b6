#pragma once
// The platform's whole code table as one dictionary ("d_base_dict"): every code of every type,
// searched on the server by the typed text (a type or code prefix, or a part of the name).

#include "client/OzyClient_GYB/GYBCore.h"

class TcdGYBBaseDict : public TGYBData
{
    Q_OBJECT
public:
    using TGYBData::TGYBData;

    // Parameter "FilterText" := AFilterText as typed (an empty text lists every code), then the
    // rows are read again.
    void DoServerFilter(const QString& AFilterText) override;
};
