// The registration API: a small fake class hierarchy bound with every kind of entry.
#include "tests/platform/pascal/ScriptRunner.h"

#include "platform/pascal/HostBind.h"

#include <gtest/gtest.h>

#include <map>
#include <typeindex>
#include <vector>

namespace {

// Host data for the TFakeItem class. Its Name property reads the name field.
struct FakeItem
{
    QString name;
    int value = 0;
};

struct FakeBase
{
    virtual ~FakeBase() = default;
    QString caption;
    // Every new object starts with two items, so Count is 2 and index 1 is "second".
    std::vector<FakeItem> items{{QStringLiteral("first"), 1}, {QStringLiteral("second"), 2}};
    // The script's OnChange handler, held as a Value. Fire calls it only when its box is set.
    pascal::Value onChange;
    // Stored when OnChange is assigned, because Fire is called later with only the object and
    // needs a program to invoke the handler.
    pascal::Program* program = nullptr;
};

// Adds nothing, but is a distinct dynamic type. That lets Kind tell objects built by
// TFakeDerived's factory apart from others.
struct FakeDerived : FakeBase
{
};

// Backing store of the script variable FakeCounter. It is reset in SetUp because globals outlive
// each test.
int g_counter = 0;
// Holds the interface the script assigns to FakeExporter, so the host can call it after the run.
pascal::Value g_exporter;

// Registers a namespace with a constant, an enumeration, an event alias, an interface, an item
// class, a base class with one member of each kind, a derived class with its own factory, a class
// reference and two variables.
class HostApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using namespace pascal;
        g_counter = 0;
        g_exporter = Value();
        Registry& reg = host.registry;
        reg.BeginNamespace(QStringLiteral("App_Fake"));
        // The constants print as 32 and the UTF-8 text unchanged, which checks that non-ASCII
        // strings survive registration.
        reg.AddConstant(QStringLiteral("iFakeFlag"), 32);
        reg.AddConstant(QStringLiteral("sFakeName"), QStringLiteral("操作成功."));
        // Values follow declaration order, so Ord(fkTwo) prints 1.
        reg.AddEnumeration(QStringLiteral("TFakeKind"), {QStringLiteral("fkOne"), QStringLiteral("fkTwo")});
        reg.AddTypeAlias(QStringLiteral("TNotifyEvent"),
                         QStringLiteral("procedure(Sender: TObject) of object"));
        // The interface method's host function does nothing. A script class implementing
        // IFakeExporter supplies the behavior the tests observe.
        reg.AddInterface(QStringLiteral("IFakeExporter"),
                         QStringLiteral("{174AE4D9-6F2A-4573-AE01-F4D25C236DD0}"))
            .AddMethod("procedure ExportData(const AText: string);", [](HostCall&) { return Value(); });

        reg.AddClass(QStringLiteral("TFakeItem"), QStringLiteral("TObject"))
            .AddMethod("function TFakeItem_GetName: string;", BindMethod([](FakeItem* i) { return i->name; }))
            .AddProperty("property Name: string read TFakeItem_GetName");
        // Links FakeItem to TFakeItem. The Items getter below returns FakeItem* and scripts then
        // read Name from the result.
        reg.SetClassType(reg.FindClass(QStringLiteral("TFakeItem")), std::type_index(typeid(FakeItem)));

