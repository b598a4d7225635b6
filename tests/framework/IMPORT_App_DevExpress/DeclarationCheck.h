/*
 * Reports which lines of the shared declaration list a namespace's registration lacks.
 * ParameterCount counts the parameter names of one declaration text. MissingDeclarations reads the
 * list from the source tree and keeps the lines of one namespace, split as "namespace|owner|text".
 * A variable passes if its symbol has the hostVar flag. A routine or method passes if a candidate
 * with the same lowercased name has the same parameter count. The registry must already be
 * resolved. The result holds every unmatched line; a list that cannot be read gives a single
 * message.
 */
#pragma once
// Which lines of tests/platform/pascal/declarations.txt a namespace's registration lacks: a
// variable by name, a routine or a method of the named owner by name and parameter count.

#include "platform/pascal/Registry.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace declcheck {

// The number of parameters of a declaration text ("(const A, B: string; C: Integer = 0)").
inline int ParameterCount(const QString& text, int openParen)
{
    // A declaration without a parameter list has no parameters.
    if (openParen < 0)
        return 0;
    int depth = 0;
    int close = -1;
    bool quoted = false;
    // Depth tracking skips parentheses nested in default values, and quoted text is ignored, so
    // only the matching close ends the list.
    for (int i = openParen; i < text.size() && close < 0; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('('))
            ++depth;
        else if (!quoted && c == QLatin1Char(')') && --depth == 0)
            close = i;
    }
    int count = 0;
    for (const QString& group : text.mid(openParen + 1, close - openParen - 1).split(QLatin1Char(';'))) {
        QString names = group.section(QLatin1Char(':'), 0, 0).trimmed();
        if (names.isEmpty())
            continue;
        // Traced: "(const A, B: string; C: Integer = 0)" gives "const A, B", then "A, B", which is
        // 2, and "C", which is 1, for 3 in all.
        names.remove(QRegularExpression(QStringLiteral("^(const|var|out)\\s+"),
                                        QRegularExpression::CaseInsensitiveOption));
        count += int(names.split(QLatin1Char(',')).size());
    }
    return count;
}

// Lines of namespace ns that are not registered in reg (which must be resolved).
inline QStringList MissingDeclarations(const pascal::Registry& reg, const QString& ns, int* checked = nullptr)
{
    QFile f(testsupport::SourceDir() + QStringLiteral("/tests/platform/pascal/declarations.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("declarations.txt cannot be read")};
    // Group 3 is the optional '('; when it is absent, capturedStart(3) is -1 and the count is
    // zero.
    static const QRegularExpression head(
        QStringLiteral("^\\s*(procedure|function|constructor|destructor)\\s+(\\w+)\\s*(\\()?"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList missing;
    int count = 0;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts.size() < 3 || parts[0] != ns)
            continue;
        ++count;
        const QString owner = parts[1];
        const QString text = parts.mid(2).join(QLatin1Char('|'));
        if (owner == QLatin1String("var")) {
            const QString name = text.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
            // A name that is not registered yields a default symbol, whose hostVar is false, so
            // the line is reported.
            if (!reg.Symbols().value(name).hostVar)
                missing << line;
            continue;
        }
        const QRegularExpressionMatch m = head.match(text);
        // Text that is not a routine declaration cannot be checked and is reported as missing.
        if (!m.hasMatch()) {
            missing << line;
            continue;
        }
        const QString name = m.captured(2).toLower();
        const int params = ParameterCount(text, m.capturedStart(3));
        std::vector<pascal::Routine*> candidates;
        // The owner "-" means free routines; any other owner is a class, and an unknown class
        // leaves no candidates.
        if (owner == QLatin1String("-")) {
            candidates = reg.Symbols().value(name).routines;
        } else if (const pascal::ClassInfo* cls = reg.FindClass(owner)) {
            candidates = cls->methods.value(name);
        }
        bool found = false;
        for (const pascal::Routine* r : candidates)
            found = found || int(r->signature.params.size()) == params;
        // A line with no candidate of the same parameter count is reported.
        if (!found)
            missing << line;
    }
    // The number of the namespace's lines that were looked at, when the caller asks for it.
    if (checked)
        *checked = count;
    return missing;
}

} // namespace declcheck
