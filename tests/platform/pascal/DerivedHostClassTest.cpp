// Script classes derived from host classes: the host part is made by the nearest host
// ancestor's constructor, the script part keeps its fields and methods, Self reaches both, and
// the object keeps its script class when C++ hands it back.
#include "tests/platform/pascal/ScriptRunner.h"

#include "platform/pascal/HostBind.h"

#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// A QObject host class whose state the scripts read back through Caption, Count and Describe.
class CounterHost : public QObject
{
    Q_OBJECT
public:
    explicit CounterHost(const QString& caption) : m_caption(caption) {}
    // Virtual in C++, so SpecialHost's override is reached through a CounterHost pointer. Its
    // output has the form "host <caption> <count>".
    virtual QString Describe() const { return QStringLiteral("host %1 %2").arg(m_caption).arg(m_count); }
    QString m_caption;
    // Raised by each host-side Bump. Scripts read it through the Count property.
    int m_count = 0;
};

// Made by the factory of the host class TSpecialHost.
class SpecialHost : public CounterHost
{
    Q_OBJECT
public:
    using CounterHost::CounterHost;
    // Prefixes "special " to the base text, so the output shows which C++ class actually built the
    // host part.
    QString Describe() const override { return QStringLiteral("special ") + CounterHost::Describe(); }
};

// A QPointer becomes null when the object it points to is deleted. KeptHost can therefore return
// nil once C++ has freed the object.
QPointer<CounterHost> g_kept;

// Registers the TCounterHost host class, its TSpecialHost subclass and three routines. Run then
// prefixes each test body with script classes derived from them.
class DerivedHostClass : public ::testing::Test
{
protected:
    // Everything is registered in one namespace and resolved before any test runs. An error is
    // reported through the first message from Resolve.
    void SetUp() override
    {
        using namespace pascal;
        Registry& reg = host.registry;
        reg.BeginNamespace(QStringLiteral("App_Fake"));
        HostClassOps ops;
        ops.isQObject = true;
        // Objects are deleted through QObject*, so the virtual destructor frees a SpecialHost
        // correctly as well.
        ops.destroy = [](void* p) { delete static_cast<QObject*>(p); };
        auto counter = reg.AddClass(QStringLiteral("TCounterHost"), QStringLiteral("TObject"), ops);
        // Links the script class to CounterHost's meta-object.
        reg.SetClassMetaObject(counter.Info(), &CounterHost::staticMetaObject);
        counter
            .AddMethod("constructor Create(const ACaption: string); virtual;", BindFunction([](HostCall& hc) {
                           // The host constructor always builds a plain CounterHost from the first
                           // string argument and wraps it for the script.
                           return hc.program->GetRegistry().WrapQObject(new CounterHost(hc.StringArg(0)));
                       }))
            .AddMethod("procedure Bump; virtual;", BindMethod([](CounterHost* c) { ++c->m_count; }))
            .AddMethod("function Describe: string; virtual;",
                       BindMethod([](CounterHost* c) { return c->Describe(); }))
            .AddMethod("function TCounterHost_GetCaption: string;",
                       BindMethod([](CounterHost* c) { return c->m_caption; }))
            .AddMethod("procedure TCounterHost_PutCaption(const Value: string);",
                       BindMethod([](CounterHost* c, QString v) { c->m_caption = v; }))
            .AddProperty(
                "property Caption: string read TCounterHost_GetCaption write TCounterHost_PutCaption")
            .AddMethod("function TCounterHost_GetCount: Integer;",
                       BindMethod([](CounterHost* c) { return c->m_count; }))
            .AddProperty("property Count: Integer read TCounterHost_GetCount");
        // TSpecialHost copies the base operations and adds only a factory. That factory builds a
        // SpecialHost, and it does so for script classes derived from TSpecialHost too.
        HostClassOps special = ops;
        special.factory = [](HostCall& hc) {
            return hc.program->GetRegistry().WrapQObject(new SpecialHost(hc.StringArg(0)));
        };
        reg.SetClassMetaObject(
            reg.AddClass(QStringLiteral("TSpecialHost"), QStringLiteral("TCounterHost"), special).Info(),
            &SpecialHost::staticMetaObject);
        // A class-reference type, so a script can pick the class to construct at run time.
        reg.AddClassReference(QStringLiteral("TCounterHostClass"), QStringLiteral("TCounterHost"));
        // C++ keeps an object and hands it back later, as a container or an event does.
        reg.AddRoutine("procedure KeepHost(AObject: TCounterHost);",
                       BindFunction([](CounterHost* c) { g_kept = c; }));
        // Returns null after the kept object has been deleted, because g_kept is a QPointer.
        reg.AddRoutine("function KeptHost: TCounterHost;", BindFunction([] { return g_kept.data(); }));
        // C++ calling the object's own (C++) virtual method.
        reg.AddRoutine("function HostDescribe(AObject: TCounterHost): string;",
                       BindFunction([](CounterHost* c) { return c->Describe(); }));
        // Resolve must succeed before any script runs.
        ASSERT_TRUE(reg.Resolve()) << reg.Errors().front().message.toStdString();
    }
    // Deletes a kept object that a test left behind. Deleting a null pointer does nothing.
    void TearDown() override { delete g_kept.data(); }

