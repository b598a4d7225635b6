// Card views and tree lists built from table and field attributes: every fixed option, each
// attribute with its fallback, category rows, the row failure that lets the rest build,
// the background picture kept inside the image folder, tree key fields, widths and footers.
#include "tests/framework/App_DevExpress/BuildFixture.h"

#include "framework/App_Common/ImageCenter.h"
#include "framework/App_Common/Logger.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/widgets/cardview/CardView.h"
#include "platform/widgets/treelist/TreeList.h"

#include <QAbstractItemModelTester>
#include <QTreeView>

#include <functional>

using da::TDADataType;

namespace {

// The fixture shares one table and a source over it. Tests add fields and table attribute lines,
// then build card views or tree lists themselves, each of which reads those lines.
class CardTreeBuild : public BuildFixture
{
protected:
    da::TDADataTable table;
    da::TDADataSource source{nullptr, &table};

    // String fields get a size of 20 and other types 0; the attribute lines are set on the field
    // straight away.
    da::TDAField* AddField(const QString& name, TDADataType type, const QStringList& attributes = {})
    {
        da::TDAField* f = table.AddField(name, type, type == TDADataType::datString ? 20 : 0);
        f->CustomAttributes().SetLines(attributes);
        return f;
    }
    void SetTable(const QStringList& attributes) { table.CustomAttributes().SetLines(attributes); }
    // Copies the logger's list while holding its critical section, so the list is read in one
    // piece.
    QStringList LoggedLines() const
    {
        TLogger* logger = AppCore->Logger();
        QMutexLocker lock(&logger->LogCriticalSection());
        QStringList out;
        for (int i = 0; i < logger->LogList().Count(); ++i)
            out << logger->LogList().Strings(i);
        return out;
    }
    // True if any logged line contains the text as a substring.
    bool Logged(const QString& text) const
    {
        for (const QString& line : LoggedLines())
            if (line.contains(text))
                return true;
        return false;
    }
};

} // namespace

// ---- Card views ---------------------------------------------------------------------------

TEST_F(CardTreeBuild, CardViewFixedOptionsAndOneRowPerField)
{
    // Hidden still gets a row, the third one, but that row is not visible.
    AddField(QStringLiteral("ID"), TDADataType::datInteger);
    AddField(QStringLiteral("Name"), TDADataType::datString);
    AddField(QStringLiteral("Hidden"), TDADataType::datString)->SetVisible(false);
    SetTable({QStringLiteral("KeyFieldNames=ID")});
    table.Open();
    source.SetAutoEdit(false); // as a data object's source
    TcxGridDBCardView view;
    QObject* built = nullptr;
    // Records which view the built callback receives.
    DevExpress->ChainOnGridViewBuilt([&](QObject* v) { built = v; });
    DevExpress->BuildCardView(&view, &source);

    EXPECT_EQ(built, &view);
    EXPECT_EQ(view.DataSource(), &source);
    EXPECT_EQ(view.KeyFieldNames(), QStringLiteral("ID"));
    EXPECT_FALSE(view.OptionsData().Editing); // the source does not edit by itself
    EXPECT_FALSE(view.OptionsData().Deleting);
    EXPECT_FALSE(view.OptionsData().Inserting);
    EXPECT_TRUE(view.OptionsBehavior().GoToNextCellOnEnter);
    EXPECT_TRUE(view.OptionsBehavior().FocusFirstCellOnNewRecord);
    EXPECT_TRUE(view.OptionsCustomize().LayeredRows);
    EXPECT_EQ(view.LayoutDirection(), TcxCardLayoutDirection::ldVertical);
    EXPECT_TRUE(view.OptionsCustomize().RowMoving);
    EXPECT_FALSE(view.OptionsCustomize().RowFiltering);
    EXPECT_EQ(view.OptionsView().SeparatorWidth, 2);
    EXPECT_EQ(view.OptionsView().CardIndent, 2);
    EXPECT_TRUE(view.OptionsView().CellAutoHeight);
    EXPECT_TRUE(DevExpress->GridListeners().Contains(&view));
    ASSERT_EQ(view.RowCount(), 3);
    EXPECT_EQ(view.Rows(1)->FieldName(), QStringLiteral("Name"));
    EXPECT_FALSE(view.Rows(2)->Visible());
    // Without attributes, every row starts no layer and has a text editor.
    for (int r = 0; r < 3; ++r) {
        EXPECT_FALSE(view.Rows(r)->Position().BeginsLayer);
        ASSERT_NE(view.Rows(r)->Properties(), nullptr);
        EXPECT_EQ(view.Rows(r)->Properties()->Kind(), TcxEditKind::TextEdit);
    }

    // An automatically editing source gives an editable view.
    source.SetAutoEdit(true);
    // Rebuilding the same view replaces its rows: the count is still 3.
    DevExpress->BuildCardView(&view, &source);
    EXPECT_TRUE(view.OptionsData().Editing);
    EXPECT_EQ(view.RowCount(), 3); // rebuilt, not added to
}