        HostClassOps baseOps;
        baseOps.destroy = [](void* p) { delete static_cast<FakeBase*>(p); };
        // destroy deletes through FakeBase*, whose destructor is virtual, so it frees a
        // FakeDerived as well.
        auto base = reg.AddClass(QStringLiteral("TFakeBase"), QStringLiteral("TObject"), baseOps);
        reg.SetClassType(base.Info(), std::type_index(typeid(FakeBase)));
        // This constructor always wraps the new object as TFakeBase. Objects of TFakeDerived are
        // built by that class's factory instead.
        base.AddMethod("constructor Create(const ACaption: string); virtual;", BindFunction([](HostCall& hc) {
                           auto* b = new FakeBase;
                           b->caption = hc.StringArg(0);
                           return hc.program->GetRegistry().Wrap(
                               b, hc.program->GetRegistry().FindClass(QStringLiteral("TFakeBase")), false);
                       }))
            .AddMethod("function Sum(const A: array of Integer; Scale: Integer = 1): Integer;",
                       BindMethod([](FakeBase*, QVariantList a, int scale) {
                           int s = 0;
                           for (auto& v : a)
                               s += v.toInt();
                           return s * scale;
                       }))
            .AddMethod("procedure Split(const S: string; out Left, Right: string);",
                       BindFunction([](HostCall& hc) {
                           // Out parameters are filled with SetArg at their positions, 1 and 2.
                           // The text is split at the first '=', so "key=value" gives "key" and
                           // "value".
                           const QString s = hc.StringArg(0);
                           hc.SetArg(1, Value::String(s.section(QLatin1Char('='), 0, 0)));
                           hc.SetArg(2, Value::String(s.section(QLatin1Char('='), 1)));
                           return Value();
                       }))
            .AddMethod("function Describe(const Args: array of const): string;",
                       BindMethod([](FakeBase*, QVariantList a) {
                           // Each element is printed as its QVariant type name, a colon and its
                           // value. ['a', 5, True] becomes "QString:a,int:5,bool:true".
                           QStringList parts;
                           for (auto& v : a)
                               parts << QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString();
                           return parts.join(QLatin1Char(','));
                       }))
            .AddMethod("function Kind: TFakeKind;",
                       BindMethod([](FakeBase* b) { return dynamic_cast<FakeDerived*>(b) ? 1 : 0; }))
            .AddMethod("function TFakeBase_GetCaption: string;",
                       BindMethod([](FakeBase* b) { return b->caption; }))
            .AddMethod("procedure TFakeBase_PutCaption(const Value: string);",
                       BindMethod([](FakeBase* b, QString v) { b->caption = v; }))
            .AddProperty("property Caption: string read TFakeBase_GetCaption write TFakeBase_PutCaption")
            .AddMethod("function TFakeBase_GetItems(Index: Integer): TFakeItem;",
                       BindMethod([](FakeBase* b, int i) {
                           // An index out of range raises EListError, which reaches the script
                           // with its class and message. For example, index 5 gives "List index
                           // out of bounds (5)".
                           if (i < 0 || i >= int(b->items.size()))
                               throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
                           // Returns a pointer into the items vector. Nothing in this file adds or
                           // removes items after construction.
                           return &b->items[size_t(i)];
                       }))
            .AddProperty("property Items[Index: Integer]: TFakeItem read TFakeBase_GetItems; default;")
            .AddMethod("function TFakeBase_GetCount: Integer;",
                       BindMethod([](FakeBase* b) { return int(b->items.size()); }))
            .AddProperty("property Count: Integer read TFakeBase_GetCount")
            .AddMethod("function TFakeBase_GetOnChange: TNotifyEvent;",
                       BindMethod([](FakeBase* b) { return b->onChange; }))
            .AddMethod("procedure TFakeBase_PutOnChange(const Value: TNotifyEvent);",
                       BindFunction([](HostCall& hc) {
                           // Written as a raw host function because it needs hc.program as well as
                           // the object. The object is fetched from hc.self by hand.
                           auto* b = HostConv<FakeBase*>::From(hc.self, hc.program->GetRegistry());
                           b->onChange = hc.Arg(0);
                           b->program = hc.program;
                           return Value();
                       }))
            .AddProperty(
                "property OnChange: TNotifyEvent read TFakeBase_GetOnChange write TFakeBase_PutOnChange")
            .AddMethod("procedure Fire;", BindFunction([](HostCall& hc) {
                           auto* b = HostConv<FakeBase*>::From(hc.self, hc.program->GetRegistry());
                           // Before OnChange is assigned the box is empty and Fire does nothing.
                           // That is why the first o.Fire in the events test prints nothing.
                           if (b->onChange.box)
                               b->program->Invoke(b->onChange, {hc.self});
                           return Value();
                       }))
            .AddMethod("procedure Fail(const Msg: string);",
                       BindMethod([](FakeBase*, QString m) { throw rtl::EConvertError(m); }));

