#pragma once
// Compile and syntax errors: where and what.
#include <QString>
#include <vector>

namespace pascal {

// One compile error: where and what.
struct CompileError
{
    QString module;
    int line = 0;
    int col = 0;
    QString message;
};

struct SyntaxError
{
    int line, col;
    QString message;
};

} // namespace pascal
