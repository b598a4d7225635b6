// The App_Common namespace as registered: everything resolves, the counts match the namespace's
// list, and every declaration text of the namespace is there by name and parameter count.
#include "framework/IMPORT_App_Common/IMPORT_App_Common.h"
#include "platform/pascal/Registry.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Name and parameter count of a routine declaration text.
std::pair<QString, int> NameAndParamCount(const QString& text)
{
    // Matches an optional "class", a routine keyword and the routine's name, ignoring case.
    static const QRegularExpression head(
        QStringLiteral("^\\s*(?:class\\s+)?(?:procedure|function|constructor|destructor)\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(text);
    // Text that is not a routine gives an empty name and a count of zero.
    if (!m.hasMatch())
        return {};
    int count = 0;
    // Traced: "procedure P(A, B: Integer; C: string)" splits into "A, B" and "C", giving 2 + 1 =
    // 3.
    const int open = text.indexOf(QLatin1Char('('));
    const int close = text.indexOf(QLatin1Char(')'));
    if (open >= 0 && close > open) {
        for (const QString& group : text.mid(open + 1, close - open - 1).split(QLatin1Char(';'))) {
            const QString names = group.section(QLatin1Char(':'), 0, 0).trimmed();
            if (!names.isEmpty())
                count += int(names.split(QLatin1Char(',')).size());
        }
    }
    return {m.captured(1), count};
}

TEST(AppCommonRegistration, ResolvesWithTheNamespacesCounts)
{
    pascal::Registry reg;
    Register_App_Common(reg);
    // The second call must add nothing, or the counts below would be too high.
    Register_App_Common(reg); // once per registry
    ASSERT_TRUE(reg.Resolve());
    for (auto& e : reg.Errors())
        ADD_FAILURE() << e.message.toStdString();

    // Counted by hand from the namespace's list: accessors are methods, one per readable or
    // writable side of each property.
    const pascal::NamespaceCounts c = reg.Counts(QStringLiteral("App_Common"));
    // Each row pairs a registry count with the hand-counted value, named so that a failure shows
    // which one is off.
    const struct
    {
        const char* what;
        int actual, expected;
    } table[] = {
        {"constants", c.constants, 22}, {"variables", c.variables, 1},   {"enumerations", c.enumerations, 5},
        {"classes", c.classes, 18},     {"methods", c.methods, 216},     {"properties", c.properties, 94},
        {"routines", c.routines, 0},    {"interfaces", c.interfaces, 0},
    };
    for (const auto& row : table)
        EXPECT_EQ(row.actual, row.expected) << row.what;
}

TEST(AppCommonRegistration, EveryDeclarationOfTheNamespaceIsRegistered)
{
    QFile f(testsupport::SourceDir() + QStringLiteral("/tests/platform/pascal/declarations.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    pascal::Registry reg;
    Register_App_Common(reg);
    ASSERT_TRUE(reg.Resolve());

    // The script engine adds these two itself, for every program it compiles.
    const QStringList engineOwn = {QStringLiteral("procedure Println(Text: Variant)"),
                                   QStringLiteral("MyOperation: TBaseOperation;")};
    int checked = 0;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts.size() < 3 || parts[0] != QLatin1String("App_Common"))
            continue;
        const QString owner = parts[1];
        const QString text = parts.mid(2).join(QLatin1Char('|'));
        if (engineOwn.contains(text))
            continue;
        ++checked;
        SCOPED_TRACE(line.toStdString());
        if (owner == QLatin1String("var")) {
            // A variable's name is the part before ':', lowercased because symbols are looked up
            // in lowercase.
            const QString name = text.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
            auto it = reg.Symbols().constFind(name);
            ASSERT_NE(it, reg.Symbols().constEnd());
            EXPECT_EQ(it->kind, pascal::SymKind::HostVar);
            continue;
        }
        // The owner "-" marks a free routine, and App_Common has none.
        ASSERT_NE(owner, QLatin1String("-")) << "App_Common has no routines of its own";
        pascal::ClassInfo* cls = reg.FindClass(owner);
        ASSERT_NE(cls, nullptr);
        const auto [name, count] = NameAndParamCount(text);
        ASSERT_FALSE(name.isEmpty());
        const auto it = cls->methods.constFind(name.toLower());
        // Only the class's own methods count; a method inherited from a base class does not.
        ASSERT_NE(it, cls->methods.constEnd()) << "not registered on the class itself";
        bool found = false;
        for (const pascal::Routine* r : it.value())
            found = found || int(r->signature.params.size()) == count;
        EXPECT_TRUE(found) << "no overload with " << count << " parameters";
    }
    // 78 lines remain once the engine's two own declarations are left out.
    EXPECT_EQ(checked, 78);
}

} // namespace
