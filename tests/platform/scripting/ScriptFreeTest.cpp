// Free, FreeAndNil and a direct Destroy from scripts: what the script made is freed, what the
// application handed it (a string list of a host object, a control) is refused and stays intact.
#include "platform/pascal/Console.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/scripting/ScriptOwnership.h"

#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using pascal::Value;

// Builds the expected refusal text for a class; for example, Refusal("TStrings") gives
// "TStrings.Destroy: the object belongs to the application and cannot be freed by a script". This
// is the same wording ScriptFree puts into its EInvalidOperation.
QString Refusal(const QString& className)
{
    return className +
           QStringLiteral(".Destroy: the object belongs to the application and cannot be freed by a "
                          "script");
}

// One row of the table in OnlyWhatTheScriptMadeIsFreed: the script body to run, what it must
// print, what Run must return, and how many script-made controls must be deleted.
struct TFreeCase
{
    const char* name;
    const char* body; // statements; L: TStrings and C: TFakeControl are declared
    const char* output;
    QString raised; // "" when the script ran through
    // How many QObjects from TFakeControl.Create were deleted during the run, counted through the
    // destroyed connection made in SetUp.
    int controlsFreed;
};

class ScriptFree : public ::testing::Test
{
protected:
    // Every Program in this fixture compiles against reg, so the console, TFakeControl and its
    // constructor must all be registered and resolved here, before any Run.
    void SetUp() override
    {
        using namespace pascal;
        pascal::RegisterConsole(reg, [this](const QString& s) { output += s; });
        HostClassOps ops;
        // The destroy operation deletes an object only if it is registered as script-made, and
        // raises the Refusal text otherwise. The inner deleter casts to QObject, which matches
        // both hostControl and the objects Create makes.
        ops.destroy = scripting::ScriptFree(QStringLiteral("TFakeControl"),
                                            [](void* p) { delete static_cast<QObject*>(p); });
        auto control = reg.AddClass(QStringLiteral("TFakeControl"), QStringLiteral("TObject"), ops);
        control.AddMethod("constructor Create;", BindFunction([this](HostCall& hc) {
                              // MadeByScript registers the new object, which is what lets a later
                              // Free or Destroy reach the deleter; the connection counts each
                              // deletion so a case can tell the object was really deleted.
                              auto* made = scripting::MadeByScript(new QObject);
                              QObject::connect(made, &QObject::destroyed, [this] { ++controlsFreed; });
                              return hc.program->GetRegistry().Wrap(made, hc.cls, true);
                          }));
        // An ASSERT in SetUp ends the test; the message shows the registry's first error, if there
        // is one.
        ASSERT_TRUE(reg.Resolve()) << (reg.Errors().empty() ? std::string()
                                                            : reg.Errors().front().message.toStdString());
        // Every case checks afterwards that the list still has exactly these two entries, as
        // CommaText "a=1,b=2", which shows a refused Free left it untouched.
        hostLines.Add(QStringLiteral("a=1"));
        hostLines.Add(QStringLiteral("b=2"));
    }

    // Runs the body with the application's list and control as globals, after `declarations`
    // (types and routines); what it raised, as "<Class>: <Message>", or "" when it ran through.
    QString Run(const QString& body, const QString& declarations = {})
    {
        // Each call uses a fresh Program over the shared registry, so no script variable carries
        // over from one case to the next.
        pascal::Program program(reg);
        // The getter wraps the fixture's own list each time it is read, and that list is never
        // marked as script-made. The setter does nothing.
        program.AddVariable(
            QStringLiteral("HostLines: TStrings"),
            [this] {
                return reg.Wrap(static_cast<rtl::TStrings*>(&hostLines), reg.FindClass("TStrings"), false);
            },
            [](const Value&) {});
        program.AddVariable(
            QStringLiteral("HostControl: TFakeControl"),
            [this] { return reg.Wrap(hostControl.get(), reg.FindClass("TFakeControl"), true); },
            [](const Value&) {});
        output.clear();
        // For example, body "C.Free;" with no declarations gives "\nvar L: TStrings; C:
        // TFakeControl;\nbegin\nC.Free;\nend.".
        const QString source = declarations + QStringLiteral("\nvar L: TStrings; C: TFakeControl;\nbegin\n") +
                               body + QStringLiteral("\nend.");
        // A compile error comes back as "compile: …", which never equals an expected value, so the
        // case fails and shows the error.
        if (!program.Compile(source))
            return QStringLiteral("compile: ") + program.ErrorText();
        try {
            program.Run();
        } catch (const rtl::Exception& e) {
            return e.ClassName() + QStringLiteral(": ") + e.Message();
        }
        return {};
    }

