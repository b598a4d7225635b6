#pragma once
// The declaration texts scripts may use (tests/platform/pascal/declarations.txt, one per line:
// "namespace|owner|text", the owner "var" for a variable, "-" for a routine, else a class),
// and the checks that a registration binds them.

#include "platform/pascal/Lexer.h"
#include "platform/pascal/Parser.h"
#include "platform/pascal/Registry.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace testsupport {

struct ScriptDeclaration
{
    QString Namespace;
    QString Owner;
    QString Text;
};

// The declarations of namespace ANamespace, or all of them when it is empty.
inline std::vector<ScriptDeclaration> ScriptDeclarations(const QString& ANamespace = {})
{
    std::vector<ScriptDeclaration> out;
    QFile f(SourceDir() + QStringLiteral("/tests/platform/pascal/declarations.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts.size() >= 3 && (ANamespace.isEmpty() || parts[0] == ANamespace))
            out.push_back({parts[0], parts[1], parts.mid(2).join(QLatin1Char('|'))});
    }
    return out;
}

// The declarations of ANamespace (all when empty) that the resolved registry does not bind: a
// variable that is no host variable, a routine or method without a host routine of that name
// and parameter count (methods: of the owner class itself). A routine may also be a method of
// one of AInterfaces, which the namespaces list with their routines. The engine's own Println
// and MyOperation are left out. AChecked receives how many were checked.
inline QStringList UnboundDeclarations(const pascal::Registry& reg, const QString& ANamespace,
                                       const QStringList& AInterfaces = {}, int* AChecked = nullptr)
{
    QStringList unbound;
    int checked = 0;
    for (const ScriptDeclaration& d : ScriptDeclarations(ANamespace)) {
        if (d.Text.startsWith(QLatin1String("procedure Println")) ||
            d.Text.startsWith(QLatin1String("MyOperation:")))
            continue;
        ++checked;
        const QString line = d.Namespace + QLatin1Char('|') + d.Owner + QLatin1Char('|') + d.Text;
        if (d.Owner == QLatin1String("var")) {
            const QString name = d.Text.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
            auto it = reg.Symbols().constFind(name);
            if (it == reg.Symbols().constEnd() || it->kind != pascal::SymKind::HostVar)
                unbound << line;
            continue;
        }
        std::vector<pascal::SyntaxError> errors;
        pascal::Lexer lexer(d.Text);
        pascal::Parser parser(lexer.tokenize(), errors);
        const auto header = parser.parseHeaderText();
        if (!header || !errors.empty()) {
            unbound << line;
            continue;
        }
        int params = 0;
        for (const pascal::ParamDecl& p : header->params)
            params += int(p.names.size());
        const QString name = header->name.toLower();
        std::vector<const std::vector<pascal::Routine*>*> candidates;
        if (d.Owner == QLatin1String("-")) {
            auto it = reg.Symbols().constFind(name);
            if (it != reg.Symbols().constEnd() && it->kind == pascal::SymKind::Routines)
                candidates.push_back(&it->routines);
            for (const QString& interfaceName : AInterfaces) {
                const pascal::ClassInfo* intf = reg.FindClass(interfaceName);
                if (intf && intf->methods.contains(name))
                    candidates.push_back(&*intf->methods.constFind(name));
            }
        } else if (const pascal::ClassInfo* cls = reg.FindClass(d.Owner);
                   cls && cls->methods.contains(name)) {
            candidates.push_back(&*cls->methods.constFind(name));
        }
        bool found = false;
        for (const auto* routines : candidates)
            for (const pascal::Routine* r : *routines)
                found = found || (r->host && int(r->signature.params.size()) == params);
        if (!found)
            unbound << line;
    }
    if (AChecked)
        *AChecked = checked;
    return unbound;
}

// What a namespace registers against what was counted by hand from its declaration list.
inline void ExpectCounts(const pascal::NamespaceCounts& actual, const pascal::NamespaceCounts& expected)
{
    EXPECT_EQ(actual.constants, expected.constants) << "constants";
    EXPECT_EQ(actual.variables, expected.variables) << "variables";
    EXPECT_EQ(actual.enumerations, expected.enumerations) << "enumerations";
    EXPECT_EQ(actual.interfaces, expected.interfaces) << "interfaces";
    EXPECT_EQ(actual.classes, expected.classes) << "classes";
    EXPECT_EQ(actual.classReferences, expected.classReferences) << "class references";
    EXPECT_EQ(actual.methods, expected.methods) << "methods";
    EXPECT_EQ(actual.properties, expected.properties) << "properties";
    EXPECT_EQ(actual.routines, expected.routines) << "routines";
}

} // namespace testsupport
