/*
 * Lists, by header caption, the hidden columns of a header in a Qt::Tool window, each item
 * carrying its logical column under kColumnRole. The list is rebuilt from the header whenever the
 * section count changes, a section's size crosses zero, the excluded set changes, the window is
 * shown, or ShowColumn or HideColumn acts. Dragging an item packs its column into a column MIME of
 * chooser origin; the window itself accepts only drops of header origin and hides that column. A
 * double click on an item shows its column.
 */
#include "platform/widgets/gridparts/GridColumnChooser.h"

#include "platform/gui/SuiteTexts.h"
#include "platform/widgets/gridparts/GridGroupByBox.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The item data role holding the logical column of a listed header.
constexpr int kColumnRole = Qt::UserRole + 1;

} // namespace

QMimeData* TcxColumnChooserList::mimeData(const QList<QListWidgetItem*>& items) const
{
    // Single selection, so only the first dragged item is packed.
    if (items.isEmpty())
        return nullptr;
    return cxgrid::MakeColumnMime(items.first()->data(kColumnRole).toInt(),
                                  QLatin1String(cxgrid::kOriginChooser));
}

QStringList TcxColumnChooserList::mimeTypes() const
{
    return {cxgrid::ColumnMimeType()};
}

TcxColumnChooser::TcxColumnChooser(QHeaderView* header, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_header(header), m_list(new TcxColumnChooserList(this))
{
    setWindowTitle(gui::SuiteText(gui::TSuiteText::CustomizeCaption));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new QLabel(gui::SuiteText(gui::TSuiteText::CustomizeColumns), this));
    layout->addWidget(m_list);
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { ShowColumn(item->data(kColumnRole).toInt()); });
    // m_header is a QPointer, so a destroyed header leaves an empty list.
    if (m_header) {
        connect(m_header, &QHeaderView::sectionCountChanged, this, &TcxColumnChooser::Refresh);
        // Hiding and showing change the section size to or from zero.
        connect(m_header, &QHeaderView::sectionResized, this, [this](int, int oldSize, int newSize) {
            // Only a change to or from zero refreshes: 80 to 0 does, 80 to 100 does not.
            if ((oldSize == 0) != (newSize == 0))
                Refresh();
        });
    }
    resize(180, 260);
    Refresh();
}

void TcxColumnChooser::SetExcludedColumns(const QList<int>& columns)
{
    m_excluded = columns;
    Refresh();
}

void TcxColumnChooser::Refresh()
{
    m_list->clear();
    if (!m_header || !m_header->model())
        return;
    // Walks visual positions, so the list follows the header's on-screen order; logicalIndex maps
    // each to its column.
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int column = m_header->logicalIndex(visual);
        // Shown columns and excluded ones are left out.
        if (!m_header->isSectionHidden(column) || m_excluded.contains(column))
            continue;
        auto* item = new QListWidgetItem(
            m_header->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), m_list);
        item->setData(kColumnRole, column);
    }
}

QList<int> TcxColumnChooser::ListedColumns() const
{
    QList<int> out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->data(kColumnRole).toInt();
    return out;
}

QStringList TcxColumnChooser::ListedCaptions() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

void TcxColumnChooser::ShowColumn(int column)
{
    // Out-of-range and already shown columns are ignored.
    if (!m_header || column < 0 || column >= m_header->count() || !m_header->isSectionHidden(column))
        return;
    m_header->showSection(column);
    // A section whose restored size is zero gets the header's default width, so it becomes
    // visible.
    if (m_header->sectionSize(column) <= 0)
        m_header->resizeSection(column, m_header->defaultSectionSize());
    Refresh();
    Q_EMIT columnShown(column);
}

void TcxColumnChooser::HideColumn(int column)
{
    // Excluded columns are never hidden from here, nor already hidden ones.
    if (!m_header || column < 0 || column >= m_header->count() || m_header->isSectionHidden(column) ||
        m_excluded.contains(column))
        return;
    // The last shown column stays: a grid without columns cannot be given one back by dragging.
    if (m_header->count() - m_header->hiddenSectionCount() <= 1)
        return;
    m_header->hideSection(column);
    Refresh();
    Q_EMIT columnHidden(column);
}

void TcxColumnChooser::dragEnterEvent(QDragEnterEvent* event)
{
    // Only column drags coming from a header are accepted; a drag from the list itself is refused.
    QString origin;
    if (cxgrid::ColumnOfMime(event->mimeData(), &origin) >= 0 &&
        origin == QLatin1String(cxgrid::kOriginHeader))
        event->acceptProposedAction();
}

void TcxColumnChooser::dragMoveEvent(QDragMoveEvent* event)
{
    QString origin;
    if (cxgrid::ColumnOfMime(event->mimeData(), &origin) >= 0 &&
        origin == QLatin1String(cxgrid::kOriginHeader))
        event->acceptProposedAction();
}

void TcxColumnChooser::dropEvent(QDropEvent* event)
{
    QString origin;
    const int column = cxgrid::ColumnOfMime(event->mimeData(), &origin);
    if (column < 0 || origin != QLatin1String(cxgrid::kOriginHeader))
        return;
    // HideColumn applies its own checks before hiding.
    HideColumn(column);
    event->acceptProposedAction();
}

void TcxColumnChooser::showEvent(QShowEvent* event)
{
    // The list is rebuilt each time the window appears.
    Refresh();
    QWidget::showEvent(event);
}
