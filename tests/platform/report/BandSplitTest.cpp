// Bands taller than a page continue on the next pages.
#include "tests/platform/report/ReportFixture.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace report;
using reportfix::FindText;
using reportfix::MakeItems;
using reportfix::Render;

// The first row's name is a memo of 300 lines, far taller than one page. It must continue across
// pages between the header and footer, followed by the second row.
TEST(ReportBandSplit, AStretchedTextLongerThanAPageBreaksAcrossPages)
{
    auto items = MakeItems(2);
    QString memo;
    // Each line carries its index padded to three digits, so every line is distinct and the order
    // can be checked: i = 7 gives 第007行病程记录。.
    for (int i = 0; i < 300; ++i)
        memo += QStringLiteral("第%1行病程记录。").arg(i, 3, 10, QLatin1Char('0'));
    // Edit and Post write the memo into the first record only.
    items->First();
    items->Edit();
    items->FieldByName(QStringLiteral("Name"))->SetAsString(memo);
    items->Post();
    // Body of each page: 297 - 10 - 10 margins, 8 mm header, 8 mm footer: from 18 to 279 mm.
    const auto r = Render(QStringLiteral(R"X(<report version="1">
        <pageHeader height="8"><text x="0" y="0" width="60" height="8">页眉</text></pageHeader>
        <data name="M" dataset="Items" height="6">
          <row><text x="0" y="0" width="40" height="6" wrap="true" stretch="content">[Items."Name"]</text>
               <text x="40" y="0" width="20" height="6" frame="all" stretch="band">[Items."ID"]</text></row>
        </data>
        <pageFooter height="8"><text x="0" y="0" width="60" height="8">第[Page]页</text></pageFooter></report>)X"),
                          {{QStringLiteral("Items"), items.get()}});
    ASSERT_GE(r.PageCount(), 3);
    QString joined;
    for (int p = 0; p < r.PageCount(); ++p) {
        const TPreparedPage& page = r.Pages[std::size_t(p)];
        ASSERT_NE(FindText(page, QStringLiteral("页眉")), nullptr) << "page " << p + 1;
        ASSERT_NE(FindText(page, QStringLiteral("第%1页").arg(p + 1)), nullptr) << "page " << p + 1;
        for (const TPrimitive& item : page.Items) {
            // Texts starting left of 40 mm are the memo column, minus the header and the 第N页
            // footer. Removing the wrap newlines lets the joined pieces be compared with the memo
            // itself.
            if (item.Kind == TPrimitiveKind::Text && item.Bounds.left() < 40 + 1e-6 &&
                item.Text != QStringLiteral("页眉") && !item.Text.endsWith(QStringLiteral("页")))
                joined += QString(item.Text).remove(QLatin1Char('\n'));
            if (item.Kind == TPrimitiveKind::Text && item.Text.contains(QStringLiteral("病程"))) {
                // Nothing runs into the page header or footer.
                EXPECT_GE(item.Bounds.top(), 18 - 1e-6) << "page " << p + 1;
                EXPECT_LE(item.Bounds.bottom(), 279 + 1e-6) << "page " << p + 1;
            }
            if (item.Kind == TPrimitiveKind::Rect) {
                EXPECT_GE(item.Bounds.top(), 18 - 1e-6) << "page " << p + 1;
                EXPECT_LE(item.Bounds.bottom(), 279 + 1e-6) << "page " << p + 1;
            }
        }
    }
    // Every line of the memo printed once, in order; the second row follows its end.
    EXPECT_EQ(joined.left(memo.size()), memo);
    // The second row comes after the memo ends, so it prints on the last page below the memo's
    // last piece.
    const TPreparedPage& last = r.Pages.back();
    const TPrimitive* second = FindText(last, QStringLiteral("项目2"));
    ASSERT_NE(second, nullptr);
    for (const TPrimitive& item : last.Items) {
        if (item.Kind == TPrimitiveKind::Text && item.Text.contains(QStringLiteral("病程"))) {
            EXPECT_LE(item.Bounds.bottom(), second->Bounds.top() + 1e-6);
        }
    }
    // The framed cell of the first row is cut into one rectangle per page.
    int cells = 0, memoPages = 0;
    // Each page's framed rectangles are counted, along with the pages that hold part of the memo.
    for (const TPreparedPage& page : r.Pages) {
        bool memoHere = false;
        for (const TPrimitive& item : page.Items) {
            cells += item.Kind == TPrimitiveKind::Rect ? 1 : 0;
            memoHere =
                memoHere || (item.Kind == TPrimitiveKind::Text && item.Text.contains(QStringLiteral("病程")));
        }
        memoPages += memoHere ? 1 : 0;
    }
    EXPECT_EQ(memoPages, r.PageCount());
    // The ID cell stretches to the band, so it is cut once per memo page. The second row adds one
    // more.
    EXPECT_EQ(cells, memoPages + 1); // plus the second row's own cell
}

// The band is 400 mm tall and holds a 300 mm picture, which cannot be split. Render must stop with
// an error rather than keep starting new pages.
TEST(ReportBandSplit, APartTallerThanAPageIsAnErrorNotALoop)
{
    // A tiny PNG, embedded below as base64.
    QImage big(10, 10, QImage::Format_RGB32);
    big.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    try {
        auto items = MakeItems(2);
        Render(QStringLiteral(R"X(<report version="1"><data name="Cover" dataset="Items" height="400">
                 <row><picture x="0" y="0" width="100" height="300">%1</picture></row></data></report>)X")
                   .arg(QString::fromLatin1(png.toBase64())),
               {{QStringLiteral("Items"), items.get()}});
        // Reached only if Render returned without throwing.
        ADD_FAILURE() << "no error";
    } catch (const EReportError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("band Cover")) &&
                    e.Message().contains(QStringLiteral("cannot be split across pages")))
            << e.Message().toStdString();
    }
}
