#pragma once
// A column of a table view: the field it shows (DataBinding), its header (caption,
// alignment, hint), width, visibility and place, its editor (Properties, or one per record),
// per-column options and styles, and what grouping and summaries read from it (SortOrder,
// GroupIndex, Summary). A column is one entry in the view, never an object per cell.

#include "platform/grid/GridSummary.h"
#include "platform/widgets/dbeditors/EditDelegate.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace gui {
struct TcxStyle;
}
class IcxGridColumnOwner;
class TcxGridDBTableView;

enum TcxDataSortOrder { soNone, soAscending, soDescending };

struct TcxGridColumnOptions
{
    bool Editing = true;
    bool Focusing = true;
    bool Sorting = true;
    bool Filtering = true;
    bool Grouping = true;
    bool Moving = true;
    bool HorzSizing = true;
};

struct TcxGridColumnStyles
{
    const gui::TcxStyle* Content = nullptr; // cells
    const gui::TcxStyle* Footer = nullptr;  // footer cell
};

// Read by the grouping and summary components; the column only keeps them.
struct TcxGridColumnSummary
{
    grid::TSummaryKind FooterKind = grid::TSummaryKind::skNone;
    QString FooterFormat;
    grid::TSummaryKind GroupFooterKind = grid::TSummaryKind::skNone;
    QString GroupFooterFormat;
    bool operator==(const TcxGridColumnSummary&) const = default;
};

struct TcxGridDataBinding
{
    QString FieldName;
};

class TcxGridColumn : public QObject
{
    Q_OBJECT
public:
    // Made by the view (TcxGridDBTableView::CreateColumn), which owns it.
    explicit TcxGridColumn(IcxGridColumnOwner* owner);
    ~TcxGridColumn() override;

    // nullptr once the view is going.
    TcxGridDBTableView* GridView() const { return m_viewAlive ? m_view : nullptr; }

    // The field shown; setting it finds the table model's column (ignoring case).
    const TcxGridDataBinding& DataBinding() const { return m_binding; }
    QString FieldName() const { return m_binding.FieldName; }
    void SetFieldName(const QString& name);
    // The table model's column (= field index); -1 while the view has no such field.
    int ModelColumn() const { return m_modelColumn; }

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    Qt::Alignment HeaderAlignment() const { return m_headerAlignment; }
    void SetHeaderAlignment(Qt::Alignment alignment);
    QString HeaderHint() const { return m_headerHint; }
    void SetHeaderHint(const QString& hint) { m_headerHint = hint; }
    int Width() const { return m_width; }
    void SetWidth(int width);
    // Whether the user gave the column its width (dragging a header edge): fitting the
    // columns to their content leaves such a column as it is.
    bool UserSized() const { return m_userSized; }
    void SetUserSized(bool value) { m_userSized = value; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // Place among the view's columns; setting it moves the column.
    int Index() const;
    void SetIndex(int index);

    // The editor of the column's cells (nullptr: plain text). The view's delegate keeps a copy.
    TcxCustomEditProperties* Properties() const { return m_properties.get(); }
    void SetProperties(std::unique_ptr<TcxCustomEditProperties> properties);
    // Per-record editors: the callback gives the cell's settings or nullptr for the column's.
    void SetRecordProperties(TcxEditDelegate::TRecordProperties callback);
    bool HasRecordProperties() const { return bool(m_recordProperties); }
    // The column whose field describes each record's editor ("MultiEditorField").
    TcxGridColumn* MultiEditorColumn() const { return m_multiEditorColumn; }
    void SetMultiEditorColumn(TcxGridColumn* column) { m_multiEditorColumn = column; }

    TcxGridColumnOptions& Options() { return m_options; }
    const TcxGridColumnOptions& Options() const { return m_options; }
    TcxGridColumnStyles& Styles() { return m_styles; }
    const TcxGridColumnStyles& Styles() const { return m_styles; }
    TcxGridColumnSummary& Summary() { return m_summary; }
    const TcxGridColumnSummary& Summary() const { return m_summary; }

    TcxDataSortOrder SortOrder() const { return m_sortOrder; }
    // Sorts the view by this column alone (soNone: unsorted by it).
    void SetSortOrder(TcxDataSortOrder order);
    // -1: not grouped. The grouping reads it; the flat view only keeps it.
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);

    // Whether the cells can be edited: the view's and the column's options.
    bool CanEdit() const;
    bool CanFocus() const;

private:
    friend class TcxGridDBTableView;
    void Changed();

    // The view, through what a column asks of it; both are used only while m_viewAlive.
    IcxGridColumnOwner* Owner() const { return m_viewAlive ? m_owner : nullptr; }
    IcxGridColumnOwner* m_owner;
    TcxGridDBTableView* m_view;
    QPointer<QObject> m_viewAlive;
    TcxGridDataBinding m_binding;
    int m_modelColumn = -1;
    QString m_caption;
    Qt::Alignment m_headerAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString m_headerHint;
    int m_width = 80;
    bool m_userSized = false;
    bool m_visible = true;
    std::unique_ptr<TcxCustomEditProperties> m_properties;
    TcxEditDelegate::TRecordProperties m_recordProperties;
    QPointer<TcxGridColumn> m_multiEditorColumn;
    TcxGridColumnOptions m_options;
    TcxGridColumnStyles m_styles;
    TcxGridColumnSummary m_summary;
    TcxDataSortOrder m_sortOrder = soNone;
    int m_groupIndex = -1;
};

// The data-aware column of a DB table view (the kind the builders make).
class TcxGridDBColumn : public TcxGridColumn
{
    Q_OBJECT
public:
    using TcxGridColumn::TcxGridColumn;
};
