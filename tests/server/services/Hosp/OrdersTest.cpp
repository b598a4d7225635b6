// Doctor orders on SQLite and PostgreSQL: the order check and the write refuse the same
// orders; the server's values of a stored order; the controlled-drug hint; the stay's order
// numbers; executing a day's orders into fee lines, all or nothing; the execution list's ticks.

#include "tests/server/services/Hosp/OrdersFixture.h"

#include <map>

namespace hosporderstest {

using ozyserver::DatabaseKind;
using testsupport::AnyValue;
using testsupport::HarnessAction;
using testsupport::HarnessCase;
using testsupport::HarnessRows;

namespace {

// Builds an Execute case with the procedure as Target. An empty refusal means the call must
// succeed. `after` holds queries whose rows are checked after the call, each row joined by '|'.
HarnessCase Call(std::string name, HarnessCaller caller, const QString& procedure, HarnessValues inputs,
                 HarnessValues outputs, QString refusal = {}, std::vector<HarnessRows> after = {})
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Action = HarnessAction::Execute;
    c.Target = procedure;
    c.Inputs = std::move(inputs);
    c.Outputs = std::move(outputs);
    c.Refusal = std::move(refusal);
    c.After = std::move(after);
    return c;
}

// The date is a Variant, so cases can pass a serial, a QDateTime or null.
HarnessValues ExecInputs(int type, const QString& hospID, const rtl::Variant& date, const QString& ids)
{
    return {{QStringLiteral("AdviceTypeID"), type},
            {QStringLiteral("FeeDate"), date},
            {QStringLiteral("HospID"), hospID},
            {QStringLiteral("AdviceIDList"), ids}};
}

// Ordered by FeeDetailID, so the lines appear in the order they were booked.
const QString LinesSql = QStringLiteral(
    "SELECT AdviceID, FeeID, Price, Quan, Amount, ExecOfficeID, OfficeID, SeqID, FeeDate, MedApplyID, OpID "
    "FROM Hosp_FeeDetail ORDER BY FeeDetailID");

} // namespace

class OrdersTest : public OrdersHarness
{
};

