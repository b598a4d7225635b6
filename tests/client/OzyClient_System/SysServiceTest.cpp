// The system service over a fake data service: parameters read by name with a default, the
// flag and counter readers, the server's clock and operator sign pictures.

#include "tests/framework/App_DAModel/DataFixture.h"

#include "client/OzyClient_System/OzyClient_System.h"

#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using da::TDADataType;

class SysServiceTest : public DataFixture
{
protected:
    // SetUp runs the base fixture's SetUp first and then fills in `schema` and `rows`, so this
    // test's tables are added on top of what the base set up.
    void SetUp() override
    {
        DataFixture::SetUp();
        // Sys_OpSign is the last table on purpose, because AFailingQueryWritesNoFile removes it
        // with `pop_back` to leave the service without that table.
        schema.Tables = {
            fake::Table(QStringLiteral("Sys_Param"),
                        {fake::Field(QStringLiteral("ParamName"), TDADataType::datString, 50, true),
                         fake::Field(QStringLiteral("ParamValue"), TDADataType::datWideString, 200)}),
            fake::Table(QStringLiteral("Sys_OpSign"),
                        {fake::Field(QStringLiteral("OpID"), TDADataType::datString, 10, true),
                         fake::Field(QStringLiteral("Photo"), TDADataType::datBlob)}),
        };
        da::TDASchemaCommand serverTime;
        serverTime.Name = QStringLiteral("Pro_SYS_GetServerTime");
        schema.Commands.push_back(serverTime);
        // The F.* rows cover the flag text cases: true and false in three spellings, the numbers
        // 0, 2 and -1, an unknown word and an empty value. GYB.Key holds an empty string to show
        // that a present but empty value still counts as present.
        rows[QStringLiteral("Sys_Param")] = {
            {QStringLiteral("Clin.PrintReg"), QStringLiteral("False")},
            {QStringLiteral("GYB.Retries"), QStringLiteral("5")},
            {QStringLiteral("GYB.Key"), QString()},
            {QStringLiteral("F.Upper"), QStringLiteral("TRUE")},
            {QStringLiteral("F.Lower"), QStringLiteral("true")},
            {QStringLiteral("F.Mixed"), QStringLiteral("fAlSe")},
            {QStringLiteral("F.Zero"), QStringLiteral("0")},
            {QStringLiteral("F.Two"), QStringLiteral("2")},
            {QStringLiteral("F.Minus"), QStringLiteral("-1")},
            {QStringLiteral("F.Yes"), QStringLiteral("yes")},
            {QStringLiteral("F.Empty"), QString()},
        };
        // The static_cast relies on `ClassOf<TOzySysService>` making the registered service a
        // TOzySysService.
        service = static_cast<TOzySysService*>(connection.RegisterDataService(
            QStringLiteral("OzyService_System"), TCustomDataService::ClassOf<TOzySysService>()));
    }
    // Looks up the fake adapter by service name. The tests read `fillCalls`, `lastWhere`,
    // `lastCommand` and `lastInputs` from it and set `answer` on it.
    fake::TFakeDataAdapter* SysAdapter() { return Adapter(QStringLiteral("OzyService_System")); }

    // Set once in SetUp and used by every test through the fixture.
    TOzySysService* service = nullptr;
};

} // namespace

// For a name absent from Sys_Param, every default must come back unchanged in both type id and
// value, including an empty QString and `rtl::Null()`. The trace names the variant type, so a
// failure shows which default broke.
TEST_F(SysServiceTest, AMissingParameterGivesTheDefaultWithItsOwnType)
{
    const rtl::Variant defaults[] = {true, false, 3, 1.5, QStringLiteral("默认"), QString(), rtl::Null()};
    for (const rtl::Variant& d : defaults) {
        SCOPED_TRACE(rtl::VarTypeAsText(d).toStdString());
        const rtl::Variant value = service->GetSysParam(QStringLiteral("Clin.NoSuchParam"), d);
        EXPECT_EQ(value.typeId(), d.typeId());
        EXPECT_TRUE(rtl::VarSameValue(value, d));
    }
}

