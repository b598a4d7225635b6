#pragma once
// Builders of plain controls, the placement of a pop-up form under a control, the search
// for components of a class over all forms, and text measuring.

#include "platform/rtl/Strings.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

// Ownership: the widget's parent is AParent; without AParent, AOwner (when it is a widget)
// becomes the parent, else the widget is deleted with AOwner.
void AdoptControl(QWidget* control, QObject* AOwner, QWidget* AParent, const QRect& ABounds);

// A control of class T, owned by AOwner, placed on AParent with the bounds.
template <typename T> T* CreateControl(QObject* AOwner, QWidget* AParent, const QRect& ABounds)
{
    auto* control = new T();
    AdoptControl(control, AOwner, AParent, ABounds);
    return control;
}

// Label with fixed size and word wrap.
QLabel* CreateLabel(QObject* AOwner, QWidget* AParent, const QString& ATitle, const QRect& ABounds);
QLineEdit* CreateEdit(QObject* AOwner, QWidget* AParent, const QRect& ABounds);
QPushButton* CreateButton(QObject* AOwner, QWidget* AParent, const QString& ACaption, const QRect& ABounds);
QGroupBox* CreateGroupBox(QObject* AOwner, QWidget* AParent, const QString& ACaption, const QRect& ABounds);

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

// A plain window with caption, size and border style, centred on the main form (on the
// screen when there is none). AParent makes it a child window of that widget.
QWidget* CreateForm(QObject* AOwner, QWidget* AParent, const QString& ATitle, const QRect& ABounds,
                    TFormBorderStyle ABorderStyle);

// Centres ATarget on the main form (on the screen without one).
void CenterOnMainForm(QWidget* ATarget);

// Without AControl, centres ATarget on the main form. Otherwise its left edge is the
// control's left edge and its top 8 pixels below the control's bottom, moved left or up
// so that it stays within the work area of the control's screen.
void PlaceFormBelowControl(QWidget* ATarget, QWidget* AControl);

// The window manager's frame around the window AWindow: its own once known (after it was
// first shown), until then that of the shown window AReference sits in; none for pop-ups and
// frameless windows.
QMargins WindowFrameMargins(QWidget* AWindow, QWidget* AReference);
// Moves the window AWindow so that its frame's top left corner is AFramePos, also before the
// window manager has framed it (a move would then place the inside there and the title bar
// above it).
void MoveFrameTo(QWidget* AWindow, const QPoint& AFramePos, QWidget* AReference);

// Clears List, then adds every named object of class ClassRef (or derived), except Skip,
// found in every top-level window, each with the object in the list's objects: its own
// name when it belongs to Owner, else "<window>.<name>"; objects inside a frame (a
// TFrame) are named "<frame's parent>.<frame>.<name>".
void GetComponents(QObject* Owner, const QMetaObject* ClassRef, rtl::TStrings& List, QObject* Skip);

// A frame: a reusable part of a form whose objects GetComponents names through it.
class TFrame : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// Width in pixels of the text in that font.
int GetTextWidth(const QString& AText, const QFont& AFont);
