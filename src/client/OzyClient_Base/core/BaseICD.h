#pragma once
// The diagnosis catalogue (ICD-10, "D_ICD10") and the operation catalogue (ICD-9-CM-3,
// "D_Operation") of OzyService_Dict: tables of thousands of rows that are searched on the server
// as the user types, never fetched whole.
//
// Their server tables declare the parameter "FilterText" and "FilterFromServer=True", so a view's
// filter edit runs the server filter inherited from TCustomData: the typed text goes to the server
// as "FilterText" and the data is refreshed, one request per typed change; a text shorter than the
// table's "FilterMinLen" (when it declares one) sends nothing, and an empty text lists the first
// rows again. The server answers the rows whose code or pinyin code begins with the text or whose
// name contains it, at most 200, in code order.

#include "framework/App_DAModel/CustomData.h"

class TcdBaseICD10 : public TCustomData
{
    Q_OBJECT
public:
    using TCustomData::TCustomData;
};

class TcdBaseICD9 : public TCustomData
{
    Q_OBJECT
public:
    using TCustomData::TCustomData;
};