        HostClassOps derivedOps;
        derivedOps.destroy = [](void* p) { delete static_cast<FakeBase*>(p); };
        // The factory receives the class being constructed in hc.cls and wraps with it, so
        // ClassName reports that class. It appends '+' to the caption, which shows that the
        // factory ran.
        derivedOps.factory = [](HostCall& hc) {
            auto* d = new FakeDerived;
            d->caption = hc.StringArg(0) + QStringLiteral("+");
            return hc.program->GetRegistry().Wrap(static_cast<FakeBase*>(d), hc.cls, false);
        };
        reg.AddClass(QStringLiteral("TFakeDerived"), QStringLiteral("TFakeBase"), derivedOps);
        // Lets a script hold TFakeDerived in a TFakeBaseClass variable and construct through it.
        reg.AddClassReference(QStringLiteral("TFakeBaseClass"), QStringLiteral("TFakeBase"));
        // Reads and writes of FakeCounter go straight to g_counter, so the test sees the script's
        // changes afterwards.
        reg.AddVariable(
            "FakeCounter: Integer;", [] { return Value::Integer(g_counter); },
            [](const Value& v) { g_counter = int(v.intValue); });
        // Assigning to FakeExporter stores the whole interface Value, which CallMethod later uses.
        reg.AddVariable(
            "FakeExporter: IFakeExporter;", [] { return g_exporter; },
            [](const Value& v) { g_exporter = v; });
        ASSERT_TRUE(reg.Resolve()) << reg.Errors().front().message.toStdString();
    }

    ScriptHost host;
};

TEST_F(HostApi, ConstantsEnumerationsVariablesAndClassReferences)
{
    // Constructing through the class reference builds a TFakeDerived with caption "v+", and Kind
    // reports fkTwo. Constructing TFakeBase directly keeps the caption "b".
    ScriptRun r = host.run("uses App_Fake;\n"
                           "var c: TFakeBaseClass; o: TFakeBase;\n"
                           "begin WriteLn(iFakeFlag, ' ', sFakeName, ' ', Ord(fkTwo));\n"
                           "FakeCounter := FakeCounter + 5;\n"
                           "c := TFakeDerived; o := c.Create('v'); WriteLn(o.ClassName, ' ', o.Caption, ' ', "
                           "o.Kind = fkTwo, ' ', o is TFakeBase);\n"
                           "o.Free; o := TFakeBase.Create('b'); WriteLn(o.ClassName, ' ', o.Caption); end.");
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.exceptionMessage, QString());
    EXPECT_EQ(r.output, QStringLiteral("32 操作成功. 1\nTFakeDerived v+ TRUE TRUE\nTFakeBase b\n"));
    EXPECT_EQ(g_counter, 5);
}

TEST_F(HostApi, MethodsWithDefaultsOpenArraysOutParametersAndProperties)
{
    ScriptRun r = host.run("var o: TFakeBase; l, rr: string;\n"
                           "begin o := TFakeBase.Create('cap');\n"
                           "WriteLn(o.Sum([1, 2, 3]), ' ', o.Sum([1, 2], 10));\n"
                           "o.Split('key=value', l, rr); WriteLn(l, '|', rr);\n"
                           "WriteLn(o.Describe(['a', 5, True]));\n"
                           "o.Caption := 'new'; WriteLn(o.Caption, ' ', o.TFakeBase_GetCaption);\n"
                           "o.TFakeBase_PutCaption('direct'); WriteLn(o.Caption);\n"
                           "WriteLn(o.Count, ' ', o[1].Name, ' ', o.Items[0].Name); end.");
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.exceptionMessage, QString());
    EXPECT_EQ(r.output, QStringLiteral(
                            "6 30\nkey|value\nQString:a,int:5,bool:true\nnew new\ndirect\n2 second first\n"));
}

// Each of the five lines holds one argument or assignment that fails to type-check. An error must
// be reported for every line, found by its "(line," prefix.
TEST_F(HostApi, WrongArgumentsAreCompileErrors)
{
    ScriptRun r = host.run("var o: TFakeBase; begin o := TFakeBase.Create(1);\n o.Sum('x');\n o.Caption := "
                           "5;\n o.Count := 3;\n FakeCounter := 'a'; end.");
    EXPECT_FALSE(r.compiled);
    for (const char* part : {"(1,", "(2,", "(3,", "(4,", "(5,"})
        EXPECT_TRUE(r.errors.contains(QLatin1String(part))) << part << "\n" << r.errors.toStdString();
}

