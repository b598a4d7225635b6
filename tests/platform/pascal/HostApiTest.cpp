// The registration API: a small fake class hierarchy bound with every kind of entry.
#include "tests/platform/pascal/ScriptRunner.h"

#include "platform/pascal/HostBind.h"

#include <gtest/gtest.h>

namespace {

struct FakeItem
{
    QString name;
    int value = 0;
};

struct FakeBase
{
    virtual ~FakeBase() = default;
    QString caption;
    std::vector<FakeItem> items{{QStringLiteral("first"), 1}, {QStringLiteral("second"), 2}};
    pascal::Value onChange;
    pascal::Program* program = nullptr;
};

struct FakeDerived : FakeBase
{
};

int g_counter = 0;
pascal::Value g_exporter;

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
        reg.AddConstant(QStringLiteral("iFakeFlag"), 32);
        reg.AddConstant(QStringLiteral("sFakeName"), QStringLiteral("操作成功."));
        reg.AddEnumeration(QStringLiteral("TFakeKind"), {QStringLiteral("fkOne"), QStringLiteral("fkTwo")});
        reg.AddTypeAlias(QStringLiteral("TNotifyEvent"),
                         QStringLiteral("procedure(Sender: TObject) of object"));
        reg.AddInterface(QStringLiteral("IFakeExporter"),
                         QStringLiteral("{174AE4D9-6F2A-4573-AE01-F4D25C236DD0}"))
            .AddMethod("procedure ExportData(const AText: string);", [](HostCall&) { return Value(); });

        reg.AddClass(QStringLiteral("TFakeItem"), QStringLiteral("TObject"))
            .AddMethod("function TFakeItem_GetName: string;", BindMethod([](FakeItem* i) { return i->name; }))
            .AddProperty("property Name: string read TFakeItem_GetName");
        reg.SetClassType(reg.FindClass(QStringLiteral("TFakeItem")), std::type_index(typeid(FakeItem)));

        HostClassOps baseOps;
        baseOps.destroy = [](void* p) { delete static_cast<FakeBase*>(p); };
        auto base = reg.AddClass(QStringLiteral("TFakeBase"), QStringLiteral("TObject"), baseOps);
        reg.SetClassType(base.Info(), std::type_index(typeid(FakeBase)));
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
                           const QString s = hc.StringArg(0);
                           hc.SetArg(1, Value::String(s.section(QLatin1Char('='), 0, 0)));
                           hc.SetArg(2, Value::String(s.section(QLatin1Char('='), 1)));
                           return Value();
                       }))
            .AddMethod("function Describe(const Args: array of const): string;",
                       BindMethod([](FakeBase*, QVariantList a) {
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
                           if (i < 0 || i >= int(b->items.size()))
                               throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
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
                           auto* b = HostConv<FakeBase*>::From(hc.self, hc.program->GetRegistry());
                           b->onChange = hc.Arg(0);
                           b->program = hc.program;
                           return Value();
                       }))
            .AddProperty(
                "property OnChange: TNotifyEvent read TFakeBase_GetOnChange write TFakeBase_PutOnChange")
            .AddMethod("procedure Fire;", BindFunction([](HostCall& hc) {
                           auto* b = HostConv<FakeBase*>::From(hc.self, hc.program->GetRegistry());
                           if (b->onChange.box)
                               b->program->Invoke(b->onChange, {hc.self});
                           return Value();
                       }))
            .AddMethod("procedure Fail(const Msg: string);",
                       BindMethod([](FakeBase*, QString m) { throw rtl::EConvertError(m); }));

        HostClassOps derivedOps;
        derivedOps.destroy = [](void* p) { delete static_cast<FakeBase*>(p); };
        derivedOps.factory = [](HostCall& hc) {
            auto* d = new FakeDerived;
            d->caption = hc.StringArg(0) + QStringLiteral("+");
            return hc.program->GetRegistry().Wrap(static_cast<FakeBase*>(d), hc.cls, false);
        };
        reg.AddClass(QStringLiteral("TFakeDerived"), QStringLiteral("TFakeBase"), derivedOps);
        reg.AddClassReference(QStringLiteral("TFakeBaseClass"), QStringLiteral("TFakeBase"));
        reg.AddVariable(
            "FakeCounter: Integer;", [] { return Value::Integer(g_counter); },
            [](const Value& v) { g_counter = int(v.intValue); });
        reg.AddVariable(
            "FakeExporter: IFakeExporter;", [] { return g_exporter; },
            [](const Value& v) { g_exporter = v; });
        ASSERT_TRUE(reg.Resolve()) << reg.Errors().front().message.toStdString();
    }

    ScriptHost host;
};

TEST_F(HostApi, ConstantsEnumerationsVariablesAndClassReferences)
{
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

TEST_F(HostApi, WrongArgumentsAreCompileErrors)
{
    ScriptRun r = host.run("var o: TFakeBase; begin o := TFakeBase.Create(1);\n o.Sum('x');\n o.Caption := "
                           "5;\n o.Count := 3;\n FakeCounter := 'a'; end.");
    EXPECT_FALSE(r.compiled);
    for (const char* part : {"(1,", "(2,", "(3,", "(4,", "(5,"})
        EXPECT_TRUE(r.errors.contains(QLatin1String(part))) << part << "\n" << r.errors.toStdString();
}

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
    EXPECT_EQ(r.output, QStringLiteral("changed x 1\nchanged x 2\nexport direct\n"));
    // the host calls the script's interface implementation back
    host.output.clear();
    host.program.CallMethod(g_exporter, QStringLiteral("ExportData"),
                            {pascal::Value::String(QStringLiteral("from host"))});
    EXPECT_EQ(host.output, QStringLiteral("export from host\n"));
}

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
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EAccessViolation")) << "freeing twice";
}

TEST_F(HostApi, HostExceptionsFromMethodsReachTheScriptWithTheirClass)
{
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
    auto* item = new FakeItem{QStringLiteral("gone"), 0};
    host.registry.AddRoutine("function Loose: TFakeItem;", pascal::BindFunction([item]() { return item; }));
    host.registry.AddRoutine("procedure Drop;", pascal::BindFunction([item]() {
                                 pascal::Registry::ObjectDestroyed(item);
                                 delete item;
                             }));
    ScriptRun r =
        host.run("var i: TFakeItem; begin i := Loose; WriteLn(i.Name); Drop; WriteLn(i.Name); end.");
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.output, QStringLiteral("gone\n"));
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EAccessViolation"));
}

} // namespace
