/*
 * Paints, under a table view, one summary text per visible column, lined up with the header
 * sections and following horizontal scrolling. It repaints when the model reports a footer change
 * or reset, when header sections move, resize or change in number, and when the view scrolls
 * sideways. Texts come from the model's FooterText, per-cell colours and fonts from
 * OnFooterCellStyle. A right click on a cell opens a menu of summary kinds that writes the chosen
 * kind back to the model, keeping the column's format.
 */
#include "platform/widgets/gridparts/GridFooter.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridGroupModel.h"
#include "platform/gui/Styles.h"
#include "platform/gui/SuiteTexts.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

const std::vector<TcxSummaryKindEntry>& SummaryKindEntries()
{
    using grid::TSummaryKind;
    using gui::SuiteText;
    using gui::TSuiteText;
    // Built once on the first call, so the captions are the texts SuiteText gave at that time.
    static const std::vector<TcxSummaryKindEntry> entries = {
        {TSummaryKind::skSum, SuiteText(TSuiteText::FooterSum)},
        {TSummaryKind::skMin, SuiteText(TSuiteText::FooterMin)},
        {TSummaryKind::skMax, SuiteText(TSuiteText::FooterMax)},
        {TSummaryKind::skCount, SuiteText(TSuiteText::FooterCount)},
        {TSummaryKind::skAverage, SuiteText(TSuiteText::FooterAverage)},
        {TSummaryKind::skNone, SuiteText(TSuiteText::FooterNone)},
    };
    return entries;
}

TcxGridFooter::TcxGridFooter(grid::TGridGroupModel* model, QHeaderView* header, QAbstractItemView* view,
                             QWidget* parent)
    : QWidget(parent), m_model(model), m_header(header), m_view(view)
{
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Every signal below only schedules a repaint.
    auto repaint = [this] { update(); };
    if (m_model) {
        // One repaint per change: the model tells once after each edit, however many rows.
        connect(m_model, &grid::TGridGroupModel::footerChanged, this, repaint);
        connect(m_model, &QAbstractItemModel::modelReset, this, repaint);
    }
    if (m_header) {
        connect(m_header, &QHeaderView::sectionResized, this, repaint);
        connect(m_header, &QHeaderView::sectionMoved, this, repaint);
        connect(m_header, &QHeaderView::geometriesChanged, this, repaint);
        connect(m_header, &QHeaderView::sectionCountChanged, this, repaint);
    }
    // Scrolling moves the sections' viewport positions, so the footer must follow it.
    if (m_view)
        connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

void TcxGridFooter::SetStyle(const gui::TcxStyle* style)
{
    QPalette p = palette();
    // Falls back to light grey and black when there is no style or its colours are invalid.
    p.setColor(QPalette::Window, style && style->Color.isValid() ? style->Color : QColor(0xe2, 0xe2, 0xe2));
    p.setColor(QPalette::WindowText,
               style && style->TextColor.isValid() ? style->TextColor : QColor(Qt::black));
    setPalette(p);
    // Without a style font, the footer keeps whatever font it had.
    if (style && style->HasFont)
        setFont(style->Font);
    update();
}

int TcxGridFooter::Origin() const
{
    if (!m_view)
        return 0;
    // The x of the view's viewport in footer coordinates; section positions are viewport-relative,
    // so adding it lines the cells up. Example: viewport at global x 540, footer at 500, origin
    // 40.
    return mapFromGlobal(m_view->viewport()->mapToGlobal(QPoint(0, 0))).x();
}

QRect TcxGridFooter::CellRect(int column) const
{
    if (!m_header || column < 0 || column >= m_header->count() || m_header->isSectionHidden(column))
        return {};
    // Cells are inset 2 pixels from the footer's top and bottom.
    return QRect(Origin() + m_header->sectionViewportPosition(column), 2, m_header->sectionSize(column),
                 height() - 4);
}

int TcxGridFooter::ColumnAt(const QPoint& pos) const
{
    if (!m_header)
        return -1;
    // Subtracts the origin to get back to viewport coordinates; the CellRect test also rejects
    // points above or below the cells.
    const int column = m_header->logicalIndexAt(pos.x() - Origin());
    return column >= 0 && CellRect(column).contains(pos) ? column : -1;
}

QString TcxGridFooter::CellText(int column) const
{
    return m_model ? m_model->FooterText(column) : QString();
}

QSize TcxGridFooter::sizeHint() const
{
    // One line of text plus 10 pixels; the width is only a default.
    return QSize(200, fontMetrics().height() + 10);
}

QSize TcxGridFooter::minimumSizeHint() const
{
    // No minimum width, but never shorter than the hinted height.
    return QSize(0, sizeHint().height());
}

void TcxGridFooter::paintEvent(QPaintEvent*)
{
    if (!m_model || !m_header)
        return;
    QPainter painter(this);
    const int left = Origin();
    // Clipped to the viewport's width, so cells scrolled past the view's edges are not drawn.
    if (m_view)
        painter.setClipRect(QRect(left, 0, m_view->viewport()->width(), height()));
    // Visual order follows the header; columns with no rectangle or no text are skipped.
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int column = m_header->logicalIndex(visual);
        const QString text = CellText(column);
        const QRect r = CellRect(column);
        if (r.isEmpty() || text.isEmpty())
            continue;
        // A fresh style per cell, so one cell's settings never carry to the next.
        TcxCellStyle style;
        if (OnFooterCellStyle)
            OnFooterCellStyle(column, style);
        // A 1-pixel gap on each side separates neighbouring cells.
        const QRect cell = r.adjusted(1, 0, -1, 0);
        if (style.Background.isValid())
            painter.fillRect(cell, style.Background);
        // A sunken cell, as the footer of the suite draws it.
        painter.setPen(palette().color(QPalette::Dark));
        // Dark top and left edges with light bottom and right edges.
        painter.drawLine(cell.topLeft(), cell.topRight());
        painter.drawLine(cell.topLeft(), cell.bottomLeft());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        painter.drawLine(cell.topRight(), cell.bottomRight());
        painter.setPen(style.Foreground.isValid() ? style.Foreground : palette().color(QPalette::WindowText));
        painter.setFont(style.Font ? *style.Font : font());
        // Right-aligned unless the column's field is centred; other alignments stay right.
        Qt::Alignment align = Qt::AlignVCenter | Qt::AlignRight;
        if (const da::TDAField* f =
                m_model->SourceModel() ? m_model->SourceModel()->FieldOfColumn(column) : nullptr;
            f && f->Alignment() == da::TAlignment::taCenter)
            align = Qt::AlignCenter;
        // Text longer than the cell less 6 pixels of padding is cut with an ellipsis.
        painter.drawText(cell.adjusted(3, 0, -3, 0), int(align),
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, cell.width() - 6));
    }
}

