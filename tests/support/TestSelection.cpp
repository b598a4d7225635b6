/*
 * Decides which tests a merged program's CTest entry runs. FilterMatches applies a
 * GoogleTest-style filter by trying each ':'-separated pattern with GlobMatches. SelectBySource
 * keeps the tests whose file ends with one of the parts from SplitSources and that also pass the
 * user's filter, and joins their full names into a new filter of exact names.
 */
#include "tests/support/TestSelection.h"

namespace testsupport {

namespace {

// Matches the pattern span [pattern, end) against the whole NUL-terminated text. After a mismatch
// the last star takes one more text character and the rest is tried again: "*a*b*" on "xaxxbx"
// lets the second star absorb "xx" before 'b'.
bool GlobMatches(const char* pattern, const char* end, const char* text)
{
    // Iterative '*' backtracking: the last star and the text position it stands for.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text != '\0') {
        if (pattern != end && (*pattern == '?' || *pattern == *text)) {
            ++pattern;
            ++text;
        } else if (pattern != end && *pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (star != nullptr) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest of the text; any other pattern left over fails.
    while (pattern != end && *pattern == '*')
        ++pattern;
    return pattern == end;
}

bool AnyMatches(const std::string& patterns, const std::string& name)
{
    std::size_t from = 0;
    // The <= also runs once on an empty string or after a trailing ':', as an empty pattern that
    // matches only an empty name.
    while (from <= patterns.size()) {
        std::size_t to = patterns.find(':', from);
        if (to == std::string::npos)
            to = patterns.size();
        if (GlobMatches(patterns.data() + from, patterns.data() + to, name.c_str()))
            return true;
        from = to + 1;
    }
    return false;
}

bool EndsWithSource(const std::string& file, const std::string& source)
{
    if (file == source)
        return true;
    // The character before the match must be '/', so "tests/a.cpp" does not take
    // "moretests/a.cpp".
    return file.size() > source.size() &&
           file.compare(file.size() - source.size(), source.size(), source) == 0 &&
           file[file.size() - source.size() - 1] == '/';
}

} // namespace

bool FilterMatches(const std::string& fullName, const std::string& filter)
{
    // Everything after the first '-' is negative: "*-Grid.Sorts" keeps all but Grid.Sorts.
    const std::size_t dash = filter.find('-');
    const std::string positive = filter.substr(0, dash);
    const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
    // No positive part selects everything (GCC 12 at -O2 warns falsely on assigning "*" here).
    const bool selected = positive.empty() || AnyMatches(positive, fullName);
    return selected && (negative.empty() || !AnyMatches(negative, fullName));
}

std::vector<std::string> SplitSources(const std::string& list)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= list.size()) {
        std::size_t to = list.find(',', from);
        if (to == std::string::npos)
            to = list.size();
        // Empty parts from leading, doubled or trailing commas are dropped.
        if (to > from)
            parts.push_back(list.substr(from, to - from));
        from = to + 1;
    }
    return parts;
}

std::string SelectBySource(const std::vector<TestName>& tests, const std::vector<std::string>& sources,
                           const std::string& userFilter)
{
    std::string filter;
    for (const TestName& t : tests) {
        bool ours = false;
        for (const std::string& s : sources)
            ours = ours || EndsWithSource(t.File, s);
        const std::string full = t.Suite + '.' + t.Name;
        if (ours && FilterMatches(full, userFilter))
            filter += (filter.empty() ? "" : ":") + full;
    }
    return filter;
}

} // namespace testsupport