    // Runs the body after a fixed set of script classes. TMyCounter.Create sets Note before and
    // after the inherited constructor. Bump calls the host Bump twice, so each script Bump adds 2
    // to Count. TMyCounter2.Hit adds 10 to Hits after the inherited Hit, which adds 1 and bumps
    // once.
    ScriptRun Run(const QString& body)
    {
        // The %1 placeholder takes the test body, which supplies its own var section and main
        // block.
        return host.run(
            QStringLiteral(
                "type\n"
                "  TMyCounter = class(TCounterHost)\n"
                "    Hits: Integer; Note: string;\n"
                "    constructor Create(const ACaption: string); override;\n"
                "    procedure Hit; virtual;\n"
                "    procedure Bump; override;\n"
                "    function Describe: string; override;\n"
                "    destructor Destroy; override;\n"
                "  end;\n"
                "  TMyCounter2 = class(TMyCounter) procedure Hit; override; end;\n"
                "  TPlainDerived = class(TSpecialHost) Tag: Integer; end;\n"
                "constructor TMyCounter.Create(const ACaption: string);\n"
                "begin Note := 'before'; inherited Create(ACaption + '!'); Note := Note + ' made'; end;\n"
                "procedure TMyCounter.Hit; begin Hits := Hits + 1; Bump; end;\n"
                "procedure TMyCounter.Bump; begin inherited Bump; inherited Bump; end;\n"
                "function TMyCounter.Describe: string;\n"
                "begin Result := 'script ' + Caption + ' ' + IntToStr(Hits) + ' ' + inherited Describe; "
                "end;\n"
                "destructor TMyCounter.Destroy; begin WriteLn('destroying ', Caption); inherited; end;\n"
                "procedure TMyCounter2.Hit; begin inherited Hit; Hits := Hits + 10; end;\n"
                "%1")
                .arg(body));
    }

    // Owns the registry, the program and the captured output shared by SetUp, Run and the tests.
    ScriptHost host;
};

// Counts traced through the script: each Hit on a TMyCounter2 adds 1 + 10 to Hits and 2 to Count.
// Two Hits give "22 4", and V.Bump reaches the script override and adds 2 more, giving 6.
TEST_F(DerivedHostClass, ConstructedThroughAClassReferenceWithScriptAndHostParts)
{
    // V is typed as the host class but built through the class reference from TMyCounter2. The
    // virtual constructor therefore runs the script constructor of the most derived class.
    ScriptRun r = Run(QStringLiteral("var C: TCounterHostClass; V: TCounterHost; M: TMyCounter;\n"
                                     "begin C := TMyCounter2; V := C.Create('a');\n"
                                     "  WriteLn(V.ClassName, ' ', V.ClassParent.ClassName, ' ', V is "
                                     "TMyCounter, ' ', V is TCounterHost);\n"
                                     "  M := V as TMyCounter; WriteLn(M.Note, ' ', M.Caption);\n"
                                     "  M.Hit; M.Hit; WriteLn(M.Hits, ' ', M.Count);\n"
                                     "  V.Bump; WriteLn(M.Count);\n"
                                     "  WriteLn(V.Describe);\n"
                                     "  WriteLn(HostDescribe(V));\n"
                                     "  V.Free; end."));
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.exceptionMessage, QString()) << r.exceptionClass.toStdString();
    // The caption is "a!" because the script constructor appends '!' before passing it to the host
    // constructor. Note reads "before made" because the field existed before the host part was
    // built and kept its value afterwards.
    EXPECT_EQ(r.output, QStringLiteral("TMyCounter2 TMyCounter TRUE TRUE\n"
                                       "before made a!\n"
                                       "22 4\n" // two hits of 1 + 10; each Bump counts twice
                                       "6\n"    // the host-typed call reaches the script override
                                       "script a! 22 host a! 6\n"
                                       "host a! 6\n" // C++ calls its own virtual method
                                       "destroying a!\n"));
}