TEST_F(CardTreeBuild, CardViewTableAttributes)
{
    using Check = std::function<bool(TcxGridDBCardView&)>;
    struct Case
    {
        const char* line;
        Check check;
    };
    // Each line is set alone on a fresh view. "Inserting=1" counts as true. Unparsable values fall
    // back: editing off, RowLayout horizontal, CardWidth 300, CardBorderWidth 0, SeparatorWidth 2,
    // CaptionWidth 5.
    const std::vector<Case> cases = {
        {"OptionsData.Editing=True", [](auto& v) { return v.OptionsData().Editing; }},
        {"OptionsData.Editing=maybe", [](auto& v) { return !v.OptionsData().Editing; }},
        {"OptionsData.Deleting=True", [](auto& v) { return v.OptionsData().Deleting; }},
        {"OptionsData.Inserting=1", [](auto& v) { return v.OptionsData().Inserting; }},
        {"OptionsSelection.MultiSelect=True", [](auto& v) { return v.OptionsSelection().MultiSelect; }},
        {"OptionsView.ShowEditButtons=gsebAlways",
         [](auto& v) { return v.OptionsView().ShowEditButtons == gsebAlways; }},
        {"OptionsView.ShowEditButtons=gsebForFocusedRecord",
         [](auto& v) { return v.OptionsView().ShowEditButtons == gsebForFocusedRecord; }},
        {"OptionsView.ShowEditButtons=sometimes",
         [](auto& v) { return v.OptionsView().ShowEditButtons == gsebNever; }},
        {"RowLayout=1", [](auto& v) { return v.RowLayout() == TcxCardRowLayout::rlVertical; }},
        {"RowLayout=x", [](auto& v) { return v.RowLayout() == TcxCardRowLayout::rlHorizontal; }},
        {"OptionsView.CardWidth=250", [](auto& v) { return v.OptionsView().CardWidth == 250; }},
        {"OptionsView.CardWidth=wide", [](auto& v) { return v.OptionsView().CardWidth == 300; }},
        {"OptionsView.CardBorderWidth=3", [](auto& v) { return v.OptionsView().CardBorderWidth == 3; }},
        {"OptionsView.CardBorderWidth=x", [](auto& v) { return v.OptionsView().CardBorderWidth == 0; }},
        {"OptionsView.SeparatorWidth=6", [](auto& v) { return v.OptionsView().SeparatorWidth == 6; }},
        {"OptionsView.SeparatorWidth=x", [](auto& v) { return v.OptionsView().SeparatorWidth == 2; }},
        {"OptionsView.CaptionWidth=90", [](auto& v) { return v.OptionsView().CaptionWidth == 90; }},
        {"OptionsView.CaptionWidth=x", [](auto& v) { return v.OptionsView().CaptionWidth == 5; }},
        {"KeyFieldNames=A;B", [](auto& v) { return v.KeyFieldNames() == QStringLiteral("A;B"); }},
    };
    AddField(QStringLiteral("A"), TDADataType::datString);
    table.Open();
    for (const Case& c : cases) {
        // The table's lines are set anew for each case before the build.
        SetTable({QString::fromUtf8(c.line)});
        TcxGridDBCardView view;
        DevExpress->BuildCardView(&view, &source);
        EXPECT_TRUE(c.check(view)) << c.line;
    }
}

