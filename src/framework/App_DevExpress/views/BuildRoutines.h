#pragma once
// The routines that keep buttons, tool bars and menus uniform: actions carry their look in
// their tag bits (BTN_* of DevExpressModule.h), tool bars and pop-up menus are generated
// from action lists, drop-down buttons combine a main action with a menu of further actions.
// Images come from AppCore's tool-bar image list; a name it lacks gives index -1 and the
// button shows its caption. A routine that needs an action and gets none raises
// EAssertionFailed.

#include "framework/App_Common/Action.h"
#include "framework/App_Common/OperationAction.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/widgets/bars/BarManager.h"
#include "platform/widgets/controls/Button.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QString>

class TBaseOperation;
class TBaseView;

// An action owned by and listed in AOwner; the hint is ACaption when AHint is empty.
TAction* BuildAction(TActionList* AOwner, const QString& ACaption, const QString& AImageName,
                     const QString& AHint, TNotifyEvent AOnUpdate, TNotifyEvent AOnExecute,
                     const QKeySequence& AShortCut = {}, int ATag = 0, bool AVisible = true);

// A button owned by AOwner (its child when AOwner is a widget): at least 1.3 times the
// caption's width in the main window's font (no minimum without a main window) wide, the
// tool-bar image height + 8 high.
TcxButton* BuildDXButton(QObject* AOwner, const QString& ACaption, TNotifyEvent AOnClick);

// A transparent check box; on a widget owner 1.5 times the caption's width in the main
// window's font wide (50 without a main window). An invalid AColor keeps the text colour.
TcxCheckBox* BuildDXCheckBox(QObject* AOwner, const QString& ACaption, TNotifyEvent AOnClick, bool AChecked,
                             const QColor& AColor = QColor());

// A bar manager with the style, menu animations and images of DevExpress's bar manager.
TdxBarManager* CreateBarManager(QWidget* AOwner);
// A bar of ABarManager that users can neither customise nor close.
TdxBar* CreateBar(TdxBarManager* ABarManager, const QString& ACaption);
// Appends a separator to ALinks, only when ALinks already has entries.
void CreateBarPopupMenuSeparator(QObject* AOwner, TdxBarItemLinks& ALinks, const QString& ACaption);
// The actions of the list without BTN_NOPOPUPMENU, in order, into the menu (array form).
void BuildBarPopupMenu(QObject* AOwner, TdxBarPopupMenu* APopupMenu, TActionList* AActionList,
                       const QString& ACaption = {});
// The menu needs a bar manager. With a caption the entries go into a new sub-item of that
// caption; without, into the menu itself after a separator. One entry per action, bound to it.
void BuildBarPopupMenu(QObject* AOwner, TdxBarPopupMenu* APopupMenu, const QList<TAction*>& AActions,
                       const QString& ACaption = {});

// One new item with BuildLayoutButton per action without BTN_NOTOOLBAR, in order.
void BuildLayoutToolBar(TdxLayoutGroup* AGroup, TActionList* AActionList);
void BuildLayoutToolBar(TdxLayoutGroup* AGroup, const QList<TAction*>& AActions);

// A button bound to AAction as AItem's control; the item shows and hides with the action.
TcxButton* BuildLayoutButton(TdxLayoutItem* AItem, TAction* AAction);
// The width BuildLayoutButton gives a button of the action: its caption and image when the
// action shows its caption (BTN_SHOWCAPTION) or has no image, else the image alone.
int LayoutButtonWidth(const TcxButton* AButton, const TAction* AAction);
// BuildLayoutButton for the first action; more actions make it 16 pixels wider and a
// drop-down button with the others as its menu. AFlag has no effect.
TcxButton* BuildLayoutDropDownButton(TdxLayoutItem* AItem, const QList<TAction*>& AActions, int AFlag = 0);
// Gives AButton the first action when it has none, and a drop-down menu with the others.
void BuildDropDownButton(TcxButton* AButton, const QList<TAction*>& AActions);
// The operation's action for AOwner as the button's action, the operation's own actions as
// its menu; returns that action.
TOperationAction* BuildLayoutDropDownOperation(TdxLayoutItem* AItem, TBaseOperation* AOperation,
                                               TBaseView* AOwner);
