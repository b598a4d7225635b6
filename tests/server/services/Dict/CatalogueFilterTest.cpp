// The diagnosis catalogues searched on the server as one types: the bound "FilterText" finds
// codes and pinyin codes by their beginning and names by any part, at most 200 rows in code
// order (the first 200 for no text), and whatever it holds (quotes, LIKE wildcards, SQL) is
// matched as text.

#include "tests/server/support/ProcedureHarness.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Checks the server-side search of D_ICD10 and D_Operation through the harness. Before each test,
// SetUp empties both tables and loads a known set. Search builds a read of one table whose only
// input is FilterText, along with the rows it must return, and RunCases runs them. Fillers
// supplies enough rows for the 200-row cap to show, and Doctor sets no Accesses, so every read
// here runs without an access code.
HarnessCaller Doctor()
{
    HarnessCaller c;
    c.OpID = QStringLiteral("cy01");
    c.OfficeID = QStringLiteral("1005");
    return c;
}

HarnessCase Search(const char* name, const char* table, const QString& text, QStringList rows)
{
    HarnessCase c;
    c.Name = name;
    c.Caller = Doctor();
    c.Action = HarnessAction::Read;
    c.Target = QString::fromLatin1(table);
    c.Inputs = {{QStringLiteral("FilterText"), text}};
    c.ReadRows = std::move(rows);
    return c;
}

// 250 rows after the named ones in code order: "Z00.000" to "Z00.249".
QStringList Fillers(int from, int to)
{
    QStringList rows;
    // i is padded to three digits, so i = 7 gives Z00.007 and codes sort in number order; every
    // filler shares the name 填充诊断 and the pinyin TCZD.
    for (int i = from; i < to; ++i)
        rows << QStringLiteral("Z00.%1|填充诊断|TCZD").arg(i, 3, 10, QLatin1Char('0'));
    return rows;
}

// Codes A to R all sort before Z00, so a blank search returns these nine first and fillers 0 to
// 190 make up the 200. The quote, percent sign and underscore names feed the text-matching test.
const QStringList Named = {"A01.0|伤寒|SH",
                           "A01.1|甲型副伤寒|JXFSH",
                           "J18.9|肺炎|FY",
                           "J20.9|急性支气管炎|JXZQGY",
                           "K29.7|胃炎|WY",
                           "K35.9|急性阑尾炎|JXLWY",
                           "Q87.1|O'Brien综合征|OBZHZ",
                           "R50.9|发热%待查|FRDC",
                           "R51.0|头痛_原因不明|TTYYBM"};

} // namespace

class CatalogueFilterTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        ProcedureHarness::SetUp();
        // Nothing is loaded when the base setup skipped or failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        Service = QStringLiteral("OzyService_Dict");
        HarnessFixture f;
        // Emptying both tables first means only the rows loaded here can match.
        f.Sql << "DELETE FROM D_ICD10"
              << "DELETE FROM D_Operation";
        for (const QString& row : Named + Fillers(0, 250)) {
            const QStringList v = row.split(u'|');
            // Quotes in names are doubled for the SQL literal, so O'Brien is stored as written.
            f.Sql << QStringLiteral("INSERT INTO D_ICD10 (ICD10, SickName, IME_PY) VALUES ('%1', '%2', '%3')")
                         .arg(v[0], QString(v[1]).replace(u'\'', QStringLiteral("''")), v[2]);
        }
        f.Sql << "INSERT INTO D_Operation (OperationID, OperationName, IME_PY) VALUES "
                 "('47.0901', '阑尾切除术', 'LWQCS'), ('51.2301', '腹腔镜下胆囊切除术', 'FQJXDNQCS'), "
                 "('55.0301', '经皮肾造口术', 'JPSZKS')";
        LoadFixture(f);
    }
};

