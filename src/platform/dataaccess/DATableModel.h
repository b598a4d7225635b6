#pragma once
// A Qt item model over the table behind a data source: one row per visible record (the
// record being inserted included), one column per field in field order, hidden fields
// included: whether a column shows is the view's business (a grid column hides or shows),
// so column k is always field k. It follows the table's notifications, so views stay in
// step with the cursor, the states and every change.

#include "platform/dataaccess/DADataLink.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

#include <vector>

namespace da {

class TDADataSource;
class TDADataTable;
class TDAField;

class TDATableModel : public QAbstractTableModel, private TDADataLink
{
    Q_OBJECT
public:
    // Header roles of the horizontal header, for views that build their columns.
    enum THeaderRole {
        FieldNameRole = Qt::UserRole + 1, // the field's name
        FieldVisibleRole,                 // the field's Visible: whether a view shows it at first
    };

    explicit TDATableModel(TDADataSource* source, QObject* parent = nullptr);
    ~TDATableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Moves the cursor to the row, starts an edit through the data source (AutoEdit) and
    // writes the value; false when the table cannot edit or the value is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // A column's own display format (the editor's, as a grid column has it): overrides the
    // field's display rules for that field's cells; empty gives the field's rules back.
    void SetDisplayFormat(const QString& fieldName, const QString& displayFormat);
    QString DisplayFormat(const QString& fieldName) const;

    TDAField* FieldOfColumn(int column) const;
    int ColumnOfField(const TDAField* field) const;
    int CurrentRow() const; // the cursor's row; -1 when there is none
    // The table shown; nullptr while the source is missing or disabled.
    TDADataTable* DataTable() const { return Table(); }
    QString LastError() const { return m_lastError; }

Q_SIGNALS:
    void currentRowChanged(int row);
    void stateChanged();

private:
    void DataEvent(TDataEvent event, int a) override;
    TDADataTable* Table() const;
    void Relayout();

    QPointer<TDADataSource> m_source;
    int m_rows = 0;
    int m_columnCount = 0;                    // one per field
    std::vector<QString> m_columnFormats;     // display format of each column
    QHash<QString, QString> m_displayFormats; // by field name in lower case
    bool m_resetting = false;
    QString m_lastError;
};

} // namespace da
