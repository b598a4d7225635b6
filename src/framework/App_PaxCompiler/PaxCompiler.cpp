/*
 * Runs business operations written as Pascal scripts. The first engine made registers, once per
 * process, Println, the TBaseOperation members, the budget's modal-wait hooks and a guard that
 * keeps scripts from calling the updater. TPaxOperation compiles its script lazily on the first
 * run, fetching the text through OnLoadScript when it has none. It runs the program body once,
 * then calls DOEXECUTE for each command and DOCLEAR when cleared. One static budget state measures
 * the outermost run's time minus time spent in modal windows; each program is given
 * TScriptBudget::Check.
 */
#include "framework/App_PaxCompiler/PaxCompiler.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FunctionContainer.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/ScriptBindings/ScriptTypes/ScriptTypes.h"

#include "platform/pascal/HostBind.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ModalWait.h"
#include "platform/rtl/ObjectHandles.h"
#include "platform/rtl/Strings.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// Set by Instance and cleared by that engine's destructor, so an engine destroyed in between is
// made again on the next use.
TScriptEngine* g_engine = nullptr;

// Scripts and the organizer need the operation class before the App_Common bindings bind it
// in full; those bindings, registered at start-up, take precedence. Both claim the class's
// members under one key, so whichever comes first is the one set of members in the registry.
void RegisterOperationClass(pascal::Registry& reg)
{
    using namespace pascal;
    // The class is declared once, with every framework type, whoever registers first.
    RegisterFrameworkScriptTypes(reg);
    if (!reg.FirstRegistration(QStringLiteral("TBaseOperation members")))
        return;
    reg.BeginNamespace(QStringLiteral("App_Common"));
    reg.ExtendClass(QStringLiteral("TBaseOperation"))
        .AddMethod("function Execute(CommandID: Integer; const Param: array of Variant): Variant; virtual;",
                   BindMethod([](TBaseOperation* self, int command, QVariantList param) {
                       return QVariant(self->Execute(command, param));
                   }))
        .AddMethod("function TBaseOperation_GetGUID: string;",
                   BindMethod([](TBaseOperation* self) { return self->GUID(); }))
        .AddProperty("property GUID: string read TBaseOperation_GetGUID")
        .AddMethod("function TBaseOperation_GetCaption: string;",
                   BindMethod([](TBaseOperation* self) { return self->Caption(); }))
        .AddMethod("procedure TBaseOperation_PutCaption(const Value: string);",
                   BindMethod([](TBaseOperation* self, QString v) { self->SetCaption(v); }))
        .AddProperty(
            "property Caption: string read TBaseOperation_GetCaption write TBaseOperation_PutCaption")
        .AddMethod("function TBaseOperation_GetCategory: string;",
                   BindMethod([](TBaseOperation* self) { return self->Category(); }))
        .AddProperty("property Category: string read TBaseOperation_GetCategory")
        .AddMethod("function TBaseOperation_GetAccess: string;",
                   BindMethod([](TBaseOperation* self) { return self->Access(); }))
        .AddProperty("property Access: string read TBaseOperation_GetAccess")
        .AddMethod("function TBaseOperation_GetFlag: Integer;",
                   BindMethod([](TBaseOperation* self) { return self->Flag(); }))
        .AddProperty("property Flag: Integer read TBaseOperation_GetFlag")
        .AddMethod("function TBaseOperation_GetCustomAttributes: TStrings;",
                   [](HostCall& hc) {
                       // Bound as a raw host call: it converts the receiver itself, raises on a
                       // nil receiver, and returns the attribute list wrapped as an object of the
                       // registered TStrings class.
                       auto* self = HostConv<TBaseOperation*>::From(hc.self, hc.program->GetRegistry());
                       if (!self)
                           throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
                       return hc.program->GetRegistry().Wrap(
                           static_cast<rtl::TStrings*>(&self->CustomAttributes()),
                           hc.program->GetRegistry().FindClass(QStringLiteral("TStrings")), false);
                   })
        .AddProperty("property CustomAttributes: TStrings read TBaseOperation_GetCustomAttributes");
}

