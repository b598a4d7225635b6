// Prescription-line grouping on a table grid data view: the group actions and their keys, the
// header drop-down button, setting and clearing a group in selection order, automatic grouping,
// lines that may not be edited, a refusal in the middle, "CreateGroupAction", the bracket
// painter's pixels, wrapping twice, and the global wrapper's life at start-up and shut-down.

#include "tests/framework/App_DAView/DataViewFixture.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Classes/views/RecipeGroupWrapper.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_LoginForm/User.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/widgets/controls/Button.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>

// Prescription lines: a line whose "Locked" is set may not be edited (a charged line), and a
// save can be refused for one line, as the server refuses it.
class TRecipeLineData : public TCustomData
{
    Q_OBJECT
public:
    using TCustomData::TCustomData;
    // A line is editable only when the base class allows it and its Locked flag is unset, so a
    // line MakeLines marked with "!" makes the view's CanEdit false while that line is focused.
    bool CanEdit() override { return TCustomData::CanEdit() && !AsBoolean(QStringLiteral("Locked")); }
    void Save() override
    {
        // The refusal fires only for the line whose ID equals RefuseID and only while CanSave
        // holds, so a RefuseID of zero refuses nothing. The throw comes before the base Save, so
        // that line's edit is never posted.
        if (RefuseID > 0 && AsInteger(QStringLiteral("ID")) == RefuseID && CanSave())
            throw rtl::Exception(QStringLiteral("服务器拒绝保存"));
        TCustomData::Save();
        // An ID is recorded only after the base Save has returned the table to browse state, so
        // Saved lists the posted lines in the order they were posted.
        if (Table()->State() == da::TDatasetState::dsBrowse)
            Saved << AsInteger(QStringLiteral("ID"));
    }
    // ID of the line whose save is refused; zero turns refusal off.
    int RefuseID = 0;
    // IDs of posted lines. MakeLines clears this after filling the table, so a test sees only the
    // saves the wrapper makes.
    QList<int> Saved;
};

namespace {

using testsupport::Settle;

// Each test builds lines with MakeLines, wraps the view with Wrap and selects with Select. It then
// presses keys or triggers actions and reads the outcome through GroupNums, Saved and the wrap
// info.
class RecipeGroupFixture : public DataViewFixture
{
protected:
    // Lines with IDs 1.. and the given GroupNum values; "!" before a value locks the line.
    void MakeLines(const QStringList& groupNums,
                   const QString& attributes = QStringLiteral("KeyFieldNames=ID"))
    {
        // Replacing m_data and then m_view lets a loop test rebuild its lines for each case.
        m_data =
            std::make_unique<TRecipeLineData>(nullptr, nullptr, QString(), QStringLiteral("RecipeLines"));
        // The four fields are ID, the drug name, the group field and Locked. Only the drug name
        // gets a size, 40. The attributes string holds KeyFieldNames and, in one test,
        // CreateGroupAction.
        m_data->CreateLocalTableFields(
            attributes,
            {QStringLiteral("ID"), QStringLiteral("DrugName"), RecipeGroupField, QStringLiteral("Locked")},
            {da::TDADataType::datInteger, da::TDADataType::datWideString, da::TDADataType::datInteger,
             da::TDADataType::datBoolean},
            {0, 40, 0, 0}, {QString(), QString(), QString(), QString()});
        // The attributes are applied before Open, so they are in force when the table opens.
        m_data->ApplyTableAttributes();
        m_data->Open();
        int id = 0;
        for (QString value : groupNums) {
            const bool locked = value.startsWith(QLatin1Char('!'));
            if (locked)
                value.remove(0, 1);
            m_data->Insert();
            m_data->SetAsInteger(QStringLiteral("ID"), ++id);
            m_data->SetAsString(QStringLiteral("DrugName"), QStringLiteral("药品%1").arg(id));
            m_data->SetAsInteger(RecipeGroupField, value.toInt());
            m_data->SetAsBoolean(QStringLiteral("Locked"), locked);
            m_data->Save();
        }
        m_data->First();
        m_data->Saved.clear();
        m_view = View<TTableGridDataView>();
        // Data editing is switched on before the data is attached, so the view starts out
        // editable. The group actions are enabled only while it can edit.
        m_view->SetDataEditing(true);
        m_view->SetViewData(m_data.get());
        m_view->resize(600, 400);
        m_view->show();
        // Settle lets the shown view finish pending events before any test works with it.
        Settle();
    }
    // Returns the wrap info for the current view. Calling it again for the same view still leaves
    // a single wrap.
    TRecipeGroupWrapInfo* Wrap() { return m_wrapper.WrapView(m_view.get()); }