TEST_F(CardTreeBuild, CardRowAttributesAndCategoryRows)
{
    // DisplayWidth 12 gives a 120-pixel row. Dept's BandCaption adds a category row, so four
    // fields make five rows.
    AddField(QStringLiteral("Name"), TDADataType::datString, {QStringLiteral("DisplayWidth=12")});
    // The category caption is trimmed, and an unparsable LineCount leaves Dept at 2 lines.
    AddField(QStringLiteral("Dept"), TDADataType::datString,
             {QStringLiteral("BandCaption= 就诊信息 "), QStringLiteral("Position.LineCount=x")});
    // With Options.Editing=False, Paid is expected to be neither editable nor focusable, and its
    // editor read-only.
    AddField(QStringLiteral("Paid"), TDADataType::datBoolean,
             {QStringLiteral("Properties=CheckBox"), QStringLiteral("BeginsLayer=False"),
              QStringLiteral("Position.LineCount=3"), QStringLiteral("Options.Editing=False")});
    AddField(QStringLiteral("Fee"), TDADataType::datCurrency,
             {QStringLiteral("BeginsLayer=True"), QStringLiteral("Properties=CurrencyEdit")});
    table.Open();
    TcxGridDBCardView view;
    DevExpress->BuildCardView(&view, &source);

    ASSERT_EQ(view.RowCount(), 5);
    // The category row stands before its row; both begin a layer.
    const TcxGridDBCardViewRow* category = view.Rows(1);
    EXPECT_EQ(category->Kind(), TcxCardRowKind::rkCategory);
    EXPECT_EQ(category->Caption(), QStringLiteral("就诊信息"));
    EXPECT_TRUE(category->Expanded());
    EXPECT_FALSE(category->Options().Editing);
    EXPECT_FALSE(category->Options().Filtering);
    EXPECT_TRUE(category->Position().BeginsLayer);
    const TcxGridDBCardViewRow* dept = view.Rows(2);
    EXPECT_EQ(dept->FieldName(), QStringLiteral("Dept"));
    EXPECT_TRUE(dept->Position().BeginsLayer);
    EXPECT_EQ(dept->Position().LineCount, 2); // not a number
    // Dept has no DisplayWidth, so its width stays 0.
    EXPECT_EQ(dept->Width(), 0);

    EXPECT_EQ(view.Rows(0)->Width(), 120); // display width x 10
    const TcxGridDBCardViewRow* paid = view.Rows(3);
    EXPECT_EQ(paid->Properties()->Kind(), TcxEditKind::CheckBox);
    EXPECT_FALSE(paid->Position().BeginsLayer);
    EXPECT_EQ(paid->Position().LineCount, 3);
    EXPECT_FALSE(paid->Options().Editing);
    EXPECT_FALSE(paid->Options().Focusing);
    EXPECT_TRUE(paid->Properties()->ReadOnly); // from the editor properties
    EXPECT_TRUE(view.Rows(4)->Position().BeginsLayer);
    EXPECT_EQ(view.Rows(4)->Properties()->Kind(), TcxEditKind::CurrencyEdit);
}

TEST_F(CardTreeBuild, AFailingCardRowIsLoggedAndTheRestBuilds)
{
    // BeginsLayer=perhaps fails A's row; the LineCount of 4 after it is never applied, so A keeps
    // 1.
    AddField(QStringLiteral("A"), TDADataType::datString,
             {QStringLiteral("BeginsLayer=perhaps"), QStringLiteral("Position.LineCount=4")});
    AddField(QStringLiteral("B"), TDADataType::datBoolean, {QStringLiteral("Properties=CheckBox")});
    table.Open();
    TcxGridDBCardView view;
    bool built = false;
    DevExpress->ChainOnGridViewBuilt([&](QObject*) { built = true; });
    DevExpress->BuildCardView(&view, &source);
    EXPECT_TRUE(Logged(QStringLiteral("(BuildCardRow)")));
    EXPECT_EQ(AppCore->Logger()->LogType(), mtError);
    // The failure is logged as an error with code 0.
    EXPECT_EQ(AppCore->Logger()->Code(), 0);
    // A keeps what came before the failure; B is built whole.
    EXPECT_FALSE(view.Rows(0)->Position().BeginsLayer);
    EXPECT_EQ(view.Rows(0)->Position().LineCount, 1);
    EXPECT_EQ(view.Rows(1)->Properties()->Kind(), TcxEditKind::CheckBox);
    // The built callback still fires after a row failed.
    EXPECT_TRUE(built);
}

