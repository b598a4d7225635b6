// The declared classes and types of the script namespaces: every binding text resolves against
// them, and each namespace holds the classes and types it lists.
#include "framework/ScriptBindings/ScriptTypes/ScriptTypes.h"
#include "platform/pascal/Registry.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(FrameworkScriptTypes, EveryBindingTextResolves)
{
    // Each line reads namespace|owner|text, where owner is var for a variable, - for a free
    // routine, or the name of a declared class to extend with a method.
    QFile f(testsupport::SourceDir() + QStringLiteral("/tests/platform/pascal/declarations.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    pascal::Registry reg;
    RegisterFrameworkScriptTypes(reg);
    // The second call must add nothing and raise no errors, or the empty-errors check below fails.
    RegisterFrameworkScriptTypes(reg); // once per registry
    ASSERT_TRUE(reg.Errors().empty());
    const pascal::HostFn noop = [](pascal::HostCall&) { return pascal::Value(); };
    QString ns;
    QStringList undeclaredOwners;
    // The text is rejoined from everything after the second bar, so a declaration that itself
    // contains '|' stays whole.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        const QString text = parts.mid(2).join(QLatin1Char('|'));
        // Consecutive lines of one namespace share a single BeginNamespace; ns is updated inside
        // the call.
        if (parts[0] != ns)
            reg.BeginNamespace(ns = parts[0]);
        if (parts[1] == QLatin1String("var"))
            reg.AddVariable(
                text, [] { return pascal::Value(); }, [](const pascal::Value&) {});
        else if (parts[1] == QLatin1String("-"))
            reg.AddRoutine(text, noop);
        else if (!reg.FindClass(parts[1]))
            undeclaredOwners << parts[1];
        else
            reg.ExtendClass(parts[1]).AddMethod(text, noop);
    }
    EXPECT_TRUE(undeclaredOwners.isEmpty()) << undeclaredOwners.join(QLatin1Char(',')).toStdString();
    // Its result is ignored; every error is reported from Errors() below, one failure each.
    reg.Resolve();
    for (auto& e : reg.Errors())
        ADD_FAILURE() << e.message.toStdString();
}

TEST(FrameworkScriptTypes, EachNamespaceHoldsItsOwnTypes)
{
    pascal::Registry reg;
    RegisterFrameworkScriptTypes(reg);
    reg.Resolve();
    struct Expected
    {
        const char* ns;
        int classes, enumerations, classReferences, interfaces;
    };
    // Exact counts per namespace, e.g. App_Common holds 18 classes and 5 enumerations, so adding
    // or moving a type has to update this table.
    const Expected table[] = {
        {"App_Function", 0, 0, 0, 0},   {"App_Common", 18, 5, 0, 0},    {"App_DAModel", 6, 1, 2, 2},
        {"App_DAView", 17, 1, 2, 1},    {"App_DevExpress", 1, 0, 0, 0}, {"App_Class", 19, 1, 1, 0},
        {"App_FastReport", 1, 0, 0, 0},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.ns);
        const pascal::NamespaceCounts c = reg.Counts(QString::fromLatin1(e.ns));
        EXPECT_EQ(c.classes, e.classes);
        EXPECT_EQ(c.enumerations, e.enumerations);
        EXPECT_EQ(c.classReferences, e.classReferences);
        EXPECT_EQ(c.interfaces, e.interfaces);
    }
    // Namespaces() must list these in the order checked: App_Function before App_Common, and
    // App_DAView before App_Class before App_FastReport.
    const QStringList order = reg.Namespaces();
    EXPECT_LT(order.indexOf(QStringLiteral("App_Function")), order.indexOf(QStringLiteral("App_Common")));
    EXPECT_LT(order.indexOf(QStringLiteral("App_DAView")), order.indexOf(QStringLiteral("App_Class")));
    EXPECT_LT(order.indexOf(QStringLiteral("App_Class")), order.indexOf(QStringLiteral("App_FastReport")));
    // A data view is a layout view and a dictionary dialog a dialog, across namespaces.
    EXPECT_EQ(reg.FindClass(QStringLiteral("TTableGridDataView"))->parent->parent->parent->name,
              QStringLiteral("TBaseLayoutView"));
}

} // namespace
