/*
 * Checks the suite text table: each text up to DialogCancel must be non-empty and unlike every
 * other one, two texts are pinned exactly, and arguments are filled in a single pass.
 */
#include "platform/gui/SuiteTexts.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace gui;

TEST(SuiteTexts, EveryTextIsThereOnce)
{
    QSet<QString> seen;
    // The loop casts every int from 0 to DialogCancel to the enum, so it relies on the values
    // being dense and DialogCancel being the last one.
    for (int i = 0; i <= int(TSuiteText::DialogCancel); ++i) {
        const QString text = SuiteText(TSuiteText(i));
        EXPECT_FALSE(text.isEmpty()) << i;
        EXPECT_FALSE(seen.contains(text)) << i << " repeats " << text.toStdString();
        seen.insert(text);
    }
    EXPECT_EQ(SuiteText(TSuiteText::GroupByBox), QStringLiteral("拖动列标题至此，按该列分组"));
    EXPECT_EQ(SuiteText(TSuiteText::ExportExcelFilter), QStringLiteral("Excel文件"));
}

TEST(SuiteTexts, ArgumentsAreFilledOnce)
{
    EXPECT_EQ(SuiteText(TSuiteText::ExportDone, QStringLiteral("/tmp/a.xlsx")),
              QStringLiteral("已导出到文件：/tmp/a.xlsx"));
    // An argument holding "%2" is not filled again.
    EXPECT_EQ(SuiteText(TSuiteText::ExportFailed, QStringLiteral("a%2.txt"), QStringLiteral("磁盘已满")),
              QStringLiteral("导出到文件 a%2.txt 失败：磁盘已满"));
}
