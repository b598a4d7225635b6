#pragma once
// The inner parts of a table view: the site (the scrolling rows with the column header and
// the indicator), the column header and the footer. Only the view makes them; they see it
// through TcxGridTableHost.

#include "platform/widgets/tableview/GridTableHost.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>

class TcxGridColumn;

class TcxGridSite : public QTableView
{
    Q_OBJECT
public:
    explicit TcxGridSite(TcxGridTableHost* view);

    TcxGridColumn* ColumnAt(int logicalSection) const;
    using QTableView::edit;
    // For the view: whether an editor is open, and closing it with no move to another cell.
    bool IsEditing() const { return state() == EditingState; }
    void CloseEditor(QWidget* editor) { closeEditor(editor, QAbstractItemDelegate::NoHint); }
    // True while a key that went through the key chain opens an editor and is handed on to it:
    // the editor must not send it through the chain a second time.
    bool HandingKeyToEditor() const { return m_handingKeyToEditor; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TcxHostPointer<TcxGridTableHost> m_view;
    bool m_enterPending = false;
    bool m_handingKeyToEditor = false;
};

class TcxGridHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit TcxGridHeaderView(TcxGridTableHost* view, QWidget* parent);

    // The filter button of a section, in header coordinates; empty when it shows none.
    QRect FilterButtonRect(int logicalIndex) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TcxHostPointer<TcxGridTableHost> m_view;
};

class TcxGridFooterArea : public QWidget
{
    Q_OBJECT
public:
    explicit TcxGridFooterArea(TcxGridTableHost* view);
    QSize sizeHint() const override;
    // The footer cell of a visible column, in footer coordinates.
    QRect CellRect(const TcxGridColumn* column) const;
    // The rectangle a footer cell's text is drawn in; a wider text is elided there and
    // shows whole as the cell's tooltip.
    static QRect TextRect(const QRect& cell) { return cell.adjusted(4, 1, -5, -1); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    TcxHostPointer<TcxGridTableHost> m_view;
};
