// Data bound into a template: pictures from blob fields, and the where clauses of declared
// data sets bound to the report's parameters.
#include "tests/platform/report/ReportFixture.h"

#include "platform/dataaccess/DAWhereText.h"
#include "platform/report/ReportDataSets.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace report;
using reportfix::Render;

namespace {

// Encodes a solid-colour image of the given size as PNG bytes in memory. Tests recognise each
// placed picture by its decoded size.
QByteArray Png(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Patients(ID, Photo); a null Photo when the bytes are empty.
std::unique_ptr<da::TDADataTable> Patients(const std::vector<QByteArray>& photos)
{
    // IDs are numbered 1, 2, 3 and so on, in the order of photos.
    auto t = std::make_unique<da::TDADataTable>();
    t->AddField(QStringLiteral("ID"), da::TDADataType::datInteger);
    t->AddField(QStringLiteral("Photo"), da::TDADataType::datBlob);
    t->Open();
    int id = 0;
    for (const QByteArray& photo : photos) {
        t->Append();
        t->FieldByName(QStringLiteral("ID"))->SetAsInteger(++id);
        // Empty bytes leave Photo unset, which gives a null field.
        if (!photo.isEmpty())
            t->FieldByName(QStringLiteral("Photo"))->SetValue(photo);
        t->Post();
    }
    // Rewinds to the first record after the appends.
    t->First();
    return t;
}

// Each 20 mm row shows the record's Photo as a picture and its ID as text.
const QString PhotoTemplate = QStringLiteral(R"X(<report version="1">
    <data name="Rows" dataset="P" height="20">
      <row><picture name="Pic" x="0" y="0" width="15" height="20" source='P."Photo"'/>
           <text x="20" y="0" width="20" height="6">[P."ID"]</text></row>
    </data></report>)X");

} // namespace

TEST(ReportDataBinding, PicturesComeFromTheRecordsFieldAndAnEmptyFieldLeavesTheBoxEmpty)
{
    const QByteArray red = Png({3, 5}, Qt::red), green = Png({6, 2}, Qt::green);
    // Four records: red, no photo, green, red again.
    auto patients = Patients({red, QByteArray(), green, red});
    const auto r = Render(PhotoTemplate, {{QStringLiteral("P"), patients.get()}});
    ASSERT_EQ(r.PageCount(), 1);
    std::vector<std::pair<double, QSize>> placed; // top and picture size of each image
    // Each image primitive holds an index into r.Images, the stored bytes, which are decoded here
    // to get their size.
    for (const TPrimitive& p : r.Pages[0].Items)
        if (p.Kind == TPrimitiveKind::Image)
            placed.push_back({p.Bounds.top(), QImage::fromData(r.Images.at(std::size_t(p.Image))).size()});
    // Rows at 10, 30, 50, 70 mm; the second has no photo. The same photo is stored once.
    ASSERT_EQ(placed.size(), 3u);
    // With a 10 mm top margin and 20 mm rows, the records sit at 10, 30, 50 and 70 mm. Record 2 at
    // 30 mm has no picture.
    EXPECT_EQ(placed[0], std::make_pair(10.0, QSize(3, 5)));
    EXPECT_EQ(placed[1], std::make_pair(50.0, QSize(6, 2)));
    EXPECT_EQ(placed[2], std::make_pair(70.0, QSize(3, 5)));
    // Red is placed twice but stored once, so there are only two images.
    EXPECT_EQ(r.Images.size(), 2u);
}

TEST(ReportDataBinding, BytesThatAreNoPictureFailNamingTheObjectAndRecord)
{
    // The second record's 16 bytes start with the PNG file signature but are followed by text, so
    // they do not decode.
    auto patients = Patients({Png({2, 2}, Qt::red), QByteArray("\x89PNG\r\n\x1a\ngarbage", 16)});
    try {
        Render(PhotoTemplate, {{QStringLiteral("P"), patients.get()}});
        ADD_FAILURE() << "no error";
    } catch (const EReportError& e) {
        // The message names the template, the object, its band, the record number and the byte
        // count.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("template test.fr3, Pic on band Rows")) &&
                    e.Message().contains(QStringLiteral("in record 2 (16 bytes) is not a picture")))
            << e.Message().toStdString();
    }
    // A source that is not a plain field, and a picture with both a source and its own data.
    for (const char* bad : {R"(<picture name="Pic" source="1 + 2"/>)",
                            R"(<picture name="Pic" source='P."Photo"' file="x.png"/>)"}) {
        // Both declarations are rejected, and the message names the picture Pic.
        try {
            Render(QStringLiteral("<report><data name=\"Rows\" dataset=\"P\"><row>%1</row></data></report>")
                       .arg(QString::fromUtf8(bad)),
                   {{QStringLiteral("P"), patients.get()}});
            ADD_FAILURE() << "no error for " << bad;
        } catch (const EReportError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Pic"))) << e.Message().toStdString();
        }
    }
}