// Operation parameters that carry an object (the host view of commands 3 to 5) arrive as
// checked handles; the script gets the object itself so that it can cast it.
rtl::VariantArray ScriptParams(int CommandID, const rtl::VariantArray& Param)
{
    // Works on a copy. For commands other than Notify, PluginControl and PluginClose, or when the
    // first value is empty or null, the parameters pass through unchanged.
    rtl::VariantArray result = Param;
    const bool carriesHost = CommandID == iOperationCommand_Notify ||
                             CommandID == iOperationCommand_PluginControl ||
                             CommandID == iOperationCommand_PluginClose;
    if (carriesHost && !result.isEmpty() && !rtl::VarIsEmptyOrNull(result[0]))
        result[0] = rtl::VarFromObject(rtl::ObjectHandles::FromVariant<QObject>(result[0]));
    return result;
}

// --- the time budget ---

struct BudgetState
{
    // Empty unless a test sets one; Now then reads it instead of the process timer.
    TScriptBudget::TClock clock;
    // Depth of nested TRun objects; only the outermost run, going from 0 to 1, resets the fields
    // below.
    int runs = 0;
    // Depth of nested modal waits; Check stays silent while this is above 0.
    int modal = 0;
    qint64 start = 0;
    // Milliseconds spent in finished outermost modal waits since the outermost run began;
    // subtracted from the elapsed time.
    qint64 waited = 0;
    qint64 modalStart = 0;
    // Read when the outermost run starts; 0 or less turns the check off.
    qint64 limitMs = 0;
    QString scriptName;
};

BudgetState& Budget()
{
    static BudgetState state;
    return state;
}

qint64 Now()
{
    BudgetState& b = Budget();
    if (b.clock)
        return b.clock();
    static QElapsedTimer timer;
    // The fallback timer starts on its first read. Only differences between readings are used, so
    // where it starts does not matter.
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

} // namespace

// --- the engine ---

TScriptEngine::TScriptEngine(QObject* AOwner) : QObject(AOwner)
{
    using namespace pascal;
    Registry& reg = Registry::Global();
    // Registered once per process: the import table outlives an engine made again in tests.
    static bool registered = false;
    if (!registered) {
        registered = true;
        reg.AddRoutine(QStringLiteral("procedure Println(Text: Variant);"),
                       BindFunction([](QVariant text) { Println(text); }));
        RegisterOperationClass(reg);
        // Waiting for the user in any modal window does not count against a script's budget.
        rtl::ModalWaitScope::SetHandlers(&TScriptBudget::EnterModal, &TScriptBudget::LeaveModal);
        // Script code starts no processes: the updater is the one numbered function that does.
        TFunctionContainer::CallGuard() = [](int AFunctionID) {
            // Refuses only while a script is running, so host code can still call the same
            // function.
            if (AFunctionID == iFunctionID_UpdateApp && pascal::Program::ScriptRunning())
                throw rtl::Exception(QStringLiteral("脚本不能调用%1号函数(启动升级程序)").arg(AFunctionID));
        };
    }
}

TScriptEngine::~TScriptEngine()
{
    // Only the current instance clears the pointer, so destroying any other engine leaves the
    // shared one in place.
    if (g_engine == this)
        g_engine = nullptr;
}

TScriptEngine* TScriptEngine::Instance()
{
    // Parented to the application object; when there is no application instance, it has no parent.
    if (!g_engine)
        g_engine = new TScriptEngine(QCoreApplication::instance());
    return g_engine;
}

void Println(const rtl::Variant& Text)
{
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(Text, mtInfo, 0);
}

bool CompileScript(const QString& AScript, pascal::Program* AProgram, QPointer<TBaseOperation>* AMyOperation)
{
    // Makes the engine first so the process-wide bindings are registered before this program
    // compiles.
    TScriptEngine::Instance();
    pascal::Registry& reg = AProgram->GetRegistry();
    AProgram->Reset();
    // MyOperation is bound through closures over the caller's QPointer. Reading it gives the
    // current operation, or nil once that operation is destroyed or when AMyOperation is null.
    // Assigning to it stores the value only if it is a TBaseOperation, and a null pointer
    // otherwise.
    AProgram->AddVariable(
        QStringLiteral("MyOperation: TBaseOperation;"),
        [AMyOperation, &reg] { return reg.WrapQObject(AMyOperation ? AMyOperation->data() : nullptr); },
        [AMyOperation](const pascal::Value& v) {
            if (AMyOperation)
                *AMyOperation = qobject_cast<TBaseOperation*>(rtl::VarToObject(pascal::ToVariant(v)));
        });
    return AProgram->Compile(AScript, QStringLiteral("main"));
}

