#pragma once
// The edit repository: one designed set of editor properties per editor kind, each item
// named "cxEdit" + kind. Grid, tree and card items copy an item's properties and adapt the
// copy to their field's attributes; the repository's own sets are never changed by that.

#include "platform/widgets/dbeditors/EditProperties.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TcxEditRepositoryItem
{
public:
    TcxEditRepositoryItem(const QString& name, std::unique_ptr<TcxCustomEditProperties> properties);

    const QString& Name() const { return m_name; }
    TcxCustomEditProperties* Properties() const { return m_properties.get(); }
    TcxEditKind Kind() const { return m_properties->Kind(); }

private:
    QString m_name;
    std::unique_ptr<TcxCustomEditProperties> m_properties;
};

class TcxEditRepository : public QObject
{
    Q_OBJECT
public:
    // Makes the designed item of every kind that has one (all but the check group).
    explicit TcxEditRepository(QObject* owner = nullptr);
    ~TcxEditRepository() override;

    int Count() const { return int(m_items.size()); }
    TcxEditRepositoryItem* Items(int index) const;
    // By name, ignoring case; nullptr when there is none.
    TcxEditRepositoryItem* FindItem(const QString& name) const;
    // The item of a kind; nullptr for the check group.
    TcxEditRepositoryItem* ItemOfKind(TcxEditKind kind) const;

    // "cxEdit" + the kind's name.
    static QString ItemName(TcxEditKind kind);
    // The designed settings of a kind: the class defaults with what the repository item
    // changes. nullptr for the check group, which has no item.
    static std::unique_ptr<TcxCustomEditProperties> CreateDesignedProperties(TcxEditKind kind);

private:
    std::vector<std::unique_ptr<TcxEditRepositoryItem>> m_items;
    QHash<QString, TcxEditRepositoryItem*> m_byLowerName;
};