    pascal::Registry reg;
    QString output;
    int controlsFreed = 0;
    rtl::TStringList hostLines;
    std::unique_ptr<QObject> hostControl = std::make_unique<QObject>();
};

// After the object is freed its handle raises; an object still alive answers.
#define PROBE_L "try WriteLn(L.Count); except on E: EAccessViolation do WriteLn('gone'); end;"

TEST_F(ScriptFree, OnlyWhatTheScriptMadeIsFreed)
{
    // Expected result of every case that tries to free the application's list.
    const QString refusedList = QStringLiteral("EInvalidOperation: ") + Refusal(QStringLiteral("TStrings"));
    const QString refusedControl =
        QStringLiteral("EInvalidOperation: ") + Refusal(QStringLiteral("TFakeControl"));
    // Made objects are freed, and PROBE_L then prints "gone". Host objects are refused before the
    // next statement, so nothing follows on the output. The "still usable" case prints "2", which
    // is hostLines' count after the caught refusal.
    const TFreeCase cases[] = {
        {"made list, Free", "L := TStringList.Create; L.Add('x'); L.Free; " PROBE_L, "gone\n", {}, 0},
        {"made list, Destroy", "L := TStringList.Create; L.Destroy; " PROBE_L, "gone\n", {}, 0},
        {"made list, FreeAndNil",
         "L := TStringList.Create; FreeAndNil(L); WriteLn(L = nil);",
         "TRUE\n",
         {},
         0},
        {"host list, Free", "L := HostLines; L.Free; WriteLn('not reached');", "", refusedList, 0},
        {"host list, Destroy", "HostLines.Destroy; WriteLn('not reached');", "", refusedList, 0},
        {"host list, FreeAndNil", "L := HostLines; FreeAndNil(L);", "", refusedList, 0},
        {"host list refused, still usable",
         "L := HostLines; try L.Free; except on E: EInvalidOperation do WriteLn('kept'); end; " PROBE_L,
         "kept\n2\n",
         {},
         0},
        {"made control, Destroy", "C := TFakeControl.Create; C.Destroy;", "", {}, 1},
        {"made control, Free", "C := TFakeControl.Create; C.Free;", "", {}, 1},
        {"host control, Destroy", "HostControl.Destroy;", "", refusedControl, 0},
        {"host control, Free", "C := HostControl; C.Free;", "", refusedControl, 0},
    };
    for (const TFreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture and keeps counting across Runs, so it is reset for
        // each case.
        controlsFreed = 0;
        EXPECT_EQ(Run(QString::fromUtf8(c.body)), c.raised);
        EXPECT_EQ(output, QString::fromUtf8(c.output));
        EXPECT_EQ(controlsFreed, c.controlsFreed);
        ASSERT_NE(hostControl.get(), nullptr);
        EXPECT_EQ(hostLines.Count(), 2);
        EXPECT_EQ(hostLines.CommaText(), QStringLiteral("a=1,b=2"));
    }
    // the application's objects still answer a script after every refusal
    EXPECT_EQ(Run(QStringLiteral("WriteLn(HostLines.Values['b']); WriteLn(HostControl.ClassName);")),
              QString());
    // A last run after all cases shows that both host objects still answer a script.
    EXPECT_EQ(output, QStringLiteral("2\nTFakeControl\n"));
}

