#include "tests/support/TestSelection.h"

#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#ifdef OZY_TEST_GUI
#include <QApplication>

#include "platform/rtl/ui/ModalSeam.h"
#include "platform/rtl/ui/Translations.h"
#include "tests/support/widgets/WidgetTestSupport.h"
#endif

#include <cstdio>
#include <cstring>

namespace {

// Takes --ozy_sources=<path>,<path> out of the arguments; "" when it is not there.
std::string TakeSourcesArgument(int& argc, char** argv)
{
    static const char kFlag[] = "--ozy_sources=";
    std::string sources;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0)
            sources = argv[i] + sizeof kFlag - 1;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return sources;
}

// Narrows the run to the tests of the named sources (a merged program's CTest entry).
bool SelectSources(const std::string& list)
{
    std::vector<testsupport::TestName> tests;
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit->total_test_suite_count(); ++s) {
        const ::testing::TestSuite* suite = unit->GetTestSuite(s);
        for (int t = 0; t < suite->total_test_count(); ++t) {
            const ::testing::TestInfo* info = suite->GetTestInfo(t);
            tests.push_back({info->test_suite_name(), info->name(), info->file()});
        }
    }
    const std::string filter =
        testsupport::SelectBySource(tests, testsupport::SplitSources(list), GTEST_FLAG_GET(filter));
    if (filter.empty()) {
        std::fprintf(stderr, "no test of this program is defined in %s\n", list.c_str());
        return false;
    }
    GTEST_FLAG_SET(filter, filter);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    rtl::PinLocalTimeZone(); // as the programs do: no zone-file check on every conversion
    ::testing::InitGoogleTest(&argc, argv);
    const std::string sources = TakeSourcesArgument(argc, argv);
    if (!sources.empty() && !SelectSources(sources))
        return 1;
#ifdef OZY_TEST_GUI
    testsupport::UseOffscreenPlatform();
    QApplication app(argc, argv);
    // A modal window that no test answered is refused, never shown.
    rtl::ModalSeam::SetUnattended(true);
    // Qt's own texts in Chinese, as the program shows them.
    rtl::LoadQtTranslations(&app);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
