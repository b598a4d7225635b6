#pragma once
// The two chains every grid view and tree list carries for code outside the view: cell
// decorations (row colouring by a field, custom painting of one column) and key presses for
// in-place editing (a pop-up dictionary that opens on the first typed letter). Handlers run
// in the order they were added; Add gives a handle that Remove takes, so a wrapper removes
// exactly its own handler whatever was added after it.

#include <QColor>
#include <QFont>
#include <QModelIndex>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QPainter;
class QStyleOptionViewItem;
class QWidget;

// One cell about to be painted. Column is the model column, which is the field index.
struct TcxCellContext
{
    QModelIndex Index;
    int Row = -1;
    int Column = -1;
    bool Selected = false;
    bool Focused = false;
};

// What decorators may change; an invalid colour or an empty font leaves the view's own.
struct TcxCellStyle
{
    QColor Background;
    QColor Foreground;
    std::optional<QFont> Font;
};

class TcxCellDecorationChain
{
public:
    using THandle = int;
    using TDecorator = std::function<void(const TcxCellContext& cell, TcxCellStyle& style)>;
    // Paints the whole cell itself and returns true, or returns false to let the view paint.
    using TPainter = std::function<bool(QPainter* painter, const QStyleOptionViewItem& option,
                                        const TcxCellContext& cell)>;

    THandle AddDecorator(TDecorator decorator);
    // A painter for the cells of one model column.
    THandle AddPainter(int column, TPainter painter);
    // False when the handle is unknown (already removed).
    bool Remove(THandle handle);
    bool IsEmpty() const { return m_entries.empty(); }
    int Count() const { return int(m_entries.size()); }

    // Every decorator in order: a later one sees and may override what an earlier one set.
    void Decorate(const TcxCellContext& cell, TcxCellStyle& style) const;
    // The painters of the cell's column in order until one paints; false when none did.
    bool Paint(QPainter* painter, const QStyleOptionViewItem& option, const TcxCellContext& cell) const;
    bool HasPainter(int column) const;

    // Raised after every Add and Remove, so the view repaints.
    std::function<void()> OnChanged;

private:
    struct Entry
    {
        THandle handle;
        int column; // -1 for decorators
        TDecorator decorator;
        TPainter painter;
    };
    std::vector<Entry> m_entries;
    THandle m_next = 1;
};

// A key typed into a cell that is not being edited.
struct TcxEditKeyContext
{
    QModelIndex Index;
    QKeyEvent* Event = nullptr;
    QWidget* View = nullptr;
};

class TcxEditKeyChain
{
public:
    using THandle = int;
    // True: the handler took the key; the view neither starts the editor nor passes it on.
    using THandler = std::function<bool(const TcxEditKeyContext& key)>;

    THandle Add(THandler handler);
    bool Remove(THandle handle);
    bool IsEmpty() const { return m_entries.empty(); }
    int Count() const { return int(m_entries.size()); }

    // Handlers in order until one takes the key. When none does, the view starts the cell's
    // editor and hands the key to it.
    bool Dispatch(const TcxEditKeyContext& key) const;

private:
    std::vector<std::pair<THandle, THandler>> m_entries;
    THandle m_next = 1;
};