// Each refusal through both doors: the check before a post and the post itself.
TEST_P(OrdersTest, CheckAndWriteRefuseAlike)
{
    // 501 is plain, 502 is stopped with a stop time on the 12th, 503 has ExecDays 3, and 504 is
    // StayOther's. All four keep the default office 2001.
    LoadFixture(
        {{OrderRow{501, StayA}.Sql(),
          OrderRow{502, StayA, 1, Drug, QStringLiteral("2026-12-10 08:00:00"), 1,
                   QStringLiteral("2026-12-12 08:00:00")}
              .Sql(),
          OrderRow{503, StayA, 1, Drug, QStringLiteral("2026-12-10 08:00:00"), 0, {}, QStringLiteral("1"), 3}
              .Sql(),
          OrderRow{504, StayOther}.Sql()},
         {}});
    struct NewOrder
    {
        std::string Name;
        HarnessCaller Caller;
        HarnessValues Change;
        QString Refusal;
    };
    // Each change is applied on top of CheckInputs' good order. "another ward's patient" keeps
    // StayA but calls as Doctor2 of ward 2002. "unknown type" uses 3, while Hosp_AdviceType lists
    // only two types.
    const std::vector<NewOrder> news = {
        {"no item", Doctor1(), {{QStringLiteral("FeeID"), 0}}, QStringLiteral("请输入项目名称")},
        {"unknown item",
         Doctor1(),
         {{QStringLiteral("FeeID"), 99999}},
         QStringLiteral("收费项目 99999 不存在")},
        {"retired item", Doctor1(), {{QStringLiteral("FeeID"), Retired}}, QStringLiteral("已停用")},
        {"quantity 0", Doctor1(), {{QStringLiteral("Quan"), 0.0}}, QStringLiteral("数量必须大于 0")},
        {"negative quantity", Doctor1(), {{QStringLiteral("Quan"), -1.0}}, QStringLiteral("数量必须大于 0")},
        {"stop before begin",
         Doctor1(),
         {{QStringLiteral("StopDate"), QDateTime(QDate(2026, 12, 9), QTime(8, 0))}},
         QStringLiteral("停止时间不能早于开始时间")},
        {"another ward's patient", Doctor2(), {}, QStringLiteral("不在本病区")},
        {"a stay past the ward",
         Doctor1(),
         {{QStringLiteral("HospID"), StayOut}},
         QStringLiteral("申请出院")},
        {"unknown type", Doctor1(), {{QStringLiteral("AdviceTypeID"), 3}}, QStringLiteral("长期或临时")},
    };
    std::vector<HarnessCase> cases;
    // Each refusal is tried both through the check procedure and as an insert. The insert's
    // after-query expects the four loaded rows only.
    for (const auto& n : news) {
        cases.push_back(Call(n.Name + " (check)", n.Caller, QStringLiteral("Pro_Hosp_Advice_Check"),
                             CheckInputs(n.Change), {}, n.Refusal));
        cases.push_back(testsupport::ChangeCase(
            n.Name + " (write)", n.Caller, HarnessAction::Insert, QStringLiteral("Hosp_Advice"),
            OrderValues(n.Change), {}, n.Refusal,
            {{QStringLiteral("SELECT COUNT(*) FROM Hosp_Advice"), {QStringLiteral("4")}}}));
    }
    struct Edit
    {
        std::string Name;
        HarnessCaller Caller;
        qint64 AdviceID;
        HarnessValues Old;
        HarnessValues New;
        QString Refusal;
    };
    const auto key = [](qint64 id) {
        return std::pair<QString, rtl::Variant>{QStringLiteral("AdviceID"), id};
    };
    const std::vector<Edit> edits = {
        {"stopped order edited",
         Doctor1(),
         502,
         {key(502), {QStringLiteral("Quan"), 1.0}, {QStringLiteral("StopSign"), 1}},
         {key(502), {QStringLiteral("Quan"), 3.0}, {QStringLiteral("StopSign"), 1}},
         QStringLiteral("已停止，不能修改")},
        {"stop taken back",
         Doctor1(),
         502,
         {key(502), {QStringLiteral("StopSign"), 1}},
         {key(502), {QStringLiteral("StopSign"), 0}},
         QStringLiteral("不能再次启用")},
        {"another office's order",
         Doctor2(),
         504,
         {key(504), {QStringLiteral("Quan"), 1.0}},
         {key(504), {QStringLiteral("Quan"), 3.0}},
         QStringLiteral("不是本科室的医嘱")},
        {"moved to another stay",
         Doctor1(),
         501,
         {key(501), {QStringLiteral("HospID"), StayA}},
         {key(501), {QStringLiteral("HospID"), StayB}},
         QStringLiteral("不能改到别的病人")},
    };
    for (const auto& e : edits) {
        // The check sees the edit as Old_AdviceID plus the new values. New[0] is always the
        // AdviceID key and is skipped. For 502, the check therefore gets Quan 3.0 and StopSign 1.
        HarnessValues check = {{QStringLiteral("Old_AdviceID"), e.AdviceID}};
        for (std::size_t i = 1; i < e.New.size(); ++i)
            check.push_back(e.New[i]);
        const HarnessValues checkInputs = CheckInputs(check);
        cases.push_back(Call(e.Name + " (check)", e.Caller, QStringLiteral("Pro_Hosp_Advice_Check"),
                             checkInputs, {}, e.Refusal));
        // The after-query lists all four loaded rows unchanged, so a refused update must not alter
        // Quan, StopSign or HospID of any order.
        cases.push_back(testsupport::ChangeCase(
            e.Name + " (write)", e.Caller, HarnessAction::Update, QStringLiteral("Hosp_Advice"), e.New, e.Old,
            e.Refusal,
            {{QStringLiteral("SELECT AdviceID, HospID, Quan, StopSign FROM Hosp_Advice ORDER BY AdviceID"),
              {QStringLiteral("501|%1|1|0").arg(StayA), QStringLiteral("502|%1|1|1").arg(StayA),
               QStringLiteral("503|%1|1|0").arg(StayA), QStringLiteral("504|%1|1|0").arg(StayOther)}}}));
    }
    // 503 was loaded with ExecDays 3, and the refusal text carries that count.
    cases.push_back(testsupport::ChangeCase(
        "an executed order is not deleted", Doctor1(), HarnessAction::Delete, QStringLiteral("Hosp_Advice"),
        {}, {key(503)}, QStringLiteral("已执行 3 次，不能删除"),
        {{QStringLiteral("SELECT COUNT(*) FROM Hosp_Advice WHERE AdviceID = 503"), {QStringLiteral("1")}}}));
    cases.push_back(testsupport::ChangeCase("a stopped order is not deleted", Doctor1(),
                                            HarnessAction::Delete, QStringLiteral("Hosp_Advice"), {},
                                            {key(502)}, QStringLiteral("已停止"), {}));
    // What passes both doors.
    cases.push_back(Call("a good order passes the check", Doctor1(), QStringLiteral("Pro_Hosp_Advice_Check"),
                         CheckInputs(), {}));
    // Stopping 501 on the 15th is after its begin on the 10th, so the check accepts it.
    cases.push_back(
        Call("a stop passes the check", Doctor1(), QStringLiteral("Pro_Hosp_Advice_Check"),
             CheckInputs({{QStringLiteral("Old_AdviceID"), 501},
                          {QStringLiteral("Quan"), 1.0},
                          {QStringLiteral("StopSign"), 1},
                          {QStringLiteral("StopDate"), QDateTime(QDate(2026, 12, 15), QTime(9, 0))}}),
             {}));
    // Pushed last, because the edit cases' after-queries before it still list 501.
    cases.push_back(testsupport::ChangeCase(
        "an order never executed is deleted", Doctor1(), HarnessAction::Delete, QStringLiteral("Hosp_Advice"),
        {}, {key(501)}, {},
        {{QStringLiteral("SELECT COUNT(*) FROM Hosp_Advice WHERE AdviceID = 501"), {QStringLiteral("0")}}}));
    RunCases(cases);
}

