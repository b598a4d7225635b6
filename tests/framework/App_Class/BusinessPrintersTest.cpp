/*
 * Checks how business printers are registered, looked up and written back to the BusinessPrinters
 * section of the core's INI file. Each test starts from a section holding the default kind and two
 * other kinds. It then uses a TBusinessPrinters object, or the global made by
 * InitializeBusinessPrinters, and compares the section read back from disk. The section is
 * rewritten only when the object ends or SaveToSettings is called, and it then holds the default
 * kind plus the kinds registered on that object.
 */
#include "tests/framework/App_Common/CoreFixture.h"

#include "framework/App_Class/BusinessPrinters.h"

#include "platform/rtl/IniFile.h"

namespace {

class BusinessPrintersTest : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        // 旧业务 is never registered by any test, so its absence from every rewritten section shows
        // that unregistered kinds are dropped.
        WriteIni("[BusinessPrinters]\n默认打印机=HP-前台\n发票=Epson-发票\n旧业务=Old-Printer\n");
        MakeCore();
    }
    QStringList SectionLines()
    {
        // A fresh TIniFile on the same file name reads what is on disk at this moment.
        rtl::TIniFile reread(m_core->IniFile()->FileName());
        rtl::TStringList lines;
        reread.ReadSectionValues(QStringLiteral("BusinessPrinters"), lines);
        return lines.ToStringList();
    }
};

TEST_F(BusinessPrintersTest, RegistrationTakesTheStoredPrinterOnceAndUnknownKindsGetNone)
{
    TBusinessPrinters printers;
    const std::pair<const char*, const char*> cases[] = {
        {"发票", "Epson-发票"}, // stored
        {"瓶签", ""},           // no key: empty printer
        {"发票", "Epson-发票"}, // registered twice: one line
    };
    for (auto [kind, printer] : cases) {
        printers.RegisterBusinessPrinter(QString::fromUtf8(kind));
        EXPECT_EQ(printers.GetBusinessPrinter(QString::fromUtf8(kind)), QString::fromUtf8(printer)) << kind;
    }
    // The default kind is listed although it is not registered here. The second 发票 adds no line,
    // and 旧业务 is left out.
    EXPECT_EQ(printers.Printers().ToStringList(),
              (QStringList{QStringLiteral("默认打印机=HP-前台"), QStringLiteral("发票=Epson-发票"),
                           QStringLiteral("瓶签=")}));
    EXPECT_EQ(printers.GetBusinessPrinter(QStringLiteral("挂号单")), QString()) << "unregistered";
    printers.SetBusinessPrinter(QStringLiteral("发票"), QString());
    EXPECT_EQ(printers.Printers().Count(), 3) << "clearing a printer keeps its kind";
}

TEST_F(BusinessPrintersTest, TheSectionHoldsExactlyTheRegisteredKindsAtTheEnd)
{
    {
        TBusinessPrinters printers;
        printers.RegisterBusinessPrinter(QStringLiteral("瓶签"));
        printers.SetBusinessPrinter(QStringLiteral("瓶签"), QStringLiteral("Zebra"));
        // These three lines are the ones SetUp wrote.
        EXPECT_EQ(SectionLines().size(), 3) << "nothing written before the end";
    }
    EXPECT_EQ(SectionLines(),
              (QStringList{QStringLiteral("默认打印机=HP-前台"), QStringLiteral("瓶签=Zebra")}));
}

TEST_F(BusinessPrintersTest, SaveToSettingsWritesAtOnceEmptyPrintersIncluded)
{
    TBusinessPrinters printers;
    printers.RegisterBusinessPrinter(QStringLiteral("挂号单"));
    printers.SaveToSettings();
    EXPECT_EQ(SectionLines(), (QStringList{QStringLiteral("默认打印机=HP-前台"), QStringLiteral("挂号单=")}));
}

TEST_F(BusinessPrintersTest, TheGlobalLivesFromStartUpToShutDown)
{
    InitializeBusinessPrinters();
    ASSERT_NE(BusinessPrinters, nullptr);
    BusinessPrinters->SetBusinessPrinter(DefaultBusinessPrinterKind(), QStringLiteral("PDF"));
    FinalizeBusinessPrinters();
    EXPECT_EQ(BusinessPrinters, nullptr);
    EXPECT_EQ(SectionLines(), QStringList{QStringLiteral("默认打印机=PDF")});
}

} // namespace
