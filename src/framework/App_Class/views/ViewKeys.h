#pragma once
// Keys a view answers beyond what Qt's shortcuts of its focused part reach: a view offers a
// key to the views embedded in it, and the main window offers the keys nothing else took to
// its active view (its enabled actions' shortcuts first, then its embedded views).
//
// A view's own actions act through Qt's shortcuts while the focus is inside the view (a view
// in a background tab does not take them). A key press that no shortcut and no control took
// travels up to the view, which asks its embedded views (TBaseView::DoShortCut), and then to
// the main window, whose TViewKeyForwarder offers it to the active view (TBaseView::IsShortCut),
// so shortcuts also act while the focus is in the main window's own bars.

#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;
class TBaseView;

// The key sequence a key press stands for; empty for a bare modifier key.
QKeySequence KeySequenceOf(const QKeyEvent* AEvent);

// Offers the key press to AView's enabled actions and then to its embedded views; true when
// one of them ran.
bool ForwardKeyToView(TBaseView* AView, const QKeyEvent* AEvent);

// The main window's side: key presses that reach AWindow unanswered go to the view
// AActiveView names (none: the key is left alone).
class TViewKeyForwarder : public QObject
{
    Q_OBJECT
public:
    static TViewKeyForwarder* Install(QWidget* AWindow, std::function<TBaseView*()> AActiveView);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TViewKeyForwarder(QWidget* AWindow, std::function<TBaseView*()> AActiveView);

    QPointer<QWidget> m_window;
    std::function<TBaseView*()> m_activeView;
};
