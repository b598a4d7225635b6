#pragma once
// The base of every view a grid level shows (table, banded, card, chart): the data source
// it is bound to, the update lock that builders hold while they reset and configure it, the
// key fields, and the two hook chains. Views own no data: the table behind the data source
// is the data, shown through the table model.

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/gridbase/GridHooks.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class TcxCustomGridView : public QWidget
{
    Q_OBJECT
public:
    explicit TcxCustomGridView(QWidget* parent = nullptr);
    ~TcxCustomGridView() override;

    da::TDADataSource* DataSource() const { return m_dataSource; }
    // nullptr while no source is bound or the source has no table.
    da::TDADataTable* DataTable() const;
    // Binds the view; DataSourceChanged follows (at once, or at EndUpdate while locked).
    void SetDataSource(da::TDADataSource* source);

    // Semicolon-separated key field names ("KeyFieldNames").
    QString KeyFieldNames() const { return m_keyFieldNames; }
    void SetKeyFieldNames(const QString& names) { m_keyFieldNames = names; }

    // Nested; the view lays itself out again once, when the outermost EndUpdate runs.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdateLocked() const { return m_updateCount > 0; }

    TcxCellDecorationChain& CellDecorations() { return m_cellDecorations; }
    TcxEditKeyChain& EditKeyHandlers() { return m_editKeyHandlers; }

    // Raised after the focused record changed (Sender: the view).
    std::function<void(QObject* sender)> OnFocusedRecordChanged;

protected:
    // The bound source changed: rebuild the model binding.
    virtual void DataSourceChanged() {}
    // The outermost update ended: apply what changed while locked.
    virtual void UpdateEnded() {}

private:
    QPointer<da::TDADataSource> m_dataSource;
    QString m_keyFieldNames;
    int m_updateCount = 0;
    bool m_sourceChangedWhileLocked = false;
    TcxCellDecorationChain m_cellDecorations;
    TcxEditKeyChain m_editKeyHandlers;
};
