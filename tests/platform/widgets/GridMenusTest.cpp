// The column-header menu acting on the column it was opened for, menus registered for hit
// codes, the column filter drop-down filtering the view only, and the column chooser.
#include "tests/platform/widgets/GridGroupsFixture.h"

#include "platform/widgets/gridparts/GridColumnFilter.h"

#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>

using namespace gridwidgets;

namespace {

// One header-menu entry to trigger: its text, the column the menu is built for, and the check that
// must hold afterwards.
struct MenuCase
{
    const char* entry;
    int column;
    std::function<bool(GridWidgetsFixture&)> holds;
};

} // namespace

TEST_F(GridWidgetsFixture, HeaderMenuListsItsEntriesInChinese)
{
    TcxColumnChooser chooser(view->header());
    TcxGridPopupMenu popup;
    // With box, footer and chooser all attached, the menu carries every entry group.
    popup.Attach(view, model.get(), box, footer, &chooser);
    // The caller owns the built menu, and building records the column as the focused one.
    std::unique_ptr<QMenu> menu(popup.BuildHeaderMenu(cFee));
    EXPECT_EQ(popup.FocusedColumn(), cFee);
    // Texts writes "-" for each separator, so the list also checks how the entries are grouped.
    EXPECT_EQ(
        Texts(menu.get()),
        (QStringList{QStringLiteral("升序排序"), QStringLiteral("降序排序"), QStringLiteral("清除排序"),
                     QStringLiteral("-"), QStringLiteral("按此列分组"), QStringLiteral("分组框"),
                     QStringLiteral("-"), QStringLiteral("页脚"), QStringLiteral("汇总"), QStringLiteral("-"),
                     QStringLiteral("移除此列"), QStringLiteral("列选择器"), QStringLiteral("-"),
                     QStringLiteral("最佳宽度"), QStringLiteral("最佳宽度（所有列）")}));
    EXPECT_FALSE(Find(menu.get(), QStringLiteral("清除排序"))->isEnabled()); // nothing sorted yet
    // Without box, footer and chooser their entries are left out.
    TcxGridPopupMenu bare;
    // Attaching with no box, footer or chooser leaves their entries out instead of showing dead
    // ones.
    bare.Attach(view, model.get(), nullptr, nullptr);
    std::unique_ptr<QMenu> small(bare.BuildHeaderMenu(cFee));
    EXPECT_EQ(Find(small.get(), QStringLiteral("分组框")), nullptr);
    EXPECT_EQ(Find(small.get(), QStringLiteral("页脚")), nullptr);
    EXPECT_EQ(Find(small.get(), QStringLiteral("列选择器")), nullptr);
}

TEST_F(GridWidgetsFixture, HeaderMenuEntriesActOnTheirColumn)
{
    Show();
    TcxColumnChooser chooser(view->header());
    TcxGridPopupMenu popup;
    popup.Attach(view, model.get(), box, footer, &chooser);
    QHeaderView* header = view->header();
    // Doctor is narrowed to 5 so the best-width case can show it widened to at least its size
    // hint.
    header->resizeSection(cDoctor, 5);
    // The cases run in order and share state: grouping by Doctor adds it after Dept, ungrouping
    // Dept then leaves only Doctor, and the group-box entry toggles, hiding the box the first time
    // and showing it the second.
    const std::vector<MenuCase> cases = {
        {"升序排序", cFee,
         [](GridWidgetsFixture& f) {
             return f.model->SortColumns() == std::vector<TSortColumn>{{cFee, Qt::AscendingOrder}} &&
                    IdsUnder(*f.model) == QList<int>{3, 4, 1, 6, 2, 5};
         }},
        {"降序排序", cQty,
         [](GridWidgetsFixture& f) {
             // A new sort replaces the ascending Fee sort, and the header's sort indicator moves
             // to Qty.
             return f.model->SortColumns() == std::vector<TSortColumn>{{cQty, Qt::DescendingOrder}} &&
                    f.view->header()->sortIndicatorSection() == cQty;
         }},
        {"清除排序", cQty, [](GridWidgetsFixture& f) { return f.model->SortColumns().empty(); }},
        {"按此列分组", cDept,
         [](GridWidgetsFixture& f) { return f.model->GroupColumns() == std::vector<int>{cDept}; }},
        {"按此列分组", cDoctor,
         [](GridWidgetsFixture& f) {
             return f.model->GroupColumns() == std::vector<int>{cDept, cDoctor};
         }},
        {"取消分组", cDept,
         [](GridWidgetsFixture& f) { return f.model->GroupColumns() == std::vector<int>{cDoctor}; }},
        {"分组框", cID, [](GridWidgetsFixture& f) { return f.box->isHidden(); }},
        {"分组框", cID, [](GridWidgetsFixture& f) { return !f.box->isHidden(); }},
        {"页脚", cID, [](GridWidgetsFixture& f) { return f.footer->isHidden(); }},
        {"平均值", cQty,
         [](GridWidgetsFixture& f) {
             // The average entry sits in a submenu, which Find reaches by recursing into it.
             return f.model->FooterSummary(cQty).kind == TSummaryKind::skAverage &&
                    f.footer->CellText(cQty) == QStringLiteral("2.4");
         }},
        {"移除此列", cNote, [](GridWidgetsFixture& f) { return f.view->header()->isSectionHidden(cNote); }},
        {"列选择器", cID, [&chooser](GridWidgetsFixture&) { return chooser.isVisible(); }},
        {"最佳宽度", cDoctor,
         [](GridWidgetsFixture& f) {
             QHeaderView* h = f.view->header();
             // Best width resizes only the column the menu was built for; ID keeps the 70 the
             // fixture gave every column.
             return h->sectionSize(cDoctor) >= h->sectionSizeHint(cDoctor) && h->sectionSize(cID) == 70;
         }},
    };
    for (const MenuCase& c : cases) {
        // A fresh menu per case, because each menu acts on the column it was built for.
        std::unique_ptr<QMenu> menu(popup.BuildHeaderMenu(c.column));
        QAction* a = Find(menu.get(), QString::fromUtf8(c.entry));
        ASSERT_NE(a, nullptr) << c.entry;
        a->trigger();
        EXPECT_TRUE(c.holds(*this)) << c.entry << " on column " << c.column;
    }
    chooser.hide();
    // ID is narrowed to 3 so the all-columns entry, built from Fee's menu, can be seen widening
    // another column.
    header->resizeSection(cID, 3);
    std::unique_ptr<QMenu> menu(popup.BuildHeaderMenu(cFee));
    Find(menu.get(), QStringLiteral("最佳宽度（所有列）"))->trigger();
    EXPECT_GE(header->sectionSize(cID), header->sectionSizeHint(cID));
}

