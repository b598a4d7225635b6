#pragma once
// Business operations written as Pascal scripts: the process's script engine, compiling a
// script text against the registered framework bindings, and TPaxOperation, an operation of
// the registry that compiles its script the first time it runs and then calls its entry point.

#include "framework/App_Common/BaseOperation.h"

#include "platform/rtl/Variant.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace pascal {
class Program;
}

// The script engine: one per process, made on first use and owned by the application object.
// Making it registers "procedure Println(Text: Variant)" and refuses numbered function 1
// (the updater) to script code.
class TScriptEngine : public QObject
{
    Q_OBJECT
public:
    static TScriptEngine* Instance();
    ~TScriptEngine() override;

private:
    explicit TScriptEngine(QObject* AOwner);
};

// Writes the text to the application log as mtInfo with code 0.
void Println(const rtl::Variant& Text);

// Compiles a script text into AProgram with the shared engine; the script sees *AMyOperation
// as its global "MyOperation". Returns whether it compiled.
bool CompileScript(const QString& AScript, pascal::Program* AProgram, QPointer<TBaseOperation>* AMyOperation);
// Raises the errors of AProgram's last compile: "编译出错: " and one paragraph per error.
[[noreturn]] void RaiseCompileErrors(const pascal::Program& AProgram);

// How long a script operation started from the user interface may run. Time spent waiting in
// a modal window (any window of the modal seam) does not count. The limit is the settings file's
// [PaxCompiler] "ScriptTimeLimit" in seconds (0: none).
class TScriptBudget
{
public:
    static constexpr int DefaultLimitSeconds = 600;
    using TClock = std::function<qint64()>; // milliseconds, never going back

    // Tests inject their clock; nullptr restores the monotonic one.
    static void SetClock(TClock AClock);
    static qint64 LimitSeconds();
    // The message that stops the running script, or empty while it is within its budget.
    static QString Check();

    // One script run; nested runs share the budget of the outermost.
    class TRun
    {
    public:
        explicit TRun(const QString& AScriptName);
        ~TRun();
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;
    };
    // Around a wait for the user; every window of the modal seam is one.
    static void EnterModal();
    static void LeaveModal();
    // Held by a host routine while it waits for the user in a modal dialog.
    class TModalWait
    {
    public:
        TModalWait();
        ~TModalWait();
        TModalWait(const TModalWait&) = delete;
        TModalWait& operator=(const TModalWait&) = delete;
    };
};

using TLoadScriptEvent = std::function<void(const QString& AScriptID, QString& AScript)>;

class TPaxOperation : public TBaseOperation
{
    Q_OBJECT
public:
    explicit TPaxOperation(const QString& AID, TOperations* AOwner = nullptr);
    ~TPaxOperation() override;

    QString Script() const { return m_script; }
    void SetScript(const QString& AScript); // clears first
    bool Compiled() const { return m_compiled; }
    pascal::Program* Program() const { return m_program.get(); }
    TLoadScriptEvent OnLoadScript;

protected:
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param) override;

private:
    void Clear();
    rtl::Variant RunScript(int CommandID, const rtl::VariantArray& Param);
    QString ScriptName() const;

    std::unique_ptr<pascal::Program> m_program;
    QString m_script;
    bool m_compiled = false;
    QPointer<TBaseOperation> m_myOperation; // the script's global MyOperation
};