TEST_P(CatalogueFilterTest, FindsCodesPinyinAndNames)
{
    RunCases({
        Search("code prefix", "D_ICD10", "J1", {"J18.9|肺炎|FY"}),
        Search("code prefix typed in lower case", "D_ICD10", "k29", {"K29.7|胃炎|WY"}),
        Search("a code's middle is no prefix", "D_ICD10", "18.9", {}),
        Search("pinyin prefix, in code order", "D_ICD10", "jx",
               {"A01.1|甲型副伤寒|JXFSH", "J20.9|急性支气管炎|JXZQGY", "K35.9|急性阑尾炎|JXLWY"}),
        Search("a pinyin code's middle is no prefix", "D_ICD10", "ZQG", {}),
        Search("part of a name", "D_ICD10", "炎",
               {"J18.9|肺炎|FY", "J20.9|急性支气管炎|JXZQGY", "K29.7|胃炎|WY", "K35.9|急性阑尾炎|JXLWY"}),
        Search("a longer part of a name", "D_ICD10", "支气管", {"J20.9|急性支气管炎|JXZQGY"}),
        Search("Latin letters in a name, any case", "D_ICD10", "brien", {"Q87.1|O'Brien综合征|OBZHZ"}),
        Search("blanks around the text", "D_ICD10", " j18 ", {"J18.9|肺炎|FY"}),
        Search("nothing matches", "D_ICD10", "XYZ", {}),
        Search("operation code prefix", "D_Operation", "51", {"51.2301|腹腔镜下胆囊切除术|FQJXDNQCS"}),
        Search("operation pinyin prefix", "D_Operation", "jp", {"55.0301|经皮肾造口术|JPSZKS"}),
        Search("operation name part", "D_Operation", "切除术",
               {"47.0901|阑尾切除术|LWQCS", "51.2301|腹腔镜下胆囊切除术|FQJXDNQCS"}),
    });
}

TEST_P(CatalogueFilterTest, QuotesWildcardsAndSqlMatchAsText)
{
    RunCases({
        Search("a quote", "D_ICD10", "'", {"Q87.1|O'Brien综合征|OBZHZ"}),
        Search("a name with a quote", "D_ICD10", "O'B", {"Q87.1|O'Brien综合征|OBZHZ"}),
        Search("a percent sign", "D_ICD10", "%", {"R50.9|发热%待查|FRDC"}),
        Search("an underscore", "D_ICD10", "_", {"R51.0|头痛_原因不明|TTYYBM"}),
        Search("a backslash", "D_ICD10", "\\", {}),
        Search("a condition that is always true", "D_ICD10", "' OR '1'='1", {}),
        Search("a statement", "D_ICD10", "'; DELETE FROM D_ICD10; --", {}),
        Search("a comment", "D_ICD10", "J18' --", {}),
    });
    // 259 is the nine named rows plus 250 fillers, proving none of the searches above deleted
    // anything.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM D_ICD10")), QStringList{"259"});
}

TEST_P(CatalogueFilterTest, AtMostTwoHundredRowsInCodeOrder)
{
    // tczd matches all 250 fillers by pinyin and returns Z00.000 to Z00.199; Z00.24 matches only
    // the last ten, Z00.240 to Z00.249.
    RunCases({
        Search("no text: the first 200 by code", "D_ICD10", "", Named + Fillers(0, 191)),
        Search("blanks only count as no text", "D_ICD10", "   ", Named + Fillers(0, 191)),
        Search("250 matches: the first 200 of them", "D_ICD10", "tczd", Fillers(0, 200)),
        Search("a code prefix within the cap", "D_ICD10", "Z00.24", Fillers(240, 250)),
    });
    // Inputs are left unset, so this read sends no FilterText at all.
    HarnessCase noParam;
    noParam.Name = "no parameter sent: as no text";
    noParam.Caller = Doctor();
    noParam.Action = HarnessAction::Read;
    noParam.Target = QStringLiteral("D_ICD10");
    noParam.ReadRows = Named + Fillers(0, 191);
    RunCase(noParam);
}

// Runs every CatalogueFilterTest case on both database kinds.
INSTANTIATE_TEST_SUITE_P(Db, CatalogueFilterTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
