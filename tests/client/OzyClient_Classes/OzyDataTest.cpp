// TOzyData, the business tables' base: rights by the table's access code, the two pinyin rules
// (the second recomputed on every edit that left it alone, on purpose), new integer keys from the
// server's GetFieldMaxValue, and ResetDictPinyin over a registered dictionary.

#include "tests/client/OzyLibrary_Intf/FakeOzyServer.h"
#include "tests/client/support/HospitalGlobals.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"

#include "platform/remoting/Errors.h"

#include <gtest/gtest.h>

using da::TDADataType;
using da::TDatasetState;

namespace {

// kLogicalName doubles as the table asked of the server for keys when no TargetTable attribute is
// given. The attributes tie Name to IME_PY and Name2 to IME_PY2, with ID as the key.
const QString kLogicalName = QStringLiteral("Dict_Test");
const QString kDictAttributes = QStringLiteral("ChineseField=Name;ChineseField2=Name2;KeyFieldNames=ID");

class OzyDataTest : public ::testing::Test, protected testsupport::HospitalGlobals
{
protected:
    void SetUp() override
    {
        InstallGlobals();
        connection = std::make_unique<TDataConnection>(nullptr, QString());
        connection->SetLoginServiceName(QStringLiteral("OzyService_Login"));
        connection->ConnectLocalServer(&server.local);
        // The login text is newline-separated Key=Value lines. MakeUser follows so the user exists
        // before any TOzyData rule reads it.
        connection->Login(QStringLiteral("UserID=0101\r\nPassword=1"));
        MakeUser();
        // Requests are cleared so the tests count only their own calls, not the login.
        server.ClearRequests();
    }
    void TearDown() override { RestoreGlobals(); }

    // A local dictionary with the pinyin attributes and an integer key "ID".
    static void DefineDict(TCustomData& AData, const QString& AAttributes = kDictAttributes,
                           TDADataType AKeyType = TDADataType::datInteger)
    {
        // Sizes follow the field order: ID 10, both names 40, and the two code fields and Other
        // 20. AKeyType lets the key tests swap the key's type.
        AData.CreateLocalTableFields(
            AAttributes,
            {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Name2"), QStringLiteral("IME_PY"),
             QStringLiteral("IME_PY2"), QStringLiteral("Other")},
            {AKeyType, TDADataType::datWideString, TDADataType::datWideString, TDADataType::datString,
             TDADataType::datString, TDADataType::datString},
            {10, 40, 40, 20, 20, 20}, {QString(), QString(), QString(), QString(), QString(), QString()});
        AData.Open();
    }

    // Adds a stored row exactly as given: the before-post rules do not run for it.
    static void AddStoredRow(TCustomData& AData, int AID, const QString& AName, const QString& APy,
                             const QString& AName2, const QString& APy2)
    {
        da::TDADataTable* t = AData.Table();
        // BeforePost is saved, cleared and put back after Post, so the stored codes are exactly
        // the arguments given.
        const auto hook = t->BeforePost;
        t->BeforePost = nullptr;
        t->Append();
        t->FieldByName(QStringLiteral("ID"))->SetValue(AID);
        t->FieldByName(QStringLiteral("Name"))->SetValue(AName);
        t->FieldByName(QStringLiteral("IME_PY"))->SetValue(APy);
        t->FieldByName(QStringLiteral("Name2"))->SetValue(AName2);
        t->FieldByName(QStringLiteral("IME_PY2"))->SetValue(APy2);
        t->Post();
        t->BeforePost = hook;
    }

    FakeOzyServer server;
};

} // namespace