void RaiseCompileErrors(const pascal::Program& AProgram)
{
    // Each error adds a line break, then "module-[line, col]: source line" and the message on the
    // next line. With no errors, the message is just this prefix.
    QString message = QStringLiteral("编译出错: ");
    for (const pascal::CompileError& e : AProgram.Errors())
        message += QStringLiteral("\r\n") +
                   rtl::Format(QStringLiteral("%s-[%d, %d]: %s\r\n%s"),
                               {e.module, e.line, e.col, AProgram.SourceLine(e.line), e.message});
    throw rtl::Exception(message);
}

// --- TScriptBudget ---

void TScriptBudget::SetClock(TClock AClock)
{
    Budget().clock = std::move(AClock);
}

qint64 TScriptBudget::LimitSeconds()
{
    if (AppCore && AppCore->IniFile())
        return AppCore->IniFile()->ReadInteger(QStringLiteral("PaxCompiler"),
                                               QStringLiteral("ScriptTimeLimit"), DefaultLimitSeconds);
    return DefaultLimitSeconds;
}

QString TScriptBudget::Check()
{
    BudgetState& b = Budget();
    // Silent outside any run, inside a modal wait, or with no limit; a ScriptTimeLimit of 0 gives
    // limitMs 0.
    if (b.runs == 0 || b.modal > 0 || b.limitMs <= 0)
        return {};
    // Elapsed time minus modal waiting. With a start at 1000, now at 700000 and 100000 waited, the
    // result is 599000 ms, within a 600000 ms limit. At 701001 it is 600001, and the message is
    // returned.
    if (Now() - b.start - b.waited <= b.limitMs)
        return {};
    return rtl::Format(QStringLiteral("脚本 %s 运行超过 %d 秒, 已被停止"), {b.scriptName, b.limitMs / 1000});
}

TScriptBudget::TRun::TRun(const QString& AScriptName)
{
    BudgetState& b = Budget();
    // A nested run only counts itself: the budget keeps the outermost run's start, name and limit.
    if (b.runs++ > 0)
        return;
    b.start = Now();
    b.waited = 0;
    b.modal = 0;
    // Read from the settings at each outermost start, so a changed ScriptTimeLimit applies from
    // the next run.
    b.limitMs = LimitSeconds() * 1000;
    b.scriptName = AScriptName;
}

TScriptBudget::TRun::~TRun()
{
    // Nothing else is reset here; the next outermost TRun reinitialises the state.
    --Budget().runs;
}

void TScriptBudget::EnterModal()
{
    BudgetState& b = Budget();
    // Only the outermost modal wait records its start. Nested windows fall inside its interval and
    // are not counted twice.
    if (b.modal++ == 0)
        b.modalStart = Now();
}

void TScriptBudget::LeaveModal()
{
    BudgetState& b = Budget();
    // A leave at depth 0 is ignored. The interval is added only when the outermost wait ends:
    // entering at 5000 and leaving at 8000 adds 3000 ms.
    if (b.modal > 0 && --b.modal == 0)
        b.waited += Now() - b.modalStart;
}

TScriptBudget::TModalWait::TModalWait()
{
    EnterModal();
}

TScriptBudget::TModalWait::~TModalWait()
{
    LeaveModal();
}

// --- TPaxOperation ---

TPaxOperation::TPaxOperation(const QString& AID, TOperations* AOwner)
    : TBaseOperation(AID, AOwner), m_program(std::make_unique<pascal::Program>())
{
    // The script's MyOperation starts as this operation; the script may assign another one.
    m_myOperation = this;
    // Every program checks the one shared budget, so an operation run inside another is measured
    // against the outermost run.
    m_program->SetBudgetCheck(&TScriptBudget::Check);
}

