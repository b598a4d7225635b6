// The table view with its grouping wired in: columns' GroupIndex and summaries at build,
// group rows in the view's rows, the footer hook, the header menu acting on the view's
// columns, the filter drop-down on the view only, and the export source.
#include "tests/platform/widgets/GridGroupsFixture.h"

#include "platform/grid/GridFlatRows.h"
#include "platform/widgets/GridColumnFilter.h"
#include "platform/widgets/GridTableGrouping.h"
#include "platform/widgets/GridTableView.h"

#include <QCoreApplication>
#include <QTableView>

using namespace gridwidgets;

namespace {

struct TableViewFixture : GridFixture
{
    std::unique_ptr<TcxGridDBTableView> view;

    void SetUp() override
    {
        GridFixture::SetUp();
        view = std::make_unique<TcxGridDBTableView>();
        view->BeginUpdate();
        view->SetDataSource(&source);
        for (int c = 0; c < table.FieldCount(); ++c)
            view->CreateColumn()->SetFieldName(table.Fields(c)->Name());
        TcxGridColumn* dept = view->GetColumnByFieldName(QStringLiteral("Dept"));
        dept->SetGroupIndex(0);
        TcxGridColumn* fee = view->GetColumnByFieldName(QStringLiteral("Fee"));
        fee->Summary().FooterKind = TSummaryKind::skSum;
        fee->Summary().FooterFormat = QStringLiteral("合计:0.00");
        fee->Summary().GroupFooterKind = TSummaryKind::skSum;
        view->OptionsView().Footer = true;
        view->OptionsView().GroupSummaryLayout = gslAlignWithColumns;
        view->EndUpdate();
        view->resize(700, 400);
    }
    void TearDown() override
    {
        view.reset();
        Warnings().removeIf(
            [](const QString& w) { return w.startsWith(QLatin1String("This plugin does not support")); });
        GridFixture::TearDown();
    }
    QAbstractItemModel* Rows() const { return view->Site()->model(); }
};

} // namespace

TEST_F(TableViewFixture, BuildGroupsByGroupIndexAndSumsInTheFooter)
{
    TcxGridTableGrouping* grouping = view->Grouping();
    ASSERT_NE(grouping, nullptr);
    Watch(grouping->Rows());
    EXPECT_EQ(grouping->Groups()->GroupColumns(), std::vector<int>{cDept});
    EXPECT_EQ(grouping->GroupByBox()->GroupColumns(), std::vector<int>{cDept});
    ASSERT_EQ(Rows()->rowCount(), 3);
    EXPECT_TRUE(view->RowMap()->IsGroupRow(Rows()->index(0, 0)));
    EXPECT_EQ(view->DataController()->Summary().FooterText(cFee), QStringLiteral("合计:84.75"));
    EXPECT_EQ(grouping->Groups()->GroupRowCaption(grouping->Rows()->ToGroupIndex(Rows()->index(2, 0)), false),
              QStringLiteral("科室 : Surgery (2)"));

    view->DataController()->FullExpand();
    EXPECT_EQ(Rows()->rowCount(), 9);
    EXPECT_EQ(view->RowMap()->SourceRowOf(Rows()->index(1, 0)), 0); // ID 1 under Internal
    SetFee(1, 11.5);
    EXPECT_EQ(view->DataController()->Summary().FooterText(cFee), QStringLiteral("合计:85.75"));
    EXPECT_EQ(Rows()->data(Rows()->index(0, cFee)).toString(), QStringLiteral("28.50")); // Internal's sum
    view->DataController()->FullCollapse();
    EXPECT_EQ(Rows()->rowCount(), 3);
    view->show();
    QCoreApplication::processEvents();
    view->grab(); // group rows painted through the view's hook
}

TEST_F(TableViewFixture, HeaderMenuActsOnTheViewsColumns)
{
    TcxGridPopupMenu* popup = view->Grouping()->PopupMenu();
    auto trigger = [&](int column, const char* entry) {
        std::unique_ptr<QMenu> menu(popup->BuildHeaderMenu(column));
        QAction* a = GridWidgetsFixture::Find(menu.get(), QString::fromUtf8(entry));
        ASSERT_NE(a, nullptr) << entry;
        a->trigger();
    };
    trigger(cFee, "降序排序");
    EXPECT_EQ(view->GetColumnByFieldName(QStringLiteral("Fee"))->SortOrder(), soDescending);
    EXPECT_EQ(view->Grouping()->Groups()->SortColumns(),
              (std::vector<TSortColumn>{{cFee, Qt::DescendingOrder}}));
    trigger(cFee, "清除排序");
    EXPECT_EQ(view->GetColumnByFieldName(QStringLiteral("Fee"))->SortOrder(), soNone);
    trigger(cDoctor, "按此列分组");
    EXPECT_EQ(view->Grouping()->Groups()->GroupColumns(), (std::vector<int>{cDept, cDoctor}));
    trigger(cNote, "移除此列");
    EXPECT_FALSE(view->GetColumnByFieldName(QStringLiteral("Note"))->Visible());
    trigger(cID, "页脚");
    EXPECT_FALSE(view->OptionsView().Footer);
    trigger(cQty, "计数");
    EXPECT_EQ(view->DataController()->Summary().FooterText(cQty), QStringLiteral("6"));
}

TEST_F(TableViewFixture, FilterDropDownAndExportGoThroughTheViewsRows)
{
    TcxGridTableGrouping* grouping = view->Grouping();
    auto* popup = new TcxColumnFilterPopup(grouping->Groups(), cDept);
    popup->ChooseEntry(popup->Entries().indexOf(QStringLiteral("Surgery")));
    EXPECT_EQ(view->DataController()->RecordCount(), 2);
    EXPECT_EQ(Rows()->rowCount(), 1);
    EXPECT_EQ(table.RecordCount(), 6);
    EXPECT_EQ(view->DataController()->Summary().FooterText(cFee), QStringLiteral("合计:50.00"));

    // The view's own export is the grouped one once it groups.
    const std::unique_ptr<gui::IExportSource> source = view->ExportSource();
    ASSERT_EQ(source->RowCount(), 5); // the group, its two records, its group footer, the footer
    EXPECT_EQ(source->Row(0).Kind, gui::TExportRowKind::Group);
    EXPECT_EQ(source->Row(1).Kind, gui::TExportRowKind::Data);
    EXPECT_EQ(source->Row(3).Kind, gui::TExportRowKind::GroupSummary);
    EXPECT_EQ(source->Row(4).Kind, gui::TExportRowKind::Footer);
    EXPECT_TRUE(source->Row(4).Texts.contains(QStringLiteral("合计:50.00")));
}
