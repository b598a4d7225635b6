/*
 * Stands in for the main window with in-memory state: ShowView appends to a list of guarded
 * pointers and notifies ViewSubject's observers, and ActiveView and ViewCount read that list. Side
 * forms are ignored.
 */
#pragma once
// A main window for the tests: remembers the views it was asked to show.

#include "framework/App_Common/Action.h"
#include "framework/App_Common/Subject.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_Common/views/MainView.h"

#include <QList>
#include <QMenuBar>
#include <QPointer>

class TTestMainView : public TMainView
{
    Q_OBJECT
public:
    TSubject* ViewSubject() override { return &m_viewSubject; }
    // A destroyed last view reads as nullptr through QPointer, while ViewCount still counts it.
    TBaseView* ActiveView() override { return m_shown.isEmpty() ? nullptr : m_shown.last().data(); }
    QWidget* MainMenu() override { return &m_menu; }
    TActionList* ActionList() override { return &m_actions; }
    int ViewCount() override { return int(m_shown.size()); }
    void ShowView(TBaseView* View) override
    {
        m_shown << QPointer<TBaseView>(View);
        m_viewSubject.Notify(View);
    }
    void AddSideForm(TMainSide, QWidget*) override {}
    void RemoveSideForm(QWidget*) override {}

private:
    TSubject m_viewSubject;
    QMenuBar m_menu;
    TActionList m_actions;
    QList<QPointer<TBaseView>> m_shown;
};
