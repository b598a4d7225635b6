// Ward transfers as one table of steps on SQLite and PostgreSQL: who may apply, accept and
// cancel, from which states, what each step writes (the stay's ward, bed and state, the
// transfer row with its operators, the state history) and the refusals that leave both as
// they were.

#include "tests/server/services/Hosp/WardFixture.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// These names are both the procedures called and, in the last test, the refusal expected when the
// caller lacks the ward-business code.
const QString Apply = QStringLiteral("Pro_Hosp_OfficeChange_Apply");
const QString Accept = QStringLiteral("Pro_Hosp_OfficeChange_Accept");
const QString Cancel = QStringLiteral("Pro_Hosp_OfficeChange_Cancel");

HarnessValues ApplyFor(const QString& hospID, const QString& ward)
{
    return {{QStringLiteral("HospID"), hospID}, {QStringLiteral("InOfficeID"), ward}};
}
// Accept and cancel name only the stay, which is enough because a stay can hold just one pending
// transfer, as the case on that rule shows.
HarnessValues Stay(const QString& hospID)
{
    return {{QStringLiteral("HospID"), hospID}};
}

// HospSign|OfficeID|BedID of the stay.
HarnessRows StayIs(const QString& hospID, const QString& row)
{
    // A stay with no bed gives an empty last column, as in 1|2002|.
    return {
        QStringLiteral("SELECT HospSign, OfficeID, BedID FROM Hosp_Patient WHERE HospID = '%1'").arg(hospID),
        {row}};
}

// The stay's transfers in order: Out|OutBed|In|ChangeSign|ApplyOp|AcceptOp|accepted at|CancelOp|cancelled at.
HarnessRows TransfersAre(const QString& hospID, const QStringList& rows)
{
    // Acceptance and cancel times are reduced to 0 or 1 so the rows do not depend on the clock; an
    // operator not yet set reads as an empty column.
    return {QStringLiteral(
                "SELECT OutOfficeID, OutBedID, InOfficeID, ChangeSign, ApplyOpID, AcceptOpID, CASE WHEN "
                "AcceptTime IS NULL THEN 0 ELSE 1 END, CancelOpID, CASE WHEN CancelTime IS NULL THEN 0 "
                "ELSE 1 END FROM Hosp_OfficeChange WHERE HospID = '%1' ORDER BY ChangeID")
                .arg(hospID),
            rows};
}

} // namespace

class WardTransferTest : public WardHarness
{
};

