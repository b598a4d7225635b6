/*
 * Implements statistic types, whose IDs are coded two characters per level, and charge items. A
 * charge item shows the first three levels of its statistic type as calculated lookup fields and
 * re-derives its prices whenever a price input changes during an edit. TPriceLink watches the item
 * table, compares the four inputs with what it last saw, and calls UpdatePrices. UpdatePrices
 * passes seven price values to rtl::UpdateItemPrices and writes back the five that may change.
 * OpenItems builds the server filter from the fee sign and, optionally, a stop-sign test.
 * TableBeforePost forces the fee sign and recomputes prices when a ratio is zero or below.
 */
#include "client/OzyClient_Base/core/BaseItems.h"

#include "platform/dataaccess/DADataLink.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ItemPrices.h"

using namespace da;

namespace {

const QString StatTypeIDField = QStringLiteral("StatTypeID");

} // namespace

// Statistic types ---------------------------------------------------------------------------

QString TcdBaseStatType::ParentIDOf(const QString& AStatTypeID)
{
    // Drops the last level of two characters: "0102" gives "01", while "01" and "1" both give an
    // empty parent.
    return AStatTypeID.size() < 2 ? QString() : AStatTypeID.left(AStatTypeID.size() - 2);
}

void TcdBaseStatType::ApplyTableAttributes()
{
    TOzyData::ApplyTableAttributes();
    TDADataTable* t = Table();
    if (t->FindField(QStringLiteral("ParentID")))
        return;
    // The field is added once, at position 0, as a hidden read-only calculated string of 8
    // characters.
    TDAField* parent =
        t->InsertField(0, QStringLiteral("ParentID"), TDADataType::datString, 8, TFieldKind::fkCalculated);
    parent->SetDisplayLabel(QStringLiteral("上级ID"));
    parent->SetReadOnly(true);
    parent->SetVisible(false);
}

void TcdBaseStatType::TableBeforePost(TDADataTable* ATable)
{
    const QString id = ATable->FieldByName(StatTypeIDField)->AsString();
    // Runs before the base post, so an ID such as "010" is rejected and "0102" passes.
    if (id.isEmpty() || id.size() % 2 != 0)
        throw rtl::Exception(QStringLiteral("科目ID必须按2位一级进行编码"));
    TOzyData::TableBeforePost(ATable);
}

void TcdBaseStatType::TableCalcFields(TDADataTable* ATable)
{
    TOzyData::TableCalcFields(ATable);
    // Filled only when ApplyTableAttributes has added the field.
    if (TDAField* parent = ATable->FindField(QStringLiteral("ParentID")))
        parent->SetAsString(ParentIDOf(ATable->FieldByName(StatTypeIDField)->AsString()));
}

// Charge items ------------------------------------------------------------------------------

namespace {

// The fields whose change triggers re-derivation. CRatio and HRatio are also written by
// UpdatePrices, which is why the link takes a fresh baseline after each update.
const char* const PriceInputs[] = {"InPrice", "AddRatio", "CRatio", "HRatio"};

rtl::Currency CurrencyOf(TDADataTable* t, const QString& AName)
{
    const TDAField* f = t->FindField(AName);
    // A missing field or a null value reads as a default-constructed Currency, the same value
    // TableBeforePost compares ratios against.
    return f && !f->IsNull() ? f->AsCurrency() : rtl::Currency();
}

void SetIfChanged(TDADataTable* t, const QString& AName, rtl::Currency AValue)
{
    TDAField* f = t->FindField(AName);
    // Writes only when the field is null or the value differs, so an unchanged price causes no
    // field change.
    if (f && (f->IsNull() || f->AsCurrency() != AValue))
        f->SetAsCurrency(AValue);
}

} // namespace

// Watches the edited row: when one of the price inputs differs from what it held at the last
// look, the prices are derived again. The prices it writes change the row too; the guard keeps
// those changes from coming back here.
class TcdBaseItemInfo::TPriceLink : public TDADataLink
{
public:
    // The link registers itself on construction and unregisters on destruction. m_priceLink owns
    // it, so it lives exactly as long as the data object.
    explicit TPriceLink(TcdBaseItemInfo* AData) : m_data(AData) { m_data->Table()->AddLink(this); }
    ~TPriceLink() override { m_data->Table()->RemoveLink(this); }