// The script's method becomes the OnChange event and its object becomes the IFakeExporter
// interface. Afterwards the host calls back into the script through the stored interface.
TEST_F(HostApi, ScriptMethodsBecomeHostEventsAndInterfaces)
{
    ScriptRun r =
        host.run("type THandler = class(TInterfacedObject, IFakeExporter)\n"
                 "  Hits: Integer; procedure Changed(Sender: TObject); procedure ExportData(const AText: "
                 "string); end;\n"
                 "procedure THandler.Changed(Sender: TObject); begin Hits := Hits + 1; WriteLn('changed ', "
                 "(Sender as TFakeBase).Caption, ' ', Hits); end;\n"
                 "procedure THandler.ExportData(const AText: string); begin WriteLn('export ', AText); end;\n"
                 "var o: TFakeBase; h: THandler;\n"
                 "begin o := TFakeBase.Create('x'); h := THandler.Create; o.Fire; o.OnChange := h.Changed; "
                 "o.Fire; o.Fire;\n"
                 "FakeExporter := h; FakeExporter.ExportData('direct'); end.");
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.exceptionMessage, QString());
    // Only the two Fire calls made after OnChange was set print, with Hits counting 1 and 2.
    EXPECT_EQ(r.output, QStringLiteral("changed x 1\nchanged x 2\nexport direct\n"));
    // the host calls the script's interface implementation back
    host.output.clear();
    // Runs after the script has finished, through the interface reference kept in g_exporter.
    host.program.CallMethod(g_exporter, QStringLiteral("ExportData"),
                            {pascal::Value::String(QStringLiteral("from host"))});
    EXPECT_EQ(host.output, QStringLiteral("export from host\n"));
}

// Once an object is freed, reads and method calls on it raise EAccessViolation, and so does a
// second Free. i is taken from the object before it is freed and is not used afterwards.
TEST_F(HostApi, FreedHostObjectsRaiseInsteadOfCrashing)
{
    ScriptRun r =
        host.run("var o: TFakeBase; i: TFakeItem;\n"
                 "begin o := TFakeBase.Create('x'); i := o[0]; o.Free;\n"
                 "try WriteLn(o.Caption); except on E: EAccessViolation do WriteLn('freed object'); end;\n"
                 "try o.Fail('bad'); except on E: Exception do WriteLn(E.ClassName); end;\n"
                 "o.Free; end.");
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.output, QStringLiteral("freed object\nEAccessViolation\n"));
    // The final o.Free is outside any try block, so its EAccessViolation ends the run.
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EAccessViolation")) << "freeing twice";
}

TEST_F(HostApi, DestroyFreesAHostObjectAsFreeDoes)
{
    // TObject's own Destroy is empty: called on a host object it must still free it
    ScriptRun r =
        host.run("var o: TFakeBase; begin o := TFakeBase.Create('x'); o.Destroy;\n"
                 "try WriteLn(o.Caption); except on E: EAccessViolation do WriteLn('freed object'); end;\n"
                 "end.");
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.output, QStringLiteral("freed object\n"));
    // No exception is expected here, because the freed object is only read inside the try block.
    EXPECT_EQ(r.exceptionClass, QString());
}

TEST_F(HostApi, HostExceptionsFromMethodsReachTheScriptWithTheirClass)
{
    // The first two exceptions are caught and print their messages. The final Fail is uncaught, so
    // its class and message end the run.
    ScriptRun r = host.run("var o: TFakeBase; begin o := TFakeBase.Create('x');\n"
                           "try o.Fail('no number'); except on E: EConvertError do WriteLn(E.Message); end;\n"
                           "try WriteLn(o[5].Name); except on E: EListError do WriteLn(E.Message); end;\n"
                           "o.Fail('out'); end.");
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.output, QStringLiteral("no number\nList index out of bounds (5)\n"));
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EConvertError"));
    EXPECT_EQ(r.exceptionMessage, QStringLiteral("out"));
}

TEST_F(HostApi, HostFreedObjectsReportedByTheHost)
{
    // A heap item the test owns. The script only borrows it through Loose.
    auto* item = new FakeItem{QStringLiteral("gone"), 0};
    host.registry.AddRoutine("function Loose: TFakeItem;", pascal::BindFunction([item]() { return item; }));
    host.registry.AddRoutine("procedure Drop;", pascal::BindFunction([item]() {
                                 // Reports the object to the registry before it is deleted. The
                                 // script's later read then raises instead of using freed memory.
                                 pascal::Registry::ObjectDestroyed(item);
                                 delete item;
                             }));
    ScriptRun r =
        host.run("var i: TFakeItem; begin i := Loose; WriteLn(i.Name); Drop; WriteLn(i.Name); end.");
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    // Only the first Name read prints. The read after Drop raises, which ends the run.
    EXPECT_EQ(r.output, QStringLiteral("gone\n"));
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EAccessViolation"));
}

// A host object with a property of each accessor form.
struct FakeRecord
{
    QString title;
    QString note;
    std::vector<int> values{5, 7};
    std::map<QString, int> tally;
};

