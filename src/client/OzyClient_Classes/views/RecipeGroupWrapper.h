#pragma once
// Prescription-line grouping on a table grid data view. Lines given together carry their
// group in the integer field "GroupNum" = G * 10000 + S * 100 + P (group 1..98, its size,
// the line's place in it); 990000 is a line taken out of any group, 0 one never grouped.
// The wrapper adds the group actions and a header drop-down button to the view and draws the
// "GroupNum" cell as a bracket that joins the lines of a group.

#include "framework/App_Class/views/ControlWrappers.h"
#include "framework/App_Common/Action.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include "platform/rtl/Variant.h"
#include "platform/widgets/controls/Button.h"
#include "platform/widgets/gridbase/GridHooks.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QList>
#include <QPointer>
#include <QString>

class QPainter;
class QRect;
class QFont;

// The one field the wrapper reads and writes.
inline const QString RecipeGroupField = QStringLiteral("GroupNum");
// G of a line taken out of any group.
constexpr int RecipeNoGroup = 99;

struct TRecipeGroupCode
{
    int Group = 0;    // GroupNum div 10000
    int Size = 0;     // (GroupNum div 100) mod 100
    int Position = 0; // GroupNum mod 100
};
TRecipeGroupCode DecodeRecipeGroup(int AGroupNum);
// G * 10000 + S * 100 + P for a group 1..98; 990000 for any other G.
int EncodeRecipeGroup(int AGroup, int ASize, int APosition);
// G of a set-group action: the caption's third to fifth characters as an integer, 99 when
// they are not one ("不分组" 99, "分组7" 7, "分组12" 12).
int RecipeGroupOfCaption(const QString& ACaption);

// Draws one "GroupNum" cell into ARect: white fill; for a group 1..98 the group number in red
// (first or single line) centred left of a 12-pixel strip at the right edge, and in that strip
// in blue, anti-aliased, the bracket part of the line: the upper end (first), a stroke through
// the cell (middle), the lower end (last) or a short closed mark (single). The cell's own text
// is never drawn. A value that is not a number draws only the fill.
void PaintRecipeGroupCell(QPainter* APainter, const QRect& ARect, const QFont& AFont,
                          const rtl::Variant& AValue);

class TRecipeGroupWrapInfo : public TWrapInfo
{
public:
    using TWrapInfo::TWrapInfo;
    ~TRecipeGroupWrapInfo() override;

    TTableGridDataView* View() const { return m_view.data(); }
    // Index in the view's action list of "自动分组"; the other 21 group actions follow it.
    // -1 when the table's "CreateGroupAction" is False.
    int FirstActionIndex() const { return m_firstActionIndex; }
    int CurrentGroup() const { return m_currentGroup; }
    int CurrentSize() const { return m_currentSize; }
    int NextPosition() const { return m_nextPosition; }
    int HighestGroup() const { return m_highestGroup; }
    // The 22 group actions in order (empty without them).
    QList<TAction*> GroupActions() const;
    // The header drop-down button (nullptr without the actions).
    TcxButton* GroupButton() const { return m_button.data(); }

    // Detaches the grid's menus, makes the group actions unless the table's
    // "CreateGroupAction" is False (missing or not a Boolean: made), and installs the painter
    // on the "GroupNum" column.
    void Wrap() override;
    // Takes back the painter, the actions and the button, so a second wrap leaves one set.
    void UnWrap() override;

    // The set-group actions: G from the action's caption, then Assign.
    void SetGroup(QObject* Sender);
    // G = the highest group below 99 in any line + 1; selects exactly the lines whose G is 99
    // (never grouped lines, GroupNum 0, stay out), then Assign.
    void AutoGroup(QObject* Sender);
    // S = the selected lines the view may edit, counted before any line changes; then every
    // such line in selection order gets G, S and the next position and is saved, with the
    // table's automatic sorting off. A refusal stops the run: the lines already saved keep
    // their new value, the refused line's edit is cancelled and the error goes on.
    void Assign(int AGroup);

private:
    void BuildGroupActions();
    void InstallPainter();

    QPointer<TTableGridDataView> m_view;
    int m_firstActionIndex = -1;
    int m_currentGroup = 0;
    int m_currentSize = 0;
    int m_nextPosition = 0;
    int m_highestGroup = 0;
    QList<QPointer<TAction>> m_actions;
    QPointer<TcxButton> m_button;
    QPointer<TdxLayoutItem> m_buttonItem;
    int m_painterColumn = -1;
    TcxCellDecorationChain::THandle m_painter = 0;
};

class TRecipeGroupWrapper : public TControlWrapper
{
    Q_OBJECT
public:
    using TControlWrapper::TControlWrapper;

    // Wraps AView (an earlier wrap of it is undone first); the wrap info after its Wrap ran,
    // nullptr for no view.
    TRecipeGroupWrapInfo* WrapView(TTableGridDataView* AView);

protected:
    std::unique_ptr<TWrapInfo> CreateWrapInfo(QObject* ATarget) override;
};

// The client's one prescription-group wrapper ("RecipeGroup"), made with no owner at the
// foundation's start-up and freed after OzyUser and OzyConnection.
extern TRecipeGroupWrapper* RecipeGroupWrapper;
