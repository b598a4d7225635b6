/*
 * Test harness around one pascal::Registry and its Program. The constructor routes console writes
 * into a QString buffer. Each run clears that buffer, compiles, runs only after a successful
 * compile, and reports errors, output and any rtl::Exception in one ScriptRun; other exception
 * types propagate to the caller.
 */
#pragma once
// Compiles and runs a script with Write/WriteLn captured.
#include "platform/pascal/Console.h"
#include "platform/pascal/Program.h"
#include "platform/rtl/Exceptions.h"
#include "tests/support/QtPrinters.h"

#include <QString>

#include <memory>
#include <ostream>

struct ScriptRun
{
    bool compiled = false;
    QString errors;
    QString output;
    QString exceptionClass; // empty when the run ended normally
    QString exceptionMessage;
};

class ScriptHost
{
public:
    ScriptHost() : program(registry)
    {
        pascal::RegisterConsole(registry, [this](const QString& s) { output += s; });
    }
    ScriptRun run(const QString& source)
    {
        ScriptRun r;
        output.clear();
        r.compiled = program.Compile(source);
        r.errors = program.ErrorText();
        if (r.compiled) {
            try {
                program.Run();
            } catch (const rtl::Exception& e) {
                r.exceptionClass = e.ClassName();
                r.exceptionMessage = e.Message();
            }
        }
        r.output = output;
        return r;
    }
    // Must stay declared before program: members are initialised in declaration order, and
    // program's constructor takes this registry.
    pascal::Registry registry;
    pascal::Program program;
    QString output;
};