// TPlainDerived declares no constructor. The inherited Create still builds its host part through
// TSpecialHost's factory, so Describe prints the SpecialHost text with count 0.
TEST_F(DerivedHostClass, TheNearestHostFactoryMakesTheHostPart)
{
    ScriptRun r =
        Run(QStringLiteral("var P: TPlainDerived; begin P := TPlainDerived.Create('p'); P.Tag := 7;\n"
                           "  WriteLn(P.ClassName, ' ', P.Tag, ' ', P.Describe, ' ', P is TSpecialHost);\n"
                           "  P.Free; end."));
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.exceptionMessage, QString()) << r.exceptionClass.toStdString();
    EXPECT_EQ(r.output, QStringLiteral("TPlainDerived 7 special host p 0 TRUE\n"));
}

// The script object outlives the procedure that made it, because C++ holds it. KeptHost returns
// the same object with its script class and fields intact.
TEST_F(DerivedHostClass, HandedBackByTheHostItIsTheSameScriptObject)
{
    ScriptRun r = Run(QStringLiteral(
        "procedure Make; var M: TMyCounter; begin M := TMyCounter.Create('k'); M.Hit;\n"
        "  KeepHost(M); end;\n"
        "var V: TCounterHost;\n"
        "begin Make; V := KeptHost;\n"
        "  WriteLn(V.ClassName, ' ', TMyCounter(V).Hits, ' ', TMyCounter(V).Note, ' ', V.Describe);\n"
        "end."));
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.exceptionMessage, QString()) << r.exceptionClass.toStdString();
    // "k!" with Hits 1 and Count 2 comes from one Hit, which performed one script Bump of two host
    // Bumps.
    EXPECT_EQ(r.output, QStringLiteral("TMyCounter 1 before made script k! 1 host k! 2\n"));
    // The object must still be alive when the script finishes, since only C++ refers to it now.
    ASSERT_TRUE(g_kept);
    // After deletion the QPointer reads null, so KeptHost returns nil in the next run.
    delete g_kept.data(); // the C++ owner frees it: the script part goes with it
    r = host.run(QStringLiteral("begin WriteLn(KeptHost = nil); end."));
    EXPECT_EQ(r.output, QStringLiteral("TRUE\n"));
}

// Each case pairs a script with a fragment of the expected compile error or run-time exception
// message.
TEST_F(DerivedHostClass, MisuseIsAClearError)
{
    const struct
    {
        // Each source is a complete program run on its own, without the prefix that Run adds.
        const char* source;
        const char* message; // part of the compile error or exception
    } cases[] = {
        // no inherited constructor: no host part
        {"type TBad = class(TCounterHost) constructor Make; end;\n"
         "constructor TBad.Make; begin end;\n"
         "begin TBad.Make; end.",
         "must call the inherited constructor"},
        // a host object is not an object of the script class
        {"type TMine = class(TCounterHost) Extra: Integer; end;\n"
         "var H: TCounterHost; begin H := TCounterHost.Create('h'); TMine(H).Extra := 1; end.",
         "Invalid class typecast"},
        {"type TMine = class(TCounterHost) Extra: Integer; end;\n"
         "var M: TMine; begin M := TMine.Create('m'); M.Free; M.Extra := 2; end.",
         "freed"},
        {"type TMine = class(TCounterHost) procedure Nope; override; end;\n"
         "procedure TMine.Nope; begin end; begin end.",
         "not found in base class"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ScriptRun r = host.run(QString::fromUtf8(c.source));
        // The compile errors are checked when compilation failed, otherwise the message of the
        // exception the run raised. One field is enough because each case fails in exactly one
        // way.
        const QString text = r.compiled ? r.exceptionMessage : r.errors;
        EXPECT_TRUE(text.contains(QLatin1String(c.message))) << text.toStdString();
    }
}

} // namespace

#include "DerivedHostClassTest.moc"