TEST_P(WardTransferTest, LifeCycle)
{
    // a and b are on ward 2001 in state 1 with beds 05 and 06. admitted is in state 0 and leaving
    // in state 3, which the refusals below name as admission registration and discharge
    // application. other is on ward 2002.
    const QString a = QStringLiteral("2026000001"), b = QStringLiteral("2026000002"),
                  admitted = QStringLiteral("2026000003"), other = QStringLiteral("2026000004"),
                  leaving = QStringLiteral("2026000005");
    const QString ward1 = QStringLiteral("2001"), ward2 = QStringLiteral("2002");
    LoadFixture(
        {{BedRow(ward1, QStringLiteral("05")), BedRow(ward1, QStringLiteral("06")),
          StayRow(a, QStringLiteral("甲"), ward1, 1, QStringLiteral("05")),
          StayRow(b, QStringLiteral("乙"), ward1, 1, QStringLiteral("06")),
          StayRow(admitted, QStringLiteral("丙"), ward1, 0), StayRow(other, QStringLiteral("丁"), ward2, 1),
          StayRow(leaving, QStringLiteral("戊"), ward1, 3)},
         {}});
    // The administrator belongs to another office, so its cases show that the role alone lets it
    // neither apply for nor accept a ward's transfer.
    const HarnessCaller nurse1 = WardNurse1(), nurse2 = WardNurse2(), admin = HospAdmin();
    // a's pending transfer: out of 2001 from bed 05 into 2002, ChangeSign 0, applied by hs01,
    // neither accepted nor cancelled. accepted1 is the same row after hs02 accepted it, with
    // ChangeSign 1 and its acceptance time set.
    const QString pending1 = QStringLiteral("2001|05|2002|0|hs01||0||0");
    const QString accepted1 = QStringLiteral("2001|05|2002|1|hs01|hs02|1||0");
    // The cases run in order on shared data. Applying puts the stay in state 2 and keeps its ward
    // and bed. Accepting sets state 1 on the new ward with no bed, so the return application
    // records an empty OutBedID. Cancelling returns the stay to state 1 and marks the transfer
    // ChangeSign 2 with its canceller. Only the six accepted steps leave a history row: a 1→2 by
    // hs01 on 2001, 2→1 by hs02 on 2002 and 1→2 by hs02 on 2002, then b 1→2, 2→1 and 1→2, all by
    // hs01 on 2001.
    RunCases({
        WardCall("no transfer into the patient's own ward", nurse1, Apply, ApplyFor(a, ward1),
                 QStringLiteral("不能转入本病区"),
                 {StayIs(a, QStringLiteral("1|2001|05")), TransfersAre(a, {})}),
        WardCall("no transfer into an office that is not a ward", nurse1, Apply,
                 ApplyFor(a, QStringLiteral("0401")), QStringLiteral("0401 不是住院病区"),
                 {TransfersAre(a, {})}),
        WardCall("no transfer into an office that does not exist", nurse1, Apply,
                 ApplyFor(a, QStringLiteral("9999")), QStringLiteral("9999 不是住院病区"),
                 {TransfersAre(a, {})}),
        WardCall("a ward must be chosen", nurse1, Apply, ApplyFor(a, QString()),
                 QStringLiteral("请选择转入病区"), {TransfersAre(a, {})}),
        WardCall("another ward's patient", nurse1, Apply, ApplyFor(other, ward1),
                 QStringLiteral("不是本病区的病人"),
                 {StayIs(other, QStringLiteral("1|2002|")), TransfersAre(other, {})}),
        WardCall("an administrator of another office applies for no ward", admin, Apply, ApplyFor(a, ward2),
                 QStringLiteral("不是本病区的病人"), {TransfersAre(a, {})}),
        WardCall("not before the ward took the patient", nurse1, Apply, ApplyFor(admitted, ward2),
                 QStringLiteral("的状态是“入院登记”，不能申请转科"),
                 {StayIs(admitted, QStringLiteral("0|2001|"))}),
        WardCall("not after the discharge application", nurse1, Apply, ApplyFor(leaving, ward2),
                 QStringLiteral("的状态是“申请出院”，不能申请转科"),
                 {StayIs(leaving, QStringLiteral("3|2001|"))}),
        WardCall("the ward applies", nurse1, Apply, ApplyFor(a, ward2), {},
                 {StayIs(a, QStringLiteral("2|2001|05")), TransfersAre(a, {pending1})}),
        WardCall("one pending transfer per stay", nurse1, Apply, ApplyFor(a, ward2),
                 QStringLiteral("已有一个待接收的转科申请"),
                 {StayIs(a, QStringLiteral("2|2001|05")), TransfersAre(a, {pending1})}),
        WardCall("the applying ward does not accept", nurse1, Accept, Stay(a),
                 QStringLiteral("只能由该病区接收"),
                 {StayIs(a, QStringLiteral("2|2001|05")), TransfersAre(a, {pending1})}),
        WardCall("an administrator of another office does not accept", admin, Accept, Stay(a),
                 QStringLiteral("只能由该病区接收"), {TransfersAre(a, {pending1})}),
        WardCall("the receiving ward does not cancel", nurse2, Cancel, Stay(a),
                 QStringLiteral("只有申请转科的病区可以取消转科"),
                 {StayIs(a, QStringLiteral("2|2001|05")), TransfersAre(a, {pending1})}),
        WardCall("the receiving ward accepts: its ward, no bed, on the ward", nurse2, Accept, Stay(a), {},
                 {StayIs(a, QStringLiteral("1|2002|")), TransfersAre(a, {accepted1})}),
        WardCall("an accepted transfer is not accepted again", nurse2, Accept, Stay(a),
                 QStringLiteral("没有待接收的转科申请"), {StayIs(a, QStringLiteral("1|2002|"))}),
        WardCall("an accepted transfer is not cancelled", nurse1, Cancel, Stay(a),
                 QStringLiteral("没有待接收的转科申请"),
                 {StayIs(a, QStringLiteral("1|2002|")), TransfersAre(a, {accepted1})}),
        WardCall("the old ward no longer applies for the patient", nurse1, Apply, ApplyFor(a, ward2),
                 QStringLiteral("不是本病区的病人"), {TransfersAre(a, {accepted1})}),
        WardCall("the new ward may send the patient back", nurse2, Apply, ApplyFor(a, ward1), {},
                 {StayIs(a, QStringLiteral("2|2002|")),
                  TransfersAre(a, {accepted1, QStringLiteral("2002||2001|0|hs02||0||0")})}),
        WardCall("a second patient is applied for", nurse1, Apply, ApplyFor(b, ward2), {},
                 {StayIs(b, QStringLiteral("2|2001|06"))}),
        WardCall("the applying ward cancels", nurse1, Cancel, Stay(b), {},
                 {StayIs(b, QStringLiteral("1|2001|06")),
                  TransfersAre(b, {QStringLiteral("2001|06|2002|2|hs01||0|hs01|1")})}),
        WardCall("a cancelled transfer is not accepted", nurse2, Accept, Stay(b),
                 QStringLiteral("没有待接收的转科申请"), {StayIs(b, QStringLiteral("1|2001|06"))}),
        WardCall("after a cancel the ward may apply again", nurse1, Apply, ApplyFor(b, ward2), {},
                 {StayIs(b, QStringLiteral("2|2001|06")),
                  TransfersAre(b, {QStringLiteral("2001|06|2002|2|hs01||0|hs01|1"),
                                   QStringLiteral("2001|06|2002|0|hs01||0||0")})}),
        WardCall("an unknown stay", nurse1, Apply, ApplyFor(QStringLiteral("2026999999"), ward2),
                 QStringLiteral("住院号 2026999999 不存在"), {}),
        WardCall("no stay named", nurse2, Accept, Stay(QString()), QStringLiteral("请指定住院号"), {}),
    });

    // Every accepted step, and only those, is in the state history with its operator and office.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT HospID, FromSign, NewSign, OpID, OfficeID FROM Hosp_PatientSign ORDER BY "
                            "SignID"))
            .join(u'\n')
            .toStdString(),
        QStringList({a + QStringLiteral("|1|2|hs01|2001"), a + QStringLiteral("|2|1|hs02|2002"),
                     a + QStringLiteral("|1|2|hs02|2002"), b + QStringLiteral("|1|2|hs01|2001"),
                     b + QStringLiteral("|2|1|hs01|2001"), b + QStringLiteral("|1|2|hs01|2001")})
            .join(u'\n')
            .toStdString());
}

