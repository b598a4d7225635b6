/*
 * Lets a user narrow the rows a grid group model shows by one column's condition. SetColumnFilter
 * and ClearColumnFilter copy the model's row filter, change one column and set the whole filter
 * back. The drop-down lists two fixed entries, all and custom, then the column's distinct texts
 * from the source table; value entry i maps to m_values[i - 2]. The custom entry asks OnCustom or
 * TcxCustomFilterDialog for an operator and operand. TcxHeaderFilterButtons watches mouse presses
 * on a header's viewport and opens the drop-down when a left press lands on a section's button.
 */
#include "platform/widgets/gridparts/GridColumnFilter.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridGroupModel.h"
#include "platform/gui/SuiteTexts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using grid::TGridRowFilter;
using gui::SuiteText;
using gui::TSuiteText;

void SetColumnFilter(grid::TGridGroupModel* model, int column,
                     const TGridRowFilter::TColumnCondition& condition)
{
    if (!model)
        return;
    // The copy is changed and handed back in one call, so the other columns' conditions stay.
    TGridRowFilter filter = model->RowFilter();
    filter.SetColumnCondition(column, condition);
    model->SetRowFilter(filter);
}

void ClearColumnFilter(grid::TGridGroupModel* model, int column)
{
    if (!model)
        return;
    TGridRowFilter filter = model->RowFilter();
    filter.ClearColumnCondition(column);
    model->SetRowFilter(filter);
}

// ----- drop-down

QString TcxColumnFilterPopup::BlankEntry()
{
    return SuiteText(TSuiteText::FilterBlanks);
}

TcxColumnFilterPopup::TcxColumnFilterPopup(grid::TGridGroupModel* model, int column, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_model(model), m_column(column), m_list(new QListWidget(this))
{
    // The pop-up deletes itself after close(), so a pointer kept from OpenFilter is not valid
    // after a choice.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_list);
    m_list->addItem(SuiteText(TSuiteText::FilterAll));
    m_list->addItem(SuiteText(TSuiteText::FilterCustom));
    // Without a model or a source model, only the two fixed entries are listed.
    const da::TDADataTable* table =
        m_model && m_model->SourceModel() ? m_model->SourceModel()->DataTable() : nullptr;
    if (table)
        m_values = grid::DistinctColumnTexts(*table, column);
    const TGridRowFilter::TColumnCondition current =
        m_model ? m_model->RowFilter().ColumnCondition(column) : TGridRowFilter::TColumnCondition{};
    for (const QString& v : m_values) {
        // The blank caption is only what is shown; m_values keeps the empty text, so choosing it
        // filters on the empty string.
        auto* item = new QListWidgetItem(v.isEmpty() ? BlankEntry() : v, m_list);
        // A value is preselected only when the current condition is a value list with no operator.
        if (current.Operator.isEmpty() && current.Values.contains(v))
            item->setSelected(true);
    }
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ChooseEntry(m_list->row(item)); });
}

QStringList TcxColumnFilterPopup::Entries() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

void TcxColumnFilterPopup::ChooseEntry(int row)
{
    // Rows are checked against the list, so a stale row or a vanished model does nothing.
    if (!m_model || row < 0 || row >= m_list->count())
        return;
    if (row == 0) {
        ClearColumnFilter(m_model, m_column);
    } else if (row == 1) {
        // Starts from the column's current condition, so the dialog opens with its operator and
        // operand.
        TGridRowFilter::TColumnCondition condition = m_model->RowFilter().ColumnCondition(m_column);
        bool accepted = false;
        hide(); // a modal dialog over an open pop-up would close it anyway
        if (OnCustom) {
            accepted = OnCustom(m_column, condition);
        } else {
            // The dialog is parented to the pop-up's parent, since the pop-up is hidden and about
            // to close.
            TcxCustomFilterDialog dialog(m_model->headerData(m_column, Qt::Horizontal).toString(), condition,
                                         parentWidget());
            accepted = dialog.exec() == QDialog::Accepted;
            condition = dialog.Condition();
        }
        // m_model is a QPointer, so it is null here if the model went away while the dialog ran.
        if (accepted && m_model)
            SetColumnFilter(m_model, m_column, condition);
    } else {
        TGridRowFilter::TColumnCondition condition;
        // Value rows follow the two fixed ones: row 2 is m_values[0], row 5 is m_values[3].
        condition.Values.insert(m_values.value(row - 2));
        SetColumnFilter(m_model, m_column, condition);
    }
    // Ends every choice, including a cancelled custom one.
    close();
}

void TcxColumnFilterPopup::PopupBelow(const QRect& globalRect)
{
    // At most 16 rows tall: 40 values plus 2 entries still give 16 * (row height + 1) + 6 pixels.
    const int rows = std::min(m_list->count(), 16);
    // At least 150 wide, or as wide as the section.
    resize(std::max(globalRect.width(), 150), rows * (m_list->sizeHintForRow(0) + 1) + 6);
    // The pop-up's top-left sits at the section's bottom-left, in global coordinates.
    move(globalRect.bottomLeft());
    show();
    m_list->setFocus();
}