// When the row exists, the result is always a QString holding the stored text, whatever type the
// default has. For example, default 3 with stored "5" gives the text "5", not the integer 5.
TEST_F(SysServiceTest, APresentParameterGivesItsValueAsTextWhateverTheDefault)
{
    struct Case
    {
        const char* Name;
        rtl::Variant Default;
        QString Expected;
    };
    // The two GYB.Key cases show that an empty stored value wins over both a text default and a
    // bool default.
    const Case cases[] = {
        {"Clin.PrintReg", true, QStringLiteral("False")},
        {"GYB.Retries", 3, QStringLiteral("5")},
        {"GYB.Key", QStringLiteral("默认"), QString()}, // empty stays empty, not the default
        {"GYB.Key", true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const rtl::Variant value = service->GetSysParam(QString::fromLatin1(c.Name), c.Default);
        EXPECT_EQ(value.typeId(), QMetaType::QString);
        EXPECT_EQ(value.toString(), c.Expected);
    }
}

// Flag rules as checked here: the words true and false in any letter case, zero gives false, and
// any other number gives true (2 and -1 both do). A missing name returns the default, checked with
// both true and false so the result cannot pass by chance.
TEST_F(SysServiceTest, FlagReadersFollowTheTextRules)
{
    struct Case
    {
        const char* Name;
        bool Default;
        bool Expected;
    };
    const Case cases[] = {
        {"F.Upper", false, true},       {"F.Lower", false, true},  {"F.Mixed", true, false},
        {"F.Zero", true, false},        {"F.Two", false, true},    {"F.Minus", false, true},
        {"Clin.PrintReg", true, false}, {"F.Missing", true, true}, {"F.Missing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(service->GetSysParamAsBoolean(QString::fromLatin1(c.Name), c.Default), c.Expected);
    }
    // A word the rules do not know, and an empty value, raise in the caller.
    for (const char* name : {"F.Yes", "F.Empty"}) {
        SCOPED_TRACE(name);
        // The default is not used for these names because they exist. Their text is converted, and
        // the failed conversion throws EVariantTypeCastError instead of falling back to the
        // default.
        EXPECT_THROW(service->GetSysParamAsBoolean(QString::fromLatin1(name), true),
                     rtl::EVariantTypeCastError);
    }
}

// Present text is converted ("5" gives 5, "-1" gives -1), a missing name gives the default (1),
// and a non-numeric "yes" throws rather than returning the default.
TEST_F(SysServiceTest, CounterReadersConvertTheTextOrKeepTheDefault)
{
    EXPECT_EQ(service->GetSysParamAsInteger(QStringLiteral("GYB.Retries"), 3), 5);
    EXPECT_EQ(service->GetSysParamAsInteger(QStringLiteral("GYB.BaseFee.PageNum"), 1), 1);
    EXPECT_EQ(service->GetSysParamAsInteger(QStringLiteral("F.Minus"), 7), -1);
    EXPECT_THROW(service->GetSysParamAsInteger(QStringLiteral("F.Yes"), 3), rtl::EVariantTypeCastError);
}

// ParamData stays null until the first read creates it. It is parented to the service and has
// logical name Sys_Param. Each later read, even of the same name, costs exactly one fill with a
// where clause, and the same data object is reused.
TEST_F(SysServiceTest, EveryReadIsOneRequestForThatNameAndTheDataIsReused)
{
    EXPECT_EQ(service->ParamData(), nullptr);
    service->GetSysParam(QStringLiteral("GYB.Retries"), 3);
    TSysDataParam* data = service->ParamData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->parent(), service);
    EXPECT_EQ(data->LogicalName(), QStringLiteral("Sys_Param"));
    const char* const names[] = {"GYB.Retries", "GYB.Retries", "F.Missing", "Clin.PrintReg"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The fill count is sampled before each read, so each read's request is counted on its
        // own.
        const int before = SysAdapter()->fillCalls;
        service->GetSysParam(QString::fromLatin1(name), 0);
        EXPECT_EQ(SysAdapter()->fillCalls, before + 1) << "nothing cached, one request";
        // A where expression must be set, so each request asks for one name rather than the whole
        // table.
        ASSERT_TRUE(SysAdapter()->lastWhere.Expression());
        EXPECT_EQ(service->ParamData(), data);
    }
}

// ReadParamValue takes any TSysDataParam. Here it is one built directly on the fixture's
// connection with no parent, not the service's own data.
TEST_F(SysServiceTest, ReadParamValueWorksOnAnyParameterData)
{
    TSysDataParam data(nullptr, &connection, QStringLiteral("OzyService_System"),
                       QStringLiteral("Sys_Param"));
    EXPECT_EQ(ReadParamValue(&data, QStringLiteral("GYB.Retries"), 3), QVariant(QStringLiteral("5")));
    // "Nope" is missing, so the default 3 comes back with its int type, unlike the text "5" on the
    // line above.
    EXPECT_EQ(ReadParamValue(&data, QStringLiteral("Nope"), 3), QVariant(3));
    // The first answer is not left standing for the second name.
    EXPECT_EQ(data.RecordCount(), 0);
}

TEST_F(SysServiceTest, ServerTimeIsAskedWithTheClientsClockAndKept)
{
    const QDateTime server(QDate(2026, 3, 4), QTime(5, 6, 7));
    // Before any call the kept server time is an invalid QDateTime.
    EXPECT_FALSE(service->ServerTime().isValid());
    service->DAAdapter(); // the fake adapter exists from here on
    // The answer row's ServerTime field is the value that GetServerTime returns. It is set only
    // after the adapter exists, which the line above ensures.
    SysAdapter()->answer = {{QStringLiteral("ServerTime"), server}};
    const QDateTime before = QDateTime::currentDateTime();
    EXPECT_EQ(service->GetServerTime(), server);
    EXPECT_EQ(service->ServerTime(), server);
    EXPECT_EQ(SysAdapter()->lastCommand, QStringLiteral("Pro_SYS_GetServerTime"));
    ASSERT_EQ(SysAdapter()->lastInputs.size(), 1u);
    EXPECT_EQ(SysAdapter()->lastInputs[0].Name, QStringLiteral("ServerTime"));
    // The single input carries the client's clock when the call was made.
    const QDateTime sent = rtl::VarToDateTime(SysAdapter()->lastInputs[0].Value);
    // The sent time is checked to lie within one second either side of the call window, since its
    // exact value cannot be known.
    EXPECT_GE(sent.toMSecsSinceEpoch(), before.toMSecsSinceEpoch() - 1000);
    EXPECT_LE(sent.toMSecsSinceEpoch(), QDateTime::currentDateTime().toMSecsSinceEpoch() + 1000);
}

// Cases: a stored picture is written, and it replaces an older file. A null Photo or an unknown
// OpID leaves an older file as it was and creates no file when there was none.
TEST_F(SysServiceTest, AnOperatorsSignPictureIsSavedOnlyWhenThereIsOne)
{
    // The explicit length 11 is needed because the literal contains an embedded zero byte, and
    // without the size the byte array would end there.
    const QByteArray picture("\xFF\xD8\xFF\x00jpeg\r\n\x1A", 11);
    rows[QStringLiteral("Sys_OpSign")] = {{QStringLiteral("0101"), picture},
                                          {QStringLiteral("0102"), rtl::Null()}};
    struct Case
    {
        const char* OpID;
        bool OlderFile;
        QByteArray Expected; // empty: no file
    };
    const QByteArray older("older");
    const Case cases[] = {
        {"0101", false, picture}, {"0101", true, picture}, {"0102", true, older},
        {"0102", false, {}},      {"0199", true, older},   {"0199", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.OpID) + (c.OlderFile ? " over an older file" : ""));
        // A fresh directory for each case keeps one case's file from affecting the next.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("photo.jpg"));
        if (c.OlderFile) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(older);
        }
        service->LoadOpSign(QString::fromLatin1(c.OpID), file);
        QFile f(file);
        // An empty Expected means the file must not exist at all, so an empty written file would
        // also fail.
        EXPECT_EQ(f.exists(), !c.Expected.isEmpty());
        if (f.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(f.readAll(), c.Expected);
        }
        // Hidden files are listed too, so a leftover temporary file in the directory would make
        // the list differ.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  c.Expected.isEmpty() ? QStringList() : QStringList{QStringLiteral("photo.jpg")})
            << "no temporary file is left";
    }
}

TEST_F(SysServiceTest, AFailingQueryWritesNoFile)
{
    // The table is removed after SetUp has registered the service.
    schema.Tables.pop_back(); // the service knows no "Sys_OpSign"
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("photo.jpg"));
    // The file is checked to be absent after the throw, so nothing is written before the query
    // fails.
    EXPECT_ANY_THROW(service->LoadOpSign(QStringLiteral("0101"), file));
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(SysServiceTest, TheParameterClassIsRegisteredWithTheSystemTables)
{
    // Registering into the fixture's DataContainer makes the class findable by the name
    // TSysDataParam.
    RegisterSystemData(DataContainer);
    TCustomDataClass cls = FindDataClass(QStringLiteral("TSysDataParam"));
    ASSERT_NE(cls, nullptr);
    // The object has no parent, so the unique_ptr deletes it.
    std::unique_ptr<TCustomData> made(
        cls->Create(nullptr, &connection, QStringLiteral("OzyService_System"), QStringLiteral("Sys_Param")));
    EXPECT_NE(qobject_cast<TSysDataParam*>(made.get()), nullptr);
}
