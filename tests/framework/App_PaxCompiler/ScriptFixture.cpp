/*
 * Sets up shared state and script bindings for the Pascal script tests: a list of notes that
 * scripts append to, and a fake millisecond clock that script routines move forward. It also
 * registers a set of test routines and a TTestHostView class in the global registry, once per
 * process. Notes and ClockNow are function-local statics, so their values carry over from one test
 * to the next unless a test clears them. RegisterTestBindings must run before any script that uses
 * these names is compiled, and it throws with the first error the registry reports when it
 * resolves.
 */
#include "tests/framework/App_PaxCompiler/ScriptFixture.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FunctionContainer.h"

#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ModalWait.h"

#include <QTimer>

namespace scripttest {

// Function-local static, created on first use and kept for the life of the process.
QStringList& Notes()
{
    static QStringList notes;
    return notes;
}

qint64& ClockNow()
{
    static qint64 now = 0;
    return now;
}

void RegisterTestBindings()
{
    using namespace pascal;
    // The flag is set before any registration runs, so the routines are registered at most once
    // per process.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Registry& reg = Registry::Global();
    reg.BeginNamespace(QStringLiteral("App_ScriptTest"));
    reg.AddRoutine(QStringLiteral("procedure TestNote(const S: string);"),
                   BindFunction([](QString s) { Notes() << s; }));
    reg.AddRoutine(QStringLiteral("procedure TestRaise(const Msg: string);"),
                   BindFunction([](QString m) { throw rtl::EConvertError(m); }));
    reg.AddRoutine(QStringLiteral("function TestCallFunction(AFunctionID: Integer): Variant;"),
                   BindFunction([](int id) { return QVariant(AppCore->Functions()->Execute(id, {})); }));
    // TestWaitModal, TestSeamWait and TestBusy all advance the clock by Ms. They differ only in
    // the scope object alive while the clock moves, so tests can compare time spent under each
    // scope with plain busy time.
    reg.AddRoutine(QStringLiteral("procedure TestWaitModal(Ms: Integer);"), BindFunction([](int ms) {
                       TScriptBudget::TModalWait wait;
                       ClockNow() += ms;
                   }));
    // The way the modal seam marks every window it shows.
    reg.AddRoutine(QStringLiteral("procedure TestSeamWait(Ms: Integer);"), BindFunction([](int ms) {
                       rtl::ModalWaitScope wait;
                       ClockNow() += ms;
                   }));
    reg.AddRoutine(QStringLiteral("procedure TestBusy(Ms: Integer);"),
                   BindFunction([](int ms) { ClockNow() += ms; }));
    // TestTick advances the fake clock by a fixed 50 ms.
    reg.AddRoutine(QStringLiteral("procedure TestTick;"), BindFunction([] { ClockNow() += 50; }));
    reg.AddClass(QStringLiteral("TTestHostView"), QStringLiteral("TObject"))
        .AddMethod("function HostName: string;", BindMethod([](TTestHostView* v) { return v->objectName(); }))
        .AddMethod("function MakeLabel(const AText: string): TObject;", BindFunction([](HostCall& hc) {
                       // A nil self throws, and the new label is parented to the view, so it is
                       // deleted with the view.
                       auto* view = HostConv<TTestHostView*>::From(hc.self, hc.program->GetRegistry());
                       if (!view)
                           throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
                       auto* label = new QLabel(hc.StringArg(0), view);
                       return hc.program->GetRegistry().WrapQObject(label);
                   }))
        .AddMethod("function MakeTimer: TObject;", BindFunction([](HostCall& hc) {
                       auto* view = HostConv<TTestHostView*>::From(hc.self, hc.program->GetRegistry());
                       // The timer is parented to the view and wrapped for the script.
                       return hc.program->GetRegistry().WrapQObject(new QTimer(view));
                   }));
    reg.AddRoutine(QStringLiteral("function TestNewView(const AName: string): TTestHostView;"),
                   BindFunction([](QString name) {
                       // The view has no parent; scripts free it through TestDeleteView.
                       auto* view = new TTestHostView;
                       view->setObjectName(name);
                       return view;
                   }));
    reg.AddRoutine(QStringLiteral("procedure TestDeleteView(AView: TTestHostView);"),
                   BindFunction([](TTestHostView* view) { delete view; }));
    // Resolve checks all registered declarations, and the first error's message becomes the
    // exception.
    if (!reg.Resolve())
        throw rtl::Exception(reg.Errors().front().message);
}

} // namespace scripttest