TEST_F(OzyDataTest, PinyinCodesFollowTheTwoRules)
{
    struct Case
    {
        const char* What;
        bool Insert;
        // The stored row of an edit: Name, IME_PY, Name2, IME_PY2.
        const char *StoredName, *StoredPy, *StoredName2, *StoredPy2;
        // What the user sets; nullptr leaves the field alone.
        const char *SetName, *SetPy, *SetName2, *SetPy2, *SetOther;
        const char *ExpectPy, *ExpectPy2;
    };
    // Take "edit of another field": the stored IME_PY is "abc" and is non-empty and untouched, so
    // it is kept. The stored IME_PY2 "old" is recomputed from 维生素 to "wss". An emptied IME_PY is
    // refilled, but an emptied IME_PY2 stays empty.
    const Case cases[] = {
        {"insert, codes empty", true, nullptr, nullptr, nullptr, nullptr, "阿司匹林", nullptr, "维生素",
         nullptr, nullptr, "aspl", "wss"},
        {"insert, codes typed", true, nullptr, nullptr, nullptr, nullptr, "阿司匹林", "XX", "维生素", "YY",
         nullptr, "XX", "YY"},
        {"insert, first code typed", true, nullptr, nullptr, nullptr, nullptr, "阿司匹林", "XX", "维生素",
         nullptr, nullptr, "XX", "wss"},
        {"edit of the name, code untouched", false, "阿司匹林", "aspl", "维生素", "wss", "青霉素", nullptr,
         nullptr, nullptr, nullptr, "qms", "wss"},
        {"edit of the name, a hand-made code untouched", false, "阿司匹林", "custom", "维生素", "wss",
         "青霉素", nullptr, nullptr, nullptr, nullptr, "qms", "wss"},
        {"edit of the name, code typed", false, "阿司匹林", "aspl", "维生素", "wss", "青霉素", "ZDY", nullptr,
         nullptr, nullptr, "ZDY", "wss"},
        {"edit of another field: first kept, second recomputed", false, "阿司匹林", "abc", "维生素", "old",
         nullptr, nullptr, nullptr, nullptr, "x", "abc", "wss"},
        {"edit of the second name", false, "阿司匹林", "aspl", "维生素", "wss", nullptr, nullptr, "青霉素",
         nullptr, nullptr, "aspl", "qms"},
        {"edit of the second name, its code typed", false, "阿司匹林", "aspl", "维生素", "wss", nullptr,
         nullptr, "青霉素", "MINE", nullptr, "aspl", "MINE"},
        {"IME_PY emptied by hand", false, "阿司匹林", "abc", "维生素", "wss", nullptr, "", nullptr, nullptr,
         nullptr, "aspl", "wss"},
        {"IME_PY2 emptied by hand stays empty", false, "阿司匹林", "aspl", "维生素", "wss", nullptr, nullptr,
         nullptr, "", nullptr, "aspl", ""},
        {"stored IME_PY empty, another field edited", false, "阿司匹林", "", "维生素", "wss", nullptr,
         nullptr, nullptr, nullptr, "x", "aspl", "wss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A fresh TOzyData is made for each case so no rows carry over between cases.
        TOzyData data(nullptr, connection.get(), QString(), kLogicalName);
        DefineDict(data);
        da::TDADataTable* t = data.Table();
        if (c.Insert) {
            t->Append();
            // ID 1 is above 0, so the key rule keeps it and no key is asked of the server.
            t->FieldByName(QStringLiteral("ID"))->SetValue(1);
        } else {
            AddStoredRow(data, 1, QString::fromUtf8(c.StoredName), QString::fromUtf8(c.StoredPy),
                         QString::fromUtf8(c.StoredName2), QString::fromUtf8(c.StoredPy2));
            t->Edit();
        }
        // nullptr leaves a field untouched, while "" writes an empty string. This keeps "left
        // alone" distinct from "emptied by hand".
        const auto set = [&](const char* AField, const char* AValue) {
            if (AValue)
                t->FieldByName(QString::fromLatin1(AField))->SetValue(QString::fromUtf8(AValue));
        };
        set("Name", c.SetName);
        set("IME_PY", c.SetPy);
        set("Name2", c.SetName2);
        set("IME_PY2", c.SetPy2);
        set("Other", c.SetOther);
        t->Post();
        EXPECT_EQ(data.AsString(QStringLiteral("IME_PY")), QString::fromUtf8(c.ExpectPy));
        EXPECT_EQ(data.AsString(QStringLiteral("IME_PY2")), QString::fromUtf8(c.ExpectPy2));
    }
}

TEST_F(OzyDataTest, PinyinCodesNeedTheAttributeAndTheField)
{
    TOzyData noAttributes(nullptr, connection.get(), QString(), kLogicalName);
    // With only KeyFieldNames set, no code is computed even though the code fields exist.
    DefineDict(noAttributes, QStringLiteral("KeyFieldNames=ID"));
    da::TDADataTable* t = noAttributes.Table();
    t->Append();
    t->FieldByName(QStringLiteral("ID"))->SetValue(1);
    t->FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("阿司匹林"));
    t->FieldByName(QStringLiteral("Name2"))->SetValue(QStringLiteral("维生素"));
    t->Post();
    EXPECT_EQ(noAttributes.AsString(QStringLiteral("IME_PY")), QString());
    EXPECT_EQ(noAttributes.AsString(QStringLiteral("IME_PY2")), QString());

    // A table that names a Chinese field but has no code field posts as it is.
    TOzyData noCodeField(nullptr, connection.get(), QString(), kLogicalName);
    // Both attributes name Name, but the table has no IME_PY or IME_PY2 field. The post must
    // neither fail nor fill anything.
    noCodeField.CreateLocalTableFields(QStringLiteral("ChineseField=Name;ChineseField2=Name"),
                                       {QStringLiteral("ID"), QStringLiteral("Name")},
                                       {TDADataType::datInteger, TDADataType::datWideString}, {0, 40},
                                       {QString(), QString()});
    noCodeField.Open();
    noCodeField.Table()->Append();
    noCodeField.Table()->FieldByName(QStringLiteral("ID"))->SetValue(1);
    noCodeField.Table()->FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("挂号"));
    EXPECT_NO_THROW(noCodeField.Table()->Post());
    EXPECT_EQ(noCodeField.RecordCount(), 1);
}

