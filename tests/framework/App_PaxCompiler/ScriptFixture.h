#pragma once
// An application core and a fake data service for script operations, and a few host routines
// and a host view class registered once, through which tests watch what a script does.

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_PaxCompiler/PaxCompiler.h"
#include "tests/framework/App_DAModel/DataFixture.h"

#include <QLabel>
#include <QMutexLocker>
#include <QStringList>
#include <QWidget>

// A host view the plug-in commands pass to scripts.
class TTestHostView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

namespace scripttest {

// What the scripts reported through TestNote, in order.
QStringList& Notes();
// The clock the time budget reads in these tests; TestWaitModal and TestBusy advance it.
qint64& ClockNow();
// Registers the test routines and TTestHostView in the global import table (once).
void RegisterTestBindings();

} // namespace scripttest

class ScriptFixture : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        scripttest::RegisterTestBindings();
        scripttest::Notes().clear();
        scripttest::ClockNow() = 0;
        TScriptBudget::SetClock([] { return scripttest::ClockNow(); });
    }
    void TearDown() override
    {
        TScriptBudget::SetClock(nullptr);
        DataFixture::TearDown();
    }
    // A script operation in AppCore's operations (which frees it).
    TPaxOperation* Operation(const QString& AScript, const QString& AID = QStringLiteral("demo_script"))
    {
        auto* operation = new TPaxOperation(AID);
        operation->SetScript(AScript);
        return operation;
    }
    // The log lines written so far (none is flushed to a file in these tests).
    QStringList LogLines() const
    {
        QMutexLocker lock(&AppCore->Logger()->LogCriticalSection());
        return AppCore->Logger()->LogList().ToStringList();
    }
};