TEST_F(CardTreeBuild, BackgroundPictureOnlyFromTheImageFolder)
{
    const QString folder = AppCore->ImageCenter()->ImagePath();
    // The image folder may not exist yet, so it is created before the picture is saved into it.
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(qRgb(9, 8, 7));
    ASSERT_TRUE(picture.save(folder + QStringLiteral("cardback.png")));
    ASSERT_TRUE(picture.save(m_root + QStringLiteral("outside.png")));
    AddField(QStringLiteral("A"), TDADataType::datString);
    table.Open();
    struct Case
    {
        QString name;
        bool shown;
    };
    // Only the plain name inside the image folder loads; parent-relative, absolute, drive and
    // missing names leave the background empty.
    for (const Case& c :
         {Case{QStringLiteral("cardback.png"), true}, Case{QStringLiteral("../outside.png"), false},
          Case{QStringLiteral("tool/../../outside.png"), false},
          Case{m_root + QStringLiteral("outside.png"), false},
          Case{QStringLiteral("C:\\image\\x.png"), false}, Case{QStringLiteral("none.png"), false}}) {
        SetTable({QStringLiteral("BackgroundBitmaps=") + c.name});
        TcxGridDBCardView view;
        DevExpress->BuildCardView(&view, &source);
        EXPECT_EQ(!view.BackgroundBitmap().isNull(), c.shown) << c.name.toStdString();
    }
    // A refused picture is logged by name, under the card view builder's tag.
    EXPECT_TRUE(Logged(QStringLiteral("../outside.png")));
    EXPECT_TRUE(Logged(QStringLiteral("(BuildCardView)")));
}

// ---- Tree lists ---------------------------------------------------------------------------