// The server's values win over the client's: price, doctor, office, group, executions.
TEST_P(OrdersTest, StoredOrderTakesTheServersValues)
{
    // The client sends price 999, doctor ys02, office 2002, ExecDays 5 and GroupNum 120301. The
    // stored row holds the item's 2.5 and the caller's doctor, name and office, with ExecDays 0
    // and LastDate null. The treatment gets the item's 30 and ward 2001 as executing office, where
    // the drug keeps 4002.
    RunCases({
        testsupport::ChangeCase(
            "a new order", Doctor1(), HarnessAction::Insert, QStringLiteral("Hosp_Advice"),
            OrderValues({{QStringLiteral("HPrice"), 999.0},
                         {QStringLiteral("DoctorID"), QStringLiteral("ys02")},
                         {QStringLiteral("DoctorName"), QStringLiteral("别人")},
                         {QStringLiteral("OfficeID"), QStringLiteral("2002")},
                         {QStringLiteral("ExecDays"), 5},
                         {QStringLiteral("GroupNum"), 120301}}),
            {}, {},
            {{QStringLiteral("SELECT HPrice, DoctorID, DoctorName, OfficeID, OfficeName, ExecDays, LastDate, "
                             "GroupID, ExecOfficeID, FeeName FROM Hosp_Advice"),
              {QStringLiteral("2.5|ys01|内科医生|2001|内科病区|0|<null>|12|4002|普通片")}}}),
        testsupport::ChangeCase(
            "a treatment is done by the ward", Doctor1(), HarnessAction::Insert,
            QStringLiteral("Hosp_Advice"),
            OrderValues({{QStringLiteral("FeeID"), Treatment}, {QStringLiteral("HPrice"), 0.0}}), {}, {},
            {{QStringLiteral("SELECT HPrice, ExecOfficeID FROM Hosp_Advice WHERE FeeID = 90003"),
              {QStringLiteral("30|2001")}}}),
    });
    // The insert sent a null AdviceID, so the stored drug order's id is read back by its FeeID.
    const QString id = Rows(QStringLiteral("SELECT AdviceID FROM Hosp_Advice WHERE FeeID = 90001")).value(0);
    // A stop without a time gets the server's; the stop then stands.
    RunCase(testsupport::ChangeCase(
        "stopped", Doctor1(), HarnessAction::Update, QStringLiteral("Hosp_Advice"),
        {{QStringLiteral("AdviceID"), id.toLongLong()}, {QStringLiteral("StopSign"), 1}},
        {{QStringLiteral("AdviceID"), id.toLongLong()}, {QStringLiteral("StopSign"), 0}}, {},
        {{QStringLiteral(
              "SELECT StopSign, CASE WHEN StopDate IS NULL THEN 'none' ELSE 'set' END FROM Hosp_Advice "
              "WHERE FeeID = 90001"),
          {QStringLiteral("1|set")}}}));
}

