// The insurance transaction engine against the reference server in process (the transaction log)
// on both databases, with a recording stand-in of the security control: retries, the request's
// shape, reading replies, paging and the XML form.

#include "tests/client/OzyClient_GYB/GYBCoreFixture.h"

using namespace gybfix;

// Replies cleaned before they are read: text around a flat object is cut away, the frame of a
// request echoed inside a reply loses the echo.
TEST(GYBCoreText, CleanReplyCutsTheReplyToItsObject)
{
    // Each row gives CleanReply one raw reply. The rows show that a reply with no brace at all,
    // such as a bare timeout text, comes back unchanged, so rejecting it is left to whatever
    // parses the result.
    const struct
    {
        const char* Name;
        QString Reply;
        QString Clean;
    } cases[] = {
        {"empty", QString(), QString()},
        {"a plain object", QStringLiteral(R"({"infcode":0,"output":{"a":"1"}})"),
         QStringLiteral(R"({"infcode":0,"output":{"a":"1"}})")},
        {"text around a flat object", QStringLiteral("返回:{\"infcode\":0,\"err_msg\":\"\"}\r\n结束"),
         QStringLiteral(R"({"infcode":0,"err_msg":""})")},
        {"text before a nested object: cut at the first closing brace",
         QStringLiteral(R"(x{"infcode":0,"output":{"a":"1"}})"),
         QStringLiteral(R"({"infcode":0,"output":{"a":"1"})")},
        {"no object at all", QStringLiteral("timeout"), QStringLiteral("timeout")},
        {"an echoed request",
         QStringLiteral(R"({"infcode":0,"warn_msg":"OZY入参：{"infno":"2201"}","err_msg":""})"),
         QStringLiteral(R"({"infcode":0,"warn_msg":"","err_msg":""})")},
        {"an echo with nested braces is cut to the brace a quote follows",
         QStringLiteral(R"({"a":"OZY入参：{"b":{"c":1}}","d":"1"})"), QStringLiteral(R"({"a":"","d":"1"})")},
        {"a framed reply without the marker stays", QStringLiteral(R"({"a":"{x}"})"),
         QStringLiteral(R"({"a":"{x}"})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // CleanReply is static, so these rows run without the fixture's engine, fake control or
        // database.
        EXPECT_EQ(TGYBCore::CleanReply(c.Reply), c.Clean);
    }
}

// MaskSecret replaces the value of the cainfo member with three asterisks in JSON text and in an
// upper-case CAINFO element. The second row shows that an escaped quote and backslash inside the
// value are consumed with it, and that "cainfo" appearing only as another member's value is left
// alone.
TEST(GYBCoreText, TheKeyIsMaskedInLogTexts)
{
    const struct
    {
        QString Text;
        QString Masked;
    } cases[] = {
        {QStringLiteral(R"({"infno":"2201","cainfo":"K-1","sign_no":"S"})"),
         QStringLiteral(R"({"infno":"2201","cainfo":"***","sign_no":"S"})")},
        {QStringLiteral(R"({"cainfo" : "a\"b\\","x":"cainfo"})"),
         QStringLiteral(R"({"cainfo" : "***","x":"cainfo"})")},
        {QStringLiteral(R"({"cainfo":""})"), QStringLiteral(R"({"cainfo":"***"})")},
        {QStringLiteral("<CAINFO>K-1</CAINFO>"), QStringLiteral("<CAINFO>***</CAINFO>")},
        {QStringLiteral("no key here"), QStringLiteral("no key here")},
    };
    // The unmasked text is streamed into the failure message so a failing row can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(TGYBCore::MaskSecret(c.Text), c.Masked) << c.Text.toStdString();
}

TEST_P(GYBCoreTest, EmptyRepliesAreRetriedAsTheModeAllows)
{
    using TAct = FakeControl::TAct;
    // Retries is the configured attempt count, so attempts equal Retries. Worked case "the third
    // attempt answers": three retries, the plan gives Empty then Raise, and the third call gets
    // the fake's own answer once the plan is used up. That makes three calls, two timeout lines
    // counted 1 and 2, one raised entry, and Execute returns true. With gmOnce, one Empty makes
    // one call, no timeout line and no exception, and Execute returns false.
    const struct
    {
        const char* Name;
        int Retries;
        int Mode;
        QList<TAct> Acts; // of the transaction's attempts; then it answers
        int Calls;        // of the transaction
        int Timeouts;
        int Raised; // entries of a failing call
        bool NoReply;
        bool Result;
    } cases[] = {
        {"three empties", 3, gmPlain, {TAct::Empty, TAct::Empty, TAct::Empty}, 3, 3, 0, true, false},
        {"a failing call counts as empty",
         3,
         gmPlain,
         {TAct::Raise, TAct::Raise, TAct::Raise},
         3,
         3,
         3,
         true,
         false},
        {"the third attempt answers", 3, gmPlain, {TAct::Empty, TAct::Raise}, 3, 2, 1, false, true},
        {"mode 4: one call, no error", 3, gmOnce, {TAct::Empty}, 1, 0, 0, false, false},
        {"paged, one retry", 2, gmPaged, {TAct::Empty, TAct::Empty}, 2, 2, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetRetries(c.Retries);
        // A new engine for every case, built after SetRetries, so each case starts with its own
        // retry count and a fresh sign-in.
        engine = std::make_unique<TGYBCore>();
        engine->SignIn();
        // Calls and the application log are cleared after SignIn, so the 9001 sign-in is not
        // counted among the calls or log lines checked below.
        fake.Calls.clear();
        ClearAppLog();
        // Each act becomes one queued step for 2201, consumed in order, one per attempt. The reply
        // text is empty because Empty and Raise carry none.
        for (TAct act : c.Acts)
            fake.Plan[QStringLiteral("2201")] << FakeControl::TStep{act, QString()};
        TGYBParam input;
        bool result = false;
        QString error, errorInfNo, errorMsgid;
        // Only EGYBNoReply is caught; any other exception escapes and fails the test through
        // gtest.
        try {
            result = engine->Execute(QStringLiteral("2201"), &input, c.Mode, nullptr);
        } catch (const EGYBNoReply& e) {
            error = e.Message();
            errorInfNo = e.InfNo();
            errorMsgid = e.Msgid();
        }
        // Clearing the plan keeps steps that a case left unconsumed from reaching the next case.
        fake.Plan.clear();
        EXPECT_EQ(fake.Calls.size(), c.Calls);
        EXPECT_EQ(result, c.Result);
        // Every attempt resends the one envelope.
        for (const auto& call : fake.Calls) {
            EXPECT_EQ(call.Input, fake.Calls.first().Input);
        }
        const QStringList log = AppLog();
        QStringList timeouts;
        // The expected timeout lines carry a running count from 1, one per empty or failing
        // attempt, and are compared as a list, so both their order and their number are checked.
        for (int i = 1; i <= c.Timeouts; ++i)
            timeouts << QStringLiteral("医保平台调用超时|交易编号=2201|输出=|超时次数=%1").arg(i);
        EXPECT_EQ(Matching(log, QStringLiteral("医保平台调用超时")), timeouts);
        EXPECT_EQ(Matching(log, QStringLiteral("医保平台调用异常|交易编号=2201|消息=控件内部错误")).size(),
                  c.Raised);
        // One start line is written per attempt, so the count of start lines equals the count of
        // calls.
        EXPECT_EQ(Matching(log, QStringLiteral("医保平台调用开始|交易编号=2201|输入=")).size(), c.Calls);
        if (c.NoReply) {
            EXPECT_EQ(error,
                      QStringLiteral(
                          "医保平台调用出错|交易编号=2201|消息:医保平台无返回值，可能原因医保专网连接超时，"
                          "请稍后重试!"));
            EXPECT_EQ(errorInfNo, QStringLiteral("2201"));
            // The message to reverse once the platform answers again: the one sent.
            EXPECT_EQ(errorMsgid, engine->LastMsgid());
            // Request(0) is the first 2201 attempt, because the sign-in calls were cleared; all
            // attempts share that msgid.
            EXPECT_EQ(errorMsgid, fake.Request(0)[QStringLiteral("msgid")].Text());
            // No reply stored: the log shows it as unanswered.
            EXPECT_EQ(
                SqlValue(QStringLiteral("SELECT Outcome FROM (SELECT l.msgid, CASE WHEN o.infcode IS NULL OR "
                                        "o.infcode = '' THEN 'none' ELSE o.infcode END AS Outcome FROM "
                                        "GYB_InParam l LEFT JOIN GYB_OutParam o ON o.msgid = l.msgid) x "
                                        "WHERE msgid = ?"),
                         {errorMsgid})
                    .toString(),
                QStringLiteral("none"));
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
    }
}

// With zero attempts, even the sign-in that precedes 2201 cannot be sent. The error therefore
// names 9001, no call reaches the fake, and the engine is not left marked as signing in.
TEST_P(GYBCoreTest, NoAttemptsMeansNoCall)
{
    SetRetries(0);
    TGYBParam input;
    QString infNo;
    try {
        engine->Execute(QStringLiteral("2201"), &input, gmPlain, nullptr);
        // Reached only if Execute returns instead of throwing.
        ADD_FAILURE() << "no error";
    } catch (const EGYBNoReply& e) {
        infNo = e.InfNo();
    }
    EXPECT_TRUE(fake.Calls.isEmpty());
    EXPECT_EQ(infNo, QStringLiteral("9001")) << "the sign-in that comes first fails at once";
    EXPECT_FALSE(engine->SigningIn());
}

// The fixture's engine has not signed in yet, so this Execute sends a 9001 sign-in before 2201;
// the unit name is written to the workstation's ini file first so the request built afterwards can
// pick it up.
TEST_P(GYBCoreTest, TheRequestIsTheEnvelopeThenTheInputInOrderAllText)
{
    AppCore->IniFile()->WriteString(QStringLiteral("GYB"), QStringLiteral("GYB.UnitName"),
                                    QStringLiteral("本机设置的医院"));
    // The flag passed to Local matches how each table is added below: true tables go in as objects
    // and false ones as arrays. In the expected input, hosp_only (GYBSign=False) and RecID are
    // left out, while "maybe" and "True" keep their fields. Integer age 74 is sent as the text
    // "74", begntime keeps its time, and brdy, at midnight, is sent as a date alone.
    auto header =
        Local(QStringLiteral("mdtrtinfo"), true,
              {{QStringLiteral("psn_name")},
               {QStringLiteral("age"), TDADataType::datInteger},
               {QStringLiteral("RecID"), TDADataType::datInteger},
               {QStringLiteral("begntime"), TDADataType::datDateTime},
               {QStringLiteral("brdy"), TDADataType::datDateTime},
               {QStringLiteral("hosp_only"), TDADataType::datWideString, QStringLiteral("GYBSign=False")},
               {QStringLiteral("odd"), TDADataType::datWideString, QStringLiteral("GYBSign=maybe")},
               {QStringLiteral("flag"), TDADataType::datWideString, QStringLiteral("GYBSign=True")}});
    AddRow(header.get(), {{QStringLiteral("psn_name"), QStringLiteral("陶涛")},
                          {QStringLiteral("age"), 74},
                          {QStringLiteral("RecID"), 7},
                          {QStringLiteral("begntime"), QDateTime(QDate(2026, 12, 17), QTime(8, 30))},
                          {QStringLiteral("brdy"), QDateTime(QDate(1952, 8, 7), QTime(0, 0))},
                          {QStringLiteral("hosp_only"), QStringLiteral("H")},
                          {QStringLiteral("odd"), QStringLiteral("x")},
                          {QStringLiteral("flag"), QStringLiteral("1")}});
    // RECID in upper case is dropped as well, leaving only memo. Its quote and backslash come out
    // escaped as \" and \\.
    auto attach = Local(QStringLiteral("attach"), true,
                        {{QStringLiteral("RECID"), TDADataType::datInteger}, {QStringLiteral("memo")}});
    AddRow(attach.get(), {{QStringLiteral("RECID"), 3}, {QStringLiteral("memo"), QStringLiteral("a\"b\\c")}});
    auto lines = Local(
        QStringLiteral("feedetail"), false,
        {{QStringLiteral("feedetl_sn"), TDADataType::datInteger}, {QStringLiteral("medins_list_codg")}});
    AddRow(lines.get(), {{QStringLiteral("feedetl_sn"), 1},
                         {QStringLiteral("medins_list_codg"), QStringLiteral("阿莫西林")}});
    AddRow(lines.get(),
           {{QStringLiteral("feedetl_sn"), 2}, {QStringLiteral("medins_list_codg"), QStringLiteral("x")}});
    // The cursor is put on the first row so the check at the end can show that writing the array
    // leaves the cursor where it was.
    lines->First();
    // A table with no rows, added as an array, still appears in the input, as "diseinfo":[].
    auto none = Local(QStringLiteral("diseinfo"), false, {{QStringLiteral("diag_code")}});

    // Arrays added first still follow the objects; each list keeps the order it was given.
    TGYBParam input;
    // The array is added before the objects, but the expected input puts objects first (mdtrtinfo,
    // then attach), then the arrays (feedetail, then diseinfo).
    input.AddArray(QStringLiteral("feedetail"), lines.get());
    input.AddObject(QStringLiteral("mdtrtinfo"), header.get());
    input.AddData(QStringLiteral("diseinfo"), none.get(), false);
    input.AddData(QStringLiteral("attach"), attach.get(), true);
    ASSERT_TRUE(engine->Execute(QStringLiteral("2201"), &input, gmPlain, nullptr));
    ASSERT_EQ(fake.InfNos(), (QStringList{QStringLiteral("9001"), QStringLiteral("2201")}));

    const QString raw = fake.Calls.last().Input;
    const QString expectedInput =
        QStringLiteral(R"({"mdtrtinfo":{"psn_name":"陶涛","age":"74","begntime":"2026-12-17 08:30:00",)"
                       R"("brdy":"1952-08-07","odd":"x","flag":"1"},"attach":{"memo":"a\"b\\c"},)"
                       R"("feedetail":[{"feedetl_sn":"1","medins_list_codg":"阿莫西林"},)"
                       R"({"feedetl_sn":"2","medins_list_codg":"x"}],"diseinfo":[]})");
    // The input is the last member of the envelope and is closed by the envelope's own brace, so
    // the raw text must end with it.
    EXPECT_TRUE(raw.endsWith(QStringLiteral(R"(,"input":)") + expectedInput + QLatin1Char('}')))
        << raw.toStdString();
    EXPECT_FALSE(raw.contains(QStringLiteral("\\u"))) << "characters outside ASCII stand as themselves";
    EXPECT_EQ(lines->Table()->RecNo(), 1) << "the array's table keeps its current record";

    const rtl::TJson request = fake.LastRequest();
    // The envelope's members come in this fixed order, with input last.
    EXPECT_EQ(
        MemberNames(request),
        (QStringList{"infno", "msgid", "mdtrtarea_admvs", "insuplc_admdvs", "recer_sys_code", "dev_no",
                     "dev_safe_info", "cainfo", "signtype", "infver", "opter_type", "opter", "opter_name",
                     "inf_time", "fixmedins_code", "fixmedins_name", "sign_no", "input"}));
    for (const auto& [name, value] : request.Members()) {
        // Every member except input is a string, even the ones holding numbers.
        EXPECT_TRUE(name == QLatin1String("input") || value.IsString()) << name.toStdString();
    }
    const QString msgid = engine->LastMsgid();
    const std::pair<const char*, QString> members[] = {
        {"infno", QStringLiteral("2201")},
        {"msgid", msgid},
        {"mdtrtarea_admvs", QStringLiteral("420100")},
        {"insuplc_admdvs", QStringLiteral("420100")}, // no person: the area itself
        {"recer_sys_code", QStringLiteral("5.6.7")},
        {"dev_no", GetLocalName()},
        {"cainfo", Key},
        {"opter", QStringLiteral("yb01")},
        {"fixmedins_code", QStringLiteral("H42010000001")},
        {"fixmedins_name", QStringLiteral("本机设置的医院")}, // the workstation's file over the parameter
        {"sign_no", QStringLiteral("SN-1")},
    };
    for (const auto& [name, value] : members)
        EXPECT_EQ(request[QString::fromLatin1(name)].Text(), value) << name;

    // Stored on the log: the input as sent, never the key (no column holds it).
    QSqlQuery stored = Sql(QStringLiteral("SELECT * FROM GYB_InParam WHERE msgid = ?"), {msgid});
    ASSERT_TRUE(stored.next());
    const QSqlRecord row = stored.record();
    EXPECT_EQ(row.value(QStringLiteral("input")).toString(), expectedInput);
    EXPECT_EQ(row.value(QStringLiteral("sign_no")).toString(), QStringLiteral("SN-1"));
    EXPECT_EQ(row.value(QStringLiteral("fixmedins_name")).toString(), QStringLiteral("本机设置的医院"));
    // Every column of the stored row is checked, so the key cannot sit under any column name.
    for (int i = 0; i < row.count(); ++i)
        EXPECT_NE(row.value(i).toString(), Key) << row.fieldName(i).toStdString();

    // The log lines show the request and reply with the key masked.
    const QStringList log = AppLog();
    const QStringList started = Matching(log, QStringLiteral("医保平台调用开始|交易编号=2201|输入="));
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started.first().contains(QStringLiteral(R"("cainfo":"***")")));
    EXPECT_TRUE(started.first().contains(expectedInput));
    // The end line holds the cleaned reply, which starts with its opening brace.
    EXPECT_EQ(Matching(log, QStringLiteral("医保平台调用结束|交易编号=2201|输出={")).size(), 1);
    // No log line may contain the key or the platform signature text, including the sign-in's
    // lines.
    for (const QString& line : log) {
        EXPECT_FALSE(line.contains(Key)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("PLATFORM-SIGNATURE"))) << line.toStdString();
    }
}