TEST_F(CardTreeBuild, TreeFixedOptionsKeysAndColumns)
{
    // DisplayWidth 9 gives Code 90 pixels; the other columns keep the default widths checked
    // below.
    AddField(QStringLiteral("Code"), TDADataType::datString, {QStringLiteral("DisplayWidth=9")});
    AddField(QStringLiteral("Parent"), TDADataType::datString);
    AddField(QStringLiteral("Beds"), TDADataType::datInteger,
             {QStringLiteral("Options.Editing=False"), QStringLiteral("Properties=SpinEdit")});
    // An unknown style name leaves Opened's content style null.
    AddField(QStringLiteral("Opened"), TDADataType::datDateTime,
             {QStringLiteral("Styles.Content=NoSuchStyle")});
    // Secret still becomes a column, making five in all, but that column is hidden.
    AddField(QStringLiteral("Secret"), TDADataType::datString)->SetVisible(false);
    // With two key names the tree's key field is the first one, and the parent field's spaces are
    // trimmed.
    SetTable({QStringLiteral("KeyFieldNames=Code;Parent"), QStringLiteral("ParentField= Parent ")});
    table.Open();
    source.SetAutoEdit(false); // as a data object's source
    TcxDBTreeList tree;
    QObject* built = nullptr;
    // Records which tree the built callback receives.
    DevExpress->ChainOnTreeViewBuilt([&](QObject* t) { built = t; });
    DevExpress->BuildTreeView(&tree, &source);

    EXPECT_EQ(built, &tree);
    EXPECT_EQ(tree.KeyField(), QStringLiteral("Code"));
    EXPECT_EQ(tree.ParentField(), QStringLiteral("Parent"));
    EXPECT_TRUE(DevExpress->TreeListeners().Contains(&tree));
    EXPECT_FALSE(tree.OptionsData().Editing);
    EXPECT_FALSE(tree.OptionsData().Deleting);
    EXPECT_FALSE(tree.OptionsData().Inserting);
    EXPECT_FALSE(tree.OptionsSelection().HideSelection);
    EXPECT_TRUE(tree.OptionsCustomizing().RowSizing);
    EXPECT_TRUE(tree.OptionsCustomizing().ColumnCustomizing);
    EXPECT_TRUE(tree.OptionsCustomizing().SimpleCustomizeBox);
    EXPECT_TRUE(tree.OptionsBehavior().FocusCellOnCycle);
    EXPECT_TRUE(tree.OptionsBehavior().GoToNextCellOnEnter);
    EXPECT_TRUE(tree.OptionsView().Indicator);
    EXPECT_EQ(tree.OptionsView().IndicatorWidth, 24);
    EXPECT_TRUE(tree.OptionsView().ShowRoot);
    EXPECT_FALSE(tree.OptionsView().Footer);
    EXPECT_TRUE(tree.PopupMenus().ColumnHeaderMenu);
    EXPECT_TRUE(tree.PopupMenus().FooterMenu);
    EXPECT_TRUE(tree.PopupMenus().GroupFooterMenu);

    ASSERT_EQ(tree.ColumnCount(), 5);
    struct Width
    {
        const char* field;
        int width;
    };
    // Without attributes, strings get 80 pixels and integers and dates 60; every caption is
    // centred.
    for (const Width& w : {Width{"Code", 90}, Width{"Parent", 80}, Width{"Beds", 60}, Width{"Opened", 60}}) {
        const TcxDBTreeListColumn* c = tree.ColumnByFieldName(QLatin1String(w.field));
        EXPECT_EQ(c->Width(), w.width) << w.field;
        EXPECT_EQ(c->CaptionAlignment(), Qt::AlignCenter);
    }
    EXPECT_FALSE(tree.ColumnByFieldName(QStringLiteral("Secret"))->Visible());
    const TcxDBTreeListColumn* beds = tree.ColumnByFieldName(QStringLiteral("Beds"));
    // As with card rows, Options.Editing=False also removes focusing.
    EXPECT_FALSE(beds->Options().Editing);
    EXPECT_FALSE(beds->Options().Focusing);
    EXPECT_EQ(beds->Properties()->Kind(), TcxEditKind::SpinEdit);
    EXPECT_EQ(tree.ColumnByFieldName(QStringLiteral("Opened"))->Styles().Content, nullptr);
}

TEST_F(CardTreeBuild, TreeTableAttributes)
{
    using Check = std::function<bool(TcxDBTreeList&)>;
    struct Case
    {
        const char* line;
        Check check;
    };
    // Each line is set alone on a fresh tree; values that do not parse leave the option off.
    const std::vector<Case> cases = {
        {"OptionsView.Footer=True", [](auto& t) { return t.OptionsView().Footer; }},
        {"OptionsView.Footer=x", [](auto& t) { return !t.OptionsView().Footer; }},
        {"OptionsView.ColumnAutoWidth=True", [](auto& t) { return t.OptionsView().ColumnAutoWidth; }},
        {"OptionsView.CellAutoHeight=True", [](auto& t) { return t.OptionsView().CellAutoHeight; }},
        {"OptionsView.CellAutoHeight=no", [](auto& t) { return !t.OptionsView().CellAutoHeight; }},
    };
    AddField(QStringLiteral("A"), TDADataType::datString);
    table.Open();
    for (const Case& c : cases) {
        SetTable({QString::fromUtf8(c.line)});
        TcxDBTreeList tree;
        DevExpress->BuildTreeView(&tree, &source);
        EXPECT_TRUE(c.check(tree)) << c.line;
    }
    // An automatically editing source gives an editable tree, one that does not a read-only one.
    source.SetAutoEdit(false);
    {
        TcxDBTreeList readOnly;
        DevExpress->BuildTreeView(&readOnly, &source);
        EXPECT_FALSE(readOnly.OptionsData().Editing);
    }
    source.SetAutoEdit(true);
    TcxDBTreeList tree;
    DevExpress->BuildTreeView(&tree, &source);
    EXPECT_TRUE(tree.OptionsData().Editing);
}