TEST_P(OrdersTest, ControlledDrugsAskForAPrescription)
{
    // 601 is the narcotic (drug class 1), 602 an ordinary drug and 603 a temporary treatment.
    LoadFixture({{OrderRow{601, StayA, 1, Narcotic}.Sql(), OrderRow{602, StayA, 1, Drug}.Sql(),
                  OrderRow{603, StayA, 2, Treatment}.Sql()},
                 {}});
    // All three outputs start as "0" or empty. The cases then compare only the outputs they list,
    // so the treatment case leaves Hint unchecked.
    const auto hint = [](qint64 id) {
        return HarnessValues{{QStringLiteral("AdviceID"), id},
                             {QStringLiteral("Value"), QStringLiteral("0")},
                             {QStringLiteral("Hint"), QStringLiteral("")},
                             {QStringLiteral("NeedPrint"), QStringLiteral("0")}};
    };
    RunCases({
        Call("narcotic", Doctor1(), QStringLiteral("Pro_Hosp_Advice_Hint"), hint(601),
             {{QStringLiteral("Value"), 1},
              {QStringLiteral("Hint"), QStringLiteral("吗啡注射液 属于麻醉药品，请打印住院药品处方单")},
              {QStringLiteral("NeedPrint"), 1}}),
        Call("ordinary drug", Doctor1(), QStringLiteral("Pro_Hosp_Advice_Hint"), hint(602),
             {{QStringLiteral("Value"), 0},
              {QStringLiteral("Hint"), QStringLiteral("")},
              {QStringLiteral("NeedPrint"), 0}}),
        Call("treatment", Doctor1(), QStringLiteral("Pro_Hosp_Advice_Hint"), hint(603),
             {{QStringLiteral("Value"), 0}, {QStringLiteral("NeedPrint"), 0}}),
        Call("nurses do not run it", OrderNurse1(), QStringLiteral("Pro_Hosp_Advice_Hint"), hint(601), {},
             QStringLiteral("Pro_Hosp_Advice_Hint")),
    });
}

TEST_P(OrdersTest, OrderNumbersCountPerStay)
{
    // The counter is per stay: StayA gives 1 and 2, StayB starts its own at 1, and StayA continues
    // at 3.
    const auto next = [](const QString& hospID, int expected) {
        return Call("next of " + hospID.toStdString(), Doctor1(), QStringLiteral("Pro_Hosp_Advice_Seq_GetID"),
                    {{QStringLiteral("HospID"), hospID}, {QStringLiteral("SeqID"), 0}},
                    {{QStringLiteral("SeqID"), expected}});
    };
    RunCases({next(StayA, 1), next(StayA, 2), next(StayB, 1), next(StayA, 3),
              Call("unknown stay", Doctor1(), QStringLiteral("Pro_Hosp_Advice_Seq_GetID"),
                   {{QStringLiteral("HospID"), QStringLiteral("2026999999")}, {QStringLiteral("SeqID"), 0}},
                   {}, QStringLiteral("不存在"))});
}

