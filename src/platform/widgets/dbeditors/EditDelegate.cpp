/*
 * Item delegate that draws and edits data-table cells with the data-aware editors. Each column may
 * get an editor kind through SetColumnProperties and a per-record callback through
 * SetRecordProperties. CellProperties resolves these to a fresh properties object, with a plain
 * text edit as the last resort. Painting and tooltips format the field's view value with
 * EditDisplayText, and paint check boxes and in-cell edit buttons for the kinds that have them.
 * createEditor moves the table to the cell's record and builds an editor bound to the data source
 * and field, so setEditorData does nothing and setModelData only posts pending text.
 */
#include "platform/widgets/dbeditors/EditDelegate.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/widgets/dbeditors/DBComboEdits.h"
#include "platform/widgets/dbeditors/DBEditClasses.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"
#include "platform/widgets/dbeditors/DBPopupEdits.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

TcxEditDelegate::TcxEditDelegate(da::TDADataSource* source, da::TDATableModel* model, QObject* parent)
    : QStyledItemDelegate(parent), m_source(source), m_model(model)
{
}

TcxEditDelegate::~TcxEditDelegate() = default;

void TcxEditDelegate::SetColumnProperties(int column, std::unique_ptr<TcxCustomEditProperties> properties)
{
    // A null pointer removes the column's setting, and the column then edits as plain text.
    if (properties)
        m_columns.insert(column, std::shared_ptr<TcxCustomEditProperties>(std::move(properties)));
    else
        m_columns.remove(column);
}

const TcxCustomEditProperties* TcxEditDelegate::ColumnProperties(int column) const
{
    const auto it = m_columns.constFind(column);
    return it == m_columns.constEnd() ? nullptr : it.value().get();
}

void TcxEditDelegate::SetRecordProperties(int column, TRecordProperties callback)
{
    if (callback)
        m_records.insert(column, std::move(callback));
    else
        m_records.remove(column);
}

// The order of choice is the callback's own properties when non-null, else a clone of the
// column's, else a new TextEdit. The caller always gets its own object, so changing it leaves the
// column's setting untouched.
std::unique_ptr<TcxCustomEditProperties> TcxEditDelegate::CellProperties(const QModelIndex& index) const
{
    const auto record = m_records.constFind(index.column());
    if (record != m_records.constEnd()) {
        // A failing callback leaves the column's own editor.
        try {
            if (auto own = record.value()(index))
                return own;
        } catch (const std::exception&) {
            return ColumnProperties(index.column()) ? ColumnProperties(index.column())->Clone()
                                                    : CreateEditProperties(TcxEditKind::TextEdit);
        }
    }
    if (const TcxCustomEditProperties* column = ColumnProperties(index.column()))
        return column->Clone();
    return CreateEditProperties(TcxEditKind::TextEdit);
}

QString TcxEditDelegate::CellText(const QModelIndex& index) const
{
    // Without a field for the column, the model's display text is used. A row outside the table's
    // view gives empty text.
    const da::TDAField* field = m_model ? m_model->FieldOfColumn(index.column()) : nullptr;
    if (!field)
        return index.data(Qt::DisplayRole).toString();
    const da::TDADataTable* table = field->DataTable();
    if (index.row() < 0 || index.row() >= table->ViewCount())
        return QString();
    const rtl::Variant value = table->ViewValue(index.row(), field->Index());
    // Per-record kinds only matter for cells that are asked about; columns read their set.
    if (m_records.contains(index.column()))
        return EditDisplayText(CellProperties(index).get(), field, value);
    return EditDisplayText(ColumnProperties(index.column()), field, value);
}

bool TcxEditDelegate::TextFits(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The item view's text margins, as CE_ItemViewItem lays the text out.
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1);
    return QFontMetrics(option.font).horizontalAdvance(CellText(index)) + margin <= option.rect.width();
}

