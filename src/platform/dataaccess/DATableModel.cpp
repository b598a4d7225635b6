/*
 * Turns the table behind a data source into a Qt table model. The constructor registers the model
 * as a link of the source, so the table's notifications reach DataEvent. Relayout caches the
 * column count, each column's display format and the row count, which the count methods and data
 * read. Every accessor goes through Table(), so it answers empty while the source is gone or
 * disabled. Reset notifications wrap a Relayout between beginResetModel and endResetModel, and
 * insert and remove notifications change the cached row count one row at a time.
 */
#include "platform/dataaccess/DATableModel.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"

namespace da {

TDATableModel::TDATableModel(TDADataSource* source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source)
{
    if (m_source)
        m_source->AddLink(this);
    // Counts are taken now, so a view attached right after construction sees the table's present
    // shape.
    Relayout();
}

TDATableModel::~TDATableModel()
{
    // m_source is a QPointer, so it reads null if the source was destroyed first, and RemoveLink
    // is then skipped.
    if (m_source)
        m_source->RemoveLink(this);
}

TDADataTable* TDATableModel::Table() const
{
    return m_source && m_source->Enabled() ? m_source->DataTable() : nullptr;
}

void TDATableModel::Relayout()
{
    m_columnFormats.clear();
    m_columnCount = 0;
    m_rows = 0;
    TDADataTable* t = Table();
    if (!t)
        return;
    m_columnCount = t->FieldCount();
    for (int i = 0; i < m_columnCount; ++i)
        m_columnFormats.push_back(m_displayFormats.value(t->Fields(i)->Name().toLower()));
    // An inactive table keeps its columns but shows no rows.
    m_rows = t->Active() ? t->ViewCount() : 0;
}

int TDATableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDATableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

void TDATableModel::SetDisplayFormat(const QString& fieldName, const QString& displayFormat)
{
    const QString key = fieldName.trimmed().toLower();
    // Setting the format a field already has emits nothing; this includes clearing a format that
    // was never set, since both sides are empty.
    if (m_displayFormats.value(key) == displayFormat)
        return;
    if (displayFormat.isEmpty())
        m_displayFormats.remove(key);
    else
        m_displayFormats.insert(key, displayFormat);
    TDADataTable* t = Table();
    const TDAField* f = t ? t->FindField(fieldName) : nullptr;
    const int column = f ? ColumnOfField(f) : -1;
    // When the table is missing or the field is unknown, only the map changes, and the next
    // Relayout applies it.
    if (column < 0)
        return;
    m_columnFormats[std::size_t(column)] = displayFormat;
    // Skipped when there are no rows, because index(0, column) would then be invalid.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, column), index(m_rows - 1, column), {Qt::DisplayRole});
}

QString TDATableModel::DisplayFormat(const QString& fieldName) const
{
    return m_displayFormats.value(fieldName.trimmed().toLower());
}

TDAField* TDATableModel::FieldOfColumn(int column) const
{
    TDADataTable* t = Table();
    // Checks both the cached count and the table's current count, since the fields may change
    // before the reset notification arrives.
    if (!t || column < 0 || column >= m_columnCount || column >= t->FieldCount())
        return nullptr;
    return t->Fields(column);
}

int TDATableModel::ColumnOfField(const TDAField* field) const
{
    TDADataTable* t = Table();
    const int column = t && field ? t->IndexOfField(field) : -1;
    // The index the table reports is accepted only if that position still holds this same field.
    return column >= 0 && column < m_columnCount && t->Fields(column) == field ? column : -1;
}

int TDATableModel::CurrentRow() const
{
    TDADataTable* t = Table();
    return t && t->Active() ? t->CurrentPosition() : -1;
}

QVariant TDATableModel::data(const QModelIndex& index, int role) const
{
    TDADataTable* t = Table();
    TDAField* f = FieldOfColumn(index.column());
    // The row is checked against both the cached count and the live ViewCount, which can differ
    // until a notification brings them back in step.
    if (!t || !f || !index.isValid() || index.row() >= m_rows || index.row() >= t->ViewCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return f->DisplayTextOf(t->ViewValue(index.row(), f->Index()),
                                m_columnFormats[std::size_t(index.column())]);
    case Qt::EditRole:
        return rtl::VariantToQt(t->ViewValue(index.row(), f->Index()));
    case Qt::TextAlignmentRole:
        switch (f->Alignment()) {
        case TAlignment::taRightJustify:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        case TAlignment::taCenter:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        case TAlignment::taLeftJustify:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        }
        break;
    default:
        break;
    }
    return {};
}

QVariant TDATableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        TDAField* f = FieldOfColumn(section);
        if (!f)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return f->DisplayLabel();
        case FieldNameRole:
            return f->Name();
        case FieldVisibleRole:
            return f->Visible();
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1 in the vertical header; for example, section 0 shows 1.
    return section >= 0 && section < m_rows ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags TDATableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    TDADataTable* t = Table();
    TDAField* f = FieldOfColumn(index.column());
    if (t && f && t->CanModify() && !f->ReadOnly() && f->FieldKind() == TFieldKind::fkData)
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool TDATableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TDADataTable* t = Table();
    TDAField* f = FieldOfColumn(index.column());
    if (role != Qt::EditRole || !t || !f || !index.isValid() || index.row() >= t->ViewCount() ||
        !(flags(index) & Qt::ItemIsEditable))
        return false;
    try {
        // SetRecNo counts from 1 while model rows count from 0, so row 4 becomes SetRecNo(5).
        if (t->CurrentPosition() != index.row())
            t->SetRecNo(index.row() + 1);
        // A refused edit returns false and leaves m_lastError unchanged.
        if (!m_source->Edit())
            return false;
        f->SetValue(rtl::VariantFromQt(value));
        m_lastError.clear();
        return true;
    } catch (const rtl::Exception& e) {
        m_lastError = e.Message();
        return false;
    }
}

void TDATableModel::DataEvent(TDataEvent event, int a)
{
    switch (event) {
    case TDataEvent::deBeforeReset:
        // The flag keeps a repeated BeforeReset from calling beginResetModel twice, and it makes
        // an AfterReset with no matching BeforeReset do nothing.
        if (!m_resetting) {
            m_resetting = true;
            beginResetModel();
        }
        break;
    case TDataEvent::deAfterReset:
        if (m_resetting) {
            // Relayout runs before endResetModel, so views that query the model on reset read the
            // new counts.
            Relayout();
            m_resetting = false;
            endResetModel();
        }
        break;
    case TDataEvent::deBeforeInsertRow:
        beginInsertRows({}, a, a);
        break;
    case TDataEvent::deAfterInsertRow:
        // The count changes between the begin and end calls, so views see the new row when
        // endInsertRows fires.
        ++m_rows;
        endInsertRows();
        break;
    case TDataEvent::deBeforeRemoveRow:
        beginRemoveRows({}, a, a);
        break;
    case TDataEvent::deAfterRemoveRow:
        --m_rows;
        endRemoveRows();
        break;
    case TDataEvent::deRecordChanged:
        // Here a is the row. It is ignored when it falls outside the cached rows or there are no
        // columns, because index() would give invalid corners.
        if (a >= 0 && a < m_rows && m_columnCount > 0)
            Q_EMIT dataChanged(index(a, 0), index(a, m_columnCount - 1));
        break;
    case TDataEvent::deScrolled:
        Q_EMIT currentRowChanged(a);
        break;
    case TDataEvent::deStateChanged:
        Q_EMIT stateChanged();
        break;
    }
}

} // namespace da