QMenu* TcxGridFooter::BuildSummaryMenu(int column, QWidget* parent)
{
    return BuildSummaryKindMenu(m_model, column, parent);
}

QMenu* BuildSummaryKindMenu(grid::TGridGroupModel* model, int column, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // Without a model or with a negative column, the menu is returned empty.
    if (!model || column < 0)
        return menu;
    auto* group = new QActionGroup(menu);
    const grid::TColumnSummary current = model->FooterSummary(column);
    // A guarded pointer, so a menu that outlives the model does nothing when chosen.
    QPointer<grid::TGridGroupModel> target = model;
    for (const TcxSummaryKindEntry& e : SummaryKindEntries()) {
        QAction* a = menu->addAction(e.Caption);
        a->setCheckable(true);
        // The kind in use is checked; the group keeps one checked at a time.
        a->setChecked(e.Kind == current.kind);
        group->addAction(a);
        const grid::TSummaryKind kind = e.Kind;
        QObject::connect(a, &QAction::triggered, menu, [target, column, kind] {
            // Only the kind changes; the column's current format is passed back as it is.
            if (target)
                target->SetFooterSummary(column, kind, target->FooterSummary(column).format);
        });
    }
    return menu;
}

void TcxGridFooter::contextMenuEvent(QContextMenuEvent* event)
{
    const int column = ColumnAt(event->pos());
    // A click outside every cell opens no menu.
    if (column < 0)
        return;
    QMenu* menu = BuildSummaryMenu(column, this);
    // The menu deletes itself after closing, so nothing keeps it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