TEST_F(GridWidgetsFixture, MenusRegisteredForHitCodesPopForThem)
{
    TcxGridPopupMenu popup;
    popup.Attach(view, model.get(), box, footer);
    std::unique_ptr<QMenu> groupMenu(BuildGroupRowMenu(view));
    EXPECT_EQ(Texts(groupMenu.get()), (QStringList{QStringLiteral("全部展开"), QStringLiteral("全部折叠")}));
    // One menu can stand for several hit codes.
    popup.RegisterPopupMenu(groupMenu.get(), {ghtCell, ghtExpandButton});
    EXPECT_EQ(popup.PopupMenuForHit(ghtCell), groupMenu.get());
    EXPECT_EQ(popup.PopupMenuForHit(ghtExpandButton), groupMenu.get());
    EXPECT_EQ(popup.PopupMenuForHit(ghtNone), nullptr);
    // Nothing is registered for the empty area there, so PopupAt shows no menu and returns false.
    EXPECT_FALSE(popup.PopupAt(QPoint(3, 390), QPoint())); // nothing there, nothing registered for it

    box->GroupByColumn(cDept);
    // Expansion is synced so the menu's expand and collapse reach the model as well as the view,
    // as both are checked.
    SyncGroupExpansion(view, model.get());
    Find(groupMenu.get(), QStringLiteral("全部展开"))->trigger();
    EXPECT_TRUE(view->isExpanded(model->index(2, 0)));
    EXPECT_TRUE(model->IsExpanded(model->index(2, 0)));
    Find(groupMenu.get(), QStringLiteral("全部折叠"))->trigger();
    EXPECT_FALSE(view->isExpanded(model->index(2, 0)));

    // Unregistering drops the menu for every hit code it was registered for.
    popup.UnregisterPopupMenu(groupMenu.get());
    EXPECT_EQ(popup.PopupMenuForHit(ghtCell), nullptr);
}

