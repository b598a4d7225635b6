// Script operations loaded from "Sys_Script": every field, only enabled rows, the text fetched
// again by key.
#include "tests/framework/App_PaxCompiler/ScriptFixture.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_PaxCompiler/ScriptLoader.h"

#include "platform/rtl/Exceptions.h"

namespace {

using da::TDADataType;
using fake::Field;

// Fixture over a fake "Sys_Script" table with three rows: one enabled with every field filled, one
// disabled, and one enabled whose shortcut text does not parse.
class ScriptLoaderTest : public ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // The field order here is the value order in each row below, eleven values per row, with
        // ScriptID as the one field flagged true.
        schema.Tables = {fake::Table(QStringLiteral("Sys_Script"),
                                     {Field(QStringLiteral("ScriptID"), TDADataType::datString, 40, true),
                                      Field(QStringLiteral("Category"), TDADataType::datString, 40),
                                      Field(QStringLiteral("Caption"), TDADataType::datString, 100),
                                      Field(QStringLiteral("Access"), TDADataType::datString, 20),
                                      Field(QStringLiteral("ImageName"), TDADataType::datString, 40),
                                      Field(QStringLiteral("ShortKey"), TDADataType::datString, 40),
                                      Field(QStringLiteral("Flag"), TDADataType::datInteger),
                                      Field(QStringLiteral("OrderNum"), TDADataType::datString, 20),
                                      Field(QStringLiteral("CustomAttributes"), TDADataType::datMemo),
                                      Field(QStringLiteral("Script"), TDADataType::datMemo),
                                      Field(QStringLiteral("Disabled"), TDADataType::datInteger)})};
        // scr_report fills every field and gives a CustomAttributes text whose Title its script
        // reads back. scr_old has Disabled = 1, so it is expected to be skipped. scr_plain carries
        // a shortcut text that is no valid key sequence.
        rows[QStringLiteral("Sys_Script")] = {
            {QStringLiteral("scr_report"), QStringLiteral("门诊,报表"), QStringLiteral("日报"),
             QStringLiteral("102010"), QStringLiteral("report"), QStringLiteral("Ctrl+Shift+R"), 5,
             QStringLiteral("M20"), QStringLiteral("Dept=0301\nTitle=门诊日报"),
             QStringLiteral("begin TestNote(MyOperation.CustomAttributes.Values['Title']) end."), 0},
            {QStringLiteral("scr_old"), QStringLiteral("门诊"), QStringLiteral("停用的"), QString(),
             QString(), QString(), 0, QString(), QString(), QStringLiteral("begin end."), 1},
            {QStringLiteral("scr_plain"), QStringLiteral("系统"), QStringLiteral("无快捷键"), QString(),
             QString(), QStringLiteral("Ctrl+Nonsense"), 0, QString(), QString(),
             QStringLiteral("begin TestNote('plain') end."), 0},
        };
        m_data = Data(QStringLiteral("Sys_Script"));
        // The loader keeps this data to read from; without SetScriptData, LoadScripts throws, as
        // the last test shows.
        m_loader.SetScriptData(m_data.get());
    }
    // Finds a loaded script by ID among AppCore's operations; qobject_cast gives nullptr when the
    // ID is absent or the operation is no TPaxOperation.
    TPaxOperation* Loaded(const QString& id) const
    {
        return qobject_cast<TPaxOperation*>(AppCore->Operations()->SearchOperation(id));
    }

    // Declared before m_loader, so it is destroyed after the loader that points at it.
    std::unique_ptr<TCustomData> m_data;
    TDBScriptLoader m_loader;
};

TEST_F(ScriptLoaderTest, EveryEnabledRowBecomesAnOperationWithEveryField)
{
    m_loader.LoadScripts();
    // The row with Disabled = 1 never becomes an operation.
    EXPECT_EQ(Loaded(QStringLiteral("scr_old")), nullptr);
    TPaxOperation* op = Loaded(QStringLiteral("scr_report"));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->Category(), QStringLiteral("门诊,报表"));
    EXPECT_EQ(op->Caption(), QStringLiteral("日报"));
    EXPECT_EQ(op->Access(), QStringLiteral("102010"));
    EXPECT_EQ(op->ImageName(), QStringLiteral("report"));
    // The text "Ctrl+Shift+R" from the table is parsed into a real key sequence.
    EXPECT_EQ(op->ShortKey(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    EXPECT_EQ(op->Flag(), 5);
    EXPECT_EQ(op->Order(), QStringLiteral("M20"));
    EXPECT_EQ(op->CustomAttributes().Values(QStringLiteral("Dept")), QStringLiteral("0301"));
    // Loading stores the text only; compiling waits for the first Execute.
    EXPECT_FALSE(op->Compiled());
    EXPECT_TRUE(op->Script().startsWith(QStringLiteral("begin TestNote")));
    // An unparsable shortcut leaves an empty key sequence and raises no error.
    EXPECT_TRUE(Loaded(QStringLiteral("scr_plain"))->ShortKey().isEmpty());
    // One LoadScripts call writes its loading log line exactly once.
    EXPECT_TRUE(LogLines().filter(QStringLiteral("正在加载脚本...")).size() == 1);
    // The condition went to the server, the table is closed again.
    EXPECT_FALSE(m_data->Table()->Active());

    // The script reads Title through MyOperation, so this note shows that the loaded
    // CustomAttributes reach the running script.
    op->Execute(iOperationCommand_Default);
    EXPECT_EQ(scripttest::Notes(), QStringList({"门诊日报"}));
}

TEST_F(ScriptLoaderTest, AFailedCompileFetchesTheTextAgainByKey)
{
    m_loader.LoadScripts();
    TPaxOperation* op = Loaded(QStringLiteral("scr_plain"));
    ASSERT_NE(op, nullptr);
    // Uncompilable text, so the next Execute fails at compile time.
    op->SetScript(QStringLiteral("begin Broken( end."));
    EXPECT_THROW(op->Execute(iOperationCommand_Default), rtl::Exception);
    // The failed compile dropped the text; this run asks the loader again by ID and gets the
    // table's text back.
    op->Execute(iOperationCommand_Default); // fetched from the table
    EXPECT_EQ(scripttest::Notes(), QStringList({"plain"}));

    QString text = QStringLiteral("stale");
    // An unknown ID empties the output text rather than leaving the old value in it.
    m_loader.LoadScript(QStringLiteral("no_such_script"), text);
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(ScriptLoaderTest, WithoutDataTheLoaderRefuses)
{
    // A fresh loader that was never given data.
    TDBScriptLoader loader;
    EXPECT_THROW(loader.LoadScripts(), rtl::Exception);
}

} // namespace
