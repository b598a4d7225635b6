/*
 * Builds a two-level grouped QStandardItemModel shaped like a grid grouped by two columns, wraps
 * it in TItemModelExportSource, and checks what each exporter writes from it. The source flattens
 * the tree depth first into group, data and footer rows, each with a level, texts and edit values.
 * The spreadsheet test runs the external unzip tool on the .xlsx and searches the sheet, shared
 * strings, styles and workbook XML as plain text. The text, HTML and XML tests read their files
 * back. The last test checks how formats follow file extensions, and that writing into a directory
 * that does not exist throws EGridExportError.
 */
#include "platform/gui/GridExport.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace gui;

namespace {

// A cell whose edit value differs from its text, as a grid cell with a display format.
class ValueItem : public QStandardItem
{
public:
    // Keeps a second value apart from the item's text.
    ValueItem(const QString& text, QVariant value) : QStandardItem(text), m_value(std::move(value)) {}
    QVariant data(int role) const override
    {
        // Only EditRole gets the kept value. DisplayRole still gives the text, so "1,200.00"
        // displays while the value is a currency.
        return role == Qt::EditRole ? m_value : QStandardItem::data(role);
    }

private:
    QVariant m_value;
};

// 科室 > 类别 > records, as a grid grouped by two columns gives them: group rows carry their
// summaries in the amount column.
std::unique_ptr<QStandardItemModel> GroupedTable()
{
    // Three columns: name, date and amount.
    auto model = std::make_unique<QStandardItemModel>(0, 3);
    model->setHorizontalHeaderLabels(
        {QStringLiteral("姓名"), QStringLiteral("日期"), QStringLiteral("金额")});
    // The amount header is right-aligned; the source must pass this on as the column's alignment.
    model->setHeaderData(2, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    // A record row has a plain name, a date shown as yyyy-MM-dd over a midnight QDateTime value,
    // and an amount shown as written over the Currency parsed from that same text.
    auto record = [](const char* name, QDate date, const char* amount) {
        QList<QStandardItem*> cells;
        cells << new QStandardItem(QString::fromUtf8(name));
        cells << new ValueItem(date.toString(QStringLiteral("yyyy-MM-dd")), QDateTime(date, QTime(0, 0)));
        cells << new ValueItem(QString::fromLatin1(amount),
                               rtl::VarFromCurrency(rtl::Currency::Parse(QString::fromLatin1(amount))));
        return cells;
    };
    // A group row has its text in the first cell, an empty middle cell, and its summary text in
    // the amount column. Children are appended under its first cell.
    auto group = [](const char* text, const char* sum) {
        return QList<QStandardItem*>{new QStandardItem(QString::fromUtf8(text)), new QStandardItem,
                                     new QStandardItem(QString::fromUtf8(sum))};
    };
    // 内科 holds the 门诊 group with two records. 外科 below holds one record directly, with no
    // second-level group. "<李四>" puts markup characters into every format.
    const QList<QStandardItem*> internal = group("科室: 内科", "合计 1,234.50");
    const QList<QStandardItem*> clinic = group("类别: 门诊", "合计 1,234.50");
    clinic[0]->appendRow(record("张三", QDate(2024, 3, 5), "1,200.00"));
    clinic[0]->appendRow(record("<李四>", QDate(2024, 3, 6), "34.50"));
    internal[0]->appendRow(clinic);
    model->appendRow(internal);
    const QList<QStandardItem*> surgery = group("科室: 外科", "合计 8.00");
    surgery[0]->appendRow(record("王五", QDate(2024, 3, 7), "8.00"));
    model->appendRow(surgery);
    return model;
}

// Streams one member of the archive to stdout with "unzip -p". If the process does not finish
// within 30 s, or never starts, the result is empty; callers then fail on an empty sheet.
QByteArray Unzip(const QString& archive, const QString& member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    if (!p.waitForFinished(30000))
        return {};
    return p.readAllStandardOutput();
}

// row number -> the attributes of its <row> element in the sheet.
QMap<int, QString> SheetRows(const QByteArray& sheet)
{
    QMap<int, QString> rows;
    // Captures the r attribute and the rest of the tag, so a line like <row r="3" outlineLevel="1"
    // hidden="1"> maps 3 to its remaining attributes. Only tags whose first attribute is r match.
    static const QRegularExpression re(QStringLiteral("<row r=\"(\\d+)\"([^>]*)>"));
    for (auto it = re.globalMatch(QString::fromUtf8(sheet)); it.hasNext();) {
        const auto m = it.next();
        rows.insert(m.captured(1).toInt(), m.captured(2));
    }
    return rows;
}

} // namespace

TEST(GridExport, ItemModelSourceWalksGroupsDepthFirst)
{
    auto model = GroupedTable();
    // Fatal mode stops the test at the first fault the tester finds in the model.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    TItemModelExportSource source(model.get(), QStringLiteral("收费明细"));
    // Six rows from the model plus this footer make seven.
    source.SetFooter({QStringLiteral("合计"), QString(), QStringLiteral("1,242.50")});
    ASSERT_EQ(source.RowCount(), 7);
    // A data row's level is one deeper than its group. 张三 sits under two groups and is level 2; 王五
    // sits under one and is level 1.
    const std::tuple<TExportRowKind, int, const char*> expected[] = {
        {TExportRowKind::Group, 0, "科室: 内科"}, {TExportRowKind::Group, 1, "类别: 门诊"},
        {TExportRowKind::Data, 2, "张三"},        {TExportRowKind::Data, 2, "<李四>"},
        {TExportRowKind::Group, 0, "科室: 外科"}, {TExportRowKind::Data, 1, "王五"},
        {TExportRowKind::Footer, 0, "合计"},
    };
    for (int r = 0; r < 7; ++r) {
        const TExportRow row = source.Row(r);
        EXPECT_EQ(row.Kind, std::get<0>(expected[r])) << r;
        EXPECT_EQ(row.Level, std::get<1>(expected[r])) << r;
        EXPECT_EQ(row.Texts.value(0), QString::fromUtf8(std::get<2>(expected[r]))) << r;
    }
    EXPECT_EQ(source.Column(2).Caption, QStringLiteral("金额"));
    EXPECT_TRUE(source.Column(2).Alignment & Qt::AlignRight);
    // The amount value comes from EditRole, so it is still a currency rather than text.
    EXPECT_TRUE(rtl::VarIsCurrency(source.Row(2).Values[2]));
}

TEST(GridExport, SpreadsheetHasCellsAndOutlineLevels)
{
    auto model = GroupedTable();
    TItemModelExportSource source(model.get(), QStringLiteral("收费明细"));
    QTemporaryDir dir;
    for (bool expand : {true, false}) {
        const QString file = dir.filePath(expand ? QStringLiteral("open.xlsx") : QStringLiteral("shut.xlsx"));
        // Each format is written twice: once with groups expanded and once collapsed.
        ExportToXlsx(source, file, {expand});
        const QByteArray sheet = Unzip(file, QStringLiteral("xl/worksheets/sheet1.xml"));
        ASSERT_FALSE(sheet.isEmpty()) << "no sheet in " << file.toStdString();
        const QMap<int, QString> rows = SheetRows(sheet);
        // Sheet row 1 is the header; then the six rows of the source.
        const int levels[] = {0, 1, 2, 2, 0, 1};
        for (int r = 0; r < 6; ++r) {
            const QString attrs = rows.value(r + 2);
            const QString level = QStringLiteral("outlineLevel=\"%1\"").arg(levels[r]);
            // A level-0 row may leave outlineLevel out.
            EXPECT_EQ(attrs.contains(level) || levels[r] == 0, true) << r << attrs.toStdString();
            // Rows are hidden only when collapsed, and only below level 0.
            EXPECT_EQ(attrs.contains(QLatin1String("hidden=\"1\"")), !expand && levels[r] > 0)
                << r << attrs.toStdString();
        }
        // The first group row, sheet row 2, carries the collapsed mark when groups are shut.
        EXPECT_EQ(rows.value(2).contains(QLatin1String("collapsed=\"1\"")), !expand);
        // Amounts are numbers with the grid's look; dates are dates.
        EXPECT_TRUE(sheet.contains("<c r=\"C4\" s=\"") && sheet.contains("<v>1200</v>"))
            << sheet.toStdString();
        EXPECT_TRUE(sheet.contains("<v>45356</v>")); // 2024-03-05 as a spreadsheet serial
        const QString strings = QString::fromUtf8(Unzip(file, QStringLiteral("xl/sharedStrings.xml")));
        // Texts go to the shared strings. The header name must be there, and <李四> must be escaped.
        for (const char* text : {"姓名", "科室: 内科", "类别: 门诊", "张三", "&lt;李四&gt;", "合计 8.00"})
            EXPECT_TRUE(strings.contains(QString::fromUtf8(text))) << text;
        const QString styles = QString::fromUtf8(Unzip(file, QStringLiteral("xl/styles.xml")));
        // The amount style uses a thousands-separated two-decimal number format.
        EXPECT_TRUE(styles.contains(QLatin1String("formatCode=\"#,##0.00\"")));
        const QString book = QString::fromUtf8(Unzip(file, QStringLiteral("xl/workbook.xml")));
        // The sheet takes the source's title as its name.
        EXPECT_TRUE(book.contains(QStringLiteral("name=\"收费明细\"")));
    }
}

TEST(GridExport, TextHtmlAndXmlKeepGroupsExpanded)
{
    auto model = GroupedTable();
    TItemModelExportSource source(model.get(), QStringLiteral("收费明细"));
    // The footer becomes the last line or element in each of the three formats.
    source.SetFooter({QStringLiteral("合计"), QString(), QStringLiteral("1,242.50")});
    QTemporaryDir dir;

    const QString txt = dir.filePath(QStringLiteral("a.txt"));
    ExportToText(source, txt);
    QFile t(txt);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QByteArray bytes = t.readAll();
    // The file must start with the UTF-8 byte-order mark, which is dropped before the lines are
    // compared.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "a byte-order mark for Windows programs";
    const QString text = QString::fromUtf8(bytes.mid(3));
    // Lines end in CR LF, and a trailing CR LF leaves the final empty entry. Cells are separated
    // by tabs. Only the level-1 group line is indented, by two spaces; data lines at level 2 are
    // not.
    EXPECT_EQ(
        text.split(QStringLiteral("\r\n")),
        (QStringList{
            QStringLiteral("姓名\t日期\t金额"), QStringLiteral("科室: 内科\t\t合计 1,234.50"),
            QStringLiteral("  类别: 门诊\t\t合计 1,234.50"), QStringLiteral("张三\t2024-03-05\t1,200.00"),
            QStringLiteral("<李四>\t2024-03-06\t34.50"), QStringLiteral("科室: 外科\t\t合计 8.00"),
            QStringLiteral("王五\t2024-03-07\t8.00"), QStringLiteral("合计\t\t1,242.50"), QString()}));

    const QString html = dir.filePath(QStringLiteral("a.html"));
    ExportToHtml(source, html);
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(h.readAll());
    EXPECT_TRUE(page.contains(QStringLiteral("<title>收费明细</title>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<th>金额</th>")));
    // A level-1 group row is marked with its level and indented by 20 px.
    EXPECT_TRUE(page.contains(
        QStringLiteral("<tr class=\"group\" data-level=\"1\"><td style=\"padding-left:20px\">类别: 门诊")));
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;李四&gt;")));
    EXPECT_FALSE(page.contains(QStringLiteral("<李四>")));
    // The footer goes in tfoot, and the amount cell takes the header's right alignment.
    EXPECT_TRUE(page.contains(
        QStringLiteral("<tfoot>\n<tr><td>合计</td><td></td><td align=\"right\">1,242.50</td>")));

    const QString xmlFile = dir.filePath(QStringLiteral("a.xml"));
    ExportToXml(source, xmlFile);
    QFile x(xmlFile);
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    // The walk keeps a stack of open group texts. Each row's column-0 cell is mapped to the path
    // of groups it sits in, and the footer's column-0 cell is kept.
    QXmlStreamReader xml(&x);
    QStringList groups;            // the open groups
    QMap<QString, QString> pathOf; // first cell of each row -> its groups
    QString footer;
    bool inRow = false, inFooter = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("group"))
            groups << xml.attributes().value(QLatin1String("text")).toString();
        else if (xml.isEndElement() && xml.name() == QLatin1String("group"))
            groups.removeLast();
        else if (xml.isStartElement() && xml.name() == QLatin1String("row"))
            inRow = true;
        else if (xml.isStartElement() && xml.name() == QLatin1String("footer"))
            inFooter = true;
        else if (xml.isStartElement() && xml.name() == QLatin1String("cell") &&
                 xml.attributes().value(QLatin1String("column")) == QLatin1String("0")) {
            const QString cell = xml.readElementText();
            if (inRow)
                pathOf.insert(cell, groups.join(u'/'));
            if (inFooter)
                footer = cell;
            // Both flags clear after the first column-0 cell, so each row or footer is recorded
            // once.
            inRow = inFooter = false;
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Nesting must follow the model: 李四 sits in both groups, 王五 only in 外科.
    EXPECT_EQ(pathOf.value(QStringLiteral("<李四>")), QStringLiteral("科室: 内科/类别: 门诊"));
    EXPECT_EQ(pathOf.value(QStringLiteral("王五")), QStringLiteral("科室: 外科"));
    EXPECT_EQ(footer, QStringLiteral("合计"));
}

TEST(GridExport, FormatsByFileNameAndFailures)
{
    // Each case gives a name, whether its extension is known, the format it maps to, and the name
    // the exporter writes to. .xls maps to Excel and is renamed .xlsx. Case in the extension does
    // not matter. .csv is not known.
    const std::tuple<const char*, bool, TExportFormat, const char*> cases[] = {
        {"a.xls", true, TExportFormat::Excel, "a.xlsx"}, {"a.XLSX", true, TExportFormat::Excel, "a.XLSX"},
        {"a.txt", true, TExportFormat::Text, "a.txt"},   {"a.htm", true, TExportFormat::Html, "a.htm"},
        {"a.html", true, TExportFormat::Html, "a.html"}, {"a.xml", true, TExportFormat::Xml, "a.xml"},
        {"a.csv", false, TExportFormat::Excel, "a.csv"},
    };
    for (const auto& [name, known, format, written] : cases) {
        TExportFormat f = TExportFormat::Excel;
        EXPECT_EQ(ExportFormatOfFile(QString::fromLatin1(name), f), known) << name;
        // For an unknown extension only the false result is checked.
        if (known) {
            EXPECT_EQ(f, format) << name;
            EXPECT_EQ(ExportFileName(QString::fromLatin1(name), f), QString::fromLatin1(written));
        }
    }
    auto model = GroupedTable();
    // No title is given here; these exports are only expected to fail.
    TItemModelExportSource source(model.get());
    QTemporaryDir dir;
    // Each format must report a path inside a directory that does not exist by throwing
    // EGridExportError.
    for (TExportFormat f :
         {TExportFormat::Excel, TExportFormat::Text, TExportFormat::Html, TExportFormat::Xml})
        EXPECT_THROW(ExportTo(f, source, dir.filePath(QStringLiteral("no/such/dir/a.out"))),
                     EGridExportError);
}