bool TcxEditDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const auto properties = CellProperties(index);
        // The full text shows as a tooltip only when the cell clips it. Check boxes never get one,
        // since they show no text.
        if (properties->Kind() != TcxEditKind::CheckBox && !TextFits(option, index)) {
            QToolTip::showText(event->globalPos(), CellText(index), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool TcxEditDelegate::HasEditButton(TcxEditKind kind)
{
    // These are the kinds for which paint draws an in-cell button.
    switch (kind) {
    case TcxEditKind::DateEdit:
    case TcxEditKind::ComboBox:
    case TcxEditKind::ImageComboBox:
    case TcxEditKind::LookupComboBox:
    case TcxEditKind::CheckComboBox:
    case TcxEditKind::ButtonEdit:
    case TcxEditKind::PopupEdit:
    case TcxEditKind::BlobEdit:
    case TcxEditKind::ColorComboBox:
    case TcxEditKind::ColorEdit:
    case TcxEditKind::FontNameComboBox:
    case TcxEditKind::ShellComboBox:
    case TcxEditKind::CalcEdit:
        return true;
    default:
        return false;
    }
}

QWidget* TcxEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex& index) const
{
    da::TDAField* field = m_model ? m_model->FieldOfColumn(index.column()) : nullptr;
    if (!field || !m_source)
        return nullptr;
    da::TDADataTable* table = field->DataTable();
    // The editor edits the current record: the cell's record becomes current first.
    if (table->CurrentPosition() != index.row()) {
        try {
            table->SetRecNo(index.row() + 1);
        } catch (const std::exception&) {
            return nullptr; // the current record could not be left (a failed post)
        }
        if (table->CurrentPosition() != index.row())
            return nullptr;
    }
    const auto properties = CellProperties(index);
    TcxCustomEdit* editor = DBEditClassOf(properties->Kind())->Create(parent);
    // Properties are applied before the editor is bound to the source and field.
    // autoFillBackground keeps the painted cell from showing through the editor.
    editor->ApplyProperties(*properties);
    editor->SetDataSource(m_source);
    editor->SetDataField(field->Name());
    editor->setAutoFillBackground(true);
    return editor;
}

void TcxEditDelegate::setEditorData(QWidget*, const QModelIndex&) const
{
    // The editor's binding follows the record itself.
}

void TcxEditDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const
{
    // The binding wrote every change already; only a typed text still pending is left.
    if (auto* edit = qobject_cast<TcxCustomEdit*>(editor))
        edit->PostEditValue();
}

void TcxEditDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    QRect r = option.rect;
    // Multi-line and group kinds need more room than a row gives.
    r.setHeight(std::max(r.height(), editor->minimumSizeHint().height()));
    editor->setGeometry(r);
}

void TcxEditDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Per-record properties are resolved only for columns with a callback. Other columns use their
    // set properties directly, without cloning, for each painted cell.
    const auto properties = m_records.contains(index.column()) ? CellProperties(index) : nullptr;
    const TcxCustomEditProperties* props = properties ? properties.get() : ColumnProperties(index.column());
    const TcxEditKind kind = props ? props->Kind() : TcxEditKind::TextEdit;
    const da::TDAField* field = m_model ? m_model->FieldOfColumn(index.column()) : nullptr;
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();

    // gsebAlways puts the button on every row, and gsebForFocusedRecord only on the current row.
    // Its width is the row height capped at 18, so a 22-pixel row gets 18.
    const bool button =
        HasEditButton(kind) &&
        (m_showEditButtons == gsebAlways ||
         (m_showEditButtons == gsebForFocusedRecord && m_model && m_model->CurrentRow() == index.row()));
    const int buttonWidth = button ? std::min(opt.rect.height(), 18) : 0;

    if (kind == TcxEditKind::CheckBox && field) {
        // A check mark in the middle of the cell, as the field's value says.
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const rtl::Variant value = field->DataTable()->ViewValue(index.row(), field->Index());
        const auto* cb = PropertiesAs<TcxCheckBoxProperties>(props);
        bool checked = false;
        try {
            // Null is unchecked. With ValueChecked set, only an equal value checks the box;
            // otherwise the value is read as a Boolean.
            checked = !rtl::VarIsEmptyOrNull(value) &&
                      (cb->ValueChecked.isValid() ? rtl::VarSameValue(value, cb->ValueChecked)
                                                  : rtl::VarToBool(value));
        } catch (const rtl::Exception&) {
            checked = false; // a value that is no Boolean shows unchecked
        }
        QStyleOptionButton check;
        check.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        const QSize size = style->sizeFromContents(QStyle::CT_CheckBox, &check, QSize(), opt.widget);
        // The indicator is centred in the cell and clipped to it when the cell is smaller.
        check.rect = QRect(opt.rect.center() - QPoint(size.width() / 2, size.height() / 2), size)
                         .intersected(opt.rect);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, opt.widget);
        return;
    }

    opt.text = CellText(index);
    if (field &&
        (kind == TcxEditKind::CurrencyEdit || kind == TcxEditKind::CalcEdit || kind == TcxEditKind::SpinEdit))
        opt.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    // Numeric kinds align right by default, and a set HorzAlignment overrides that, keeping
    // vertical centring.
    if (props && props->HorzAlignment)
        opt.displayAlignment = (*props->HorzAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    // The text area is narrowed so the text does not run under the button. The button itself is
    // placed against the right edge of the original cell rectangle.
    if (buttonWidth > 0)
        opt.rect.setRight(opt.rect.right() - buttonWidth);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    if (buttonWidth > 0) {
        QStyleOptionButton b;
        b.rect = QRect(option.rect.right() - buttonWidth + 1, option.rect.top(), buttonWidth,
                       option.rect.height());
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        style->drawControl(QStyle::CE_PushButtonBevel, &b, painter, opt.widget);
        QStyleOption arrow;
        arrow.rect = b.rect.adjusted(3, 3, -3, -3);
        arrow.state = QStyle::State_Enabled;
        arrow.palette = opt.palette;
        // These kinds show "…" in the button, and the others a down arrow.
        if (kind == TcxEditKind::ButtonEdit || kind == TcxEditKind::PopupEdit ||
            kind == TcxEditKind::BlobEdit || kind == TcxEditKind::ColorEdit ||
            kind == TcxEditKind::ShellComboBox)
            painter->drawText(b.rect, Qt::AlignCenter, QStringLiteral("…"));
        else
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, opt.widget);
    }
}