    void DataEvent(TDataEvent AEvent, int) override
    {
        TDADataTable* t = m_data->Table();
        const bool editing = t->State() == TDatasetState::dsEdit || t->State() == TDatasetState::dsInsert;
        // Events caused by UpdatePrices' own field writes end here, so the update cannot recurse.
        if (m_updating)
            return;
        // A state change or a scroll resets the baseline: entering edit or insert records the
        // row's current inputs, and leaving clears them. The first edit is therefore compared
        // against the values the row started with.
        if (AEvent == TDataEvent::deStateChanged || AEvent == TDataEvent::deScrolled) {
            m_seen = editing ? Inputs() : QList<rtl::Variant>();
            return;
        }
        // Other event types, and changes made outside edit or insert, are ignored.
        if (AEvent != TDataEvent::deRecordChanged || !editing)
            return;
        const QList<rtl::Variant> now = Inputs();
        // A change to a field that is not a price input leaves the four values equal, so nothing
        // is recomputed.
        if (now == m_seen)
            return;
        m_updating = true;
        // On a failure the guard is lowered and the baseline refreshed before rethrowing, so the
        // link is never left stuck in its updating state.
        try {
            m_data->UpdatePrices();
        } catch (...) {
            m_updating = false;
            m_seen = Inputs();
            throw;
        }
        m_updating = false;
        // The baseline is taken after the update because UpdatePrices may have rewritten CRatio or
        // HRatio.
        m_seen = Inputs();
    }

private:
    QList<rtl::Variant> Inputs() const
    {
        QList<rtl::Variant> values;
        for (const char* name : PriceInputs)
            values << m_data->Table()->FieldByName(QString::fromLatin1(name))->Value();
        return values;
    }

    TcdBaseItemInfo* m_data;
    QList<rtl::Variant> m_seen;
    bool m_updating = false;
};

TcdBaseItemInfo::TcdBaseItemInfo(QObject* AOwner, TDataConnection* ADataConnection,
                                 const QString& AServiceName, const QString& ALogicalName)
    : TOzyData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

TcdBaseItemInfo::~TcdBaseItemInfo() = default;

QString TcdBaseItemInfo::StatTypeLevel(const QString& AStatTypeID, int ALevel)
{
    // Level n is the first 2n characters. For "010203", level 2 is "0102" and level 3 is "010203".
    // A shorter ID gives an empty string, e.g. "01" at level 2.
    const int n = ALevel * 2;
    return AStatTypeID.size() < n ? QString() : AStatTypeID.left(n);
}

QString TcdBaseItemInfo::StopCodeOf(int AFeeSign)
{
    // Fee sign 1 maps to stop code "7" and 2 to "3". Any other sign has no code, so OpenItems adds
    // no stop filter even when only active items are asked for.
    switch (AFeeSign) {
    case 1:
        return QStringLiteral("7");
    case 2:
        return QStringLiteral("3");
    default:
        return QString();
    }
}

void TcdBaseItemInfo::OpenItems(int AFeeSign, bool AActiveOnly)
{
    // Closed first so that Open below runs with the new where clause. The remembered fee sign is
    // what TableBeforePost later forces onto posted rows.
    Close();
    m_feeSign = AFeeSign;
    m_showAll = !AActiveOnly;
    TDADataTable* t = Table();
    // Resolves each name through FieldByName, so the expression uses the table's logical name and
    // the field's real name.
    auto field = [t](const QString& name) {
        const TDAField* f = t->FieldByName(name);
        return TDAWhereExpression::NewField(t->LogicalName(), f->Name());
    };
    TDAWhereExpressionPtr where =
        TDAWhereExpression::NewBinary(TDABinaryOperator::dboEqual, field(QStringLiteral("FeeSign")),
                                      TDAWhereExpression::NewConstant(AFeeSign, TDADataType::datInteger));
    const QString stop = StopCodeOf(AFeeSign);
    // For fee sign 1 with active only, the filter becomes FeeSign = 1 AND StopSign <> '7'. Without
    // active only, it is just FeeSign = 1.
    if (AActiveOnly && !stop.isEmpty())
        where = TDAWhereExpression::NewBinary(
            TDABinaryOperator::dboAnd, where,
            TDAWhereExpression::NewBinary(TDABinaryOperator::dboNotEqual, field(QStringLiteral("StopSign")),
                                          TDAWhereExpression::NewConstant(stop, TDADataType::datString)));
    t->Where().Clear();
    t->Where().SetExpression(where);
    Open();
}

void TcdBaseItemInfo::UpdatePrices()
{
    TDADataTable* t = Table();
    // All seven values are read, with missing or null ones as default Currency.
    rtl::ItemPrices prices;
    prices.InPrice = CurrencyOf(t, QStringLiteral("InPrice"));
    prices.AddRatio = CurrencyOf(t, QStringLiteral("AddRatio"));
    prices.Price = CurrencyOf(t, QStringLiteral("Price"));
    prices.CRatio = CurrencyOf(t, QStringLiteral("CRatio"));
    prices.CPrice = CurrencyOf(t, QStringLiteral("CPrice"));
    prices.HRatio = CurrencyOf(t, QStringLiteral("HRatio"));
    prices.HPrice = CurrencyOf(t, QStringLiteral("HPrice"));
    // Only the five values written back below can change the row. InPrice and AddRatio are read
    // but never written here.
    rtl::UpdateItemPrices(prices);
    SetIfChanged(t, QStringLiteral("CRatio"), prices.CRatio);
    SetIfChanged(t, QStringLiteral("HRatio"), prices.HRatio);
    SetIfChanged(t, QStringLiteral("Price"), prices.Price);
    SetIfChanged(t, QStringLiteral("CPrice"), prices.CPrice);
    SetIfChanged(t, QStringLiteral("HPrice"), prices.HPrice);
}