// A day's execution: refusals book nothing; a good list books each order once per date (a
// temporary order once), at the item's price, the drugs waiting for the pharmacy.
TEST_P(OrdersTest, ExecuteListBooksOncePerDate)
{
    // 101 is a drug with Quan 2. 102 is a treatment executed by ward 2001. 103 is a temporary
    // narcotic from the 14th. 104 is stopped on the 12th at 17:00. 105 begins on the 20th. 106 has
    // SelfExec 1. 201 belongs to StayB.
    LoadFixture(
        {{OrderRow{101, StayA, 1, Drug, QStringLiteral("2026-12-10 08:00:00"), 0, {}, QStringLiteral("2")}
              .Sql(),
          OrderRow{102,
                   StayA,
                   1,
                   Treatment,
                   QStringLiteral("2026-12-10 08:00:00"),
                   0,
                   {},
                   QStringLiteral("1"),
                   0,
                   QStringLiteral("2001"),
                   QStringLiteral("2001")}
              .Sql(),
          OrderRow{103, StayA, 2, Narcotic, QStringLiteral("2026-12-14 10:00:00")}.Sql(),
          OrderRow{104, StayA, 1, Drug, QStringLiteral("2026-12-10 08:00:00"), 1,
                   QStringLiteral("2026-12-12 17:00:00")}
              .Sql(),
          OrderRow{105, StayA, 1, Drug, QStringLiteral("2026-12-20 08:00:00")}.Sql(),
          OrderRow{106,
                   StayA,
                   1,
                   Drug,
                   QStringLiteral("2026-12-10 08:00:00"),
                   0,
                   {},
                   QStringLiteral("1"),
                   0,
                   QStringLiteral("2001"),
                   QStringLiteral("4002"),
                   1}
              .Sql(),
          OrderRow{201, StayB}.Sql()},
         {}});
    const double day15 = Serial(2026, 12, 15);
    // After-queries for declined calls: no fee lines and no execution days.
    const HarnessRows none{QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail"), {QStringLiteral("0")}};
    const HarnessRows untouched{QStringLiteral("SELECT COUNT(*) FROM Hosp_AdviceExecDay"),
                                {QStringLiteral("0")}};
    // A declined list returns Return_Value 1 and is not a refusal. ReturnText is accepted as any
    // value, and the expected text is added to the case name so a failure shows it.
    const auto declined = [&](std::string name, HarnessCaller caller, HarnessValues inputs,
                              const QString& text) {
        HarnessCase c =
            Call(std::move(name), std::move(caller), QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
                 std::move(inputs), {{QStringLiteral("Return_Value"), 1}}, {}, {none, untouched});
        c.Outputs.push_back({QStringLiteral("ReturnText"), AnyValue});
        c.Name += " [" + text.toStdString() + "]";
        return std::make_pair(c, text);
    };
    // Refusals: the text must name the orders.
    const std::vector<std::pair<HarnessCase, QString>> refusals = {
        declined("empty list", OrderNurse1(), ExecInputs(1, StayA, day15, QStringLiteral("")),
                 QStringLiteral("没有选择")),
        declined("another stay's order", OrderNurse1(),
                 ExecInputs(1, StayA, day15, QStringLiteral("101,201")), QStringLiteral("201")),
        declined("a temporary order in the long-term list", OrderNurse1(),
                 ExecInputs(1, StayA, day15, QStringLiteral("101,103")), QStringLiteral("103(")),
        declined("stopped before the date", OrderNurse1(),
                 ExecInputs(1, StayA, day15, QStringLiteral("101,104")), QStringLiteral("104(")),
        declined("not begun", OrderNurse1(), ExecInputs(1, StayA, day15, QStringLiteral("105,101")),
                 QStringLiteral("105(")),
        declined("an unknown order", OrderNurse1(), ExecInputs(1, StayA, day15, QStringLiteral("101,999")),
                 QStringLiteral("999")),
        declined("a patient off the nurse's ward", OrderNurse2(),
                 ExecInputs(1, StayA, day15, QStringLiteral("101")), QStringLiteral("不在本病区")),
        declined("a stay past the ward", OrderNurse1(), ExecInputs(1, StayOut, day15, QStringLiteral("101")),
                 QStringLiteral("申请出院")),
    };
    for (const auto& [c, text] : refusals) {
        RunCase(c);
        // The reason itself, read again by a second call (the case only saw that there was one).
        da::TDADataParameterArray in, out;
        for (const auto& [name, value] : c.Inputs)
            in.push_back({name, value});
        Services().ExecuteCommand(Service, c.Target, in, out, c.Caller.Info());
        QString got;
        // Parameter names are matched case-insensitively.
        for (const auto& p : out)
            if (p.Name.compare(QStringLiteral("ReturnText"), Qt::CaseInsensitive) == 0)
                got = rtl::VarToStr(p.Value);
        EXPECT_TRUE(got.contains(text)) << c.Name << ": " << got.toStdString();
    }
    // The order of these cases matters, because later counts include earlier bookings. "101,
    // 102,106" has a space that is accepted. On the 15th, 101 books 2 × 2.5 = 5 and 102 books 30 ×
    // 1. 106 gets no fee line, yet its ExecDays and LastDate move like the others. The second call
    // for 102 on the 15th is declined and the total stays at 2 lines. A date-time on the 16th at
    // 14:30 books 101 again (5 + 5 = 10), and LastDate is stored at midnight. 104, stopped on the
    // 12th, can still run on the 11th. Temporary 103 books once at 12.3456 and is declined on the
    // 16th.
    RunCases({
        Call("malformed list", OrderNurse1(), QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
             ExecInputs(1, StayA, day15, QStringLiteral("101,102,x")), {},
             QStringLiteral("医嘱号列表无效：x"), {none, untouched}),
        Call("no date", OrderNurse1(), QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
             ExecInputs(1, StayA, rtl::Null(), QStringLiteral("101")), {}, QStringLiteral("请指定记账日期"),
             {none}),
        Call("doctors do not execute", Doctor1(), QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
             ExecInputs(1, StayA, day15, QStringLiteral("101")), {},
             QStringLiteral("Pro_Hosp_Advice_ExecuteList"), {none}),
        Call("the 15th (a date serial)", OrderNurse1(), QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
             ExecInputs(1, StayA, day15, QStringLiteral("101, 102,106")),
             {{QStringLiteral("Return_Value"), 0}}, {},
             {{LinesSql,
               {QStringLiteral("101|90001|2.5|2|5|4002|2001|101|2026-12-15 00:00:00||hs01"),
                QStringLiteral("102|90003|30|1|30|2001|2001|102|2026-12-15 00:00:00||hs01")}},
              {QStringLiteral(
                   "SELECT AdviceID, ExecDays, LastDate FROM Hosp_Advice WHERE AdviceID IN (101, 102, 106) "
                   "ORDER BY AdviceID"),
               {QStringLiteral("101|1|2026-12-15 00:00:00"), QStringLiteral("102|1|2026-12-15 00:00:00"),
                QStringLiteral("106|1|2026-12-15 00:00:00")}}}),
        Call("the 15th again", OrderNurse1(), QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
             ExecInputs(1, StayA, day15, QStringLiteral("102")), {{QStringLiteral("Return_Value"), 1}}, {},
             {{QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail"), {QStringLiteral("2")}}}),
        Call("the 16th (a date-time)", OrderNurse1(), QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
             ExecInputs(1, StayA, QDateTime(QDate(2026, 12, 16), QTime(14, 30)), QStringLiteral("101")),
             {{QStringLiteral("Return_Value"), 0}}, {},
             {{QStringLiteral("SELECT COUNT(*), SUM(Amount) FROM Hosp_FeeDetail WHERE AdviceID = 101"),
               {QStringLiteral("2|10")}},
              {QStringLiteral("SELECT ExecDays, LastDate FROM Hosp_Advice WHERE AdviceID = 101"),
               {QStringLiteral("2|2026-12-16 00:00:00")}}}),
        Call("stopped later than the date", OrderNurse1(), QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
             ExecInputs(1, StayA, Serial(2026, 12, 11), QStringLiteral("104")),
             {{QStringLiteral("Return_Value"), 0}}, {},
             {{QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail WHERE AdviceID = 104"),
               {QStringLiteral("1")}}}),
        Call("temporary once", OrderNurse1(), QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
             ExecInputs(2, StayA, day15, QStringLiteral("103")), {{QStringLiteral("Return_Value"), 0}}, {},
             {{QStringLiteral(
                   "SELECT Price, Quan, Amount, ExecOfficeID, MedApplyID, CancelSign FROM Hosp_FeeDetail "
                   "WHERE AdviceID = 103"),
               {QStringLiteral("12.3456|1|12.3456|4002||0")}}}),
        Call("temporary not twice", OrderNurse1(), QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
             ExecInputs(2, StayA, Serial(2026, 12, 16), QStringLiteral("103")),
             {{QStringLiteral("Return_Value"), 1}}, {},
             {{QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail WHERE AdviceID = 103"),
               {QStringLiteral("1")}}}),
    });
}

// The nurse's list for a date: ticks on what is due and not done, "已执行" on what is done.
TEST_P(OrdersTest, ExecutionListTicksWhatIsDue)
{
    // 101 is long-term, 102 temporary, 103 stopped on the 12th at 17:00, and 104 begins on the
    // 20th.
    LoadFixture({{OrderRow{101, StayA}.Sql(), OrderRow{102, StayA, 2, Narcotic}.Sql(),
                  OrderRow{103, StayA, 1, Drug, QStringLiteral("2026-12-10 08:00:00"), 1,
                           QStringLiteral("2026-12-12 17:00:00")}
                      .Sql(),
                  OrderRow{104, StayA, 1, Drug, QStringLiteral("2026-12-20 08:00:00")}.Sql()},
                 {}});
    // Only 101 is in this long-term list. 102 is executed as a temporary order by the next call.
    RunCase(Call("execute 101 and 102", OrderNurse1(), QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
                 ExecInputs(1, StayA, Serial(2026, 12, 15), QStringLiteral("101")),
                 {{QStringLiteral("Return_Value"), 0}}));
    RunCase(Call("execute 102", OrderNurse1(), QStringLiteral("Pro_Hosp_Advice_ExecuteList"),
                 ExecInputs(2, StayA, Serial(2026, 12, 15), QStringLiteral("102")),
                 {{QStringLiteral("Return_Value"), 0}}));
    // Reads the same view three times with the same date and joins column i of each read into
    // "id|flag|state". value(i) gives an empty string if a later read has fewer rows.
    const auto ticks = [&](const rtl::Variant& date) {
        const HarnessValues params{{QStringLiteral("FeeDate"), date}};
        const QStringList ids =
            ReadColumn(QStringLiteral("Hosp_AdviceExec"), params, OrderNurse1(), QStringLiteral("AdviceID"));
        const QStringList flags = ReadColumn(QStringLiteral("Hosp_AdviceExec"), params, OrderNurse1(),
                                             QStringLiteral("SelectFlag"));
        const QStringList states =
            ReadColumn(QStringLiteral("Hosp_AdviceExec"), params, OrderNurse1(), QStringLiteral("ExecState"));
        QStringList out;
        for (int i = 0; i < ids.size(); ++i)
            out << ids[i] + u'|' + flags.value(i) + u'|' + states.value(i);
        return out;
    };
    // On the 15th, 101 and 102 are done, so they show "已执行" and no tick. 103 is already stopped
    // and 104 has not begun, so neither is ticked.
    EXPECT_EQ(ticks(Serial(2026, 12, 15)),
              QStringList({QStringLiteral("101|0|已执行"), QStringLiteral("102|0|已执行"),
                           QStringLiteral("103|0|"), QStringLiteral("104|0|")}));
    // On the 16th the time of day is ignored. 101 is due again and ticked, while temporary 102
    // stays done.
    EXPECT_EQ(ticks(QDateTime(QDate(2026, 12, 16), QTime(9, 0))),
              QStringList({QStringLiteral("101|1|"), QStringLiteral("102|0|已执行"), QStringLiteral("103|0|"),
                           QStringLiteral("104|0|")}));
    // On the 12th, 103 is still ticked because its stop at 17:00 falls on that day.
    EXPECT_EQ(ticks(Serial(2026, 12, 12)),
              QStringList({QStringLiteral("101|1|"), QStringLiteral("102|0|已执行"), QStringLiteral("103|1|"),
                           QStringLiteral("104|0|")}));
    // On the 20th, 104 is ticked from the day its begin (08:00) falls on.
    EXPECT_EQ(ticks(Serial(2026, 12, 20)),
              QStringList({QStringLiteral("101|1|"), QStringLiteral("102|0|已执行"), QStringLiteral("103|0|"),
                           QStringLiteral("104|1|")}));
    // The copy buffer never has rows; orders are read by every inpatient role that shows them.
    EXPECT_TRUE(
        ReadColumn(QStringLiteral("Hosp_AdviceCopy"), {}, Doctor1(), QStringLiteral("AdviceID")).isEmpty());
    EXPECT_EQ(ReadColumn(QStringLiteral("Hosp_Advice"), {}, OrderNurse1(), QStringLiteral("AdviceID")).size(),
              4);
    EXPECT_EQ(
        ReadColumn(QStringLiteral("Hosp_AdviceType"), {}, OrderNurse1(), QStringLiteral("AdviceTypeName")),
        QStringList({QStringLiteral("长期医嘱"), QStringLiteral("临时医嘱")}));
}

// The same cases run on both databases.
INSTANTIATE_TEST_SUITE_P(Db, OrdersTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));

} // namespace hosporderstest