// ----- custom condition

namespace {

struct OperatorEntry
{
    const char* op;
    TSuiteText caption;
};
// Each operator text is stored as item data, so Condition reads it back and findData finds the
// current one.
constexpr OperatorEntry kOperators[] = {
    {"=", TSuiteText::FilterOpEqual},       {"<>", TSuiteText::FilterOpNotEqual},
    {"<", TSuiteText::FilterOpLess},        {"<=", TSuiteText::FilterOpLessOrEqual},
    {">", TSuiteText::FilterOpGreater},     {">=", TSuiteText::FilterOpGreaterOrEqual},
    {"like", TSuiteText::FilterOpContains},
};

} // namespace

TcxCustomFilterDialog::TcxCustomFilterDialog(const QString& columnCaption,
                                             const TGridRowFilter::TColumnCondition& current, QWidget* parent)
    : QDialog(parent), m_operator(new QComboBox(this)), m_value(new QLineEdit(this))
{
    QString title = SuiteText(TSuiteText::FilterBoxCustomize);
    // The title is the menu caption without its trailing dots.
    title.remove(QStringLiteral("..."));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(SuiteText(TSuiteText::FilterCustomPrompt, columnCaption), this));
    auto* row = new QHBoxLayout;
    row->addWidget(m_operator);
    row->addWidget(m_value, 1);
    layout->addLayout(row);
    for (const OperatorEntry& e : kOperators)
        m_operator->addItem(SuiteText(e.caption), QString::fromLatin1(e.op));
    // An empty or unlisted operator leaves the first entry selected.
    if (const int i = m_operator->findData(current.Operator); i >= 0)
        m_operator->setCurrentIndex(i);
    m_value->setText(current.Operand);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(SuiteText(TSuiteText::DialogOK));
    buttons->button(QDialogButtonBox::Cancel)->setText(SuiteText(TSuiteText::DialogCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TGridRowFilter::TColumnCondition TcxCustomFilterDialog::Condition() const
{
    // Values stays empty: a custom condition is the operator and operand alone.
    TGridRowFilter::TColumnCondition c;
    c.Operator = m_operator->currentData().toString();
    c.Operand = m_value->text();
    return c;
}

// ----- header buttons

TcxHeaderFilterButtons::TcxHeaderFilterButtons(QHeaderView* header, grid::TGridGroupModel* model)
    : QObject(header), m_header(header), m_model(model)
{
    // Mouse presses reach the header's viewport, not the header, so the filter sits there.
    header->viewport()->installEventFilter(this);
}

QRect TcxHeaderFilterButtons::ButtonRect(int column) const
{
    // An empty rectangle contains no point, so hidden and invalid columns never hit a button.
    if (!m_header || column < 0 || column >= m_header->count() || m_header->isSectionHidden(column))
        return {};
    const int right = m_header->sectionViewportPosition(column) + m_header->sectionSize(column);
    // Example: a section at 100 and 80 wide ends at 180, so the button spans x 165 to 178, 1 pixel
    // in from top and bottom.
    return QRect(right - ButtonWidth - 1, 1, ButtonWidth, m_header->height() - 2);
}

TcxColumnFilterPopup* TcxHeaderFilterButtons::OpenFilter(int column)
{
    if (!m_header || !m_model)
        return nullptr;
    auto* popup = new TcxColumnFilterPopup(m_model, column, m_header);
    // The section is mapped to global coordinates because the pop-up is a top-level window.
    const QRect section(
        m_header->viewport()->mapToGlobal(QPoint(m_header->sectionViewportPosition(column), 0)),
        QSize(m_header->sectionSize(column), m_header->height()));
    popup->PopupBelow(section);
    return popup;
}

void TcxHeaderFilterButtons::PaintFilterButton(QPainter* painter, const QRect& sectionRect, bool active)
{
    // An 8-pixel-high downward triangle, ButtonWidth - 4 wide, centred vertically near the
    // section's right edge.
    const QRect r(sectionRect.right() - ButtonWidth, sectionRect.top() + (sectionRect.height() - 8) / 2,
                  ButtonWidth - 4, 8);
    QPainterPath arrow;
    arrow.moveTo(r.left(), r.top());
    arrow.lineTo(r.right(), r.top());
    arrow.lineTo(r.center().x(), r.bottom());
    arrow.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(arrow, active ? QColor(Qt::blue) : QColor(Qt::darkGray));
    painter->restore();
}

bool TcxHeaderFilterButtons::eventFilter(QObject* watched, QEvent* event)
{
    // Only left presses on the watched viewport are looked at; everything else passes through.
    if (!m_header || watched != m_header->viewport() || event->type() != QEvent::MouseButtonPress)
        return false;
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() != Qt::LeftButton)
        return false;
    // The column under the press, then whether the press is inside that column's button.
    const int column = m_header->logicalIndexAt(e->position().toPoint());
    if (column < 0 || !ButtonRect(column).contains(e->position().toPoint()))
        return false;
    OpenFilter(column);
    return true; // no sort and no drag from the button
}
