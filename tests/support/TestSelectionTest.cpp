/*
 * Checks the selection helpers against fixed inputs: the filter syntax case by case, splitting of
 * the source list, and matching tests to sources on a folder boundary combined with a user filter.
 */
#include "tests/support/TestSelection.h"

#include <gtest/gtest.h>

using testsupport::FilterMatches;
using testsupport::SelectBySource;
using testsupport::SplitSources;
using testsupport::TestName;

TEST(TestSelection, FilterFollowsGoogleTestSyntax)
{
    struct Case
    {
        const char* filter;
        const char* name;
        bool expected;
    };
    // A pattern must cover the whole name, so "Grid.Sort" fails on Grid.Sorts and "Grid.Sort?"
    // needs exactly one more character. An empty filter, or one that starts with '-', takes its
    // positive part as "*". "Card.*:Grid.*" selects a name when any one of its patterns matches.
    const Case cases[] = {
        {"*", "Grid.Sorts", true},
        {"", "Grid.Sorts", true},
        {"Grid.Sorts", "Grid.Sorts", true},
        {"Grid.Sort", "Grid.Sorts", false},
        {"Grid.*", "Grid.Sorts", true},
        {"Grid.*", "GridView.Sorts", false},
        {"*.Sorts", "Grid.Sorts", true},
        {"Grid.Sort?", "Grid.Sorts", true},
        {"Grid.Sort?", "Grid.Sort", false},
        {"Card.*:Grid.*", "Grid.Sorts", true},
        {"Card.*:Tree.*", "Grid.Sorts", false},
        {"*-Grid.Sorts", "Grid.Sorts", false},
        {"*-Grid.Sorts", "Grid.Filters", true},
        {"-Grid.*", "Grid.Filters", false},
        {"-Grid.*", "Card.Filters", true},
        {"Grid.*-*.Filters:*.Sorts", "Grid.Groups", true},
        {"Grid.*-*.Filters:*.Sorts", "Grid.Sorts", false},
        {"*a*b*", "xaxxbx", true},
        {"*a*b*", "xbxxax", false},
        {"P/Grid.Sorts/*", "P/Grid.Sorts/3", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterMatches(c.name, c.filter), c.expected) << c.filter << " on " << c.name;
}

TEST(TestSelection, SplitsTheSourceList)
{
    EXPECT_EQ(SplitSources("a.cpp,b/c.cpp"), (std::vector<std::string>{"a.cpp", "b/c.cpp"}));
    // Leading, doubled and trailing commas give no empty entries.
    EXPECT_EQ(SplitSources(",a.cpp,,b.h,"), (std::vector<std::string>{"a.cpp", "b.h"}));
    EXPECT_TRUE(SplitSources("").empty());
}

TEST(TestSelection, KeepsTheTestsOfTheNamedSourcesOnly)
{
    const std::vector<TestName> tests = {
        {"Look", "Skins", "/src/ozy/tests/platform/widgets/LookTest.cpp"},
        {"Look", "Styles", "/src/ozy/tests/platform/widgets/LookTest.cpp"},
        // Another file whose name ends like the named one: not ours.
        {"GridLook", "Paints", "/src/ozy/tests/platform/widgets/GridLookTest.cpp"},
        {"Copy", "Elsewhere", "/src/ozy/moretests/platform/widgets/LookTest.cpp"},
        // The path a compiler cache made relative to the build folder.
        {"Bars", "Dock", "../../../../tests/platform/widgets/BarsTest.cpp"},
        {"Tree", "Expands", "/src/ozy/tests/platform/widgets/TreeTest.cpp"},
        {"Fixture", "FromHeader", "/src/ozy/tests/platform/widgets/Fixture.h"},
    };
    const std::vector<std::string> sources = {"tests/platform/widgets/LookTest.cpp",
                                              "tests/platform/widgets/BarsTest.cpp",
                                              "tests/platform/widgets/Fixture.h"};
    // Names come in the order of tests, not of sources. GridLook and the moretests copy are left
    // out because no source ends there on a '/' boundary. The build-relative Bars path and the
    // header still match.
    EXPECT_EQ(SelectBySource(tests, sources, "*"), "Look.Skins:Look.Styles:Bars.Dock:Fixture.FromHeader");
    EXPECT_EQ(SelectBySource(tests, sources, "Look.*"), "Look.Skins:Look.Styles");
    EXPECT_EQ(SelectBySource(tests, sources, "-*.Skins"), "Look.Styles:Bars.Dock:Fixture.FromHeader");
    // Tree.* passes the user filter, but TreeTest.cpp is not a named source, so nothing is kept
    // and the result is empty.
    EXPECT_EQ(SelectBySource(tests, sources, "Tree.*"), "");
    EXPECT_EQ(SelectBySource(tests, {"tests/platform/widgets/Missing.cpp"}, "*"), "");
}
