#pragma once
// A compiled script: compile a module, read its errors, run its main block, call its
// routines by name, stop it from the host. Reset and compile again at will.

#include "platform/pascal/Diagnostics.h"
#include "platform/pascal/Registry.h"

#include <QVariant>

#include <functional>
#include <memory>

namespace pascal {

class Interp;
class Resolver;
struct ProgramData;
struct Module;

class Program
{
public:
    explicit Program(Registry& registry = Registry::Global());
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // A host variable for the next compiles only ("MyOperation: TBaseOperation;").
    void AddVariable(const QString& declaration, std::function<Value()> get,
                     std::function<void(const Value&)> set);

    bool Compile(const QString& source, const QString& moduleName = QStringLiteral("main"));
    const std::vector<CompileError>& Errors() const { return m_errors; }
    // "module(line,col): message" lines.
    QString ErrorText() const;
    // The text of a line (1-based) of the last compiled source, for error reports.
    QString SourceLine(int line) const;
    void Reset();
    bool HasCode() const { return m_compiled; }

    // Runs the main block (initialising the globals first). Script exceptions reach the caller
    // as rtl exceptions: a host exception with its own class, a script one as EScriptError.
    void Run();
    bool HasRoutine(const QString& name) const;
    QVariant Call(const QString& name, const QVariantList& args = {});
    // Calls a procedure or method value (a host event handler set by a script).
    Value Invoke(const Value& procOrMethod, std::vector<Value> args);
    Value CallMethod(const Value& object, const QString& name, std::vector<Value> args);

    // Report expressions: compiles and evaluates one expression.
    QVariant Evaluate(const QString& expression);

    void SetStepLimit(qint64 steps);
    void SetTimeLimit(qint64 milliseconds);
    // Asked about every ten thousand steps while the script runs; a non-empty answer stops
    // the script with that message (EScriptStopped). Lets the host keep its own clock.
    void SetBudgetCheck(std::function<QString()> check);
    void Stop(); // from the host, while the script runs
    // True while script code of any program runs on this thread (host routines it calls
    // included): lets the host refuse what scripts may not do.
    static bool ScriptRunning();
    // The innermost program whose code runs on this thread, or nullptr: lets a host variable
    // remember which program a value a script assigned belongs to.
    static Program* Current();
    // Expires when the program is reset, recompiled or destroyed: a value kept from it (a
    // script object assigned to a host variable) is usable only while this is alive.
    std::weak_ptr<const void> Lifetime() const { return m_lifetime; }

    Registry& GetRegistry() { return m_reg; }
    Interp& GetInterpreter() { return *m_interp; }
    Value DefaultValue(const Type* t);
    Value GlobalValue(const QString& name) const;

private:
    void initGlobals();
    [[noreturn]] void rethrow(const Value& exceptionObject);
    template <class F> auto guarded(F f) -> decltype(f());

    Registry& m_reg;
    std::unique_ptr<ProgramData> m_data;
    std::unique_ptr<Interp> m_interp;
    std::unique_ptr<Resolver> m_resolver;
    std::unique_ptr<Module> m_module;
    std::vector<CompileError> m_errors;
    QStringList m_sourceLines;
    struct ExtraVar
    {
        QString decl;
        std::function<Value()> get;
        std::function<void(const Value&)> set;
    };
    std::vector<ExtraVar> m_extraVars;
    std::vector<std::unique_ptr<HostVariable>> m_hostVars;
    std::vector<std::unique_ptr<Stmt>> m_keepStmts;
    std::shared_ptr<const void> m_lifetime;
    bool m_compiled = false;
    bool m_globalsReady = false;
    qint64 m_stepLimit = 0, m_timeLimit = 0;
    std::function<QString()> m_budgetCheck;
};

// Evaluates one expression against the registered namespaces (report expressions).
QVariant EvaluateExpression(const QString& expression, Registry& registry = Registry::Global());

} // namespace pascal