// Without the ward-business code a nurse reads her patients but moves none of them.
TEST_P(WardTransferTest, NeedsTheWardBusinessCode)
{
    // One stay on ward 2001 in state 1 and no transfer row.
    LoadFixture(
        {{StayRow(QStringLiteral("2026000001"), QStringLiteral("甲"), QStringLiteral("2001"), 1)}, {}});
    // Unlike WardNurse1 and WardNurse2, Nurse1 and Nurse2 lack the ward-business code, and each
    // refusal is expected to carry the name of the procedure called.
    const HarnessCaller nurseWithoutCode = Nurse1();
    // Accept is refused on the code even though the stay has no pending transfer, which elsewhere
    // gives 没有待接收的转科申请, so the code check comes before the state checks; the stay keeps its ward,
    // bed and state.
    RunCases({
        WardCall("apply", nurseWithoutCode, Apply,
                 ApplyFor(QStringLiteral("2026000001"), QStringLiteral("2002")), Apply,
                 {StayIs(QStringLiteral("2026000001"), QStringLiteral("1|2001|"))}),
        WardCall("cancel", nurseWithoutCode, Cancel, Stay(QStringLiteral("2026000001")), Cancel, {}),
        WardCall("accept", Nurse2(), Accept, Stay(QStringLiteral("2026000001")), Accept, {}),
    });
}

// Runs both tests once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, WardTransferTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