// One row per property accessor form: the arguments given to AddAccessorProperty and the getter,
// setter and property texts expected back.
struct AccessorCase
{
    const char* form;
    QString name, type;
    bool readable, writable;
    // index holds the index parameter text, or is empty for a plain property. suffix is appended
    // after the accessors, as with "; default;".
    QString index, suffix;
    // the texts registered; empty where the accessor is absent
    QString getter, setter, property;
};

// The table is used twice, once to register the properties and once to check the resulting texts
// and bindings.
std::vector<AccessorCase> AccessorCases()
{
    return {
        {"read-only",
         "Count",
         "Integer",
         true,
         false,
         {},
         {},
         "function TFakeRecord_GetCount: Integer;",
         {},
         "property Count: Integer read TFakeRecord_GetCount"},
        {"read-write",
         "Title",
         "string",
         true,
         true,
         {},
         {},
         "function TFakeRecord_GetTitle: string;",
         "procedure TFakeRecord_PutTitle(const Value: string);",
         "property Title: string read TFakeRecord_GetTitle write TFakeRecord_PutTitle"},
        {"write-only",
         "Note",
         "string",
         false,
         true,
         {},
         {},
         {},
         "procedure TFakeRecord_PutNote(const Value: string);",
         "property Note: string write TFakeRecord_PutNote"},
        {"indexed",
         "Tally",
         "Integer",
         true,
         true,
         "const Key: string",
         {},
         "function TFakeRecord_GetTally(const Key: string): Integer;",
         "procedure TFakeRecord_PutTally(const Key: string; const Value: Integer);",
         "property Tally[const Key: string]: Integer read TFakeRecord_GetTally write TFakeRecord_PutTally"},
        {"indexed with suffix",
         "Values",
         "Integer",
         true,
         false,
         "Index: Integer",
         "; default;",
         "function TFakeRecord_GetValues(Index: Integer): Integer;",
         {},
         "property Values[Index: Integer]: Integer read TFakeRecord_GetValues; default;"},
    };
}

// Registers TFakeRecord with one accessor property per table row. All rows share one FakeRecord,
// which the TheRecord routine returns.
class AccessorProperty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using namespace pascal;
        Registry& reg = host.registry;
        reg.BeginNamespace(QStringLiteral("App_Fake"));
        ClassBinder cls = reg.AddClass(QStringLiteral("TFakeRecord"), QStringLiteral("TObject"));
        reg.SetClassType(cls.Info(), std::type_index(typeid(FakeRecord)));
        // The getter and setter for each property name, with an empty HostFn where the form has no
        // such accessor.
        const std::map<QString, std::pair<HostFn, HostFn>> accessors = {
            {"Count", {BindMethod([](FakeRecord* r) { return int(r->values.size()); }), {}}},
            {"Title",
             {BindMethod([](FakeRecord* r) { return r->title; }),
              BindMethod([](FakeRecord* r, QString v) { r->title = v; })}},
            {"Note", {{}, BindMethod([](FakeRecord* r, QString v) { r->note = v; })}},
            {"Tally",
             {BindMethod([](FakeRecord* r, QString key) { return r->tally[key]; }),
              BindMethod([](FakeRecord* r, QString key, int v) { r->tally[key] = v; })}},
            {"Values", {BindMethod([](FakeRecord* r, int i) { return r->values.at(size_t(i)); }), {}}},
        };
        for (const AccessorCase& c : AccessorCases()) {
            // at() requires every name in the table to have an entry in the map.
            const auto& [get, put] = accessors.at(c.name);
            cls.AddAccessorProperty(c.name, c.type, get, put, c.index, c.suffix);
        }
        // TheRecord always returns this fixture's record, so the script and the test see the same
        // object.
        FakeRecord* shared = &record;
        reg.AddRoutine("function TheRecord: TFakeRecord;", BindFunction([shared]() { return shared; }));
        ASSERT_TRUE(reg.Resolve()) << reg.Errors().front().message.toStdString();
    }

    // Declared before host, so host is destroyed first and the record outlives every script object
    // that points at it.
    FakeRecord record;
    ScriptHost host;
};

