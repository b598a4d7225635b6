// Every declaration text the framework bindings register parses and binds. The types they
// name that belong to other libraries are registered here as opaque classes.
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Lexer.h"
#include "platform/pascal/Parser.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// One line of the declarations file split into its fields: the namespace, the owner and the
// declaration text.
struct Decl
{
    // An owner of "var" marks a variable text and "-" marks a free routine. Any other owner names
    // the class that receives the text as a method.
    QString ns, owner, text;
};

// Returns an empty list when the file cannot be opened. The caller's size assertion then fails the
// test rather than passing with nothing checked.
std::vector<Decl> loadDeclarations()
{
    std::vector<Decl> out;
    // The path is built from the source tree, so the test reads the checked-in file wherever the
    // build directory is.
    QFile f(testsupport::SourceDir() + QStringLiteral("/tests/platform/pascal/declarations.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Blank lines are dropped by SkipEmptyParts. Every other line is expected to hold at least two
    // '|' separators.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        // The text is rejoined from the third field on, because a declaration may itself contain
        // '|'. For example, "NS|TFoo|a|b" gives the text "a|b".
        out.push_back({parts[0], parts[1], parts.mid(2).join(QLatin1Char('|'))});
    }
    return out;
}

// Registers every declaration into `reg`; returns the names the registry did not know.
QStringList registerAll(pascal::Registry& reg, const std::vector<Decl>& decls, const QStringList& opaque)
{
    using namespace pascal;
    // the few foreign types the texts use as numbers or events; the rest are plain classes
    reg.AddTypeAlias(QStringLiteral("TShortCut"), QStringLiteral("Word"));
    // These aliases make TShortCut and TColor behave as numbers and TNotifyEvent as a method
    // pointer. The opaque loop below must not register them again as classes.
    reg.AddTypeAlias(QStringLiteral("TColor"), QStringLiteral("Integer"));
    reg.AddTypeAlias(QStringLiteral("TNotifyEvent"), QStringLiteral("procedure(Sender: TObject) of object"));
    // Each opaque name is added as an empty subclass of TObject, unless the registry already knows
    // it or it is one of the three aliased names.
    for (const QString& n : opaque)
        if (!reg.FindType(n) && n != QLatin1String("TShortCut") && n != QLatin1String("TColor") &&
            n != QLatin1String("TNotifyEvent"))
            reg.AddClass(n, QStringLiteral("TObject"));
    // Every routine and method gets the same host function, which returns an empty Value. Only
    // parsing and binding are under test, never calling.
    const HostFn noop = [](HostCall&) { return Value(); };
    // BeginNamespace is called whenever a line's namespace differs from the previous line's.
    // Consecutive lines of one namespace therefore share a single call.
    QString ns;
    for (const Decl& d : decls) {
        if (d.ns != ns) {
            ns = d.ns;
            reg.BeginNamespace(ns);
        }
        // A variable gets a getter that returns an empty Value and a setter that ignores its
        // argument.
        if (d.owner == QLatin1String("var"))
            reg.AddVariable(
                d.text, [] { return Value(); }, [](const Value&) {});
        else if (d.owner == QLatin1String("-"))
            reg.AddRoutine(d.text, noop);
        else
            (reg.FindClass(d.owner) ? reg.ExtendClass(d.owner)
                                    : reg.AddClass(d.owner, QStringLiteral("TObject")))
                .AddMethod(d.text, noop);
    }
    // Resolve runs only after every text has been added, so declarations may name types declared
    // further down the file.
    reg.Resolve();
    QStringList unknown;
    // The regular expression is static, so it is compiled once. It captures the identifier between
    // the quotes of each undeclared-identifier message.
    static const QRegularExpression undeclared(QStringLiteral("Undeclared identifier: '(\\w+)'"));
    for (auto& e : reg.Errors()) {
        auto m = undeclared.match(e.message);
        // Names are collected once each, compared without regard to case. The first spelling seen
        // is the one kept.
        if (m.hasMatch() && !unknown.contains(m.captured(1), Qt::CaseInsensitive))
            unknown << m.captured(1);
    }
    return unknown;
}

// Two passes over the same texts. The first learns which names are foreign, and the second must
// bind everything once those names exist.
TEST(PascalDeclarations, EveryBindingTextParsesAndBinds)
{
    const std::vector<Decl> decls = loadDeclarations();
    // Guards against a missing or truncated declarations file, which would otherwise leave the
    // remaining checks with nothing to test.
    ASSERT_GT(decls.size(), 500u);
    // First pass: find the types that come from other libraries (VCL, DevExpress, ...).
    pascal::Registry probe;
    // The probe registry gets no opaque classes, so every foreign type shows up as an undeclared
    // identifier.
    QStringList opaque = registerAll(probe, decls, {});
    // Any error other than an undeclared identifier is a real parse or bind failure. Registering
    // opaque classes would not cure it.
    for (auto& e : probe.Errors())
        ASSERT_TRUE(e.message.contains(QLatin1String("Undeclared identifier"))) << e.message.toStdString();
    // Second pass: with those declared, nothing may fail.
    pascal::Registry reg;
    // A fresh registry is used for the second pass, so nothing left over from the probe can hide
    // an error.
    const QStringList again = registerAll(reg, decls, opaque);
    // Lists any names still undeclared after the opaque classes are added, joined by commas.
    EXPECT_TRUE(again.isEmpty()) << again.join(QLatin1Char(',')).toStdString();
    for (auto& e : reg.Errors())
        ADD_FAILURE() << e.message.toStdString();

    // spot checks of what was bound
    pascal::ClassInfo* data = reg.FindClass(QStringLiteral("TCustomData"));
    ASSERT_TRUE(data);
    // Methods are looked up by their lower-case name. The result is a list of overloads, and
    // front() is the first registered.
    const auto* recordText = data->findMethods(QStringLiteral("getrecordtext"));
    ASSERT_TRUE(recordText);
    const pascal::Routine* r = recordText->front();
    // The second parameter's default is the one-space string, which checks that quoted defaults
    // keep their whitespace.
    ASSERT_EQ(r->signature.params.size(), 2u);
    EXPECT_TRUE(r->signature.params[1].hasDefault);
    EXPECT_EQ(r->signature.params[1].defaultValue.Str(), QStringLiteral(" "));
    // All three overloads of RegisterData must be kept under one name rather than replacing each
    // other.
    EXPECT_EQ(
        reg.FindClass(QStringLiteral("TDataContainer"))->findMethods(QStringLiteral("registerdata"))->size(),
        3u);
    const pascal::Routine* ctor =
        reg.FindClass(QStringLiteral("TBaseOperation"))->findMethods(QStringLiteral("create"))->front();
    // The constructor's first parameter must keep its const mode after parsing.
    EXPECT_EQ(ctor->signature.params[0].mode, pascal::ParamMode::Const);
    EXPECT_TRUE(ctor->signature.params[1].hasDefault);
    const pascal::Routine* make =
        reg.FindClass(QStringLiteral("TROConnection"))->findMethods(QStringLiteral("makerequest"))->front();
    // An "array of T" parameter must bind as an open array.
    EXPECT_EQ(make->signature.params[2].type->kind, pascal::TypeKind::OpenArray);
    const pascal::Routine* fmt =
        reg.FindClass(QStringLiteral("TLogger"))->findMethods(QStringLiteral("writefmt"))->front();
    // An "array of const" parameter must bind as its own kind, distinct from a plain open array.
    EXPECT_EQ(fmt->signature.params[1].type->kind, pascal::TypeKind::ArrayOfConst);
}

// Each malformed registration must leave an error whose message contains the offending text or
// name. Each check searches the joined messages for one such fragment.
TEST(PascalDeclarations, MalformedTextsAreReportedNotBound)
{
    pascal::Registry reg;
    const pascal::HostFn noop = [](pascal::HostCall&) { return pascal::Value(); };
    // The parameter list and the statement lack their closing ')' and ';'.
    reg.AddRoutine("procedure Broken(A: Integer", noop);
    // A function text with no result type.
    reg.AddRoutine("function NoResult(A: Integer);", noop);
    // The parent class named here is never registered.
    reg.AddClass(QStringLiteral("TX"), QStringLiteral("TNoSuchParent"));
    // The property reads through an accessor that no method provides.
    reg.ExtendClass(QStringLiteral("TX")).AddProperty("property P: Integer read Missing");
    // The colon between the name and the type is missing. The setter is null because the text is
    // never expected to bind.
    reg.AddVariable(
        "V Integer;", [] { return pascal::Value(); }, nullptr);
    // Some of these errors may appear only at Resolve, such as the unknown parent and the missing
    // accessor, so messages are collected after it.
    reg.Resolve();
    QStringList messages;
    for (auto& e : reg.Errors())
        messages << e.message;
    const QString all = messages.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QLatin1String("procedure Broken"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("NoResult"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("TNoSuchParent"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("Accessor 'Missing' is not registered"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("V Integer;"))) << all.toStdString();
}

} // namespace

// Several names in one variable text share the type text, and each gets the whole type.
TEST(VariableText, EveryNameGetsTheWholeType)
{
    // The parser appends syntax errors to this vector instead of throwing, so its being empty
    // means the text parsed.
    std::vector<pascal::SyntaxError> errors;
    pascal::Lexer lexer(QStringLiteral("A, B: array of Integer;"));
    pascal::Parser parser(lexer.tokenize(), errors);
    // The result is a list of (name, type) pairs, one per declared name. It is read below through
    // a structured binding.
    auto vars = parser.parseVarText();
    ASSERT_TRUE(errors.empty());
    ASSERT_EQ(vars.size(), 2u);
    for (const auto& [name, type] : vars) {
        ASSERT_NE(type, nullptr) << name.toStdString();
        // "array of Integer" with no bounds is expected to parse as a dynamic array, with Integer
        // as its element type.
        EXPECT_EQ(type->kind, pascal::TypeExprKind::DynArray) << name.toStdString();
        ASSERT_NE(type->elementType, nullptr) << name.toStdString();
        EXPECT_EQ(type->elementType->name, QStringLiteral("Integer")) << name.toStdString();
    }
}