    // GroupNum of every line by ID.
    QList<int> GroupNums() const
    {
        // The list is indexed by ID minus one, so results come back in ID order whatever the
        // view's sort order. This relies on MakeLines' IDs running from 1 to N. For example, with
        // rows sorted as IDs 3, 2, 4, 1, the value of ID 3 still lands in slot 2.
        QList<int> values(m_data->Table()->ViewCount());
        da::TDADataTable* t = m_data->Table();
        const int id = t->FieldByName(QStringLiteral("ID"))->Index();
        const int group = t->FieldByName(RecipeGroupField)->Index();
        for (int p = 0; p < t->ViewCount(); ++p)
            values[rtl::VarToInt(t->ViewValue(p, id)) - 1] = rtl::VarToInt(t->ViewValue(p, group));
        return values;
    }
    // Selects the lines with these IDs, in this order.
    void Select(std::initializer_list<int> ids)
    {
        TcxGridDBDataController* controller = m_view->DataController();
        controller->ClearSelection();
        da::TDADataTable* t = m_data->Table();
        for (int id : ids) {
            for (int p = 0; p < t->ViewCount(); ++p) {
                // Field index 0 is ID. Each matching row is focused and then selected, so the
                // selection grows in the given order and focus ends on the last ID.
                if (rtl::VarToInt(t->ViewValue(p, 0)) != id)
                    continue;
                controller->SetFocusedRecordIndex(p);
                controller->SelectRecord(p);
            }
        }
    }
    // Runs the key as the main window hands it to its active view.
    bool Press(const QKeySequence& key)
    {
        // Actions are updated first so that each one's enabled state matches the focused line
        // before the view decides whether the key belongs to one of them. The return value tells
        // whether the key was taken.
        TActionUpdater::Instance().UpdateActions();
        return m_view->IsShortCut(key);
    }
    // Finds a group action by its caption, or returns nullptr when no action has it; callers
    // assert against that.
    TAction* ActionOf(TRecipeGroupWrapInfo* info, const QString& caption)
    {
        for (TAction* action : info->GroupActions())
            if (action->text() == caption)
                return action;
        return nullptr;
    }

    std::unique_ptr<TRecipeLineData> m_data;
    std::unique_ptr<TTableGridDataView> m_view;
    TRecipeGroupWrapper m_wrapper;
};

// GroupNum packs group * 10000 + size * 100 + position, so 120305 decodes to group 12, size 3,
// position 5. Groups outside 1 to 98 (99, 0 and 120 here) all encode to 990000.
TEST(RecipeGroupCode, EncodesDecodesAndReadsCaptions)
{
    const TRecipeGroupCode code = DecodeRecipeGroup(120305);
    EXPECT_EQ(code.Group, 12);
    EXPECT_EQ(code.Size, 3);
    EXPECT_EQ(code.Position, 5);
    struct Case
    {
        int group, size, position, expected;
    };
    for (const Case& c : {Case{1, 1, 1, 10101}, Case{98, 99, 99, 989999}, Case{99, 3, 1, 990000},
                          Case{0, 2, 1, 990000}, Case{120, 2, 1, 990000}}) {
        SCOPED_TRACE(c.group);
        EXPECT_EQ(EncodeRecipeGroup(c.group, c.size, c.position), c.expected);
    }
    struct CaptionCase
    {
        const char* caption;
        int group;
    };
    // A group caption with a number yields that number. The no-group caption, and a group caption
    // with no number, yield 99.
    for (const CaptionCase& c :
         {CaptionCase{"不分组", 99}, CaptionCase{"分组7", 7}, CaptionCase{"分组12", 12},
          CaptionCase{"分组20", 20}, CaptionCase{"分组", 99}}) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(RecipeGroupOfCaption(QString::fromUtf8(c.caption)), c.group);
    }
}

