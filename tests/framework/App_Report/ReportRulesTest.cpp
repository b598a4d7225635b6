// Template names, the quoting of print parameters, printer choice and pure expressions.
#include "framework/App_Report/ReportRules.h"

#include "platform/report/ReportTemplate.h"
#include "platform/rtl/Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ReportRules, MissingTemplateMessageNamesTheFile)
{
    // The message quotes the full path it was given.
    EXPECT_EQ(MissingTemplateMessage(QStringLiteral("/opt/ozy/report/门诊发票.fr3")),
              QStringLiteral("找不到打印模版文件 /opt/ozy/report/门诊发票.fr3."));
}

TEST(ReportRules, TemplateNamesStayInsideTheTemplateFolder)
{
    const QString folder = QStringLiteral("/opt/ozy/report/");
    struct Case
    {
        const char* name;
        const char* file; // nullptr: refused
    };
    // Relative names, subfolders included, are joined to the folder as given, so "a/../b.fr3" is
    // not normalised; a name that climbs out, uses a backslash parent, is absolute or a drive
    // path, is empty or is ".." throws.
    const Case cases[] = {
        {"门诊发票.fr3", "/opt/ozy/report/门诊发票.fr3"},
        {"住院/结算单.fr3", "/opt/ozy/report/住院/结算单.fr3"},
        {"a/../b.fr3", "/opt/ozy/report/a/../b.fr3"},
        {"../secret.fr3", nullptr},
        {"住院/../../secret.fr3", nullptr},
        {"..\\secret.fr3", nullptr},
        {"/etc/passwd", nullptr},
        {"C:\\Windows\\win.ini", nullptr},
        {"", nullptr},
        {"..", nullptr},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        if (c.file)
            EXPECT_EQ(TemplateFileName(folder, name), QString::fromUtf8(c.file)) << c.name;
        else
            EXPECT_THROW(TemplateFileName(folder, name), rtl::Exception) << c.name;
    }
}

// A script names a template with or without its extension, as the server accepts it.
TEST(ReportRules, TemplateNamesWorkWithAndWithoutTheirExtension)
{
    // Real files are created so that lookup can check which form exists; "plain" exists both with
    // and without the extension.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    for (const char* file : {"drug_prices.fr3", "门诊/发票.FR3", "plain", "plain.fr3"}) {
        // Creates the subfolder for names that contain one before the file is opened.
        QDir(folder).mkpath(QFileInfo(folder + QString::fromUtf8(file)).path());
        QFile f(folder + QString::fromUtf8(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file;
    }
    struct Case
    {
        const char* name;
        const char* file; // relative to the folder
    };
    // "drug_prices" exists only with the extension, so the .fr3 file is found. "plain" exists as
    // given, so that form wins. A name found in neither form comes back unchanged.
    const Case cases[] = {
        {"drug_prices", "drug_prices.fr3"},
        {"drug_prices.fr3", "drug_prices.fr3"},
        {"门诊/发票.FR3", "门诊/发票.FR3"},
        {"plain", "plain"}, // the name as given comes first, as on the server
        {"missing", "missing"},
        {"missing.fr3", "missing.fr3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemplateFileName(folder, QString::fromUtf8(c.name)), folder + QString::fromUtf8(c.file))
            << c.name;
    // What the report module says when the name is not there in either form.
    EXPECT_EQ(MissingTemplateMessage(TemplateFileName(folder, QStringLiteral("missing"))),
              QStringLiteral("找不到打印模版文件 %1missing.").arg(folder));
}

TEST(ReportRules, VariablesAreStringConstantsWithTheirQuotesDoubled)
{
    struct Case
    {
        QVariant value;
        const char* quoted;
    };
    // Each value becomes one single-quoted constant with its inner quotes doubled: O'Brien becomes
    // 'O''Brien', a null value becomes '' and 42 becomes '42'.
    const Case cases[] = {
        {QStringLiteral("张三"), "'张三'"},
        {QStringLiteral("O'Brien"), "'O''Brien'"},
        {QStringLiteral("''"), "''''''"},
        {QStringLiteral("x' + DateToStr(Now) + '"), "'x'' + DateToStr(Now) + '''"},
        {42, "'42'"},
        {QVariant(), "''"},
    };
    for (const Case& c : cases) {
        const QString quoted = QuotedReportVariable(c.value);
        EXPECT_EQ(quoted, QString::fromUtf8(c.quoted));
        // The engine reads the constant back as exactly the text given: nothing in it runs.
        EXPECT_EQ(EvaluatePureExpression(quoted).toString(), c.value.toString()) << c.quoted;
    }
}

TEST(ReportRules, APrinterNotInstalledFallsBackToTheDefault)
{
    // Matching is case-insensitive, and the installed spelling is returned: "counter b" gives
    // "Counter B", and a fallback that is not installed gives an empty result.
    const QStringList installed{QStringLiteral("Counter A"), QStringLiteral("Counter B")};
    struct Case
    {
        const char* requested;
        const char* fallback;
        const char* chosen;
    };
    const Case cases[] = {
        {"counter b", "Counter A", "Counter B"},
        {"No Such", "Counter A", "Counter A"},
        {"", "counter a", "Counter A"},
        {"No Such", "Gone", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            ChooseInstalledPrinter(installed, QString::fromUtf8(c.requested), QString::fromUtf8(c.fallback)),
            QString::fromUtf8(c.chosen))
            << c.requested << " / " << c.fallback;
    // An empty list of installed printers gives an empty name even when both names agree.
    EXPECT_EQ(ChooseInstalledPrinter({}, QStringLiteral("Counter A"), QStringLiteral("Counter A")),
              QString());
}

TEST(ReportRules, PrintParameterDefaultsUseDatesAndRMB)
{
    InitializeApp_Report();
    InitializeApp_Report(); // start-up may run twice in a process (tests): RMB is added once
    // IncMonth from the last day of a month lands on the last day of the shorter next month, here
    // a leap-year February.
    EXPECT_EQ(
        EvaluatePureExpression(QStringLiteral("IncMonth(EncodeDate(2024, 1, 31), 1)")).toDateTime().date(),
        QDate(2024, 2, 29));
    EXPECT_EQ(EvaluatePureExpression(QStringLiteral("Date")).toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(EvaluatePureExpression(QStringLiteral("FormatDateTime('yyyy-mm-dd', EncodeDate(2023, 2, 7))"))
                  .toString(),
              QStringLiteral("2023-02-07"));
    // RMB writes the amount in Chinese capital-number words.
    EXPECT_EQ(EvaluatePureExpression(QStringLiteral("RMB(1005.07)")).toString(),
              QStringLiteral("壹仟零伍元零柒分"));
}

TEST(ReportRules, ExpressionsReachNoFilesAndFailClearly)
{
    struct Case
    {
        const char* expression;
        const char* inMessage;
    };
    // Class references, even in lower case, unknown routines and broken syntax are all refused
    // with EReportError. The message must name both the offending part and the whole expression.
    const Case cases[] = {
        {"TStringList.Create.LoadFromFile('/etc/hostname')", "TStringList"},
        {"tstringlist.Create.Count", "tstringlist"},
        {"NoSuchRoutine(1)", "NoSuchRoutine"},
        {"1 +", "1 +"},
    };
    for (const Case& c : cases) {
        try {
            EvaluatePureExpression(QString::fromUtf8(c.expression));
            // ADD_FAILURE rather than FAIL, so the remaining cases still run.
            ADD_FAILURE() << c.expression << " was evaluated";
        } catch (const report::EReportError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.inMessage))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.expression))) << e.Message().toStdString();
        }
    }
}
