#pragma once
// The grid's cell editors: one delegate over a TDATableModel that creates, for the cell
// being edited, the data-aware editor of the column's editor kind (or of the record's own
// kind, when the column has a per-record callback), bound to the model's data source and
// the column's field. Cells paint the field's display text through the same properties, and
// edit buttons as ShowEditButtons says.

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/widgets/dbeditors/EditProperties.h"

#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

class TcxCustomEdit;

enum TcxGridShowEditButtons { gsebNever, gsebForFocusedRecord, gsebAlways };

class TcxEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The editors bind to `source`, which must be the model's data source.
    TcxEditDelegate(da::TDADataSource* source, da::TDATableModel* model, QObject* parent = nullptr);
    ~TcxEditDelegate() override;

    // The column's editor settings (nullptr: plain text).
    void SetColumnProperties(int column, std::unique_ptr<TcxCustomEditProperties> properties);
    const TcxCustomEditProperties* ColumnProperties(int column) const;

    // Per-record editors: the callback gives the settings for the cell's record, or nullptr
    // to keep the column's own.
    using TRecordProperties =
        std::function<std::unique_ptr<TcxCustomEditProperties>(const QModelIndex& index)>;
    void SetRecordProperties(int column, TRecordProperties callback);

    TcxGridShowEditButtons ShowEditButtons() const { return m_showEditButtons; }
    void SetShowEditButtons(TcxGridShowEditButtons v) { m_showEditButtons = v; }

    // The settings that edit and paint this cell (the record's, else the column's; a copy).
    std::unique_ptr<TcxCustomEditProperties> CellProperties(const QModelIndex& index) const;
    // The text the cell shows.
    QString CellText(const QModelIndex& index) const;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // A cell whose text is wider than the cell (a column the user narrowed) shows the whole
    // text as its tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // Whether the cell's text fits the cell's rectangle (option.rect, option.font).
    bool TextFits(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // Kinds that show a button in the cell (drop-downs, pickers, button edits).
    static bool HasEditButton(TcxEditKind kind);

private:
    QPointer<da::TDADataSource> m_source;
    QPointer<da::TDATableModel> m_model;
    QHash<int, std::shared_ptr<TcxCustomEditProperties>> m_columns;
    QHash<int, TRecordProperties> m_records;
    TcxGridShowEditButtons m_showEditButtons = gsebForFocusedRecord;
};