// The wrapper appends 22 actions after the view's existing ones, in this order: automatic
// grouping, no group, then groups 1 to 20.
TEST_F(RecipeGroupFixture, MakesTheTwentyTwoActionsInOrderWithOneDropDownButton)
{
    MakeLines({"0", "0"});
    const int before = m_view->ViewActions()->Count();
    TRecipeGroupWrapInfo* info = Wrap();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->View(), m_view.get());
    EXPECT_EQ(info->FirstActionIndex(), before);
    ASSERT_EQ(m_view->ViewActions()->Count(), before + 22);

    QStringList captions{QStringLiteral("自动分组"), QStringLiteral("不分组")};
    for (int g = 1; g <= 20; ++g)
        captions << QStringLiteral("分组%1").arg(g);
    for (int i = 0; i < 22; ++i) {
        SCOPED_TRACE(captions[i].toStdString());
        auto* action = qobject_cast<TAction*>(m_view->ViewActions()->Actions(before + i));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), captions[i]);
        // Only the first two actions show their caption; the twenty group actions are kept off the
        // toolbar.
        EXPECT_EQ(action->Tag(), i < 2 ? BTN_SHOWCAPTION : BTN_NOTOOLBAR);
        QKeySequence key;
        // F12 is automatic grouping. Indices 1 to 10 map to Ctrl+0 through Ctrl+9, so no-group is
        // Ctrl+0 and group g is Ctrl+g for g up to 9. Groups 10 to 20 get an empty sequence.
        if (i == 0)
            key = QKeySequence(Qt::Key_F12);
        else if (i <= 10)
            key = QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + i - 1));
        EXPECT_EQ(action->shortcut(), key);
    }

    // The button runs the first action; its menu offers the other 21 in order.
    TcxButton* button = info->GroupButton();
    ASSERT_NE(button, nullptr);
    // The button's own action is automatic grouping, which TheButtonItselfRunsAutomaticGrouping
    // clicks.
    EXPECT_EQ(button->Action(), m_view->ViewActions()->Actions(before));
    ASSERT_NE(button->DropDownMenu(), nullptr);
    const QList<QAction*> entries = button->DropDownMenu()->actions();
    ASSERT_EQ(entries.size(), 21);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(entries[i]->text(), captions[i + 1]);
    EXPECT_TRUE(button->isVisibleTo(m_view.get()));
    EXPECT_FALSE(m_view->GridPopupMenuAttached()) << "the grid's own menus are detached";
}

TEST_F(RecipeGroupFixture, ActionsAreEnabledExactlyWhenTheViewCanEdit)
{
    MakeLines({"0", "!0"});
    TRecipeGroupWrapInfo* info = Wrap();
    auto enabled = [&] {
        TActionUpdater::Instance().UpdateActions();
        int on = 0;
        for (TAction* action : info->GroupActions())
            on += action->isEnabled() ? 1 : 0;
        return on;
    };
    m_view->DataController()->SetFocusedRecordIndex(0);
    ASSERT_TRUE(m_view->CanEdit());
    EXPECT_EQ(enabled(), 22);
    m_view->DataController()->SetFocusedRecordIndex(1); // a locked line
    EXPECT_FALSE(m_view->CanEdit());
    EXPECT_EQ(enabled(), 0);
    m_view->DataController()->SetFocusedRecordIndex(0);
    m_view->SetEditing(false);
    EXPECT_EQ(enabled(), 0);
    Select({1});
    // With the actions disabled, Ctrl+3 is not taken and both lines keep GroupNum 0.
    EXPECT_FALSE(Press(QKeySequence(Qt::CTRL | Qt::Key_3))) << "a disabled action does not take its key";
    EXPECT_EQ(GroupNums(), (QList<int>{0, 0}));
    m_view->SetEditing(true);
    EXPECT_EQ(enabled(), 22);
}

