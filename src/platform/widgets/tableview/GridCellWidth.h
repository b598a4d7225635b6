#pragma once
// How wide a table view's cell must be to show a text whole: the cells' font and the room a
// cell takes beside its text.

#include <QFont>
#include <QString>

class TcxGridDBTableView;
class TcxGridColumn;

// The column's content style's font when it has one, else the view's.
QFont GridCellFont(const TcxGridDBTableView& view, const TcxGridColumn* column);
// Margins, focus frame and, where the view shows it, the edit button.
int GridCellPadding(const TcxGridDBTableView& view, const TcxGridColumn* column);
// The width a cell of the column needs to show this text whole.
int GridCellTextWidth(const TcxGridDBTableView& view, const TcxGridColumn* column, const QString& text);