TEST_F(OzyDataTest, NewIntegerKeysComeFromTheServer)
{
    struct Case
    {
        const char* What;
        TDADataType KeyType;
        const char* TargetTable; // nullptr: no attribute
        QVariant Preset;         // the key the caller set (invalid: none)
        QVariant ServerMax;      // the server's answer (invalid: no rows, Null)
        QVariant Expected;       // the key posted (invalid: the new record's own value stays)
        const char* AskedTable;  // nullptr: the server is not asked
    };
    // These cases trace the key rule. No rows (Null) gives 1. A max of 41 gives 42. A preset of 7
    // is kept and the server is not asked. A preset of 0 with a max of 9 gives 10, and a preset of
    // -3 with no rows gives 1. A large-integer max of 5000000000 gives 5000000001. Text and
    // small-integer keys trigger no request.
    const Case cases[] = {
        {"an empty table gives 1", TDADataType::datInteger, nullptr, {}, {}, 1, "Dict_Test"},
        {"the next after the largest", TDADataType::datInteger, nullptr, {}, 41, 42, "Dict_Test"},
        {"a key above 0 is kept", TDADataType::datInteger, nullptr, 7, 41, 7, nullptr},
        {"a key of 0 is replaced", TDADataType::datInteger, nullptr, 0, 9, 10, "Dict_Test"},
        {"a negative key is replaced", TDADataType::datInteger, nullptr, -3, {}, 1, "Dict_Test"},
        {"a large-integer key",
         TDADataType::datLargeInt,
         nullptr,
         {},
         qint64(5000000000),
         qint64(5000000001),
         "Dict_Test"},
        {"TargetTable names the server table", TDADataType::datInteger, "Dict_Real", {}, 3, 4, "Dict_Real"},
        {"a text key gets none", TDADataType::datString, nullptr, {}, 41, {}, nullptr},
        {"a small-integer key gets none", TDADataType::datSmallInt, nullptr, {}, 41, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        server.ClearRequests();
        // Answers are keyed "table.ID" and cleared per case. A case without ServerMax leaves no
        // entry, which the fake answers as if the table had no rows.
        server.MaxValues.clear();
        const QString table = c.TargetTable ? QString::fromLatin1(c.TargetTable) : kLogicalName;
        if (c.ServerMax.isValid())
            server.MaxValues.insert(table + QStringLiteral(".ID"), c.ServerMax);
        QString attributes = kDictAttributes;
        if (c.TargetTable)
            attributes += QStringLiteral(";TargetTable=") + QString::fromLatin1(c.TargetTable);
        TOzyData data(nullptr, connection.get(), QString(), kLogicalName);
        DefineDict(data, attributes, c.KeyType);
        data.Table()->Append();
        if (c.Preset.isValid())
            data.Table()->FieldByName(QStringLiteral("ID"))->SetValue(c.Preset);
        data.Table()->FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("挂号"));
        // The key is read before the post, so cases that get no key can check that it is
        // unchanged.
        const QVariant before = data.Table()->FieldByName(QStringLiteral("ID"))->Value();
        data.Table()->Post();

        const QVariant key = data.AsVariant(QStringLiteral("ID"));
        if (c.Expected.isValid())
            EXPECT_EQ(rtl::VarToInt64(key), c.Expected.toLongLong());
        else
            EXPECT_EQ(key, before);
        const auto asked = server.RequestsOf(QStringLiteral("GetFieldMaxValue"));
        if (!c.AskedTable) {
            EXPECT_TRUE(asked.isEmpty());
            continue;
        }
        // Each post asks exactly once, on OzyService_System, with the table first and the key
        // field second.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].Service, QStringLiteral("OzyService_System"));
        EXPECT_EQ(asked[0].Params[0].Value.toString(), QString::fromLatin1(c.AskedTable));
        EXPECT_EQ(asked[0].Params[1].Value.toString(), QStringLiteral("ID"));
    }
}

