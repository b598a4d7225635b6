// The App_DAModel namespace registers everything its declaration list names, with the
// counts of constants, variables, routines, methods and properties counted by hand.
#include "framework/IMPORT_App_DAModel/IMPORT_App_DAModel.h"
#include "platform/pascal/Lexer.h"
#include "platform/pascal/Parser.h"
#include "platform/pascal/Registry.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace pascal;

// Parses the declaration with the script's own lexer and header parser, so "A, B: Integer" counts
// as two; any parse error gives -1.
int ParamCount(const QString& declaration)
{
    std::vector<SyntaxError> errors;
    Lexer lexer(declaration);
    Parser parser(lexer.tokenize(), errors);
    auto header = parser.parseHeaderText();
    if (!header || !errors.empty())
        return -1;
    int n = 0;
    for (const ParamDecl& p : header->params)
        n += int(p.names.size());
    return n;
}

// The routine's name from the same parse, or an empty string when no header is parsed.
QString RoutineName(const QString& declaration)
{
    std::vector<SyntaxError> errors;
    Lexer lexer(declaration);
    Parser parser(lexer.tokenize(), errors);
    auto header = parser.parseHeaderText();
    return header ? header->name : QString();
}

// A missing overload list counts as no match.
bool HasRoutine(const std::vector<Routine*>* routines, int params)
{
    if (!routines)
        return false;
    for (const Routine* r : *routines)
        if (int(r->signature.params.size()) == params)
            return true;
    return false;
}

TEST(DAModelNamespace, RegistersOnceAndResolves)
{
    Registry reg;
    Register_App_DAModel(reg);
    // Registering a second time must not change the counts checked below.
    Register_App_DAModel(reg); // a second call adds nothing
    ASSERT_TRUE(reg.Resolve());
    for (auto& e : reg.Errors())
        ADD_FAILURE() << e.message.toStdString();

    // Counts for this namespace only, checked against the hand-counted rows below.
    const NamespaceCounts c = reg.Counts(QStringLiteral("App_DAModel"));
    // Counted from the namespace's list: 14 routines; methods are the listed ones plus one
    // accessor per readable and one per writable property (interfaces 2, TROConnection 10 + 14,
    // TCustomDataService 5 + 4, TDataConnection 5, TCustomData 52 + 53, TDataDefinition 3 + 7,
    // TDataContainer 7 + 3).
    struct Row
    {
        const char* what;
        int actual, expected;
    };
    const Row rows[] = {
        {"constants", c.constants, 7},       {"variables", c.variables, 4},
        {"enumerations", c.enumerations, 1}, {"interfaces", c.interfaces, 2},
        {"classes", c.classes, 6},           {"classReferences", c.classReferences, 2},
        {"routines", c.routines, 14},        {"methods", c.methods, 165},
        {"properties", c.properties, 59},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.actual, r.expected) << r.what;
}

TEST(DAModelNamespace, EveryDeclaredMemberIsRegistered)
{
    QFile f(testsupport::SourceDir() + QStringLiteral("/tests/platform/pascal/declarations.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Registry reg;
    Register_App_DAModel(reg);
    ASSERT_TRUE(reg.Resolve());
    int checked = 0;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        // Only this namespace's lines are counted and checked.
        if (parts[0] != QLatin1String("App_DAModel"))
            continue;
        ++checked;
        const QString owner = parts[1];
        const QString text = parts.mid(2).join(QLatin1Char('|'));
        if (owner == QLatin1String("var")) {
            const QString name = text.section(QLatin1Char(':'), 0, 0).trimmed();
            auto it = reg.Symbols().constFind(name.toLower());
            // A variable must exist under its lowercased name and be a host variable.
            EXPECT_TRUE(it != reg.Symbols().constEnd() && it->kind == SymKind::HostVar) << text.toStdString();
            continue;
        }
        const QString name = RoutineName(text);
        const int params = ParamCount(text);
        // An unparsable declaration stops the test, because its name and parameter count would be
        // meaningless.
        ASSERT_GE(params, 0) << text.toStdString();
        if (owner == QLatin1String("-")) {
            // Routines, and the two wizard interfaces' methods listed with them.
            auto it = reg.Symbols().constFind(name.toLower());
            const bool routine = it != reg.Symbols().constEnd() && it->kind == SymKind::Routines &&
                                 HasRoutine(&it->routines, params);
            bool method = false;
            // The two wizard interfaces' methods are listed under "-", so they are also searched
            // on those classes.
            for (const char* i : {"IDataExportWizard", "IDataImportWizard"})
                method =
                    method ||
                    HasRoutine(reg.FindClass(QString::fromLatin1(i))->findMethods(name.toLower()), params);
            EXPECT_TRUE(routine || method) << text.toStdString();
            continue;
        }
        ClassInfo* cls = reg.FindClass(owner);
        ASSERT_NE(cls, nullptr) << owner.toStdString();
        auto own = cls->methods.constFind(name.toLower());
        // Only the class's own methods count, with an overload of the same parameter count.
        EXPECT_TRUE(own != cls->methods.constEnd() && HasRoutine(&own.value(), params)) << text.toStdString();
    }
    // The number of App_DAModel lines in the list.
    EXPECT_EQ(checked, 102);
}

TEST(DAModelNamespace, PropertiesHaveTheirAccessorsAndSpellings)
{
    Registry reg;
    Register_App_DAModel(reg);
    ASSERT_TRUE(reg.Resolve());
    struct Row
    {
        const char* cls;
        const char* property;
        bool readable, writable;
        int indexes;
    };
    // Each row gives a property as it is spelled in the registration, whether it can be read or
    // written, and how many index parameters it takes.
    const Row rows[] = {
        {"TROConnection", "TargetUrl", true, true, 0},
        {"TROConnection", "TargetList", true, false, 0},
        {"TDataDefinition", "LogicanName", true, false, 0},
        {"TCustomData", "AsCurrency", true, true, 1},
        {"TCustomData", "OldValue", true, false, 1},
        {"TCustomData", "FieldCustomAttributes", true, false, 1},
        {"TDataContainer", "Items", true, false, 1},
        {"TDataContainer", "ItemsByIndex", true, false, 1},
    };
    for (const Row& r : rows) {
        ClassInfo* cls = reg.FindClass(QString::fromLatin1(r.cls));
        ASSERT_NE(cls, nullptr);
        // Properties are stored under lowercase names; a missing one yields a null pointer.
        PropertyInfo* p = cls->properties.value(QString::fromLatin1(r.property).toLower());
        ASSERT_NE(p, nullptr) << r.cls << "." << r.property;
        EXPECT_EQ(p->getter != nullptr, r.readable) << r.property;
        EXPECT_EQ(p->setter != nullptr, r.writable) << r.property;
        // Indexed properties such as AsCurrency take one index parameter.
        EXPECT_EQ(int(p->index.size()), r.indexes) << r.property;
    }
    // TDataContainer's default property is the same object as its Items property.
    EXPECT_EQ(reg.FindClass(QStringLiteral("TDataContainer"))->defaultProperty,
              reg.FindClass(QStringLiteral("TDataContainer"))->properties.value(QStringLiteral("items")));
}

} // namespace