TEST(ReportDataBinding, WhereClausesTakeParametersAsBoundValues)
{
    // Fee's where clause uses three parameters. Dept and MinQty have default expressions, Pattern
    // has none, and All has no where clause.
    const TReportTemplate t = ReadTemplate(QStringLiteral(R"X(<report>
        <dataset name="Fee" service="OzyService_Hosp" table="Fee_Item" where="Name like :Pattern and (Dept = :Dept or Qty > :MinQty)"/>
        <dataset name="All" service="OzyService_Hosp" table="Fee_Item"/>
        <variable name="Dept" default="'D' + IntToStr(2)"/>
        <variable name="MinQty" default="'5'"/></report>)X")
                                               .toUtf8(),
                                           QStringLiteral("fee.fr3"));
    ASSERT_EQ(t.DataSets.size(), 2u);
    EXPECT_EQ(t.DataSets[0].Service, QStringLiteral("OzyService_Hosp"));
    struct Case
    {
        TReportParams params;
        QString expected; // the same tree as this text
    };
    // Case 1: "pattern" matches :Pattern despite the case difference; the given MinQty 7 replaces
    // the default '5'; Dept takes its default 'D' + IntToStr(2), which is 'D2'; the quote in
    // O'Brien is doubled. Case 2: the Dept value stays one string literal with its quote doubled,
    // and MinQty falls back to '5'.
    const Case cases[] = {
        // Given values win over defaults; names ignore case; a quote stays inside the value.
        {{{"pattern", "O'Brien%"}, {"MinQty", "7"}}, "Name like 'O''Brien%' and (Dept = 'D2' or Qty > '7')"},
        {{{"Pattern", "%"}, {"Dept", "x') or 1=1 --"}},
         "Name like '%' and (Dept = 'x'') or 1=1 --' or Qty > '5')"},
    };
    for (const Case& c : cases) {
        // Comparing parsed trees instead of text means spacing or extra parentheses in the output
        // do not matter.
        const da::TDAWhereExpressionPtr bound = BindDataSetWhere(t, t.DataSets[0], c.params);
        EXPECT_TRUE(da::SameWhere(bound, da::ParseWhereText(c.expected)))
            << da::WhereToText(bound).toStdString() << "\n  expected " << c.expected.toStdString();
    }
    // A data set without a where clause binds to nullptr.
    EXPECT_EQ(BindDataSetWhere(t, t.DataSets[1], {}), nullptr);
    try {
        // Pattern has no default, so leaving it out must fail. The error names the data set, its
        // line and the missing parameter.
        BindDataSetWhere(t, t.DataSets[0], {});
        ADD_FAILURE() << "no error";
    } catch (const EReportError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("template fee.fr3, data set Fee (line 2): the where clause needs "
                                 "parameter :Pattern, which the print request does not give"));
    }
}

TEST(ReportDataBinding, DeclarationsThatCannotWorkFailWhenRead)
{
    // A where clause with trailing SQL, a where clause without a table, and a master declared
    // after its detail.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<dataset name="A" table="T" where="Name = :P union select"/>)", "where clause of data set A"},
        {R"(<dataset name="A" where="ID = 1"/>)", "data set A has a where clause but no table"},
        {R"(<dataset name="D" table="T" master="M" link="ID=MID"/><dataset name="M" table="T"/>)",
         "data set D names master M, which is not declared before it"},
    };
    for (const auto& [body, expected] : cases) {
        try {
            ReadTemplate(
                (QStringLiteral("<report>") + QString::fromUtf8(body) + QStringLiteral("</report>")).toUtf8(),
                QStringLiteral("t.fr3"));
            ADD_FAILURE() << "no error for " << body;
        } catch (const EReportError& e) {
            // Each error is raised while reading the template, and its message starts with the
            // file name and a line.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("template t.fr3, line ")) &&
                        e.Message().contains(QString::fromUtf8(expected)))
                << e.Message().toStdString();
        }
    }
}