// The 1312a download writes its start and end lines only to the daily trace file; the application
// log gets none of them.
TEST_P(GYBCoreTest, TheBulkDownloadIsTracedDailyNotInTheApplicationLog)
{
    engine->SignIn();
    ClearAppLog();
    QFile trace(LoggerImpl()->FileNameFor(QDate::currentDate()));
    // The size before the call is noted, and reading starts there, so only the text this call
    // appended is examined.
    const qint64 before = trace.exists() ? trace.size() : 0;
    TGYBParam input;
    ASSERT_TRUE(engine->Execute(QStringLiteral("1312a"), &input, gmPlain, nullptr));
    EXPECT_TRUE(Matching(AppLog(), QStringLiteral("医保平台调用")).isEmpty());
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    trace.seek(before);
    const QString added = QString::fromUtf8(trace.readAll());
    EXPECT_TRUE(added.contains(QStringLiteral("医保平台调用开始|交易编号=1312a|输入=")));
    EXPECT_TRUE(added.contains(QStringLiteral("医保平台调用结束|交易编号=1312a|输出=")));
    EXPECT_FALSE(added.contains(Key));
}

TEST_P(GYBCoreTest, TheReplyFillsTheEnvelopeAndTheOutputTables)
{
    // One record is preset. From the reply, setl_id and medfee_sumamt are written, the latter as
    // the literal "120.50" rather than a reparsed number. RecID 99 is ignored and 5 stays,
    // hosp_only (GYBSign=False) keeps H, the null keeps "old", and the unknown member is dropped.
    auto setl =
        Local(QStringLiteral("setlinfo"), true,
              {{QStringLiteral("setl_id")},
               {QStringLiteral("medfee_sumamt")},
               {QStringLiteral("RecID"), TDADataType::datInteger},
               {QStringLiteral("hosp_only"), TDADataType::datWideString, QStringLiteral("GYBSign=False")},
               {QStringLiteral("keep")}});
    AddRow(setl.get(), {{QStringLiteral("RecID"), 5},
                        {QStringLiteral("hosp_only"), QStringLiteral("H")},
                        {QStringLiteral("keep"), QStringLiteral("old")}});
    // fresh has no record and gains one from the reply. absent is not named in the reply and stays
    // empty.
    auto fresh = Local(QStringLiteral("fresh"), true, {{QStringLiteral("a")}});
    auto absent = Local(QStringLiteral("absent"), true, {{QStringLiteral("a")}});
    // Array rows are appended one per element; the null fund_payamt in the second element leaves
    // that cell empty.
    auto detail = Local(QStringLiteral("setldetail"), false,
                        {{QStringLiteral("fund_pay_type")}, {QStringLiteral("fund_payamt")}});
    fake.Plan[QStringLiteral("2207")] << FakeControl::TStep{
        FakeControl::TAct::Answer,
        Reply(
            QStringLiteral(R"({"setlinfo":{"setl_id":"S1","medfee_sumamt":120.50,"RecID":99,"hosp_only":"X",)"
                           R"("keep":null,"unknown":"u"},"fresh":{"a":"1"},"setldetail":[{"fund_pay_type":)"
                           R"("310100","fund_payamt":72.30},{"fund_pay_type":"999","fund_payamt":null}],)"
                           R"("ignored":[1,2]})"))};
    TGYBParam input, output;
    output.AddObject(QStringLiteral("setlinfo"), setl.get());
    output.AddObject(QStringLiteral("fresh"), fresh.get());
    output.AddObject(QStringLiteral("absent"), absent.get());
    output.AddArray(QStringLiteral("setldetail"), detail.get());
    ASSERT_TRUE(engine->Execute(QStringLiteral("2207"), &input, gmPlain, &output));

    ASSERT_EQ(setl->RecordCount(), 1) << "the current record is edited, not added to";
    EXPECT_EQ(setl->AsString(QStringLiteral("setl_id")), QStringLiteral("S1"));
    EXPECT_EQ(setl->AsString(QStringLiteral("medfee_sumamt")), QStringLiteral("120.50"))
        << "the literal as sent";
    EXPECT_EQ(setl->AsString(QStringLiteral("RecID")), QStringLiteral("5"));
    EXPECT_EQ(setl->AsString(QStringLiteral("hosp_only")), QStringLiteral("H"));
    EXPECT_EQ(setl->AsString(QStringLiteral("keep")), QStringLiteral("old")) << "a null leaves the value";
    ASSERT_EQ(fresh->RecordCount(), 1);
    EXPECT_EQ(fresh->AsString(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(absent->RecordCount(), 0);
    EXPECT_EQ(Column(detail.get(), QStringLiteral("fund_pay_type")), (QStringList{"310100", "999"}));
    EXPECT_EQ(Column(detail.get(), QStringLiteral("fund_payamt")), (QStringList{"72.30", ""}));

    // The output row is keyed by the request's msgid and keeps infcode, the reply's inf_refmsgid
    // and the output JSON.
    QSqlQuery stored =
        Sql(QStringLiteral("SELECT infcode, inf_refmsgid, err_msg, output FROM GYB_OutParam WHERE msgid = ?"),
            {engine->LastMsgid()});
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.value(0).toString(), QStringLiteral("0"));
    EXPECT_EQ(stored.value(1).toString(), QStringLiteral("R-1"));
    EXPECT_EQ(
        rtl::TJson::Parse(stored.value(3).toString())[QStringLiteral("setlinfo")][QStringLiteral("setl_id")]
            .Text(),
        QStringLiteral("S1"));
}

TEST_P(GYBCoreTest, RefusalsAndUnreadableRepliesEndAsTheirKindSays)
{
    // Signing in first means LastMsgid below always refers to the 2201 request of the current
    // case.
    engine->SignIn();
    // Outcomes by infcode: -1 stores the reply and then raises with its err_msg; 5 stores it and
    // returns false without raising; 0 with no output raises only when an output table was passed.
    // Text with no JSON raises a parse error, stores no output row and leaves LastInfcode empty.
    const struct
    {
        const char* Name;
        QString Reply;
        bool WithOutput;
        QString Error; // prefix of the message; empty: no error
        bool Result;
        QString StoredInfcode;
    } cases[] = {
        {"a negative infcode raises after the reply was stored",
         Reply(QString(), QStringLiteral("-1"), QStringLiteral("人员不存在")), true,
         QStringLiteral("医保平台调用出错|交易编号=2201|消息:人员不存在"), false, QStringLiteral("-1")},
        {"a positive infcode returns false",
         Reply(QString(), QStringLiteral("5"), QStringLiteral("余额不足")), true, QString(), false,
         QStringLiteral("5")},
        {"success without output where an output was asked for", Reply(QString()), true,
         QStringLiteral("医保平台返回缺少output|交易编号=2201"), false, QStringLiteral("0")},
        {"success without output when none was asked for", Reply(QString()), false, QString(), true,
         QStringLiteral("0")},
        {"text around a flat object", QStringLiteral("应答:") + Reply(QString()) + QStringLiteral("\r\n"),
         false, QString(), true, QStringLiteral("0")},
        {"an echoed request inside the reply",
         QStringLiteral(R"({"infcode":0,"warn_msg":"OZY入参：{"infno":"2201"}","err_msg":""})"), false,
         QString(), true, QStringLiteral("0")},
        {"no JSON", QStringLiteral("<html>502</html>"), false, QStringLiteral("<html>502</html>"), false,
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fake.Plan[QStringLiteral("2201")] << FakeControl::TStep{FakeControl::TAct::Answer, c.Reply};
        auto data = Local(QStringLiteral("data"), true, {{QStringLiteral("mdtrt_id")}});
        TGYBParam input, output;
        output.AddObject(QStringLiteral("data"), data.get());
        bool result = false;
        // Outcome runs the call and yields its error text, which is empty when nothing was thrown.
        const QString error = Outcome([&] {
            result =
                engine->Execute(QStringLiteral("2201"), &input, gmPlain, c.WithOutput ? &output : nullptr);
        });
        if (c.Error.isEmpty()) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(result, c.Result);
        } else if (c.Error.startsWith(QLatin1Char('<'))) {
            EXPECT_FALSE(error.isEmpty()) << "the parser's error";
        } else {
            EXPECT_EQ(error, c.Error);
        }
        EXPECT_EQ(SqlValue(QStringLiteral("SELECT infcode FROM GYB_OutParam WHERE msgid = ?"),
                           {engine->LastMsgid()})
                      .toString(),
                  c.StoredInfcode);
        EXPECT_EQ(engine->LastInfcode(), c.StoredInfcode);
        // Whatever the reply, exactly one request row stays logged for the msgid.
        EXPECT_EQ(SqlValue(QStringLiteral("SELECT COUNT(*) FROM GYB_InParam WHERE msgid = ?"),
                           {engine->LastMsgid()})
                      .toInt(),
                  1)
            << "the request stays on the log";
    }
    // After the loop, the refusal with infcode 5 still has its err_msg stored, joined to its
    // logged request.
    EXPECT_EQ(
        SqlValue(QStringLiteral("SELECT err_msg FROM GYB_OutParam o JOIN GYB_InParam l ON l.msgid = o.msgid "
                                "WHERE o.infcode = '5'"))
            .toString(),
        QStringLiteral("余额不足"));
}

TEST_P(GYBCoreTest, APagedReplyGivesItsPagesAndNamesAMissingMember)
{
    // query holds page_num "1" as its one record; rows receives the page's data array.
    auto query = Local(QStringLiteral("data"), true, {{QStringLiteral("page_num")}});
    AddRow(query.get(), {{QStringLiteral("page_num"), QStringLiteral("1")}});
    auto rows = Local(QStringLiteral("data"), false, {{QStringLiteral("code")}});
    // Both queued replies share this page text: the first adds pages 3, the second has no pages
    // member.
    const QString page = QStringLiteral(R"("pageNum":1,"pageSize":2,"size":2,"startRow":1,"endRow":2,)"
                                        R"("recordCounts":5,"data":[{"code":"A"},{"code":"B"}])");
    fake.Plan[QStringLiteral("1317")]
        << FakeControl::TStep{FakeControl::TAct::Answer,
                              Reply(QStringLiteral("{") + page + QStringLiteral(R"(,"pages":3})"))}
        << FakeControl::TStep{FakeControl::TAct::Answer,
                              Reply(QStringLiteral("{") + page + QStringLiteral("}"))};
    // ExecutePaged returns the page count from the reply, here 3, after filling rows with A and B.
    EXPECT_EQ(engine->ExecutePaged(QStringLiteral("1317"), query.get(), rows.get()), 3);
    EXPECT_EQ(Column(rows.get(), QStringLiteral("code")), (QStringList{"A", "B"}));
    EXPECT_EQ(fake.LastRequest()[QStringLiteral("input")][QStringLiteral("data")][QStringLiteral("page_num")]
                  .Text(),
              QStringLiteral("1"));
    // The second reply lacks pages, so the error names that member.
    EXPECT_EQ(Outcome([&] { engine->ExecutePaged(QStringLiteral("1317"), query.get(), rows.get()); }),
              QStringLiteral("医保平台返回缺少分页信息|交易编号=1317|成员=pages"));

    // The page values themselves.
    TGYBParam input, output;
    output.AddArray(QStringLiteral("data"), rows.get());
    fake.Plan[QStringLiteral("1317")] << FakeControl::TStep{
        FakeControl::TAct::Answer, Reply(QStringLiteral("{") + page + QStringLiteral(R"(,"pages":3})"))};
    // In gmPaged mode the reply's paging members fill output.Page, and they are checked here in a
    // fixed order.
    ASSERT_TRUE(engine->Execute(QStringLiteral("1317"), &input, gmPaged, &output));
    const TGYBPage& p = output.Page;
    EXPECT_EQ((QList<int>{p.PageNum, p.PageSize, p.Size, p.StartRow, p.EndRow, p.Pages, p.RecordCounts}),
              (QList<int>{1, 2, 2, 1, 2, 3, 5}));
}

TEST_P(GYBCoreTest, TheXmlFormSendsItsRecordAsXmlAndReadsRowsOrOneRecord)
{
    // RecID and remote_sign (GYBSign=False) do not appear in the XML. In OPTER_NAME, <, >, & and
    // the quote are written as decimal character references, each line ends in CRLF, and the
    // values are indented two spaces.
    auto apply =
        Local(QStringLiteral("data"), true,
              {{QStringLiteral("APPLY_ID"), TDADataType::datInteger},
               {QStringLiteral("OPTER_NAME")},
               {QStringLiteral("RecID"), TDADataType::datInteger},
               {QStringLiteral("remote_sign"), TDADataType::datWideString, QStringLiteral("GYBSign=False")}});
    AddRow(apply.get(), {{QStringLiteral("APPLY_ID"), 12},
                         {QStringLiteral("OPTER_NAME"), QStringLiteral("张<三>&\"四\"")},
                         {QStringLiteral("RecID"), 4},
                         {QStringLiteral("remote_sign"), QStringLiteral("1")}});
    const QString xml = QStringLiteral("<DATA>\r\n<INPUTS>\r\n<INPUT>\r\n  <APPLY_ID>12</APPLY_ID>\r\n"
                                       "  <OPTER_NAME>张&#60;三&#62;&#38;&#34;四&#34;</OPTER_NAME>\r\n"
                                       "</INPUT>\r\n</INPUTS>\r\n</DATA>\r\n");
    EXPECT_EQ(TGYBCore::BuildXmlInput(apply.get()), xml);
    // A table without a record still yields the whole frame with an empty INPUT element.
    auto empty = Local(QStringLiteral("data"), true, {{QStringLiteral("APPLY_ID")}});
    EXPECT_EQ(TGYBCore::BuildXmlInput(empty.get()),
              QStringLiteral("<DATA>\r\n<INPUTS>\r\n<INPUT>\r\n</INPUT>\r\n</INPUTS>\r\n</DATA>\r\n"));

    // Row case: each row element appends a record after "old", an AMT of "x" in a float field
    // gives 0, and RecID 9 is never written. A single OUTPUT without row elements edits the
    // current record, an empty AMT leaves 7, and an empty table first gains one record.
    const struct
    {
        const char* Name;
        QString Output;
        bool Preset; // a record is there before the reply
        QStringList Codes;
        QStringList Amounts;
    } cases[] = {
        {"rows, added to what is there",
         QStringLiteral("<OUTPUTS><OUTPUT><row><CODE>A</CODE><AMT>12.5</AMT><RecID>9</RecID></row>"
                        "<row><CODE>B</CODE><AMT>x</AMT></row></OUTPUT></OUTPUTS>"),
         true,
         {"old", "A", "B"},
         {"7", "12.5", "0"}},
        {"one record into the current one, an empty value left out",
         QStringLiteral("<OUTPUTS><OUTPUT><CODE>C</CODE><AMT></AMT><RecID>9</RecID></OUTPUT></OUTPUTS>"),
         true,
         {"C"},
         {"7"}},
        {"one record into an empty table",
         QStringLiteral("<OUTPUTS><OUTPUT><CODE>D</CODE><AMT>1.25</AMT></OUTPUT></OUTPUTS>"),
         false,
         {"D"},
         {"1.25"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto out = Local(QStringLiteral("data"), true,
                         {{QStringLiteral("CODE")},
                          {QStringLiteral("AMT"), TDADataType::datFloat},
                          {QStringLiteral("RecID"), TDADataType::datInteger}});
        if (c.Preset)
            AddRow(out.get(), {{QStringLiteral("CODE"), QStringLiteral("old")},
                               {QStringLiteral("AMT"), 7},
                               {QStringLiteral("RecID"), 1}});
        // The output member is replaced with the XML text as a JSON string, so the reply carries
        // XML inside JSON.
        rtl::TJson reply = rtl::TJson::Parse(Reply(QStringLiteral("{}")));
        reply.Set(QStringLiteral("output"), c.Output);
        fake.Plan[QStringLiteral("1608")] << FakeControl::TStep{FakeControl::TAct::Answer, reply.ToString()};
        ASSERT_TRUE(engine->ExecuteXml(QStringLiteral("1608"), apply.get(), out.get()));
        // The XML goes out as the input string, and with no person the insured place is the area.
        EXPECT_EQ(fake.LastRequest()[QStringLiteral("input")].Text(), xml);
        EXPECT_EQ(fake.LastRequest()[QStringLiteral("insuplc_admdvs")].Text(), QStringLiteral("420100"));
        EXPECT_EQ(Column(out.get(), QStringLiteral("CODE")), c.Codes);
        EXPECT_EQ(Column(out.get(), QStringLiteral("AMT")), c.Amounts);
        EXPECT_FALSE(Column(out.get(), QStringLiteral("RecID")).contains(QStringLiteral("9")));
        QSqlQuery stored =
            Sql(QStringLiteral("SELECT l.input, o.output FROM GYB_InParam l JOIN GYB_OutParam o ON "
                               "o.msgid = l.msgid WHERE l.msgid = ?"),
                {engine->LastMsgid()});
        ASSERT_TRUE(stored.next());
        // Both logs hold the XML as sent and received, not a JSON form of it.
        EXPECT_EQ(stored.value(0).toString(), xml);
        EXPECT_EQ(stored.value(1).toString(), c.Output);
    }
}

// Each test runs once against SQLite and once against PostgreSQL; BackendName names the instances.
INSTANTIATE_TEST_SUITE_P(Db, GYBCoreTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
