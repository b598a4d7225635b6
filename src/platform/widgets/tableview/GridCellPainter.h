#pragma once
// The one delegate of a table view: it edits and paints every cell through the edit
// delegate's editors, on the table model's index of the displayed row, and runs the view's
// cell-decoration chain (painters of a column first, then the column's content style and the
// decorators) before the cell is drawn.

#include "platform/widgets/dbeditors/EditDelegate.h"
#include "platform/widgets/tableview/GridTableHost.h"

#include <QPointer>

class TcxGridCellPainter : public TcxEditDelegate
{
    Q_OBJECT
public:
    TcxGridCellPainter(da::TDADataSource* source, da::TDATableModel* model, TcxGridTableHost* view);

    // The table model's index of a displayed cell (invalid for group rows).
    QModelIndex SourceIndex(const QModelIndex& displayIndex) const;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    // A printable key typed into an open cell editor goes to the view's key chain first, as a
    // key on a focused cell does: a handler that takes it (a dictionary) closes the editor.
    bool eventFilter(QObject* object, QEvent* event) override;

    // Called by the edit delegate's painting with the table model's index.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TcxHostPointer<TcxGridTableHost> m_view;
    QPointer<da::TDATableModel> m_tableModel;
};
