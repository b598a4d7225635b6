#pragma once
// A data source: what data-aware controls and item models bind to. It passes the
// table's notifications on to its own links and carries the auto-edit switch.

#include "platform/dataaccess/DADataLink.h"
#include "platform/dataaccess/DATypes.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace da {

class TDADataSource : public QObject, public TDADataLink
{
    Q_OBJECT
public:
    explicit TDADataSource(QObject* owner = nullptr, TDADataTable* table = nullptr);
    ~TDADataSource() override;

    TDADataTable* DataTable() const { return m_table; }
    void SetDataTable(TDADataTable* table);
    // When set, a control that changes a value puts a browsing table into edit state.
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool v) { m_autoEdit = v; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v);

    // Called by a control before it writes a value: true when the table is editing or
    // inserting (after starting an edit when AutoEdit allows it).
    bool Edit();

    std::function<void(TDADataSource*)> OnStateChange;
    std::function<void(TDADataSource*)> OnDataChange;

    void AddLink(TDADataLink* link);
    void RemoveLink(TDADataLink* link);

    void DataEvent(TDataEvent event, int a) override;

private:
    QPointer<TDADataTable> m_table;
    bool m_autoEdit = true;
    bool m_enabled = true;
    std::vector<TDADataLink*> m_links;
};

} // namespace da
