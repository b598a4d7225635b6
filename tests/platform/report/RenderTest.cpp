// Rendering templates into prepared pages: bands, pagination, groups, expressions,
// aggregates and the errors of bad templates.
#include "tests/platform/report/ReportFixture.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace report;
using reportfix::FindText;
using reportfix::MakeItems;
using reportfix::Render;
using reportfix::Texts;

namespace {

// head goes into %1 and bands into %2, so variables and data sets always come before the bands
// inside a version-1 report element.
QString Wrap(const QString& bands, const QString& head = QString())
{
    return QStringLiteral("<report version=\"1\">%1%2</report>").arg(head, bands);
}

} // namespace

// The tops trace the layout. The top margin is 10, so the 20 mm title puts the header at 30 and
// the first row at 38, and the third row sits at 38 + 2 × 6 = 50. Every text top also carries the
// same 0.3 offset.
TEST(ReportRender, TitleHeaderThreeRowsAndFooterGiveOnePage)
{
    auto items = MakeItems(3);
    const auto r = Render(Wrap(QStringLiteral(R"X(
        <reportTitle height="20"><text x="0" y="0" width="190" height="10" align="center">收费明细</text></reportTitle>
        <pageHeader height="8"><text x="0" y="0" width="40" height="8">名称</text></pageHeader>
        <data name="Master" dataset="Items" height="6">
          <row><text x="0" y="0" width="40" height="6">[Items."Name"]</text>
               <text x="40" y="0" width="30" height="6" align="right">[Items."Amount"]</text></row>
        </data>
        <pageFooter height="10"><text x="0" y="2" width="190" height="6">第[Page]页</text></pageFooter>)X")),
                          {{QStringLiteral("Items"), items.get()}});
    ASSERT_EQ(r.PageCount(), 1);
    EXPECT_EQ(Texts(r.Pages[0]),
              (QStringList{QStringLiteral("收费明细"), QStringLiteral("名称"), QStringLiteral("项目1"),
                           QStringLiteral("2.50"), QStringLiteral("项目2"), QStringLiteral("6.75"),
                           QStringLiteral("项目3"), QStringLiteral("3.25"), QStringLiteral("第1页")}));
    // Title at the top margin, the page header under it, rows one after another, the page
    // footer against the bottom margin.
    const auto& page = r.Pages[0];
    EXPECT_DOUBLE_EQ(FindText(page, QStringLiteral("收费明细"))->Bounds.top(), 10 + 0.3);
    EXPECT_DOUBLE_EQ(FindText(page, QStringLiteral("名称"))->Bounds.top(), 30 + 0.3);
    EXPECT_DOUBLE_EQ(FindText(page, QStringLiteral("项目1"))->Bounds.top(), 38 + 0.3);
    EXPECT_DOUBLE_EQ(FindText(page, QStringLiteral("项目3"))->Bounds.top(), 50 + 0.3);
    // Footer top: paper height 297 − bottom margin 10 − footer height 10 + the text's y of 2, plus
    // the same 0.3 offset.
    EXPECT_DOUBLE_EQ(FindText(page, QStringLiteral("第1页"))->Bounds.top(), 297 - 10 - 10 + 2 + 0.3);
    EXPECT_EQ(FindText(page, QStringLiteral("收费明细"))->Align, int(Qt::AlignHCenter));
    EXPECT_EQ(FindText(page, QStringLiteral("2.50"))->Align, int(Qt::AlignRight));
    // A text's Font is an index into the report's font table, and a text without its own font gets
    // the default family.
    EXPECT_EQ(r.Fonts.at(std::size_t(FindText(page, QStringLiteral("名称"))->Font)).Family,
              QStringLiteral("宋体"));
}

TEST(ReportRender, HundredRowsBreakPagesWithHeaderAndFooterOnEach)
{
    auto items = MakeItems(100);
    // Body: 297 - 2 * 10 margins - 10 header - 10 footer = 257 mm, 32 rows of 8 mm a page.
    const auto r = Render(Wrap(QStringLiteral(R"X(
        <pageHeader height="10"><text x="0" y="0" width="100" height="8">表头</text></pageHeader>
        <data name="Master" dataset="Items" height="8">
          <row><text x="0" y="0" width="40" height="8">[Items."ID"]</text></row>
        </data>
        <pageFooter height="10"><text x="0" y="0" width="100" height="8">第[Page]页 共[TotalPages]页</text></pageFooter>)X")),
                          {{QStringLiteral("Items"), items.get()}});
    // 100 rows at 32 a page make 32 + 32 + 32 + 4, which is four pages.
    ASSERT_EQ(r.PageCount(), 4);
    QStringList rows;
    for (int p = 0; p < r.PageCount(); ++p) {
        const QStringList texts = Texts(r.Pages[std::size_t(p)]);
        // At least the header and footer texts must be present, so the mid() call below never gets
        // a negative length.
        ASSERT_GE(texts.size(), 2);
        EXPECT_EQ(texts.front(), QStringLiteral("表头")) << "page " << p + 1;
        EXPECT_EQ(texts.back(), QStringLiteral("第%1页 共4页").arg(p + 1));
        // Every text except the footer must end above 277 mm, the top of the footer band, so no
        // row spills into it.
        for (const TPrimitive& item : r.Pages[std::size_t(p)].Items)
            if (item.Kind == TPrimitiveKind::Text && item.Text != texts.back()) {
                EXPECT_LE(item.Bounds.bottom(), 297 - 10 - 10) << item.Text.toStdString();
            }
        // Dropping the first and last text (header and footer) leaves the row IDs. Together they
        // must read 1 to 100 with no row lost or repeated at a page break.
        rows << texts.mid(1, texts.size() - 2);
    }
    QStringList expected;
    for (int i = 1; i <= 100; ++i)
        expected << QString::number(i);
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(Texts(r.Pages[0]).size(), 32 + 2);
    // The last page holds the 100 − 96 = 4 remaining rows.
    EXPECT_EQ(Texts(r.Pages[3]).size(), 4 + 2);
}

TEST(ReportRender, GroupsBreakOnTheConditionWithFooterSums)
{
    // Dept is D((i − 1) / 4 + 1), so rows 1–4, 5–8 and 9–10 form three groups.
    auto items = MakeItems(10, 4); // D1: 1-4, D2: 5-8, D3: 9-10
    const auto r = Render(Wrap(QStringLiteral(R"X(
        <data name="Master" dataset="Items" height="6">
          <group condition='Items."Dept"'>
            <header height="6"><text x="0" y="0" width="40" height="6">[Items."Dept"]</text></header>
            <footer height="6"><text x="0" y="0" width="80" height="6" format="number" picture="0.00">小计 [SUM(Items."Amount")] [COUNT(Master)]行</text></footer>
          </group>
          <row><text x="0" y="0" width="40" height="6">[Items."ID"]</text></row>
          <footer height="6"><text x="0" y="0" width="80" height="6">合计 [SUM(Items."Amount")]</text></footer>
        </data>)X")),
                          {{QStringLiteral("Items"), items.get()}});
    // Worked for D1: 1.25×2 + 2.25×3 + 3.25×1 + 4.25×2 = 2.50 + 6.75 + 3.25 + 8.50 = 21.00. D2
    // gives 61.25 and D3 gives 29.75, so the grand total is 112.00. The footer text's number
    // format with picture 0.00 applies to each expression in it, so COUNT prints as 4.00.
    // COUNT(Master) restarts for each group.
    ASSERT_EQ(r.PageCount(), 1);
    // Amount of row i is (i + 0.25) * (i mod 3 + 1).
    EXPECT_EQ(Texts(r.Pages[0]),
              (QStringList{"D1", "1", "2", "3", "4", "小计 21.00 4.00行", "D2", "5", "6", "7", "8",
                           "小计 61.25 4.00行", "D3", "9", "10", "小计 29.75 2.00行", "合计 112.00"}));
}

TEST(ReportRender, ExpressionsAndDisplayFormats)
{
    struct Case
    {
        const char* text;
        const char* format;
        const char* picture;
        const char* expected;
    };
    // Row 1 has Qty 1 % 3 + 1 = 2 and Price 1.25, so Price × 2 = 2.50, Qty + 1 = 3 and RMB(2.50)
    // is two yuan five jiao. Line is 1 on the first row. Who comes from the render's variables,
    // and Ward from the template's variable default, which is itself a quoted expression. The last
    // case shows that a ] inside a quoted string does not close the expression.
    const Case cases[] = {
        {R"([Items."Name"])", "none", "", "项目1"},
        {R"([Items."Amount"])", "none", "", "2.50"}, // the field's own display text
        {R"([Items."Price" * 2])", "number", "#,##0.00", "2.50"},
        {"[1234567.891]", "number", "#,##0.00", "1,234,567.89"},
        {R"([Items."Amount"])", "currency", "0.000", "2.500"},
        {"[EncodeDate(2026, 12, 14)]", "datetime", "yyyy-mm-dd", "2026-12-14"},
        {"[UpperCase('abc')]-[IntToStr(Line)]", "none", "", "ABC-1"},
        {R"(No. [[[Items."ID"]]])", "none", "", "No. [1]"},
        {"[Who]/[Ward]", "none", "", "张三/3病区"},
        {R"([FormatFloat('0.0', Items."Qty")])", "none", "", "2.0"},
        {R"([Items."Qty" + 1] 件)", "none", "", "3 件"},
        {R"([RMB(Items."Amount")])", "none", "", "贰元伍角"},
        {"[Page]/[TotalPages]", "none", "", "1/1"},
        {R"(['x]y'])", "none", "", "x]y"},
    };
    auto items = MakeItems(1);
    for (const Case& c : cases) {
        // The expression becomes element text of the template XML, so <, & and quotes are escaped
        // and the XML reader turns them back.
        const QString text = QString::fromUtf8(c.text).toHtmlEscaped();
        const QString xml = Wrap(
            QStringLiteral(R"(<data name="M" dataset="Items" height="6"><row>)"
                           R"(<text x="0" y="0" width="100" height="6" format="%1" picture="%2">%3</text>)"
                           "</row></data>")
                .arg(QLatin1String(c.format), QLatin1String(c.picture), text),
            QStringLiteral(R"(<variable name="Ward" default="'3病区'"/>)"));
        // Catching rtl::Exception reports the failing case and lets the loop try the remaining
        // ones.
        try {
            const auto r = Render(xml, {{QStringLiteral("Items"), items.get()}},
                                  {{QStringLiteral("Who"), QStringLiteral("张三")}});
            EXPECT_EQ(Texts(r.Pages.at(0)), QStringList{QString::fromUtf8(c.expected)}) << c.text;
        } catch (const rtl::Exception& e) {
            ADD_FAILURE() << c.text << ": " << e.Message().toStdString();
        }
    }
}

// Money is kept with four decimals; on paper it shows its field's picture, two decimals without
// one, and so does an amount worked out in an expression. A text's own format wins.
TEST(ReportRender, AmountsShowTheirFieldsDisplayFormat)
{
    struct Case
    {
        const char* text;
        const char* format;
        const char* picture;
        const char* expected;
    };
    // Worked values: 781.5575 with no format shows two decimals, 781.56, and with the currency
    // picture 0.000 shows 781.558. Paid, 1580.9735, uses its field's DisplayFormat unless the text
    // sets number 0.0, which gives 1581.0. The expression 781.5575 − 0 − 1 = 780.5575 shows
    // 780.56. Qty is a float field, not money, so it keeps 0.125.
    const Case cases[] = {
        {R"([Fee."SumPrice"])", "none", "", "781.56"},
        {R"([Fee."Paid"])", "none", "", "1,580.97元"},
        {R"(退现金 [Fee."Refund"])", "none", "", "退现金 0.00"},
        {R"([Fee."SumPrice"])", "currency", "0.000", "781.558"},
        {R"([Fee."Paid"])", "number", "0.0", "1581.0"},
        {R"([Fee."SumPrice" - Fee."Refund" - 1])", "none", "", "780.56"},
        {R"([SUM(Fee."SumPrice")])", "none", "", "781.56"},
        {R"([Fee."Qty"])", "none", "", "0.125"},
    };
    auto fee = std::make_unique<da::TDADataTable>();
    // AddField returns the new field, so each of the three money fields gets a decimal scale of 4
    // in the same statement.
    for (const char* name : {"SumPrice", "Paid", "Refund"})
        fee->AddField(QLatin1String(name), da::TDADataType::datCurrency)->SetDecimalScale(4);
    // Only Paid has a DisplayFormat attribute. The other money fields fall back to two decimals.
    fee->FieldByName(QStringLiteral("Paid"))
        ->CustomAttributes()
        .SetValues(QStringLiteral("Properties.DisplayFormat"), QStringLiteral("#,##0.00元"));
    fee->AddField(QStringLiteral("Qty"), da::TDADataType::datFloat);
    fee->Open();
    fee->Append();
    fee->FieldByName(QStringLiteral("SumPrice"))
        ->SetAsCurrency(rtl::Currency::Parse(QStringLiteral("781.5575")));
    fee->FieldByName(QStringLiteral("Paid"))
        ->SetAsCurrency(rtl::Currency::Parse(QStringLiteral("1580.9735")));
    // Refund gets a default-constructed Currency, which the third case expects to print as 0.00.
    fee->FieldByName(QStringLiteral("Refund"))->SetAsCurrency(rtl::Currency());
    fee->FieldByName(QStringLiteral("Qty"))->SetAsFloat(0.125);
    fee->Post();
    for (const Case& c : cases) {
        const QString xml = Wrap(
            QStringLiteral(R"(<data name="M" dataset="Fee" height="6"><row>)"
                           R"(<text x="0" y="0" width="100" height="6" format="%1" picture="%2">%3</text>)"
                           "</row></data>")
                .arg(QLatin1String(c.format), QLatin1String(c.picture),
                     QString::fromUtf8(c.text).toHtmlEscaped()));
        try {
            const auto r = Render(xml, {{QStringLiteral("Fee"), fee.get()}});
            EXPECT_EQ(Texts(r.Pages.at(0)), QStringList{QString::fromUtf8(c.expected)}) << c.text;
        } catch (const rtl::Exception& e) {
            ADD_FAILURE() << c.text << ": " << e.Message().toStdString();
        }
    }
}

TEST(ReportRender, RmbOfTheReportSumInTheSummary)
{
    // The summary's aggregate runs over every row of the data band: 2.50 + 6.75 + 3.25 = 12.50.
    auto items = MakeItems(3); // 2.50 + 6.75 + 3.25
    const auto r = Render(Wrap(QStringLiteral(R"X(
        <data name="Master" dataset="Items" height="6"><row><text x="0" y="0" width="40" height="6">[Items."ID"]</text></row></data>
        <reportSummary height="8"><text x="0" y="0" width="150" height="8">合计：[SUM(Items."Amount")] 大写：[RMB(SUM(Items."Amount"))]</text></reportSummary>)X")),
                          {{QStringLiteral("Items"), items.get()}});
    EXPECT_EQ(Texts(r.Pages.at(0)).last(), QStringLiteral("合计：12.50 大写：壹拾贰元伍角"));
}

// The lines are linked to the orders by link ID=OrderID and posted out of order (2, 1, 2, 1), yet
// each order prints only its own lines in the order they were posted. Order 3 has no lines, and no
// detail footer follows it.
TEST(ReportRender, DetailRowsFollowTheirMasterRow)
{
    auto orders = std::make_unique<da::TDADataTable>();
    orders->AddField(QStringLiteral("ID"), da::TDADataType::datInteger);
    orders->Open();
    auto lines = std::make_unique<da::TDADataTable>();
    lines->AddField(QStringLiteral("OrderID"), da::TDADataType::datInteger);
    lines->AddField(QStringLiteral("Text"), da::TDADataType::datWideString, 20);
    lines->Open();
    for (int id : {1, 2, 3}) {
        orders->Append();
        orders->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        orders->Post();
    }
    // The structured binding runs over a braced list of pairs, so each element gives the order ID
    // and the line text.
    for (auto [id, text] : {std::pair{2, "b1"}, {1, "a1"}, {2, "b2"}, {1, "a2"}}) {
        lines->Append();
        lines->FieldByName(QStringLiteral("OrderID"))->SetAsInteger(id);
        lines->FieldByName(QStringLiteral("Text"))->SetAsString(QString::fromLatin1(text));
        lines->Post();
    }
    // The templates name tables Orders and OrderLines, but the tables are handed over by the data
    // set names O and L.
    const auto r =
        Render(Wrap(QStringLiteral(R"X(
        <data name="Orders" dataset="O" height="6">
          <row><text x="0" y="0" width="40" height="6">单[O."ID"]</text></row>
          <data name="Lines" dataset="L" height="5">
            <row><text x="10" y="0" width="40" height="5">[L."Text"]</text></row>
            <footer height="5"><text x="10" y="0" width="40" height="5">[COUNT(Lines)]条</text></footer>
          </data>
        </data>)X"),
                    QStringLiteral(R"(<dataset name="O" table="Orders"/>)"
                                   R"(<dataset name="L" table="OrderLines" master="O" link="ID=OrderID"/>)")),
               {{QStringLiteral("O"), orders.get()}, {QStringLiteral("L"), lines.get()}});
    EXPECT_EQ(Texts(r.Pages.at(0)), (QStringList{"单1", "a1", "a2", "2条", "单2", "b1", "b2", "2条", "单3"}));
}

TEST(ReportRender, StretchedTextGrowsItsBandAndPushesTheNextRow)
{
    auto items = MakeItems(2);
    // First, Edit and Post change row 1 in place, giving it a 60-character name that cannot fit in
    // a 30 mm cell.
    items->First();
    items->Edit();
    items->FieldByName(QStringLiteral("Name"))->SetAsString(QString(60, QChar(0x836F))); // 60 × 药
    items->Post();
    const auto r = Render(Wrap(QStringLiteral(R"X(
        <data name="M" dataset="Items" height="6">
          <row><text x="0" y="0" width="30" height="6" wrap="true" stretch="content">[Items."Name"]</text>
               <text x="30" y="0" width="20" height="6" frame="all" stretch="band">[Items."ID"]</text></row>
        </data>)X")),
                          {{QStringLiteral("Items"), items.get()}});
    const auto& page = r.Pages.at(0);
    const TPrimitive* wrapped = nullptr;
    for (const TPrimitive& p : page.Items)
        if (p.Kind == TPrimitiveKind::Text && p.Text.startsWith(QChar(0x836F)))
            wrapped = &p;
    ASSERT_NE(wrapped, nullptr);
    // The line count is the number of line breaks plus one, and the name needs more than three
    // lines.
    const int lineCount = int(wrapped->Text.count(QLatin1Char('\n'))) + 1;
    EXPECT_GT(lineCount, 3);
    // Wrapping only inserts line breaks: once they are removed, all 60 characters are still there
    // in order.
    EXPECT_EQ(QString(wrapped->Text).remove(QLatin1Char('\n')), QString(60, QChar(0x836F)));
    // Band height is the line count × LineHeight + 0.6. Row 2's ID text then starts at top margin
    // 10 + band height + the 0.3 text offset.
    const double bandHeight = lineCount * wrapped->LineHeight + 0.6;
    EXPECT_NEAR(FindText(page, QStringLiteral("2"))->Bounds.top(), 10 + bandHeight + 0.3, 1e-6);
    // The framed cell of the first row is as tall as the grown band.
    bool found = false;
    // The only rectangle with its top at 10 mm is the frame of the first ID cell; stretch="band"
    // makes it as tall as the grown band.
    for (const TPrimitive& p : page.Items)
        if (p.Kind == TPrimitiveKind::Rect && std::abs(p.Bounds.top() - 10) < 1e-6) {
            EXPECT_NEAR(p.Bounds.height(), bandHeight, 1e-6);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST(ReportRender, PicturesLinesAndBarcodesBecomePrimitives)
{
    // A 4×2 PNG is built in memory and embedded as base64 text in the picture element.
    QImage logo(4, 2, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    auto items = MakeItems(1);
    const auto r = Render(Wrap(QStringLiteral(R"X(
        <reportTitle height="40">
          <picture x="0" y="0" width="20" height="10">%1</picture>
          <line x1="0" y1="12" x2="190" y2="12" width="0.5"/>
          <barcode type="code128" x="0" y="14" width="60" height="10">NO[Items."ID"]</barcode>
          <barcode type="qr" x="100" y="14" width="30" height="20">[Items."Name"]</barcode>
        </reportTitle>)X")
                                   .arg(QString::fromLatin1(png.toBase64()))),
                          {{QStringLiteral("Items"), items.get()}});
    const auto& page = r.Pages.at(0);
    int images = 0, lines = 0, code128Bars = 0, qrModules = 0;
    for (const TPrimitive& p : page.Items) {
        if (p.Kind == TPrimitiveKind::Image) {
            ++images;
            // The picture is at 0,0 in the title, so on the page it sits at the 10 mm left and top
            // margins.
            EXPECT_EQ(p.Bounds, QRectF(10, 10, 20, 10));
        } else if (p.Kind == TPrimitiveKind::Line) {
            ++lines;
        } else if (p.Kind == TPrimitiveKind::Rect) {
            // The barcode boxes are shifted by the same margins: code128 moves from (0,14) to
            // (10,24) and the QR code from (100,14) to (110,24). Every bar or module must lie
            // inside one of them.
            const QRectF code128(10, 24, 60, 10), qr(110, 24, 30, 20);
            if (code128.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(p.Bounds))
                ++code128Bars;
            else if (qr.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(p.Bounds))
                ++qrModules;
            else
                ADD_FAILURE() << "a bar outside its box";
        }
    }
    EXPECT_EQ(images, 1);
    // Image bytes are stored once in the report's image table, and the primitive refers to them.
    ASSERT_EQ(r.Images.size(), 1u);
    EXPECT_EQ(QImage::fromData(r.Images[0]).size(), QSize(4, 2));
    EXPECT_EQ(lines, 1);
    // These are only lower bounds, because the exact number of bars and modules depends on the
    // encoding.
    EXPECT_GT(code128Bars, 10);
    EXPECT_GT(qrModules, 50);
}

// Each body is wrapped in a bare report element. Each case must throw EReportError whose message
// starts with the template name given by Render and contains the object, band and line.
TEST(ReportRender, BadTemplatesFailNamingThePlace)
{
    struct Case
    {
        const char* body;
        const char* expected; // in the message, after "template test.fr3"
    };
    const Case cases[] = {
        {R"(<data name="M" dataset="Items"><row><text name="Memo1">[Items."Nope"]</text></row></data>)",
         R"(Memo1 on band M (line 1): expression Items."Nope": unknown field Items."Nope")"},
        {R"(<data name="M" dataset="Items"><row><text name="Memo1">[Other."ID"]</text></row></data>)",
         "unknown data set Other"},
        {R"(<reportTitle><text name="Memo2">[NoSuchFunction(1)]</text></reportTitle>)",
         "Memo2 on band reportTitle (line 1): expression NoSuchFunction(1)"},
        {R"(<reportTitle><text name="Memo3">[1 div 0]</text></reportTitle>)", "Memo3 on band reportTitle"},
        {R"(<reportTitle><text name="Memo4">[Items."ID"</text></reportTitle>)", "an unclosed ["},
        {R"(<reportTitle><text>)", "line 1, column"},
        {R"(<reportTitle><txt/></reportTitle>)", "unknown object <txt> on band reportTitle"},
        {R"(<reportTitle><text colour="#000000"/></reportTitle>)", "unknown attribute \"colour\" on <text>"},
        {R"(<reportTitle><text x="ten"/></reportTitle>)", "attribute \"x\" is not a number"},
        {R"(<reportTitle><picture name="Logo" file="missing.png"/></reportTitle>)",
         "picture Logo cannot be read from missing.png"},
        {R"(<data name="M" dataset="Nowhere"/>)", "data band M (line 1): data set Nowhere is not given"},
        {R"(<reportTitle><barcode name="B1">[Items."Name"]</barcode></reportTitle>)",
         "B1 on band reportTitle"},
        {R"(<data name="M" dataset="Items"/><reportSummary><text>[SUM(SUM(Items."ID"))]</text></reportSummary>)",
         "an aggregate inside an aggregate"},
        {R"(<reportSummary><text>[SUM(1)]</text></reportSummary>)",
         "SUM needs a data band and the template has none"},
        // Statements smuggled into an expression run out of steps instead of hanging the server.
        {R"(<reportTitle><text name="Loop">[1; while True do Result := 2; end; function X: Integer; begin Result := 1]</text></reportTitle>)",
         "Script stopped: step limit reached"},
        {R"(<reportTitle><text name="Big">[DupeString('x', 2000000)]</text></reportTitle>)",
         "Big on band reportTitle (line 1): a text of 2000000 characters"},
        // Expressions are pure: no file is read or written from a template.
        {R"(<reportTitle><text name="Peek">[TStringList.Create.LoadFromFile('/etc/hostname')]</text></reportTitle>)",
         "Peek on band reportTitle (line 1)"},
        {R"(<reportTitle><text name="Drop">[1; TStringList.Create.SaveToFile('/tmp/ozy-report-drop.txt'); Result := 2]</text></reportTitle>)",
         "Drop on band reportTitle (line 1)"},
    };
    auto items = MakeItems(1);
    for (const Case& c : cases) {
        const QString xml =
            QStringLiteral("<report>") + QString::fromUtf8(c.body) + QStringLiteral("</report>");
        // Reaching ADD_FAILURE means the template was accepted. An exception of another type
        // leaves the loop and fails the test.
        try {
            Render(xml, {{QStringLiteral("Items"), items.get()}});
            ADD_FAILURE() << "no error for " << c.body;
        } catch (const EReportError& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("template test.fr3")))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.expected)))
                << c.body << "\n  gave: " << e.Message().toStdString();
        }
    }
}

TEST(ReportRender, TemplateDefaultsAndPageSetup)
{
    // An empty report gets A4 210×297, a 10 mm left margin and the default family. The size is 13
    // × 72 / 96 = 9.75 pt.
    const TReportTemplate t = ReadTemplate("<report/>", QStringLiteral("empty.fr3"));
    EXPECT_EQ(t.Page.PaperWidth(), 210);
    EXPECT_EQ(t.Page.PaperHeight(), 297);
    EXPECT_EQ(t.Page.LeftMargin, 10);
    EXPECT_EQ(t.DefaultFont.Family, QStringLiteral("宋体"));
    EXPECT_DOUBLE_EQ(t.DefaultFont.SizePt, 13 * 72.0 / 96.0);
    // A5 in landscape swaps to 210 wide by 148 high. The template's font is inherited by the title
    // text that has none of its own.
    const TReportTemplate l = ReadTemplate(
        R"(<report><page paper="A5" orientation="landscape" left="5"/><font family="黑体" size="12pt"/>)"
        R"(<dataset name="Fee" table="Fee_Items" where="InvoiceID = :InvoiceID"/>)"
        R"(<reportTitle height="10"><text>x</text></reportTitle></report>)",
        QStringLiteral("a5.fr3"));
    EXPECT_EQ(l.Page.PaperWidth(), 210);
    EXPECT_EQ(l.Page.PaperHeight(), 148);
    EXPECT_EQ(l.Page.LeftMargin, 5);
    EXPECT_EQ(l.ReportTitle->Objects.at(0).Font.Family, QStringLiteral("黑体"));
    ASSERT_EQ(l.DataSets.size(), 1u);
    EXPECT_EQ(l.DataSets[0].Where, QStringLiteral("InvoiceID = :InvoiceID"));
    // The render works with no data sets given, even though Fee is declared.
    const TPreparedReport r = RenderReport(l, {});
    ASSERT_EQ(r.PageCount(), 1);
    EXPECT_EQ(r.Pages[0].Width, 210);
    EXPECT_EQ(r.Pages[0].Height, 148);
}
