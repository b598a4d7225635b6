#pragma once
// Write/WriteLn for runners and tests: the text of each argument as Pascal's Write prints it.
#include "platform/pascal/Registry.h"

#include <functional>

namespace pascal {

QString WriteText(const Value& v);
// The text of Write(V:Width) (decimals < 0) and Write(V:Width:Decimals).
QString WriteFormatText(const Value& v, int width, int decimals);
// Registers Write and WriteLn (any arguments) sending their text to `out`.
void RegisterConsole(Registry& reg, std::function<void(const QString&)> out);

} // namespace pascal