TEST_F(RecipeGroupFixture, CtrlTwoGroupsThreeLinesInSelectionOrder)
{
    MakeLines({"0", "990000", "10101", "0", "0"});
    TRecipeGroupWrapInfo* info = Wrap();
    Select({4, 1, 2});
    ASSERT_TRUE(Press(QKeySequence(Qt::CTRL | Qt::Key_2)));
    EXPECT_EQ(GroupNums(), (QList<int>{20302, 20303, 10101, 20301, 0}));
    EXPECT_EQ(m_data->Saved, (QList<int>{4, 1, 2}));
    EXPECT_EQ(info->CurrentGroup(), 2);
    EXPECT_EQ(info->CurrentSize(), 3);
    EXPECT_EQ(info->NextPosition(), 4);
    // After the last save the table is back in browse state, with no edit left open.
    EXPECT_EQ(m_data->Table()->State(), da::TDatasetState::dsBrowse);
}

TEST_F(RecipeGroupFixture, SetGroupActionsTakeTheGroupFromTheirCaption)
{
    struct Case
    {
        const char* caption;
        int expected; // GroupNum of the two selected lines' first
    };
    const Case cases[] = {{"不分组", 990000}, {"分组9", 90201}, {"分组10", 100201}, {"分组20", 200201}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        MakeLines({"10201", "0", "10202"});
        TRecipeGroupWrapInfo* info = Wrap();
        Select({2, 3});
        TAction* action = ActionOf(info, QString::fromUtf8(c.caption));
        ASSERT_NE(action, nullptr);
        TActionUpdater::Instance().UpdateActions();
        action->trigger();
        // Taken-out lines carry no position, so both are 990000; otherwise the second line sits
        // one position further on.
        const int second = c.expected == 990000 ? 990000 : c.expected + 1;
        EXPECT_EQ(GroupNums(), (QList<int>{10201, c.expected, second}));
    }
}

TEST_F(RecipeGroupFixture, F12PutsEveryUngroupedLineIntoTheNextGroup)
{
    // Groups 1 and 3 in use; lines never grouped (0) stay out.
    MakeLines({"10201", "990000", "10202", "0", "30101", "990000", "990000"});
    TRecipeGroupWrapInfo* info = Wrap();
    Select({1});
    ASSERT_TRUE(Press(QKeySequence(Qt::Key_F12)));
    EXPECT_EQ(GroupNums(), (QList<int>{10201, 40301, 10202, 0, 30101, 40302, 40303}));
    EXPECT_EQ(info->HighestGroup(), 3);
    EXPECT_EQ(info->CurrentGroup(), 4);
    EXPECT_EQ(m_view->DataController()->SelectedRecordIndexes(), (std::vector<int>{1, 5, 6}));
}

// Clicking the button with no group in use starts at group 1: the two 990000 lines become 10201
// and 10202, and the line holding 0 is untouched.
TEST_F(RecipeGroupFixture, TheButtonItselfRunsAutomaticGrouping)
{
    MakeLines({"990000", "0", "990000"});
    TRecipeGroupWrapInfo* info = Wrap();
    TActionUpdater::Instance().UpdateActions();
    ASSERT_NE(info->GroupButton(), nullptr);
    info->GroupButton()->click();
    EXPECT_EQ(GroupNums(), (QList<int>{10201, 0, 10202}));
}

