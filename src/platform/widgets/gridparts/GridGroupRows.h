#pragma once
// Group rows of a table grid shown in a tree view over grid::TGridGroupModel: a delegate that
// paints group rows (the caption "科室 : 内科 (3)" across the row, or up to the first column
// with a group summary when summaries are aligned with the columns, each summary in its own
// column) and hands data rows to the view's own cell delegate; expand and collapse; and the
// grid's hit codes for a point of the view.

#include <QPointer>
#include <QStyledItemDelegate>

class QHeaderView;
class QTreeView;

namespace gui {
struct TcxStyle;
}
namespace grid {
class TGridGroupModel;
}

class TcxGroupRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // dataDelegate: the view's delegate for data rows (its editors, painting and signals);
    // nullptr paints them plainly.
    TcxGroupRowDelegate(grid::TGridGroupModel* model, QAbstractItemDelegate* dataDelegate,
                        QObject* parent = nullptr);

    // "Group summaries aligned with columns"; off puts them into the caption.
    void SetSummariesAligned(bool aligned) { m_aligned = aligned; }
    bool SummariesAligned() const { return m_aligned; }
    void SetStyle(const gui::TcxStyle* style) { m_style = style; }
    // The look of group footer rows (the model's SetGroupFooterRows): the view's footer style.
    void SetFooterStyle(const gui::TcxStyle* style) { m_footerStyle = style; }
    QAbstractItemDelegate* DataDelegate() const { return m_data; }

    // What a group row's cell shows: the part of the caption in it is painted across cells,
    // so this is the caption for the caption's cells and the summary for the others.
    QString GroupCellText(const QModelIndex& index, const QTreeView* view) const;
    // The visual columns the caption covers: from the first shown column up to (not
    // including) the first shown column with a group summary; all of them when not aligned.
    int CaptionEnd(const QTreeView* view) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    bool IsGroup(const QModelIndex& index) const;
    bool IsOwnRow(const QModelIndex& index) const; // a group row or a group footer row
    void PaintGroupFooter(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const;

    QPointer<grid::TGridGroupModel> m_model;
    QPointer<QAbstractItemDelegate> m_data;
    const gui::TcxStyle* m_style = nullptr;
    const gui::TcxStyle* m_footerStyle = nullptr;
    bool m_aligned = true;
};

// Painting a group row across a table view whose rows are flat (grid::TGridFlatGroupModel):
// the level's indent, the expand button, the caption up to the first column with a group
// summary (all the row when summaries are not aligned) and the aligned summaries under their
// columns. rowRect spans the row in the view's viewport; header gives the columns.
struct TcxGroupRowLook
{
    bool SummariesAligned = true;
    const gui::TcxStyle* Style = nullptr; // the view's group style
    int LevelIndent = 16;
};
void PaintGroupRow(QPainter* painter, const QRect& rowRect, const QModelIndex& group,
                   const grid::TGridGroupModel& model, const QHeaderView& header, const TcxGroupRowLook& look,
                   const QPalette& palette);
// A group footer row across a table view: the level's indent, then each shown column's group
// summary under its column, in a sunken cell as the footer draws it. footer is the group
// model's footer row; palette gives the footer's colours (Button, ButtonText), the look's
// style (the view's footer style) goes on top.
void PaintGroupFooterRow(QPainter* painter, const QRect& rowRect, const QModelIndex& footer,
                         const grid::TGridGroupModel& model, const QHeaderView& header,
                         const TcxGroupRowLook& look, const QPalette& palette);
// The expand button of a group row at a level.
QRect GroupExpandButtonRect(const QRect& rowRect, int level, int levelIndent = 16);

// Hit codes of a point in a grid view. Nothing and a record cell are the codes the data
// views test (0 and 107); the others are this grid's own.
enum TcxGridHitCode {
    ghtNone = 0,
    ghtCell = 107,
    ghtGroupRow = 200,
    ghtExpandButton = 201,
    ghtColumnHeader = 202,
    ghtFooterCell = 203,
    ghtGroupByBox = 204,
    ghtGroupFooter = 205,
};

// The code of a point of the view's viewport: a group row's expand button (the branch area
// left of its caption), a group row, a group footer row, a data cell, or nothing.
int HitTestGridView(const QTreeView* view, const QPoint& viewportPos);

// Expands or collapses every group of the model, showing them in the view.
void ExpandAllGroups(QTreeView* view, bool expand);
// Keeps the view's expanded groups and the model's ExpandedRole in step both ways, so a
// group's expand button, the keyboard and ExpandAll/CollapseAll agree.
void SyncGroupExpansion(QTreeView* view, grid::TGridGroupModel* model);
