#pragma once
// The few controls and looks the layout view and the dialogs take from the widget layer and
// the view builder, gathered in one place: buttons, the pop-up edit that carries a plug-in's
// control, the drop-down button of a plug-in operation, the layout looks and the edit font.

#include "framework/App_Common/Action.h"

#include <QFont>
#include <QPushButton>
#include <QString>

class QWidget;
class TBaseOperation;
class TBaseView;
class TdxLayoutControl;
class TdxLayoutItem;

// A push button that is never auto-default, running AOnClick when clicked.
QPushButton* BuildDialogButton(QObject* AOwner, const QString& ACaption, TNotifyEvent AOnClick);
// A pop-up edit owned by AHost, showing ACaption, whose sizeable pop-up holds AControl.
QWidget* BuildPluginPopupEdit(TBaseView* AHost, const QString& ACaption, QWidget* AControl);
// What a pop-up edit made above carries and shows.
QWidget* PluginPopupControl(QWidget* APopupEdit);
QString PluginPopupText(QWidget* APopupEdit);
// The item's control becomes a drop-down button: its main part runs AOperation's action for
// AHost, its menu lists the operation's own actions.
void BuildPluginOperationButton(TdxLayoutItem* AItem, TBaseOperation* AOperation, TBaseView* AHost);
// The page look (embedded or not) and the dialog look, shared by every layout control.
void ApplyPageLook(TdxLayoutControl* ALayout, bool AEmbedded);
void ApplyDialogLook(TdxLayoutControl* ALayout);
// The font of editors and dialogs.
QFont EditStyleFont();
