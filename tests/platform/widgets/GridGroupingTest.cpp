// The group-by box, drags between it and the header, hiding grouped columns, group rows in
// a tree view (captions, expand and collapse kept in step with the model) and hit codes.
#include "tests/platform/widgets/GridGroupsFixture.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>

using namespace gridwidgets;

namespace {

// Sends a drop of a column onto a widget, as a drag from `origin` ends there.
void DropOn(QWidget* target, int column, const char* origin, QPoint at)
{
    std::unique_ptr<QMimeData> data(cxgrid::MakeColumnMime(column, QLatin1String(origin)));
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    GridWidgetsFixture::Deliver(target, &drop);
}

struct BoxStep
{
    const char* name;
    std::function<void(TcxGroupByBox&)> act;
    std::vector<int> groups;
};

} // namespace

TEST_F(GridWidgetsFixture, GroupByBoxEditsTheGroupingInOrder)
{
    const std::vector<BoxStep> steps = {
        {"first column", [](TcxGroupByBox& b) { b.GroupByColumn(cDept); }, {cDept}},
        {"second goes last", [](TcxGroupByBox& b) { b.GroupByColumn(cDoctor); }, {cDept, cDoctor}},
        {"move to the front", [](TcxGroupByBox& b) { b.GroupByColumn(cDoctor, 0); }, {cDoctor, cDept}},
        {"move right past itself", [](TcxGroupByBox& b) { b.GroupByColumn(cDoctor, 2); }, {cDept, cDoctor}},
        {"third in the middle", [](TcxGroupByBox& b) { b.GroupByColumn(cQty, 1); }, {cDept, cQty, cDoctor}},
        {"no such column", [](TcxGroupByBox& b) { b.GroupByColumn(42); }, {cDept, cQty, cDoctor}},
        {"ungroup", [](TcxGroupByBox& b) { b.UngroupColumn(cQty); }, {cDept, cDoctor}},
        {"clear", [](TcxGroupByBox& b) { b.ClearGrouping(); }, {}},
    };
    for (const BoxStep& s : steps) {
        s.act(*box);
        EXPECT_EQ(box->GroupColumns(), s.groups) << s.name;
        EXPECT_EQ(model->GroupColumns(), s.groups) << s.name;
    }
    EXPECT_EQ(TcxGroupByBox::HintText(), QStringLiteral("拖动列标题至此，按该列分组"));
}

TEST_F(GridWidgetsFixture, DropsGroupIntoTheBoxAndUngroupOnTheHeader)
{
    Show();
    auto* handler = new TcxHeaderDragHandler(view->header(), box);
    DropOn(box, cDept, cxgrid::kOriginHeader, QPoint(5, 5));
    EXPECT_EQ(model->GroupColumns(), std::vector<int>{cDept});
    EXPECT_EQ(KeysUnder(*model), (QStringList{QStringLiteral("Internal"), QStringLiteral("Pediatrics"),
                                              QStringLiteral("Surgery")}));
    // Left of the first button's middle: before it.
    DropOn(box, cDoctor, cxgrid::kOriginHeader, QPoint(box->ButtonRect(0).left() + 1, 5));
    EXPECT_EQ(model->GroupColumns(), (std::vector<int>{cDoctor, cDept}));
    EXPECT_EQ(box->ColumnAt(box->ButtonRect(1).center()), cDept);
    // A box button dropped on the header ungroups.
    handler->DropColumn(cDoctor, QLatin1String(cxgrid::kOriginGroupBox), 5);
    EXPECT_EQ(model->GroupColumns(), std::vector<int>{cDept});
    // Header drags onto the header itself do nothing here (the header moves sections).
    handler->DropColumn(cDept, QLatin1String(cxgrid::kOriginHeader), 5);
    EXPECT_EQ(model->GroupColumns(), std::vector<int>{cDept});
    // Data that is no column is refused.
    QMimeData text;
    text.setText(QStringLiteral("3"));
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    Deliver(box, &drop);
    EXPECT_EQ(model->GroupColumns(), std::vector<int>{cDept});
}

TEST_F(GridWidgetsFixture, GroupedColumnsHideOnlyWhenTheOptionSays)
{
    QHeaderView* header = view->header();
    box->GroupByColumn(cDept);
    EXPECT_FALSE(header->isSectionHidden(cDept));
    box->SetHideGroupedColumns(true);
    EXPECT_TRUE(header->isSectionHidden(cDept));
    header->hideSection(cQty); // hidden by the user, then grouped
    box->GroupByColumn(cQty);
    box->GroupByColumn(cDoctor);
    EXPECT_TRUE(header->isSectionHidden(cDoctor));
    box->UngroupColumn(cDoctor);
    EXPECT_FALSE(header->isSectionHidden(cDoctor));
    box->UngroupColumn(cQty);
    EXPECT_TRUE(header->isSectionHidden(cQty)); // stays as the user left it
    box->SetHideGroupedColumns(false);
    EXPECT_FALSE(header->isSectionHidden(cDept));
    EXPECT_EQ(model->GroupColumns(), std::vector<int>{cDept});
}

