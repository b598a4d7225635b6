#pragma once
// A compiled script: compile a module, read its errors, run its main block, call its
// routines by name, stop it from the host. Reset and compile again at will.

#include "platform/pascal/Diagnostics.h"
#include "platform/pascal/Registry.h"

#include <QVariant>

#include <memory>

namespace pascal {

class Interp;
class Resolver;
struct ProgramData;
struct Module;

class Program
{
public:
    explicit Program(Registry& registry = Registry::global());
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // A host variable for the next compiles only ("MyOperation: TBaseOperation;").
    void addVariable(const QString& declaration, std::function<Value()> get,
                     std::function<void(const Value&)> set);

    bool compile(const QString& source, const QString& moduleName = QStringLiteral("main"));
    const std::vector<CompileError>& errors() const { return m_errors; }
    // "module(line,col): message" lines.
    QString errorText() const;
    // The text of a line (1-based) of the last compiled source, for error reports.
    QString sourceLine(int line) const;
    void reset();
    bool hasCode() const { return m_compiled; }

    // Runs the main block (initialising the globals first). Script exceptions reach the caller
    // as rtl exceptions: a host exception with its own class, a script one as EScriptError.
    void run();
    bool hasRoutine(const QString& name) const;
    QVariant call(const QString& name, const QVariantList& args = {});
    // Calls a procedure or method value (a host event handler set by a script).
    Value invoke(const Value& procOrMethod, std::vector<Value> args);
    Value callMethod(const Value& object, const QString& name, std::vector<Value> args);

    // Report expressions: compiles and evaluates one expression.
    QVariant evaluate(const QString& expression);

    void setStepLimit(qint64 steps);
    void setTimeLimit(qint64 milliseconds);
    void stop(); // from the host, while the script runs

    Registry& registry() { return m_reg; }
    Interp& interp() { return *m_interp; }
    Value defaultValue(const Type* t);
    Value global(const QString& name) const;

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
    bool m_compiled = false;
    bool m_globalsReady = false;
    qint64 m_stepLimit = 0, m_timeLimit = 0;
};

// Evaluates one expression against the registered namespaces (report expressions).
QVariant evaluateExpression(const QString& expression, Registry& registry = Registry::global());

} // namespace pascal
