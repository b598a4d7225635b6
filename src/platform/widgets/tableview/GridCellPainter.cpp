/*
 * A delegate for the grid site that maps each display index, through the view's row map when it
 * comes from another model, to the table model's index before editing, painting, sizing or showing
 * help for it. Indexes with no source row, such as group rows and group footers, get plain
 * item-delegate handling or are left to the site. It also watches the key presses of each editor's
 * inner control so printable keys go first to the view's edit key handlers. initStyleOption merges
 * the column's content style with cell decorations into the painted option.
 */
#include "platform/widgets/tableview/GridCellPainter.h"

#include "platform/gui/Styles.h"
#include "platform/widgets/dbeditors/DBCustomEdit.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridRowMap.h"
#include "platform/widgets/tableview/GridTableSite.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTableView>

namespace {

// Marks the inner control of a cell editor, whose keys the painter watches too.
const char* const kEditorPart = "ozyGridEditorPart";

} // namespace

TcxGridCellPainter::TcxGridCellPainter(da::TDADataSource* source, da::TDATableModel* model,
                                       TcxGridTableHost* view)
    : TcxEditDelegate(source, model, view->GridView()), m_view(view, view->GridView()), m_tableModel(model)
{
}

// Indexes already in the table model pass through; others are mapped by row through the row map
// with the same column, and any missing piece or a row of -1 gives an invalid index.
QModelIndex TcxGridCellPainter::SourceIndex(const QModelIndex& displayIndex) const
{
    if (!displayIndex.isValid() || !m_tableModel)
        return {};
    if (displayIndex.model() == m_tableModel)
        return displayIndex;
    const IcxGridRowMap* map = m_view ? m_view->RowMap() : nullptr;
    const int row = map ? map->SourceRowOf(displayIndex) : -1;
    return row < 0 ? QModelIndex() : m_tableModel->index(row, displayIndex.column());
}

QWidget* TcxGridCellPainter::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    const QModelIndex source = SourceIndex(index);
    // Rows without a source row get no editor.
    QWidget* editor = source.isValid() ? TcxEditDelegate::createEditor(parent, option, source) : nullptr;
    // Keys land in the editor's inner control, which the view does not watch.
    if (auto* edit = qobject_cast<TcxCustomEdit*>(editor); edit && edit->InnerControl()) {
        // Marks the inner control and filters its events here; the const_cast is needed because
        // createEditor is const.
        edit->InnerControl()->setProperty(kEditorPart, true);
        edit->InnerControl()->installEventFilter(const_cast<TcxGridCellPainter*>(this));
    }
    return editor;
}

bool TcxGridCellPainter::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_view && object->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Printable means a first character that prints and no Ctrl or Alt: 'a' or Shift+A counts,
        // Ctrl+C does not.
        const bool printable = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                               !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        QTableView* site = m_view->Site();
        const auto* gridSite = qobject_cast<const TcxGridSite*>(site);
        // Nothing is dispatched while the site reports it is handing a key to the editor.
        if (printable && site && !(gridSite && gridSite->HandingKeyToEditor())) {
            TcxEditKeyContext context;
            // The handlers get the site's current cell mapped to the table model; one returning
            // true consumes the key.
            context.Index = m_view->SourceIndexOf(site->currentIndex());
            context.Event = key;
            context.View = m_view->GridView();
            if (context.Index.isValid() && m_view->GridView()->EditKeyHandlers().Dispatch(context)) {
                key->accept();
                return true;
            }
        }
    }
    // The view's own editor handling (Tab, Enter, Escape) is for the editor itself, not its parts.
    if (object->property(kEditorPart).toBool())
        return false;
    // Other objects get the edit delegate's own editor handling.
    return TcxEditDelegate::eventFilter(object, event);
}

void TcxGridCellPainter::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QModelIndex source = SourceIndex(index);
    if (source.isValid())
        TcxEditDelegate::setEditorData(editor, source);
}

void TcxGridCellPainter::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    const QModelIndex source = SourceIndex(index);
    // The value is written to the table model with the mapped index, not to the model passed in.
    if (source.isValid())
        TcxEditDelegate::setModelData(editor, m_tableModel, source);
}

void TcxGridCellPainter::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    TcxEditDelegate::updateEditorGeometry(editor, option, SourceIndex(index));
}

void TcxGridCellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    const QModelIndex source = SourceIndex(index);
    if (!source.isValid()) {
        // A group row or group footer: the site paints it across the row after the cells.
        if (m_view && m_view->OnPaintGroupRow && option.widget == m_view->Site())
            return;
        // Otherwise the cell is painted with its display index by the plain item delegate.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // A column's cell painter can take the whole paint; if it returns false, the edit delegate
    // paints as usual.
    if (m_view && m_view->GridView()->CellDecorations().HasPainter(source.column())) {
        TcxCellContext cell;
        cell.Index = source;
        cell.Row = source.row();
        cell.Column = source.column();
        cell.Selected = option.state.testFlag(QStyle::State_Selected);
        cell.Focused = option.state.testFlag(QStyle::State_HasFocus);
        if (m_view->GridView()->CellDecorations().Paint(painter, option, cell))
            return;
    }
    TcxEditDelegate::paint(painter, option, source);
}

QSize TcxGridCellPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QModelIndex source = SourceIndex(index);
    if (!source.isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, source);
    // The text is replaced by the cell text and measured by the widget's style; without a widget
    // the edit delegate's own size is used.
    opt.text = CellText(source);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    return style ? style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget)
                 : TcxEditDelegate::sizeHint(option, source);
}

bool TcxGridCellPainter::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QModelIndex source = SourceIndex(index);
    if (!source.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem opt = option;
    // The option is styled for the source cell before the edit delegate shows help.
    initStyleOption(&opt, source);
    return TcxEditDelegate::helpEvent(event, view, opt, source);
}

void TcxGridCellPainter::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    TcxEditDelegate::initStyleOption(option, index);
    if (!m_view)
        return;
    // The column's content style sets colours and font, decorations may change them, and only
    // valid colours or a set font reach the option.
    TcxCellStyle style;
    if (const TcxGridColumn* column = m_view->ColumnOfModelColumn(index.column())) {
        if (const gui::TcxStyle* content = column->Styles().Content) {
            style.Background = content->Color;
            style.Foreground = content->TextColor;
            if (content->HasFont)
                style.Font = content->Font;
        }
    }
    if (!m_view->GridView()->CellDecorations().IsEmpty()) {
        TcxCellContext cell;
        cell.Index = index;
        cell.Row = index.row();
        cell.Column = index.column();
        cell.Selected = option->state.testFlag(QStyle::State_Selected);
        cell.Focused = option->state.testFlag(QStyle::State_HasFocus);
        m_view->GridView()->CellDecorations().Decorate(cell, style);
    }
    if (style.Background.isValid())
        option->backgroundBrush = style.Background;
    if (style.Foreground.isValid()) {
        option->palette.setColor(QPalette::Text, style.Foreground);
        option->palette.setColor(QPalette::WindowText, style.Foreground);
    }
    if (style.Font) {
        option->font = *style.Font;
        option->fontMetrics = QFontMetrics(*style.Font);
    }
    // CellAutoHeight makes cell text wrap.
    if (m_view->OptionsView().CellAutoHeight)
        option->features |= QStyleOptionViewItem::WrapText;
}
