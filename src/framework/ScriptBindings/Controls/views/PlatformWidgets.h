#pragma once
// The visual class library as scripts see it: controls, forms, editors, buttons, pictures,
// actions and the component suite's classes, bound to the real widgets. Binding units that
// hand widgets to scripts call RegisterPlatformWidgets first; it registers once per registry.

#include "platform/pascal/Value.h"

#include <QKeySequence>
#include <QRect>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace pascal {
class Program;
class Registry;
} // namespace pascal

namespace scripting {

// Idempotent: a second call on the same registry does nothing.
void RegisterPlatformWidgets(pascal::Registry& reg);

// A handle to `object` as the script class `scriptClass` (a plain QWidget made by a form
// builder as TForm). The choice sticks to the object: later handles to it (a control's Parent)
// arrive as the same class.
pascal::Value WrapAs(pascal::Registry& reg, QObject* object, const QString& scriptClass);
// A handle to a widget or other QObject as its script class (the class chosen by WrapAs first).
pascal::Value WrapObject(pascal::Registry& reg, QObject* object);

// A new widget for a script control class (TEdit, TButton, TForm, TcxButton ...; the nearest
// creatable ancestor is not looked for), deleted with owner; nullptr for a class no widget
// stands for here. The widget remembers its script class.
QWidget* CreateScriptControl(const QString& scriptClass, QObject* owner);

// The ModalResult values of forms and buttons.
enum TScriptModalResult { mrNone = 0, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrYes, mrNo };

// A script's procedure or method value (an OnClick a script passed to a builder) as a host
// notify event: calls it with the sender; an exception goes to the application's exception
// handler; once `program` is reset or gone the event does nothing. Empty for a nil handler.
std::function<void(QObject*)> ScriptNotifyEvent(pascal::Program& program, const pascal::Value& handler);

// TShortCut (a virtual key code with scShift $2000, scCtrl $4000, scAlt $8000) and Qt keys;
// 0 is no shortcut.
QKeySequence ShortCutToKeySequence(int shortCut);
int KeySequenceToShortCut(const QKeySequence& key);

// TRect values (records Left, Top, Right, Bottom) and Qt rectangles.
QRect RectFromValue(const pascal::Value& rect);
pascal::Value RectToValue(const QRect& rect);

// Runs `form` modally through the modal seam (so the wait is no script time) and gives its
// ModalResult; a window the seam refused or answered gives the answer's mrOk / mrCancel.
int ShowModalForm(QWidget* form);
int FormModalResult(QWidget* form);
// A value other than mrNone closes a form that runs modally.
void SetFormModalResult(QWidget* form, int modalResult);

} // namespace scripting