TEST_F(OzyDataTest, AnEditNeverAsksForAKey)
{
    TOzyData data(nullptr, connection.get(), QString(), kLogicalName);
    DefineDict(data);
    // The stored ID is 0, a value an insert would replace. An edit must keep it and send nothing.
    AddStoredRow(data, 0, QStringLiteral("挂号"), QString(), QString(), QString());
    data.Table()->Edit();
    data.Table()->FieldByName(QStringLiteral("Other"))->SetValue(QStringLiteral("x"));
    data.Table()->Post();
    EXPECT_EQ(data.AsInteger(QStringLiteral("ID")), 0);
    EXPECT_TRUE(server.RequestsOf(QStringLiteral("GetFieldMaxValue")).isEmpty());
}

TEST_F(OzyDataTest, AFailedKeyCallAbortsThePostWithTheRemotingError)
{
    TOzyData data(nullptr, connection.get(), QString(), kLogicalName);
    DefineDict(data);
    // The fake raises this message for GetFieldMaxValue. The post must pass the same
    // EROServerException through unchanged.
    server.Failures.insert(QStringLiteral("GetFieldMaxValue"), QStringLiteral("表 Dict_Test 不能分配主键"));
    data.Table()->Append();
    data.Table()->FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("挂号"));
    try {
        data.Table()->Post();
        FAIL() << "the row was posted without a key";
    } catch (const remoting::EROServerException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("表 Dict_Test 不能分配主键"));
    }
    // After the failed key call, the row is still being inserted. Cancel then discards it, leaving
    // no records.
    EXPECT_EQ(data.Table()->State(), TDatasetState::dsInsert);
    data.Table()->Cancel();
    EXPECT_EQ(data.RecordCount(), 0);
}

