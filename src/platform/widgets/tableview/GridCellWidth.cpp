/*
 * Works out how wide a cell must be to show a text whole: the text's advance in the cell's font
 * plus a padding of margins and focus frame, and 18 pixels more when the view shows edit buttons
 * and the column's editor kind has one.
 */
#include "platform/widgets/tableview/GridCellWidth.h"

#include "platform/widgets/dbeditors/EditDelegate.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QFontMetrics>
#include <QStyle>
#include <QTableView>

QFont GridCellFont(const TcxGridDBTableView& view, const TcxGridColumn* column)
{
    const gui::TcxStyle* content = column ? column->Styles().Content : nullptr;
    return content && content->HasFont ? content->Font : view.Site()->font();
}

int GridCellPadding(const TcxGridDBTableView& view, const TcxGridColumn* column)
{
    const QTableView* site = view.Site();
    // The item view's text margins on both sides, and the focus frame.
    const int cellMargin =
        2 * (site->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, site) + 1) + 4;
    const bool button = view.OptionsView().ShowEditButtons != gsebNever && column && column->Properties() &&
                        TcxEditDelegate::HasEditButton(column->Properties()->Kind());
    return cellMargin + (button ? 18 : 0);
}

int GridCellTextWidth(const TcxGridDBTableView& view, const TcxGridColumn* column, const QString& text)
{
    return QFontMetrics(GridCellFont(view, column)).horizontalAdvance(text) + GridCellPadding(view, column);
}