void TcdBaseItemInfo::ApplyTableAttributes()
{
    TOzyData::ApplyTableAttributes();
    TDADataTable* t = Table();
    // The three level fields are added once, right after StatTypeID, which is hidden. With
    // StatTypeID at index 5 they land at 6, 7 and 8. Each is a lookup into Base_StatType by
    // StatTypeID, and only level 1 begins a layer.
    if (TDAField* statType = t->FindField(StatTypeIDField);
        statType && !t->FindField(QStringLiteral("StTypeID1"))) {
        statType->SetVisible(false);
        const int at = t->IndexOfField(statType);
        const char* const labels[] = {"一级科目", "二级科目", "三级科目"};
        for (int level = 1; level <= 3; ++level) {
            // Six characters hold up to three levels of two characters each, the most these fields
            // show.
            TDAField* f = t->InsertField(at + level, QStringLiteral("StTypeID%1").arg(level),
                                         TDADataType::datString, 6, TFieldKind::fkCalculated);
            f->SetDisplayLabel(QString::fromUtf8(labels[level - 1]));
            TDAAttributes& a = f->CustomAttributes();
            a.Add(QStringLiteral("Properties=LookupComboBox"));
            a.Add(QStringLiteral("Properties.ListSource=Base_StatType"));
            a.Add(QStringLiteral("Properties.ListFieldNames=StatTypeID;StatTypeName"));
            a.Add(QStringLiteral("Properties.ListFieldIndex=1"));
            a.Add(QStringLiteral("IME.DictName=Base_StatType"));
            a.Add(QStringLiteral("IME.SetValueField=StatTypeID"));
            if (level == 1)
                a.Add(QStringLiteral("BeginsLayer=True"));
        }
    }
    // Price derivation is attached only to tables that have AddRatio, and only once.
    if (t->FindField(QStringLiteral("AddRatio")) && !m_priceLink)
        m_priceLink = std::make_unique<TPriceLink>(this);
}

void TcdBaseItemInfo::TableBeforePost(TDADataTable* ATable)
{
    // Rows posted after OpenItems carry the sign that was listed. A fee sign of 0 or below leaves
    // the field as it was typed.
    if (m_feeSign > 0)
        if (TDAField* sign = ATable->FindField(QStringLiteral("FeeSign"));
            sign && sign->AsInteger() != m_feeSign)
            sign->SetAsInteger(m_feeSign);
    // A ratio left at 0 is never stored, whatever was typed last.
    if (m_priceLink && (CurrencyOf(ATable, QStringLiteral("CRatio")) <= rtl::Currency() ||
                        CurrencyOf(ATable, QStringLiteral("HRatio")) <= rtl::Currency()))
        UpdatePrices();
    // Called last, so the base sees the forced fee sign and any recomputed prices.
    TOzyData::TableBeforePost(ATable);
}

void TcdBaseItemInfo::TableCalcFields(TDADataTable* ATable)
{
    TOzyData::TableCalcFields(ATable);
    const TDAField* statType = ATable->FindField(StatTypeIDField);
    if (!statType)
        return;
    const QString id = statType->AsString();
    // Every level field is set from the same ID. A level field the table lacks is skipped.
    for (int level = 1; level <= 3; ++level)
        if (TDAField* f = ATable->FindField(QStringLiteral("StTypeID%1").arg(level)))
            f->SetAsString(StatTypeLevel(id, level));
}

// Chargeable-item searches ------------------------------------------------------------------

void SetFeeItemClinID(TCustomData* AData, const rtl::Variant& AClinID)
{
    // Closing means the next Open asks the server again with the new ClinID.
    AData->SetParamValue(QStringLiteral("ClinID"), AClinID);
    AData->Close();
}

void SetFeeItemRecTypeID(TCustomData* AData, const rtl::Variant& ARecTypeID)
{
    // The search text is emptied as well, so an old search is not reapplied to the new recipe
    // type.
    AData->SetParamValue(QStringLiteral("RecTypeID"), ARecTypeID);
    AData->SetParamValue(QStringLiteral("FilterText"), QString());
    AData->Close();
}