TEST_F(OzyDataTest, RightsNeedTheTablesAccessCode)
{
    struct Case
    {
        const char* Access;
        QStringList Codes;
        bool Admin;
        bool ReadOnly;
        bool Expected;
    };
    // In these cases, user code 1010 also opens a table whose code is 101010, and an empty code
    // opens the table to anyone. The admin flag opens 1010 without codes, but the code "Admin" is
    // not opened by an identical user code. A read-only table refuses all three rights even to a
    // matching code.
    const Case cases[] = {
        {"", {}, false, false, true},
        {"1010", {"1010"}, false, false, true},
        {"101010", {"1010"}, false, false, true},
        {"1010", {"20"}, false, false, false},
        {"1010", {}, true, false, true},
        {"Admin", {"Admin"}, false, false, false},
        {"", {}, false, true, false},
        {"1010", {"1010"}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Access) + " " + c.Codes.join(',').toStdString());
        user->AccessCodes().SetStringList(c.Codes);
        user->SetIsAdmin(c.Admin);
        TOzyData data(nullptr, connection.get(), QString(), kLogicalName);
        DefineDict(data, kDictAttributes + QStringLiteral(";Access=") + QString::fromLatin1(c.Access));
        // ApplyTableAttributes is called so the Access attribute takes effect before the rights
        // are checked.
        data.ApplyTableAttributes();
        // The stored row gives CanEdit and CanDelete a current record to judge.
        AddStoredRow(data, 1, QStringLiteral("挂号"), QString(), QString(), QString());
        data.Table()->SetReadOnly(c.ReadOnly);
        EXPECT_EQ(data.CanEdit(), c.Expected);
        EXPECT_EQ(data.CanInsert(), c.Expected);
        EXPECT_EQ(data.CanDelete(), c.Expected);
    }
}

TEST_F(OzyDataTest, IsRegisteredAsADataClass)
{
    InitializeOzyClient_Classes();
    // The class is found by its name after InitializeOzyClient_Classes registers it. Creating
    // through the found class must yield a TOzyData.
    const TCustomDataClass found = FindDataClass(QStringLiteral("TOzyData"));
    FinalizeOzyClient_Classes();
    ASSERT_NE(found, nullptr);
    std::unique_ptr<TCustomData> made(found->Create(nullptr, connection.get(), QString(), kLogicalName));
    EXPECT_NE(dynamic_cast<TOzyData*>(made.get()), nullptr);
}

// ---- ResetDictPinyin

class ResetDictPinyinTest : public OzyDataTest
{
protected:
    TCustomData* RegisterDict(const QString& AAttributes = kDictAttributes)
    {
        // The dictionary is registered without a service name. Its three rows cover an empty first
        // code, a typed first code with an empty second code, and a second code already correct.
        DataContainer->RegisterData(connection.get(), QString(), QStringLiteral("Dict_Py"),
                                    TCustomData::ClassOf<TOzyData>(), 0, QString());
        TCustomData* data = DataContainer->Items(QStringLiteral("Dict_Py"));
        DefineDict(*data, AAttributes);
        AddStoredRow(*data, 1, QStringLiteral("阿司匹林"), QString(), QStringLiteral("维生素"),
                     QStringLiteral("old"));
        AddStoredRow(*data, 2, QStringLiteral("青霉素"), QStringLiteral("typed"), QStringLiteral("挂号"),
                     QString());
        AddStoredRow(*data, 3, QStringLiteral("挂号"), QString(), QStringLiteral("青霉素"),
                     QStringLiteral("qms"));
        return data;
    }
    static QStringList Column(TCustomData* AData, const QString& AField)
    {
        QStringList values;
        da::TDADataTable* t = AData->Table();
        // Column saves a bookmark and returns to it, so reading a whole column leaves the cursor
        // where the test put it.
        const da::TBookmark at = t->GetBookmark();
        for (t->First(); !t->Eof(); t->Next())
            values << t->FieldByName(AField)->AsString();
        t->GotoBookmark(at);
        return values;
    }
};