TEST_F(GridWidgetsFixture, FilterDropDownFiltersTheViewOnly)
{
    auto* popup = new TcxColumnFilterPopup(model.get(), cQty);
    // Fixed entries come first: all at 0, custom at 1, blank at 2, then the column's values from
    // index 3.
    EXPECT_EQ(popup->Entries(), (QStringList{QStringLiteral("(全部)"), QStringLiteral("(自定义...)"),
                                             QStringLiteral("(空白)"), QStringLiteral("1"),
                                             QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("5")}));
    popup->ChooseEntry(3); // "1"
    EXPECT_EQ(IdsUnder(*model), (QList<int>{2, 6}));
    // The filter lives in the group model only; the table keeps all six records and no filter of
    // its own.
    EXPECT_EQ(table.RecordCount(), 6);
    EXPECT_FALSE(table.Filtered());

    // Another column's choice comes on top; the filter edit's text is kept.
    TGridRowFilter withText(QStringLiteral("zhang"), {cDoctor});
    withText.SetColumnValues(cQty, {QStringLiteral("1")});
    // The row filter carries text matched in Doctor plus a value choice for Qty, and both apply
    // together.
    model->SetRowFilter(withText);
    EXPECT_EQ(IdsUnder(*model), (QList<int>{6}));
    popup = new TcxColumnFilterPopup(model.get(), cDept);
    // A choice for Dept is added to the Qty choice and the text, and no row passes all three.
    popup->ChooseEntry(popup->Entries().indexOf(QStringLiteral("Surgery")));
    EXPECT_EQ(IdsUnder(*model), QList<int>{});
    EXPECT_EQ(model->RowFilter().Text(), QStringLiteral("zhang"));
    popup = new TcxColumnFilterPopup(model.get(), cDept);
    // Choosing all clears only Dept's choice, so the Qty choice and the text still leave one row.
    popup->ChooseEntry(0); // "(全部)"
    EXPECT_EQ(IdsUnder(*model), (QList<int>{6}));

    // Custom: the handler fills the condition.
    model->SetRowFilter({});
    popup = new TcxColumnFilterPopup(model.get(), cFee);
    // The handler fills the condition; returning true applies it to this column.
    popup->OnCustom = [](int column, TGridRowFilter::TColumnCondition& c) {
        EXPECT_EQ(column, cFee);
        c.Operator = QStringLiteral(">=");
        c.Operand = QStringLiteral("12");
        return true;
    };
    popup->ChooseEntry(1);
    // Fee's condition replaces the earlier reset, leaving the rows whose fee meets it.
    EXPECT_EQ(IdsUnder(*model), (QList<int>{2, 5, 6}));
    popup = new TcxColumnFilterPopup(model.get(), cFee);
    popup->OnCustom = [](int, TGridRowFilter::TColumnCondition& c) {
        c.Operand = QStringLiteral("1000");
        return false; // cancelled: nothing changes
    };
    popup->ChooseEntry(1);
    EXPECT_EQ(IdsUnder(*model), (QList<int>{2, 5, 6}));
    EXPECT_EQ(table.RecordCount(), 6);
}

TEST_F(GridWidgetsFixture, CustomFilterDialogReadsBackItsCondition)
{
    TGridRowFilter::TColumnCondition current;
    current.Operator = QStringLiteral("<");
    current.Operand = QStringLiteral("7");
    TcxCustomFilterDialog dialog(QStringLiteral("数量"), current);
    // The dialog shows the condition's operator "<" as its own display text and offers seven
    // operators.
    EXPECT_EQ(dialog.OperatorBox()->currentText(), QStringLiteral("小于"));
    EXPECT_EQ(dialog.OperatorBox()->count(), 7);
    dialog.OperatorBox()->setCurrentIndex(dialog.OperatorBox()->findText(QStringLiteral("包含")));
    dialog.ValueEdit()->setText(QStringLiteral("an"));
    const TGridRowFilter::TColumnCondition c = dialog.Condition();
    // The chosen display text maps back to the operator "like", and the value edit's text becomes
    // the operand.
    EXPECT_EQ(c.Operator, QStringLiteral("like"));
    EXPECT_EQ(c.Operand, QStringLiteral("an"));
}

TEST_F(GridWidgetsFixture, ColumnChooserListsHiddenColumnsAndShowsThem)
{
    QHeaderView* header = view->header();
    header->hideSection(cNote);
    header->hideSection(cVisit);
    TcxColumnChooser chooser(header);
    // Both hidden columns are listed, and not in the order they were hidden in.
    EXPECT_EQ(chooser.ListedColumns(), (QList<int>{cVisit, cNote}));
    EXPECT_EQ(chooser.ListedCaptions(), (QStringList{QStringLiteral("Visit"), QStringLiteral("Note")}));
    // A double click shows the column.
    Q_EMIT chooser.List()->itemDoubleClicked(chooser.List()->item(0));
    EXPECT_FALSE(header->isSectionHidden(cVisit));
    EXPECT_EQ(chooser.ListedColumns(), QList<int>{cNote});
    // A header dropped into the chooser hides its column.
    std::unique_ptr<QMimeData> data(cxgrid::MakeColumnMime(cDoctor, QLatin1String(cxgrid::kOriginHeader)));
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    Deliver(&chooser, &drop);
    EXPECT_TRUE(header->isSectionHidden(cDoctor));
    // The newly hidden column joins the list ahead of Note.
    EXPECT_EQ(chooser.ListedColumns(), (QList<int>{cDoctor, cNote}));
    // A chooser entry dropped on the header shows it before the section under the drop.
    TcxHeaderDragHandler handler(header, box);
    // The position is in viewport pixels; 2 past Fee's start falls inside Fee, so Note is shown
    // just before it.
    handler.DropColumn(cNote, QLatin1String(cxgrid::kOriginChooser),
                       header->sectionViewportPosition(cFee) + 2);
    EXPECT_FALSE(header->isSectionHidden(cNote));
    EXPECT_EQ(header->visualIndex(cNote) + 1, header->visualIndex(cFee));
    // The grid keeps one column however many are hidden.
    for (int c = 0; c < model->columnCount(); ++c)
        chooser.HideColumn(c);
    // Hiding every column one by one still leaves one section shown.
    EXPECT_EQ(header->count() - header->hiddenSectionCount(), 1);
    // An excluded column is never listed.
    chooser.SetExcludedColumns({cDoctor});
    EXPECT_FALSE(chooser.ListedColumns().contains(cDoctor));
}
