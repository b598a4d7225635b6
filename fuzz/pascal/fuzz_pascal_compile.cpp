// Fuzzes the lexer, parser and checker: any text must give compile errors or a program,
// never a crash or a hang. Programs that compile run under a small step budget.
#include "platform/pascal/Program.h"

#include "platform/rtl/Exceptions.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    static pascal::Registry* registry = new pascal::Registry;
    const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    pascal::Program program(*registry);
    program.SetStepLimit(100000);
    if (program.Compile(source)) {
        try {
            program.Run();
        } catch (const rtl::Exception&) {
            // a script may end in an exception; only crashes and hangs matter here
        } catch (const std::exception&) {
            // as above
        }
    } else if (program.Errors().empty()) {
        __builtin_trap(); // a failed compile always says why
    }
    try {
        program.Evaluate(source.left(200));
    } catch (const rtl::Exception&) {
        // most inputs are not valid expressions
    }
    return 0;
}