TEST_F(ScriptFree, TheScriptsOwnClassesAreFreed)
{
    // Objects of the script's own classes, also of one derived from a host class, are the
    // script's: the rule must not refuse them, and their destructors run.
    const QString declarations =
        QStringLiteral("type\n"
                       "  TOwn = class destructor Destroy; override; end;\n"
                       "  TOwnList = class(TStringList) destructor Destroy; override; end;\n"
                       "  TOwnControl = class(TFakeControl) end;\n"
                       "destructor TOwn.Destroy; begin WriteLn('own freed'); inherited; end;\n"
                       "destructor TOwnList.Destroy; begin WriteLn('list freed'); inherited; end;\n"
                       "var O: TOwn; OL: TOwnList; OC: TOwnControl;");
    struct TOwnCase
    {
        const char* name;
        const char* body;
        const char* output;
        int controlsFreed;
    };
    // TOwnControl has no destructor of its own, so its freeing shows only in controlsFreed.
    // TOwnList is freed even through L, which is typed TStrings.
    const TOwnCase cases[] = {
        {"script class, Free", "O := TOwn.Create; O.Free;", "own freed\n", 0},
        {"script class, FreeAndNil", "O := TOwn.Create; FreeAndNil(O); WriteLn(O = nil);",
         "own freed\nTRUE\n", 0},
        {"derived from a list, Free", "OL := TOwnList.Create; OL.Add('x'); OL.Free; L := OL; " PROBE_L,
         "list freed\ngone\n", 0},
        {"derived from a list, as TStrings", "OL := TOwnList.Create; L := OL; L.Free; " PROBE_L,
         "list freed\ngone\n", 0},
        {"derived from a control, Free", "OC := TOwnControl.Create; OC.Free;", "", 1},
        {"derived from a control, Destroy", "OC := TOwnControl.Create; OC.Destroy;", "", 1},
    };
    for (const TOwnCase& c : cases) {
        SCOPED_TRACE(c.name);
        controlsFreed = 0;
        // An empty result means no refusal was raised for any of the script's own classes.
        EXPECT_EQ(Run(QString::fromUtf8(c.body), declarations), QString());
        EXPECT_EQ(output, QString::fromUtf8(c.output));
        EXPECT_EQ(controlsFreed, c.controlsFreed);
    }
}

TEST_F(ScriptFree, AListTheHostHandsOverIsFreedByTheScript)
{
    // The engine's lists and the scripting layer's registry are one rule: a list the host
    // marks as the script's (a function result the script owns) is the script's to free.
    struct TCountedList : rtl::TStringList
    {
        // The destructor increments the caller's counter, so the test can see that Free really
        // deleted this object through the virtual destructor.
        explicit TCountedList(int& deleted) : m_deleted(deleted) {}
        ~TCountedList() override { ++m_deleted; }
        int& m_deleted;
    };
    int deleted = 0;
    auto* given = new TCountedList(deleted);
    // This marks the same TStrings* address that Wrap receives below, so the ownership lookup made
    // when the script calls Free finds it.
    scripting::MarkScriptCreated(static_cast<const void*>(static_cast<rtl::TStrings*>(given)));
    pascal::Program program(reg);
    // It is wrapped with the same false flag as HostLines, so the fact that it is freed rather
    // than refused comes from the mark alone.
    program.AddVariable(
        QStringLiteral("Given: TStrings"),
        [&] { return reg.Wrap(static_cast<rtl::TStrings*>(given), reg.FindClass("TStrings"), false); },
        [](const Value&) {});
    ASSERT_TRUE(program.Compile(QStringLiteral("begin Given.Add('x'); Given.Free; end.")))
        << program.ErrorText().toStdString();
    program.Run();
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(scripting::IsScriptCreated(given)) << "a freed list is forgotten";
}

} // namespace
