#pragma once
// Which tests a CTest entry of a merged test program runs. A folder's test programs can share
// one executable; each CTest entry then names the sources its tests come from, and the program
// runs only the tests defined in them (still one process per entry, as before the merge).

#include <string>
#include <vector>

namespace testsupport {

struct TestName
{
    std::string Suite;
    std::string Name;
    std::string File; // as TestInfo::file() gives it: the path the compiler was given
};

// True when "<suite>.<name>" passes a GoogleTest filter: positive patterns separated by ':',
// then optionally '-' and negative patterns; '*' matches any text, '?' one character. An empty
// positive part means "*".
bool FilterMatches(const std::string& fullName, const std::string& filter);

// Splits "a,b,c" into its non-empty parts.
std::vector<std::string> SplitSources(const std::string& list);

// The filter that keeps exactly the tests defined in one of sources (paths from the project
// root, matched against the end of each test's file on a folder boundary) that also pass
// userFilter; empty when there is none.
std::string SelectBySource(const std::vector<TestName>& tests, const std::vector<std::string>& sources,
                           const std::string& userFilter);

} // namespace testsupport
