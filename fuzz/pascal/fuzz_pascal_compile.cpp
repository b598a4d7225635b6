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
    program.setStepLimit(100000);
    if (program.compile(source)) {
        try {
            program.run();
        } catch (const rtl::Exception&) {
        } catch (const std::exception&) {
        }
    } else if (program.errors().empty()) {
        __builtin_trap(); // a failed compile always says why
    }
    try {
        program.evaluate(source.left(200));
    } catch (const rtl::Exception&) {
    }
    return 0;
}