TEST_F(AccessorProperty, EachFormRegistersItsDeclarationTexts)
{
    const pascal::ClassInfo* cls = host.registry.FindClass(QStringLiteral("TFakeRecord"));
    ASSERT_TRUE(cls);
    for (const AccessorCase& c : AccessorCases()) {
        SCOPED_TRACE(c.form);
        // Builds the declaration texts for the class name and the row, and compares them with the
        // row's expected getter, setter and property texts.
        const pascal::AccessorDeclarations texts = pascal::ClassBinder::AccessorDeclarationsOf(
            QStringLiteral("TFakeRecord"), c.name, c.type, c.readable, c.writable, c.index, c.suffix);
        EXPECT_EQ(texts.getter, c.getter);
        EXPECT_EQ(texts.setter, c.setter);
        EXPECT_EQ(texts.property, c.property);

        // what the registry made of them: accessors by those names, wired to the property
        const pascal::PropertyInfo* prop = cls->properties.value(c.name.toLower());
        ASSERT_TRUE(prop);
        const int indexCount = c.index.isEmpty() ? 0 : 1;
        EXPECT_EQ(int(prop->index.size()), indexCount);
        // A property is default exactly when its row has a suffix, because only the "; default;"
        // row has one.
        EXPECT_EQ(prop->isDefault, !c.suffix.isEmpty());
        ASSERT_EQ(prop->getter != nullptr, c.readable);
        ASSERT_EQ(prop->setter != nullptr, c.writable);
        if (prop->getter) {
            EXPECT_EQ(prop->getter->name, QStringLiteral("TFakeRecord_Get") + c.name);
            // A getter takes the index parameters: none for a plain property and one for an
            // indexed one.
            EXPECT_EQ(int(prop->getter->signature.params.size()), indexCount);
        }
        if (prop->setter) {
            EXPECT_EQ(prop->setter->name, QStringLiteral("TFakeRecord_Put") + c.name);
            // A setter takes the index parameters plus the value, as in PutTally(Key, Value).
            EXPECT_EQ(int(prop->setter->signature.params.size()), indexCount + 1);
        }
    }
}

TEST_F(AccessorProperty, ScriptsReadAndWriteThroughTheAccessors)
{
    // Tally['a'] is written as 3 and then read and written as 7. Tally['b'] is never set and reads
    // 0. r[1] goes through the default Values property to element 1, which is 7.
    ScriptRun r =
        host.run("var r: TFakeRecord;\n"
                 "begin r := TheRecord;\n"
                 "r.Title := 'first'; r.Note := 'memo';\n"
                 "r.Tally['a'] := 3; r.Tally['a'] := r.Tally['a'] + 4;\n"
                 "WriteLn(r.Title, ' ', r.Count, ' ', r.Tally['a'], ' ', r.Tally['b'], ' ', r[1], ' ', "
                 "r.Values[0]); end.");
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.exceptionMessage, QString());
    // Count is 2 because it returns the size of the values vector {5, 7}.
    EXPECT_EQ(r.output, QStringLiteral("first 2 7 0 7 5\n"));
    EXPECT_EQ(record.note, QStringLiteral("memo"));
    EXPECT_EQ(record.title, QStringLiteral("first"));
}

TEST_F(AccessorProperty, MissingAccessorsStopTheScript)
{
    // a read-only property cannot be written: a compile error
    ScriptRun r = host.run("var r: TFakeRecord; begin r := TheRecord;\n r.Count := 3;\n r[0] := 1; end.");
    EXPECT_FALSE(r.compiled);
    for (const char* part : {"(2,", "(3,"})
        EXPECT_TRUE(r.errors.contains(QLatin1String(part))) << part << "\n" << r.errors.toStdString();
    // a write-only one cannot be read: the engine raises when the read runs
    r = host.run("var r: TFakeRecord; begin r := TheRecord; r.Note := 'kept'; WriteLn(r.Note); end.");
    // Reading a write-only property still compiles. The failure comes only when the read runs.
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EInvalidOperation"));
    // The exception is raised before WriteLn prints anything. The earlier write has already stored
    // "kept".
    EXPECT_EQ(r.output, QString());
    EXPECT_EQ(record.note, QStringLiteral("kept"));
}

TEST(AccessorPropertyRegistration, APropertyWithoutAccessorsIsAnError)
{
    pascal::Registry reg;
    // Neither a getter nor a setter is given, so the property cannot be bound.
    reg.AddClass(QStringLiteral("TFakeRecord"), QStringLiteral("TObject"))
        .AddAccessorProperty(QStringLiteral("Nothing"), QStringLiteral("Integer"), {}, {});
    // Exactly one error is recorded, and it is reported at registration without calling Resolve.
    ASSERT_EQ(reg.Errors().size(), 1u);
    EXPECT_TRUE(reg.Errors().front().message.contains(QLatin1String("Nothing")));
    // No accessor methods are added for the rejected property.
    EXPECT_TRUE(reg.FindClass(QStringLiteral("TFakeRecord"))->methods.isEmpty());
}

} // namespace