TEST_F(GridWidgetsFixture, GroupRowsShowCaptionAndAlignedSummaries)
{
    auto* delegate = new TcxGroupRowDelegate(model.get(), nullptr, view);
    view->setItemDelegate(delegate);
    model->SetGroupSummary(cQty, TSummaryKind::skSum, QStringLiteral("合计:0"));
    box->GroupByColumn(cDept);
    Show();
    const QModelIndex internal = model->index(0, 0);
    // Aligned: the caption spans the columns before Qty, the sum sits under Qty.
    EXPECT_EQ(delegate->CaptionEnd(view), view->header()->visualIndex(cQty));
    EXPECT_EQ(delegate->GroupCellText(internal, view), QStringLiteral("科室 : Internal (3)"));
    EXPECT_EQ(delegate->GroupCellText(internal.siblingAtColumn(cDoctor), view),
              QStringLiteral("科室 : Internal (3)"));
    EXPECT_EQ(delegate->GroupCellText(internal.siblingAtColumn(cQty), view), QStringLiteral("合计:6"));
    EXPECT_EQ(delegate->GroupCellText(internal.siblingAtColumn(cVisit), view), QString());
    // Not aligned: the summaries go into the caption across the row.
    delegate->SetSummariesAligned(false);
    EXPECT_EQ(delegate->CaptionEnd(view), model->columnCount());
    EXPECT_EQ(delegate->GroupCellText(internal.siblingAtColumn(cQty), view),
              QStringLiteral("科室 : Internal (3; 合计:6)"));
    // Data rows are no group rows: the delegate shows nothing of its own for them.
    view->expand(internal);
    EXPECT_EQ(delegate->GroupCellText(model->index(0, cQty, internal), view), QString());
    EXPECT_EQ(delegate->createEditor(view->viewport(), QStyleOptionViewItem(), internal), nullptr);
    // Group footers as rows: painted by the delegate, never edited.
    model->SetGroupFooterRows(true);
    view->expand(model->index(0, 0));
    const QModelIndex groupFooter = model->index(3, cQty, model->index(0, 0));
    ASSERT_TRUE(model->IsGroupFooterRow(groupFooter));
    EXPECT_EQ(delegate->createEditor(view->viewport(), QStyleOptionViewItem(), groupFooter), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(HitTestGridView(view, view->visualRect(groupFooter).center()), ghtGroupFooter);
    view->grab(); // paints every kind of row once
}

TEST_F(GridWidgetsFixture, ExpansionStaysInStepWithTheModel)
{
    SyncGroupExpansion(view, model.get());
    box->GroupByColumn(cDept);
    box->GroupByColumn(cDoctor);
    const QModelIndex internal = GroupNamed(*model, QStringLiteral("Internal"));
    view->expand(internal);
    EXPECT_TRUE(model->IsExpanded(internal));
    model->SetExpanded(GroupNamed(*model, QStringLiteral("Surgery")), true);
    EXPECT_TRUE(view->isExpanded(GroupNamed(*model, QStringLiteral("Surgery"))));
    ExpandAllGroups(view, true);
    for (const char* key : {"Internal", "Pediatrics", "Surgery"}) {
        const QModelIndex g = GroupNamed(*model, QString::fromUtf8(key));
        EXPECT_TRUE(view->isExpanded(g)) << key;
        for (int r = 0; r < model->rowCount(g); ++r)
            EXPECT_TRUE(view->isExpanded(model->index(r, 0, g))) << key << r;
    }
    ExpandAllGroups(view, false);
    EXPECT_FALSE(model->IsExpanded(GroupNamed(*model, QStringLiteral("Internal"))));
    EXPECT_FALSE(view->isExpanded(GroupNamed(*model, QStringLiteral("Internal"))));
    // A regrouping keeps what was open open, in the view too.
    view->expand(GroupNamed(*model, QStringLiteral("Surgery")));
    model->sort(cFee, Qt::DescendingOrder);
    EXPECT_TRUE(view->isExpanded(GroupNamed(*model, QStringLiteral("Surgery"))));
    EXPECT_FALSE(view->isExpanded(GroupNamed(*model, QStringLiteral("Internal"))));
}

TEST_F(GridWidgetsFixture, HitCodesOfGroupRowsCellsAndNothing)
{
    box->GroupByColumn(cDept);
    Show();
    const QModelIndex internal = model->index(0, 0);
    view->expand(internal);
    QCoreApplication::processEvents();
    const QRect caption = view->visualRect(internal);
    const QRect cell = view->visualRect(model->index(0, cDoctor, internal));
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_EQ(HitTestGridView(view, caption.center()), ghtGroupRow);
    EXPECT_EQ(HitTestGridView(view, QPoint(caption.left() - view->indentation() / 2, caption.center().y())),
              ghtExpandButton);
    EXPECT_EQ(HitTestGridView(view, cell.center()), ghtCell);
    EXPECT_EQ(HitTestGridView(view, QPoint(5, view->viewport()->height() - 3)), ghtNone);
    EXPECT_EQ(int(ghtCell), 107);
    EXPECT_EQ(int(ghtNone), 0);
}
