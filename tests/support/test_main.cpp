#include <gtest/gtest.h>

#include <QCoreApplication>
#ifdef OZY_TEST_GUI
#include <QApplication>

#include "platform/rtl/ui/ModalSeam.h"
#include "platform/rtl/ui/Translations.h"
#include "tests/support/widgets/WidgetTestSupport.h"
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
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