TEST_F(ResetDictPinyinTest, FillsEmptyFirstCodesAndRecomputesSecondCodes)
{
    TCustomData* data = RegisterDict();
    data->Table()->First();
    data->Table()->Next(); // the user stands on the second row
    ResetDictPinyin(QStringLiteral("Dict_Py"));
    // Expected results by row: row 1 fills "aspl" and recomputes "old" to "wss". Row 2 keeps
    // "typed" and computes "gh" from 挂号. Row 3 fills "gh" and recomputes "qms" unchanged.
    EXPECT_EQ(Column(data, QStringLiteral("IME_PY")), (QStringList{"aspl", "typed", "gh"}));
    EXPECT_EQ(Column(data, QStringLiteral("IME_PY2")), (QStringList{"wss", "gh", "qms"}));
    // After the run, the cursor is back on the row with ID 2, where the user stood.
    EXPECT_EQ(data->AsInteger(QStringLiteral("ID")), 2);
    EXPECT_FALSE(data->Table()->ControlsDisabled());
    EXPECT_EQ(data->Table()->State(), TDatasetState::dsBrowse);
}

TEST_F(ResetDictPinyinTest, AnUnregisteredNameRaisesTheContainersError)
{
    QString containerError;
    try {
        DataContainer->Items(QStringLiteral("Dict_None"));
    } catch (const rtl::Exception& e) {
        containerError = e.Message();
    }
    // The container's own error for an unknown name is captured first. ResetDictPinyin must raise
    // the same message.
    ASSERT_FALSE(containerError.isEmpty());
    try {
        ResetDictPinyin(QStringLiteral("Dict_None"));
        FAIL() << "an unregistered name was accepted";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), containerError);
    }
}

TEST_F(ResetDictPinyinTest, WithoutAChineseFieldNothingIsTouched)
{
    TCustomData* data = RegisterDict(QStringLiteral("ChineseField2=Name2;KeyFieldNames=ID"));
    int posts = 0;
    // The handler counts posts. Zero posts shows that the check on ChineseField fails before any
    // row is edited.
    data->OnBeforePost = [&](QObject*) { ++posts; };
    try {
        ResetDictPinyin(QStringLiteral("Dict_Py"));
        FAIL() << "a dictionary without Chinese field was re-posted";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("没有设置中文字段名"));
    }
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(Column(data, QStringLiteral("IME_PY2")), (QStringList{"old", "", "qms"}));
}

TEST_F(ResetDictPinyinTest, ARefusedPostStopsTheRunCancelsThatEditAndGivesTheControlsBack)
{
    TCustomData* data = RegisterDict();
    // The handler refuses only the row with ID 2, so the run stops partway through.
    data->OnBeforePost = [&](QObject*) {
        if (data->AsInteger(QStringLiteral("ID")) == 2)
            throw rtl::Exception(QStringLiteral("该记录已被锁定"));
    };
    data->Table()->Last();
    try {
        ResetDictPinyin(QStringLiteral("Dict_Py"));
        FAIL() << "the refusal was swallowed";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("该记录已被锁定"));
    }
    EXPECT_EQ(data->Table()->State(), TDatasetState::dsBrowse);
    EXPECT_FALSE(data->Table()->ControlsDisabled());
    // The run started from the last row (ID 3), and the cursor returns there despite the
    // exception.
    EXPECT_EQ(data->AsInteger(QStringLiteral("ID")), 3);
    // The first row was done, the refused one and the one after it were not.
    EXPECT_EQ(Column(data, QStringLiteral("IME_PY")), (QStringList{"aspl", "typed", ""}));
    EXPECT_EQ(Column(data, QStringLiteral("IME_PY2")), (QStringList{"wss", "", "qms"}));
}