TPaxOperation::~TPaxOperation()
{
    try {
        // Clear may run the script's DOCLEAR, which can throw.
        Clear();
    } catch (const std::exception& e) {
        // a destructor must not throw: the failing DOCLEAR is reported like any exception
        if (AppCore)
            AppCore->HandleException(this, e);
    }
    m_program.reset();
    // Scripts may still hold the attribute list; from now on it reads as freed.
    pascal::Registry::ObjectDestroyed(static_cast<rtl::TStrings*>(&CustomAttributes()));
}

void TPaxOperation::SetScript(const QString& AScript)
{
    // Any old program runs its DOCLEAR and is marked uncompiled, so the next run compiles the new
    // text.
    Clear();
    m_script = AScript;
}

QString TPaxOperation::ScriptName() const
{
    // A caption "Daily" and GUID "{A}" give "Daily({A})"; with no caption, only the GUID is used.
    return Caption().isEmpty() ? GUID() : rtl::Format(QStringLiteral("%s(%s)"), {Caption(), GUID()});
}

void TPaxOperation::Clear()
{
    // Nothing has been compiled yet: the flag is not changed and DOCLEAR is not run.
    if (!m_program || !m_program->HasCode())
        return;
    // Cleared before DOCLEAR, so even when DOCLEAR throws, the next run recompiles.
    m_compiled = false;
    if (m_program->HasRoutine(QStringLiteral("DOCLEAR")))
        m_program->Call(QStringLiteral("DOCLEAR"));
}

rtl::Variant TPaxOperation::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    // Clear runs outside the budget; every other command counts against it.
    if (CommandID == iOperationCommand_Clear) {
        Clear();
        return {};
    }
    // Covers the whole run, including the compile and program body on first use. The budget run
    // ends when this function returns or throws.
    TScriptBudget::TRun run(ScriptName());
    return RunScript(CommandID, Param);
}

rtl::Variant TPaxOperation::RunScript(int CommandID, const rtl::VariantArray& Param)
{
    // Compiles when never compiled, after Clear, or when the program holds no code.
    if (!m_compiled || !m_program->HasCode()) {
        if (AppCore && AppCore->Logger())
            AppCore->Logger()->Write(QString(QStringLiteral("正在编译脚本:") + GUID()), mtInfo, 0);
        // Only an empty text is fetched. If the loader leaves it empty, the run raises.
        if (m_script.isEmpty() && OnLoadScript)
            OnLoadScript(GUID(), m_script);
        if (m_script.isEmpty())
            throw rtl::Exception(QStringLiteral("脚本在哪里?"));
        if (!CompileScript(m_script, m_program.get(), &m_myOperation)) {
            m_script.clear(); // the next run fetches the text anew
            RaiseCompileErrors(*m_program);
        }
        m_compiled = true;
        // The body runs once per compile, before the first DOEXECUTE. m_compiled is set first, so
        // a body that throws is not run again until the next Clear.
        m_program->Run();
    }
    // A script without DOEXECUTE only runs its body; every command then returns empty.
    if (!m_program->HasRoutine(QStringLiteral("DOEXECUTE")))
        return {};
    const rtl::Variant result =
        m_program->Call(QStringLiteral("DOEXECUTE"), {CommandID, ScriptParams(CommandID, Param)});
    // Only a non-empty PluginControl result is checked; every other result is returned unchanged.
    if (CommandID != iOperationCommand_PluginControl || rtl::VarIsEmptyOrNull(result))
        return result;
    // The host embeds what command 4 returns: it must be a live control.
    QObject* control = rtl::VarIsObject(result) ? rtl::VarToObject(result) : nullptr;
    if (!control || !control->isWidgetType())
        throw rtl::Exception(rtl::Format(QStringLiteral("脚本 %s 的插件命令没有返回控件"), {ScriptName()}));
    // The widget goes back as a handle variant, the same form in which object parameters arrive.
    return rtl::ObjectHandles::ToVariant(control);
}