TEST_F(RecipeGroupFixture, ALineThatCannotBeEditedKeepsItsValueAndIsNotCounted)
{
    MakeLines({"0", "!30101", "0", "0"});
    TRecipeGroupWrapInfo* info = Wrap();
    Select({1, 2, 3});
    TAction* five = ActionOf(info, QStringLiteral("分组5"));
    ASSERT_NE(five, nullptr);
    five->trigger();
    // The group closes: two lines, positions 1 and 2.
    EXPECT_EQ(GroupNums(), (QList<int>{50201, 30101, 50202, 0}));
    EXPECT_EQ(info->CurrentSize(), 2);
    EXPECT_EQ(m_data->Saved, (QList<int>{1, 3}));
}

TEST_F(RecipeGroupFixture, ARefusalInTheMiddleLeavesTheLinesAlreadySaved)
{
    MakeLines({"0", "0", "0"});
    // The table is sorted by GroupNum so the test can check that AutoSort is switched back on
    // after the failure.
    m_data->Table()->SetIndexFieldNames(RecipeGroupField);
    TRecipeGroupWrapInfo* info = Wrap();
    Select({1, 2, 3});
    m_data->RefuseID = 2;
    TAction* one = ActionOf(info, QStringLiteral("分组1"));
    ASSERT_NE(one, nullptr);
    EXPECT_THROW(one->Execute(), rtl::Exception);
    EXPECT_EQ(GroupNums(), (QList<int>{10301, 0, 0}));
    EXPECT_EQ(m_data->Table()->State(), da::TDatasetState::dsBrowse) << "the refused edit is dropped";
    EXPECT_TRUE(m_data->Table()->AutoSort()) << "sorting is switched on again";
}

TEST_F(RecipeGroupFixture, SortingIsOffWhileLinesAreAssignedAndOnAfterwards)
{
    // Sorted by GroupNum, each posted line would jump to the end while the group is walked.
    MakeLines({"30101", "990000", "10101", "0"});
    m_data->Table()->SetIndexFieldNames(RecipeGroupField);
    TRecipeGroupWrapInfo* info = Wrap();
    QList<bool> sortingDuringPosts;
    // Records AutoSort at every post, giving one entry per saved line.
    m_data->OnAfterPost = [&](QObject*) { sortingDuringPosts << m_data->Table()->AutoSort(); };
    Select({2, 4});
    ActionOf(info, QStringLiteral("分组2"))->trigger();
    EXPECT_EQ(sortingDuringPosts, (QList<bool>{false, false}));
    EXPECT_TRUE(m_data->Table()->AutoSort());
    EXPECT_EQ(GroupNums(), (QList<int>{30101, 20201, 10101, 20202}));
    QList<int> order;
    for (int p = 0; p < m_data->Table()->ViewCount(); ++p)
        order << rtl::VarToInt(m_data->Table()->ViewValue(p, 0));
    EXPECT_EQ(order, (QList<int>{3, 2, 4, 1})) << "sorted again at the end";
}

