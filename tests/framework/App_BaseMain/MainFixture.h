#pragma once
// A core on a temporary installation, views that count their show and hide hooks, an
// observer of the main window's view announcements and helpers that read menus back.

#include "tests/framework/App_Common/CoreFixture.h"

#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_Common/views/ViewOperation.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <functional>

class CountingView : public TBaseView
{
    Q_OBJECT
public:
    using TBaseView::TBaseView;
    int shows = 0;
    int hides = 0;
    void DoViewShow() override { ++shows; }
    void DoViewHide() override { ++hides; }
};

// A view the main window keeps when its tab closes.
class KeptView : public CountingView
{
    Q_OBJECT
public:
    using CountingView::CountingView;
    bool GetFreeOnClose() override { return false; }
};

// Records "+caption" for every view announced shown and "-caption" for every one hidden.
struct ViewLog
{
    QStringList entries;
    TObserver observer{[this](QObject* sender) {
        auto* view = qobject_cast<TBaseView*>(sender);
        if (view)
            entries.append((view->State() == vsShowing ? QStringLiteral("+") : QStringLiteral("-")) +
                           view->Caption());
    }};
    QStringList Take()
    {
        QStringList out = entries;
        entries.clear();
        return out;
    }
};

class MainFixture : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        WriteConfig("[Application]\nAppID=OZY\nAppVer=2023.02.07\n");
        MakeCore();
        QGuiApplication::setApplicationDisplayName(QStringLiteral("晨曦诊务(OZY)"));
    }

    template <class V = CountingView>
    TViewOperation* AddViewOperation(const QString& id, const QString& caption, const QString& category = {})
    {
        auto* op = new TViewOperation(id, ViewClassOf<V>());
        op->SetCaption(caption);
        op->SetCategory(category);
        return op;
    }

    TProcOperation* AddProcOperation(const QString& id, const QString& caption, const QString& category = {})
    {
        auto* op = new TProcOperation(id);
        op->SetCaption(caption);
        op->SetCategory(category);
        op->ExecuteProc = [this](TProcOperation* self, int command,
                                 const rtl::VariantArray&) -> rtl::Variant {
            executed.append(self->GUID() + QLatin1Char(':') + QString::number(command));
            return {};
        };
        return op;
    }

    static void RunPosted()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStringList executed;
};

// The captions from the menu bar down to the menu holding `item`, e.g. {"系统", "工具"};
// empty when the item is in none of the bar's menus.
inline QStringList MenuPathOf(QMenuBar* bar, QAction* item)
{
    std::function<bool(QWidget*, QStringList&)> walk = [&](QWidget* menu, QStringList& path) {
        for (QAction* a : menu->actions()) {
            if (a == item)
                return true;
            if (QMenu* sub = a->menu()) {
                path.append(sub->title());
                if (walk(sub, path))
                    return true;
                path.removeLast();
            }
        }
        return false;
    };
    QStringList path;
    return walk(bar, path) ? path : QStringList();
}

// How many menus of one level carry `title` (ignoring case).
inline int MenusTitled(QWidget* menu, const QString& title)
{
    int n = 0;
    for (QAction* a : menu->actions())
        if (a->menu() && a->menu()->title().compare(title, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

inline QMenu* SubMenuTitled(QWidget* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->menu() && a->menu()->title() == title)
            return a->menu();
    return nullptr;
}
