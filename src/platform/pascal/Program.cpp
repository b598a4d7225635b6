// A compiled script: compiling, running the main block, calling routines from the host.
#include "platform/pascal/Program.h"

#include "platform/pascal/Interp.h"
#include "platform/pascal/Parser.h"
#include "platform/pascal/Resolver.h"

namespace pascal {

// Reset builds the empty interpreter and program data, so every member is usable before the first
// Compile.
Program::Program(Registry& registry) : m_reg(registry)
{
    Reset();
}

Program::~Program()
{
    // m_lifetime is a shared token that Reset replaces on each reset; it is released here before
    // the globals.
    m_lifetime.reset();
    // values may refer to types and routines of this program: drop them first
    if (m_interp)
        m_interp->globals.clear();
}

// Only stored here. The declaration text is parsed on each Compile, and Reset does not clear
// m_extraVars, so host variables persist across compiles.
void Program::AddVariable(const QString& declaration, std::function<Value()> get,
                          std::function<void(const Value&)> set)
{
    m_extraVars.push_back({declaration, std::move(get), std::move(set)});
}

// The globals are cleared before the resolver, module and interpreter are destroyed, for the
// reason given in the destructor. The limits and budget check come from the setters' stored
// copies, so they survive the reset.
void Program::Reset()
{
    m_lifetime = std::make_shared<int>(0);
    if (m_interp)
        m_interp->globals.clear();
    m_resolver.reset();
    m_module.reset();
    m_interp.reset();
    m_data = std::make_unique<ProgramData>();
    m_interp = std::make_unique<Interp>(*this);
    m_interp->stepLimit = m_stepLimit;
    m_interp->timeLimitMs = m_timeLimit;
    m_interp->budgetCheck = m_budgetCheck;
    m_errors.clear();
    m_hostVars.clear();
    m_compiled = false;
    m_globalsReady = false;
}

// Produces one "module(line,col): message" line per error, in the order of m_errors.
QString Program::ErrorText() const
{
    QStringList lines;
    for (auto& e : m_errors)
        lines << QStringLiteral("%1(%2,%3): %4").arg(e.module).arg(e.line).arg(e.col).arg(e.message);
    return lines.join(QLatin1Char('\n'));
}

// Lines are counted from 1, and an out-of-range number gives an empty string.
QString Program::SourceLine(int line) const
{
    return line >= 1 && line <= m_sourceLines.size() ? m_sourceLines[line - 1] : QString();
}

bool Program::Compile(const QString& source, const QString& moduleName)
{
    Reset();
    // Trailing '\r' is removed so CRLF sources give the same lines as LF sources.
    m_sourceLines = source.split(QLatin1Char('\n'));
    for (QString& l : m_sourceLines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    m_reg.Resolve();
    Lexer lexer(source);
    std::vector<Token> tokens = lexer.tokenize();
    for (auto& e : lexer.errors())
        m_errors.push_back({moduleName, e.line, e.col, e.message});
    std::vector<SyntaxError> syntax;
    // Parsing still runs after lexer errors, so the errors of both stages are reported together.
    Parser parser(std::move(tokens), syntax);
    m_module = std::make_unique<Module>(parser.parseModule());
    for (auto& e : syntax)
        m_errors.push_back({moduleName, e.line, e.col, e.message});
    m_resolver = std::make_unique<Resolver>(m_reg, *m_data, *m_interp, m_errors, moduleName);
    // Host variables enter the globals before resolveModule, so the script can refer to them.
    // Every name from one declaration shares the same getter and setter.
    for (auto& xv : m_extraVars) {
        std::vector<SyntaxError> se;
        Lexer lx(xv.decl);
        Parser p(lx.tokenize(), se);
        auto vars = p.parseVarText();
        if (!se.empty() || vars.empty()) {
            m_errors.push_back(
                {moduleName, 0, 0, QStringLiteral("Invalid variable declaration: %1").arg(xv.decl)});
            continue;
        }
        for (auto& [name, te] : vars) {
            auto hv = std::make_unique<HostVariable>();
            hv->name = name;
            hv->type = m_resolver->resolveType(te.get());
            hv->get = xv.get;
            hv->set = xv.set;
            Symbol s;
            s.kind = SymKind::HostVar;
            s.type = hv->type;
            s.hostVar = hv.get();
            // Keys are lower-cased, so lookups of globals ignore letter case.
            m_data->globals.insert(name.toLower(), s);
            m_hostVars.push_back(std::move(hv));
        }
    }
    m_resolver->resolveModule(*m_module);
    std::stable_sort(m_errors.begin(), m_errors.end(), [](const CompileError& a, const CompileError& b) {
        return a.line != b.line ? a.line < b.line : a.col < b.col;
    });
    m_compiled = m_errors.empty();
    if (!m_compiled)
        m_interp->globals.clear();
    return m_compiled;
}

// Before any compile there is no resolver, and the result is an empty Value.
Value Program::DefaultValue(const Type* t)
{
    if (!m_resolver)
        return Value();
    return m_resolver->defaultValue(t);
}

// Runs once per compile: slots get their types' default values first, then the initialisers from
// globalInits are evaluated over them.
void Program::initGlobals()
{
    if (m_globalsReady)
        return;
    // The flag is set before initialisers are evaluated, so a call that comes back in here returns
    // at once.
    m_globalsReady = true;
    m_interp->globals.assign(size_t(m_data->globalCount), Value());
    for (auto& [slot, type] : m_data->globalTypes)
        if (type)
            m_interp->globals[size_t(slot)] = DefaultValue(type);
    for (auto& [slot, e] : m_data->globalInits)
        m_interp->globals[size_t(slot)] = m_interp->eval(e);
}

// Turns a raised script object into a host exception.
void Program::rethrow(const Value& obj)
{
    if (obj.kind == ValueKind::Obj && obj.box) {
        ObjBox* o = obj.Obj();
        // A host exception carried inside the script object is rethrown unchanged.
        if (o->hostException)
            std::rethrow_exception(o->hostException);
        QString msg;
        // For an exception class, the text of its first field becomes the message; other classes
        // get a message naming the class.
        if (o->cls->isException && !o->fields.empty())
            msg = o->fields[0].Str();
        else
            msg = QStringLiteral("Exception of class %1").arg(o->cls->name);
        throw EScriptError(o->cls->name, msg);
    }
    throw EScriptError(QStringLiteral("Exception"), QStringLiteral("Unknown script exception"));
}

namespace {
// Counts nested guarded calls on this thread, so ScriptRunning stays true inside host callbacks
// made during a run.
thread_local int t_running = 0;
struct RunningScope
{
    RunningScope() { ++t_running; }
    ~RunningScope() { --t_running; }
};
} // namespace

bool Program::ScriptRunning()
{
    return t_running > 0;
}

// Shared wrapper for Run, Call, Invoke, CallMethod and Evaluate: it refuses uncompiled programs,
// marks the thread as running and turns ScriptRaise into host exceptions.
template <class F> auto Program::guarded(F f) -> decltype(f())
{
    if (!m_compiled)
        throw rtl::Exception(QStringLiteral("The script is not compiled"));
    RunningScope running;
    try {
        return f();
    } catch (const ScriptRaise& r) {
        // rethrow throws on every path, so this block never falls off the end.
        rethrow(r.obj);
    }
}

void Program::Run()
{
    guarded([&] {
        m_interp->startBudget();
        initGlobals();
        if (m_module->main)
            m_interp->exec(m_module->main.get());
        return 0;
    });
}

bool Program::HasRoutine(const QString& name) const
{
    auto it = m_data->globals.constFind(name.toLower());
    return m_compiled && it != m_data->globals.constEnd() && it->kind == SymKind::Routines;
}

// Runs a global routine by case-insensitive name with arguments converted from QVariant. If Run
// was never called, the globals are initialised first.
QVariant Program::Call(const QString& name, const QVariantList& args)
{
    return guarded([&]() -> QVariant {
        auto it = m_data->globals.constFind(name.toLower());
        if (it == m_data->globals.constEnd() || it->kind != SymKind::Routines)
            throw rtl::Exception(QStringLiteral("Routine '%1' not found").arg(name));
        const Routine* r = nullptr;
        // The last overload whose argument range fits wins: with overloads of one parameter and of
        // two where the second has a default, one argument picks the second.
        for (Routine* c : it->routines)
            if (int(args.size()) <= int(c->signature.params.size()) &&
                int(args.size()) >= c->signature.minArgs())
                r = c;
        if (!r)
            throw rtl::Exception(QStringLiteral("Wrong number of arguments for '%1'").arg(name));
        if (m_interp->globals.empty() || !m_globalsReady) {
            m_interp->startBudget();
            initGlobals();
        }
        std::vector<Value> vals;
        for (int k = 0; k < args.size(); ++k)
            vals.push_back(FromVariant(args[k], r->signature.params[size_t(k)].type, m_reg));
        m_interp->startBudget();
        Value result = m_interp->call(r, Value(), vals.data(), int(vals.size()));
        // A procedure has no result type and yields an invalid QVariant.
        return r->signature.result ? ToVariant(result, r->signature.result) : QVariant();
    });
}

Value Program::Invoke(const Value& pv, std::vector<Value> args)
{
    return guarded([&] { return m_interp->callValue(pv, args.data(), int(args.size())); });
}

Value Program::CallMethod(const Value& object, const QString& name, std::vector<Value> args)
{
    return guarded([&] {
        // Anything but a non-nil object fails as an access violation.
        ClassInfo* cls = object.kind == ValueKind::Obj && object.box ? object.Obj()->cls : nullptr;
        if (!cls)
            throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
        const std::vector<Routine*>* ms = cls->findMethods(name.toLower());
        if (!ms)
            throw rtl::Exception(QStringLiteral("Method '%1' not found").arg(name));
        const Routine* r = nullptr;
        // The last overload with at least as many parameters as arguments is taken.
        for (Routine* m : *ms)
            if (m->signature.params.size() >= args.size())
                r = m;
        if (!r)
            throw rtl::Exception(QStringLiteral("Method '%1' not found").arg(name));
        // A virtual method is replaced by the entry in the object's own vtable, so an override in
        // a subclass runs.
        if (r->vtableSlot >= 0)
            r = cls->vtable[size_t(r->vtableSlot)];
        return m_interp->call(r, object, args.data(), int(args.size()));
    });
}

// Evaluates one expression as a throwaway program. Reset discards any compiled script, and errors
// are thrown as the text of ErrorText.
QVariant Program::Evaluate(const QString& expression)
{
    Reset();
    m_reg.Resolve();
    Lexer lexer(expression);
    std::vector<Token> tokens = lexer.tokenize();
    for (auto& e : lexer.errors())
        m_errors.push_back({QStringLiteral("expression"), e.line, e.col, e.message});
    std::vector<SyntaxError> syntax;
    Parser parser(std::move(tokens), syntax);
    ExprP e = parser.parseExpressionText();
    for (auto& s : syntax)
        m_errors.push_back({QStringLiteral("expression"), s.line, s.col, s.message});
    if (!e || !m_errors.empty())
        throw rtl::Exception(ErrorText());
    m_resolver =
        std::make_unique<Resolver>(m_reg, *m_data, *m_interp, m_errors, QStringLiteral("expression"));
    m_resolver->resolveStandaloneExpr(e);
    if (!m_errors.empty())
        throw rtl::Exception(ErrorText());
    m_compiled = true;
    m_module = std::make_unique<Module>();
    Expr* raw = e.get();
    // The expression is moved into the program data so it lives as long as the types and values
    // built from it.
    m_data->keepExprs.push_back(std::move(e));
    return guarded([&] {
        m_interp->startBudget();
        initGlobals();
        return ToVariant(m_interp->eval(raw), raw->type);
    });
}

// The limit is stored as well, so Reset hands it to each new interpreter.
void Program::SetStepLimit(qint64 steps)
{
    m_stepLimit = steps;
    m_interp->stepLimit = steps;
}

void Program::SetTimeLimit(qint64 ms)
{
    m_timeLimit = ms;
    m_interp->timeLimitMs = ms;
}

void Program::SetBudgetCheck(std::function<QString()> check)
{
    m_budgetCheck = check;
    m_interp->budgetCheck = std::move(check);
}

void Program::Stop()
{
    m_interp->requestStop();
}

// Gives an empty Value for an unknown name, for a non-variable symbol such as a routine or host
// variable, or before the globals are allocated.
Value Program::GlobalValue(const QString& name) const
{
    auto it = m_data->globals.constFind(name.toLower());
    if (it == m_data->globals.constEnd() || it->kind != SymKind::Var ||
        size_t(it->slot) >= m_interp->globals.size())
        return Value();
    return m_interp->globals[size_t(it->slot)];
}

// A temporary program is used, so nothing persists between calls.
QVariant EvaluateExpression(const QString& expression, Registry& registry)
{
    Program p(registry);
    return p.Evaluate(expression);
}

} // namespace pascal
