#pragma once
// The base-data module's data classes for statistic types, charge items and the chargeable-item
// searches, and the two settings the outpatient doctor station makes on a search.

#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include <memory>

// Statistic types: "StatTypeID" is coded two characters per level. A calculated, hidden, read-only
// text field "ParentID" ("上级ID", size 8) comes first and holds the ID without its last level.
// Posting an empty or odd-length ID raises "科目ID必须按2位一级进行编码", the row kept in edit.
class TcdBaseStatType : public TOzyData
{
    Q_OBJECT
public:
    using TOzyData::TOzyData;

    // "0102" -> "01"; "01" -> ""; an ID shorter than two characters has no parent.
    static QString ParentIDOf(const QString& AStatTypeID);

    void ApplyTableAttributes() override;
    void TableBeforePost(da::TDADataTable* ATable) override;
    void TableCalcFields(da::TDADataTable* ATable) override;
};

// Charge items (drugs "FeeSign" 1, treatments 2) on a logical table of OzyService_Base.
// "StatTypeID" is hidden and followed by the calculated look-ups "StTypeID1" to "StTypeID3" (its
// first 2, 4 and 6 characters, empty when it is shorter) that pick a statistic type. When the
// table has "AddRatio", a change of "InPrice", "AddRatio", "CRatio" or "HRatio" in the edited
// row derives the selling prices (UpdatePrices).
class TcdBaseItemInfo : public TOzyData
{
    Q_OBJECT
public:
    TcdBaseItemInfo(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                    const QString& ALogicalName);
    ~TcdBaseItemInfo() override;

    // The first ALevel * 2 characters of AStatTypeID, empty when it is shorter.
    static QString StatTypeLevel(const QString& AStatTypeID, int ALevel);
    // The condition of the active items of a sign: drugs not stopped ("7"), treatments not
    // stopped ("3"); other signs have no stop code.
    static QString StopCodeOf(int AFeeSign);

    // Opens the items of AFeeSign, all of them or only the active ones, and remembers the sign
    // so that every posted row gets it.
    void OpenItems(int AFeeSign, bool AActiveOnly);
    int FeeSign() const { return m_feeSign; }
    bool ShowsAll() const { return m_showAll; }
    // Whether the price hooks are on (the table has "AddRatio").
    bool PricesHooked() const { return m_priceLink != nullptr; }

    // Price, CPrice and HPrice of the current row from its InPrice and AddRatio through the
    // shared price routine; a ratio not above 0 becomes 1. Only changed values are written.
    void UpdatePrices();

    void ApplyTableAttributes() override;
    void TableBeforePost(da::TDADataTable* ATable) override;
    void TableCalcFields(da::TDADataTable* ATable) override;

private:
    class TPriceLink;
    friend class TPriceLink;

    int m_feeSign = 0;
    bool m_showAll = false;
    std::unique_ptr<TPriceLink> m_priceLink;
};

// The outpatient chargeable items ("Pro_Clin_FeeItem"). Typing searches through the inherited
// server filter: one request per typed change, none for a text shorter than "FilterMinLen".
class TcdBaseClinFeeItem : public TCustomData
{
    Q_OBJECT
public:
    using TCustomData::TCustomData;
};

// The inpatient chargeable items ("Pro_Hosp_FeeItem"), searched as the outpatient ones.
class TcdBaseHospFeeItem : public TCustomData
{
    Q_OBJECT
public:
    using TCustomData::TCustomData;
};

// Sets the parameter "ClinID" of a chargeable-items search and closes it (the next open sends it).
void SetFeeItemClinID(TCustomData* AData, const rtl::Variant& AClinID);
// Sets the parameter "RecTypeID", empties "FilterText" and closes the search.
void SetFeeItemRecTypeID(TCustomData* AData, const rtl::Variant& ARecTypeID);