// Only a false value, written here as "False" or "false", suppresses the 22 actions and the
// button, and FirstActionIndex is then -1. An absent, true or unrecognised value keeps them. The
// painter is installed on the group column in every case.
TEST_F(RecipeGroupFixture, CreateGroupActionFalseMakesNoActionsButStillDraws)
{
    struct Case
    {
        const char* attribute;
        bool actions;
    };
    const Case cases[] = {{"", true},
                          {"CreateGroupAction=False", false},
                          {"CreateGroupAction=false", false},
                          {"CreateGroupAction=True", true},
                          {"CreateGroupAction=maybe", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        QString attributes = QStringLiteral("KeyFieldNames=ID");
        // An empty attribute leaves only KeyFieldNames; any other attribute is appended after a
        // semicolon.
        if (*c.attribute)
            attributes += QLatin1Char(';') + QString::fromLatin1(c.attribute);
        MakeLines({"10101"}, attributes);
        const int before = m_view->ViewActions()->Count();
        TRecipeGroupWrapInfo* info = Wrap();
        EXPECT_EQ(m_view->ViewActions()->Count() - before, c.actions ? 22 : 0);
        EXPECT_EQ(info->GroupButton() != nullptr, c.actions);
        EXPECT_EQ(info->FirstActionIndex(), c.actions ? before : -1);
        const int column = m_data->Table()->FieldByName(RecipeGroupField)->Index();
        EXPECT_TRUE(m_view->TableView()->CellDecorations().HasPainter(column));
        EXPECT_FALSE(m_view->GridPopupMenuAttached());
    }
}

// Wrapping the same view twice leaves one wrap, one set of 22 actions and one cell decoration, and
// Unwrap removes both. Destroying a wrapped view drops its wrap. Wrapping nullptr returns nullptr
// and adds nothing.
TEST_F(RecipeGroupFixture, WrappingAgainLeavesOneSetAndAFreedViewDropsItsWrap)
{
    MakeLines({"10101"});
    const int before = m_view->ViewActions()->Count();
    Wrap();
    TRecipeGroupWrapInfo* second = Wrap();
    EXPECT_EQ(m_wrapper.WrapCount(), 1);
    EXPECT_EQ(m_wrapper.FindWrapInfo(m_view.get()), second);
    EXPECT_EQ(m_view->ViewActions()->Count(), before + 22);
    EXPECT_EQ(m_view->TableView()->CellDecorations().Count(), 1);
    m_wrapper.Unwrap(m_view.get());
    EXPECT_EQ(m_view->ViewActions()->Count(), before);
    EXPECT_TRUE(m_view->TableView()->CellDecorations().IsEmpty());
    Wrap();
    m_view.reset();
    EXPECT_EQ(m_wrapper.WrapCount(), 0);
    EXPECT_EQ(m_wrapper.WrapView(nullptr), nullptr);
    EXPECT_EQ(m_wrapper.WrapCount(), 0);
}

// ---- the painter

// Pixel classes of a painted cell.
bool IsBlue(QRgb c)
{
    // Nearly pure blue: the bracket's solid stroke.
    return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
}
bool IsBluish(QRgb c)
{
    // Blue with equal red and green, which is blue blended with white at anti-aliased edges. Probe
    // tests IsBlue first, so solid blue is never counted here.
    return qBlue(c) > 200 && qRed(c) < 250 && qRed(c) == qGreen(c);
}
bool IsRed(QRgb c)
{
    // The red group number, including its shades against the white fill.
    return qRed(c) > 200 && qGreen(c) < 140 && qBlue(c) < 140;
}
bool IsWhite(QRgb c)
{
    return c == qRgb(255, 255, 255);
}

struct TProbe
{
    int blueColumnTop = 0;    // blue pixels in the strip's upper quarter
    int blueColumnBottom = 0; // blue pixels in the strip's lower quarter
    int blueMiddleRow = 0;    // blue pixels on the middle row
    int blueOutsideStrip = 0;
    int red = 0;
    // Red pixels inside the strip; the number must stay out of it.
    int redInStrip = 0;
    int blended = 0; // anti-aliased edge pixels
    int dark = 0;    // what a black cell text would leave
    int other = 0;   // pixels that are none of white, blue shades, red shades
};

TProbe Probe(const QImage& image, const QRect& cell)
{
    TProbe p;
    // The strip is the cell's rightmost 12 columns. For the cell (2, 2, 60, 24), right() is 61, so
    // the strip starts at x 50.
    const int stripLeft = cell.right() - 11;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            const bool inStrip = x >= stripLeft;
            if (IsBlue(c)) {
                if (!inStrip)
                    ++p.blueOutsideStrip;
                // The upper quarter is y below top + height / 4, which is 8 for that cell, and the
                // lower quarter starts at y 20. The middle row is y 14 and is counted only from x
                // 56, the strip's right half.
                if (inStrip && y < cell.top() + cell.height() / 4)
                    ++p.blueColumnTop;
                if (inStrip && y >= cell.top() + cell.height() * 3 / 4)
                    ++p.blueColumnBottom;
                if (inStrip && x >= stripLeft + 6 && y == cell.top() + cell.height() / 2)
                    ++p.blueMiddleRow;
            } else if (IsRed(c)) {
                ++p.red;
                p.redInStrip += inStrip ? 1 : 0;
            } else if (IsBluish(c)) {
                ++p.blended;
            } else if (qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80) {
                ++p.dark;
            } else if (!IsWhite(c) && !(qRed(c) > 200)) {
                ++p.other;
            }
        }
    }
    return p;
}

