/*
 * Builds the edit repository. The constructor walks every editor kind from 0 up to the check group
 * and asks CreateDesignedProperties for each kind's designed properties. For each kind that gets
 * some, it keeps an item that owns them, in m_items, and indexes that item under its lowercased
 * name in m_byLowerName. FindItem reads that index, Items reads by position, and ItemOfKind scans
 * m_items for the kind each item's properties report.
 */
#include "framework/App_DevExpress/views/EditRepository.h"

TcxEditRepositoryItem::TcxEditRepositoryItem(const QString& name,
                                             std::unique_ptr<TcxCustomEditProperties> properties)
    : m_name(name), m_properties(std::move(properties))
{
}

namespace {

// The constructor walks kinds as integers from 0 to this one, so a kind whose enum value lies
// after it gets no item.
constexpr TcxEditKind kLastKind = TcxEditKind::CheckGroup;

} // namespace

TcxEditRepository::TcxEditRepository(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("EditRepository"));
    // Items keep enum order, so Items(0) is the item of the kind with value 0, unless that kind
    // has no properties.
    for (int k = 0; k <= int(kLastKind); ++k) {
        const auto kind = TcxEditKind(k);
        std::unique_ptr<TcxCustomEditProperties> properties = CreateDesignedProperties(kind);
        // Only the check group is skipped here, so Count is one less than the number of kinds
        // walked.
        if (!properties)
            continue;
        auto item = std::make_unique<TcxEditRepositoryItem>(ItemName(kind), std::move(properties));
        // The raw pointer stays valid after the move below, because the item lives on the heap and
        // only its owning pointer moves.
        m_byLowerName.insert(item->Name().toLower(), item.get());
        m_items.push_back(std::move(item));
    }
}

TcxEditRepository::~TcxEditRepository() = default;

TcxEditRepositoryItem* TcxEditRepository::Items(int index) const
{
    // Negative or too large indexes give nullptr instead of reading past the vector.
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

TcxEditRepositoryItem* TcxEditRepository::FindItem(const QString& name) const
{
    // The name is trimmed and lowercased to match the index keys, so " CXEDITMEMO " finds the item
    // named "cxEditMemo".
    return m_byLowerName.value(name.trimmed().toLower(), nullptr);
}

TcxEditRepositoryItem* TcxEditRepository::ItemOfKind(TcxEditKind kind) const
{
    // Linear scan; the check group has no item, so it ends with nullptr.
    for (const auto& item : m_items)
        if (item->Kind() == kind)
            return item.get();
    return nullptr;
}

QString TcxEditRepository::ItemName(TcxEditKind kind)
{
    return QStringLiteral("cxEdit") + EditKindName(kind);
}

std::unique_ptr<TcxCustomEditProperties> TcxEditRepository::CreateDesignedProperties(TcxEditKind kind)
{
    // The check group has no repository item: grid items of that kind edit as text.
    if (kind == TcxEditKind::CheckGroup)
        return nullptr;
    std::unique_ptr<TcxCustomEditProperties> properties = CreateEditProperties(kind);
    // The designed settings are set here even where they equal the class defaults, so the
    // repository keeps them whatever the defaults become.
    if (auto* p = PropertiesAs<TcxCurrencyEditProperties>(properties.get())) {
        p->DisplayFormat = QStringLiteral(",0.00;-,0.00");
        p->Nullable = false;
    } else if (auto* p = PropertiesAs<TcxSpinEditProperties>(properties.get())) {
        p->ValueType = TcxSpinValueType::vtInt;
        p->UseCtrlIncrement = true;
    } else if (auto* p = PropertiesAs<TcxCalcEditProperties>(properties.get())) {
        p->DisplayFormat = QStringLiteral("0.00");
    } else if (auto* p = PropertiesAs<TcxMaskEditProperties>(properties.get())) {
        p->MaskKind = TcxMaskKind::emkRegExprEx;
    } else if (auto* p = PropertiesAs<TcxMemoProperties>(properties.get())) {
        p->ScrollBars = TcxScrollStyle::ssVertical;
        p->VisibleLineCount = 1;
    } else if (auto* p = PropertiesAs<TcxRichEditProperties>(properties.get())) {
        p->ScrollBars = TcxScrollStyle::ssVertical;
    } else if (auto* p = PropertiesAs<TcxLookupComboBoxProperties>(properties.get())) {
        p->DropDownSizeable = true;
    } else if (auto* p = PropertiesAs<TcxCheckComboBoxProperties>(properties.get())) {
        p->EmptySelectionText = QString();
    } else if (auto* p = PropertiesAs<TcxButtonEditProperties>(properties.get())) {
        // One default-constructed button.
        p->Buttons = {TcxEditButton{}};
    } else if (auto* p = PropertiesAs<TcxBlobEditProperties>(properties.get())) {
        p->BlobEditKind = TcxBlobEditKind::bekPict;
        p->PictureFormat = QStringLiteral("JPEG");
    } else if (auto* p = PropertiesAs<TcxImageProperties>(properties.get())) {
        p->SmartImage = true;
    } else if (auto* p = PropertiesAs<TcxColorComboBoxProperties>(properties.get())) {
        p->AllowSelectColor = true;
    }
    return properties;
}
