#pragma once
// The main-window contract through which views ask to be shown. The shell's main window
// implements it.

#include "framework/App_Common/Action.h"
#include "framework/App_Common/Subject.h"

#include <QMainWindow>

class TBaseView;

enum TMainSide { msLeft, msRight, msBottom };

class TMainView : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainView(QWidget* parent = nullptr) : QMainWindow(parent) {}

    virtual TSubject* ViewSubject() = 0; // announces the active view
    virtual TBaseView* ActiveView() = 0;
    virtual QWidget* MainMenu() = 0;
    virtual TActionList* ActionList() = 0;
    virtual int ViewCount() = 0;
    virtual void ShowView(TBaseView* View) { (void)View; }
    virtual void CloseView() {}
    virtual void PreviousView() {}
    virtual void NextView() {}
    virtual void HideAllView() {}
    // Dock a form into, and take it out of, a side panel.
    virtual void AddSideForm(TMainSide ASide, QWidget* AForm) = 0;
    virtual void RemoveSideForm(QWidget* AForm) = 0;
};