QImage PaintCell(int groupNum, const QRect& cell)
{
    // The image reaches three pixels past the cell and is filled black, so any cell pixel the
    // painter leaves unfilled shows up as dark.
    QImage image(cell.right() + 4, cell.bottom() + 4, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0)); // black around and under the cell: the fill must cover it
    QPainter painter(&image);
    PaintRecipeGroupCell(&painter, cell, QFont(), groupNum);
    painter.end();
    return image;
}

// In a three-line group, the first line gets the upper end, the middle line a full-height line and
// the last line the lower end. A single line gets a short mark. Only the first and single lines
// show the number.
TEST(RecipeGroupPainter, ShapesAndRedNumberAtProbePixels)
{
    const QRect cell(2, 2, 60, 24);
    struct Case
    {
        int groupNum;
        bool number, top, bottom, middleRow, corner;
    };
    const Case cases[] = {
        {10301, true, false, true, true, true},   // first: upper end, down to the bottom
        {10302, false, true, true, false, false}, // middle: through the whole height
        {10303, false, true, false, true, true},  // last: from the top, then towards the right edge
        {10101, true, false, false, false, true}, // single: a short mark between a quarter and three quarters
        {980202, false, true, false, true, true}, // group 98 is a group
        {990000, false, false, false, false, false}, // taken out: fill only
        {0, false, false, false, false, false},      // never grouped: fill only
        {1000101, false, false, false, false, false} // above 99: fill only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groupNum);
        const QImage image = PaintCell(c.groupNum, cell);
        const TProbe p = Probe(image, cell);
        EXPECT_EQ(p.red > 0, c.number);
        EXPECT_EQ(p.redInStrip, 0) << "the number stays left of the strip";
        EXPECT_EQ(p.blueColumnTop > 0, c.top);
        EXPECT_EQ(p.blueColumnBottom > 0, c.bottom);
        EXPECT_EQ(p.blueMiddleRow > 0, c.middleRow);
        EXPECT_EQ(p.blueOutsideStrip, 0);
        EXPECT_EQ(p.dark, 0) << "the fill covers the whole cell";
        EXPECT_EQ(p.other, 0);
        // A bracket is drawn only for groups 1 to 98. For example, 980202 gives group 98 and is
        // drawn, 990000 gives 99 and 1000101 gives 100, and neither is drawn.
        const bool drawn = c.groupNum / 10000 >= 1 && c.groupNum / 10000 < 99;
        EXPECT_EQ(p.blended > 0, c.corner) << "the turns are anti-aliased";
        // An undrawn case must be plain white over the whole cell.
        if (!drawn) {
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    ASSERT_TRUE(IsWhite(image.pixel(x, y))) << x << "," << y;
        }
    }
    // The single mark lies between a quarter and three quarters of the height.
    const QImage single = PaintCell(10101, cell);
    // Counts rows with any blue or bluish pixel in the strip. For height 24 these rows must lie
    // between y 7 and 21, and there must be at least 10 of them.
    int blueRows = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        bool blue = false;
        for (int x = cell.right() - 11; x <= cell.right(); ++x)
            blue = blue || IsBlue(single.pixel(x, y)) || IsBluish(single.pixel(x, y));
        if (blue) {
            ++blueRows;
            EXPECT_GE(y, cell.top() + cell.height() / 4 - 1);
            EXPECT_LE(y, cell.top() + cell.height() * 3 / 4 + 1);
        }
    }
    EXPECT_GE(blueRows, cell.height() / 2 - 2);
}