TEST_F(CardTreeBuild, TreeFootersAgainstHandSums)
{
    AddField(QStringLiteral("Code"), TDADataType::datString);
    AddField(QStringLiteral("Parent"), TDADataType::datString);
    // Beds asks for a formatted footer sum, an average in group footers and a named footer style.
    AddField(QStringLiteral("Beds"), TDADataType::datInteger,
             {QStringLiteral("Summary.FooterKind=skSum"), QStringLiteral("Summary.FooterFormat=合计:0"),
              QStringLiteral("Summary.GroupFooterKind=skAverage"),
              QStringLiteral("Summary.GroupFooterFormat=0.0"),
              QStringLiteral("Styles.Footer=") + DevExpress->StyleRepository().StyleNames().first()});
    // skBogus is not a summary kind, so Fee's footer summary stays skNone.
    AddField(QStringLiteral("Fee"), TDADataType::datCurrency, {QStringLiteral("Summary.FooterKind=skBogus")});
    SetTable({QStringLiteral("KeyFieldNames=Code"), QStringLiteral("ParentField=Parent"),
              QStringLiteral("OptionsView.Footer=True")});
    table.Open();
    // 1(2(4 5) 3): beds 1, 10, 20, 4, 7 -> sum 42; 2's children average (4 + 7) / 2; 1's (10 + 20) / 2.
    const std::vector<std::tuple<const char*, const char*, int>> rows = {
        {"1", "", 1}, {"2", "1", 10}, {"3", "1", 20}, {"4", "2", 4}, {"5", "2", 7}};
    for (const auto& [code, parent, beds] : rows) {
        table.Append();
        table.Fields(0)->SetAsString(QLatin1String(code));
        table.Fields(1)->SetAsString(QLatin1String(parent));
        table.Fields(2)->SetAsInteger(beds);
        table.Post();
    }
    TcxDBTreeList tree;
    DevExpress->BuildTreeView(&tree, &source);
    // The tester checks the tree model's consistency in fatal mode for as long as it lives.
    QAbstractItemModelTester tester(tree.TreeModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const TcxDBTreeListColumn* beds = tree.ColumnByFieldName(QStringLiteral("Beds"));
    EXPECT_EQ(beds->FooterSummary().Kind, grid::TSummaryKind::skSum);
    EXPECT_EQ(tree.ColumnByFieldName(QStringLiteral("Fee"))->FooterSummary().Kind,
              grid::TSummaryKind::skNone);
    EXPECT_NE(beds->Styles().Footer, nullptr);
    // Group footers are on in this tree, where a column asks for a group footer summary.
    EXPECT_TRUE(tree.OptionsView().GroupFooters);
    // Column 2 is Beds: the sum 42 under a format whose literal prefix is kept before the 0 that
    // writes the integer.
    EXPECT_EQ(tree.TreeModel()->FooterText(2), QStringLiteral("合计:42"));
    const QModelIndex root = tree.TreeModel()->IndexOfSourceRow(0);
    const QModelIndex internal = tree.TreeModel()->IndexOfSourceRow(1);
    // Source row 0 is node 1, whose children 2 and 3 hold 10 and 20 beds: (10 + 20) / 2 = 15.0.
    // Source row 1 is node 2, whose children 4 and 5 hold 4 and 7: 5.5.
    EXPECT_EQ(tree.TreeModel()->GroupSummaryText(root, 2), QStringLiteral("15.0"));
    EXPECT_EQ(tree.TreeModel()->GroupSummaryText(internal, 2), QStringLiteral("5.5"));
    // The export carries the same figures.
    const gui::IExportSource& source = tree.ExportSource();
    // The last export row is the footer and carries the same text as the model's footer.
    EXPECT_EQ(source.Row(source.RowCount() - 1).Texts.at(2), QStringLiteral("合计:42"));
}