TEST_F(RecipeGroupFixture, TheInstalledPainterDrawsTheBracketAndNeverTheCellText)
{
    MakeLines({"20201", "20202"});
    Wrap();
    // The tester only warns, so model inconsistencies are reported without failing the test.
    QAbstractItemModelTester tester(m_view->TableView()->TableModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    const int column = m_data->Table()->FieldByName(RecipeGroupField)->Index();
    const QRect cell(0, 0, 60, 24);
    QImage image(cell.size(), QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = cell;
    option.text = QStringLiteral("20201"); // what the view would print
    option.state |= QStyle::State_Selected;
    TcxCellContext context;
    context.Index = m_view->TableView()->TableModel()->index(0, column);
    context.Row = 0;
    context.Column = column;
    EXPECT_TRUE(m_view->TableView()->CellDecorations().Paint(&painter, option, context));
    painter.end();
    const TProbe p = Probe(image, cell);
    EXPECT_GT(p.red, 0);
    EXPECT_GT(p.blueColumnBottom, 0);
    EXPECT_EQ(p.blueColumnTop, 0);
    EXPECT_EQ(p.dark, 0) << "neither the text nor the selection colour is drawn";
    EXPECT_EQ(p.other, 0);

    // Another column is left to the view.
    TcxCellContext name = context;
    name.Column = m_data->Table()->FieldByName(QStringLiteral("DrugName"))->Index();
    name.Index = m_view->TableView()->TableModel()->index(0, name.Column);
    QPainter again(&image);
    // A column other than GroupNum returns false, leaving the cell to the view.
    EXPECT_FALSE(m_view->TableView()->CellDecorations().Paint(&again, option, name));
}

// ---- the global wrapper

class RecipeGroupGlobalFixture : public DataViewFixture
{
};

// Initialising the core half and then the views half creates the global wrapper with no parent.
// Finalising the views half leaves it alone. Finalising the core half frees the user, the
// connection and then the wrapper, in that order, and resets the pointer.
TEST_F(RecipeGroupGlobalFixture, MadeWithNoOwnerAndFreedAfterTheUserAndTheConnection)
{
    ASSERT_EQ(RecipeGroupWrapper, nullptr);
    InitializeOzyClient_Classes();
    InitializeOzyClient_Classes_Views();
    ASSERT_NE(RecipeGroupWrapper, nullptr);
    EXPECT_EQ(RecipeGroupWrapper->objectName(), QStringLiteral("RecipeGroup"));
    EXPECT_EQ(RecipeGroupWrapper->parent(), nullptr);
    QStringList freed;
    QObject::connect(OzyUser, &QObject::destroyed, [&] { freed << QStringLiteral("user"); });
    QObject::connect(OzyConnection, &QObject::destroyed, [&] { freed << QStringLiteral("connection"); });
    QObject::connect(RecipeGroupWrapper, &QObject::destroyed, [&] { freed << QStringLiteral("wrapper"); });
    FinalizeOzyClient_Classes_Views();
    EXPECT_NE(RecipeGroupWrapper, nullptr) << "the widget half leaves it to the core half";
    EXPECT_TRUE(freed.isEmpty());
    FinalizeOzyClient_Classes();
    EXPECT_EQ(freed, (QStringList{"user", "connection", "wrapper"}));
    EXPECT_EQ(RecipeGroupWrapper, nullptr);
}

} // namespace

#include "RecipeGroupWrapperTest.moc"
