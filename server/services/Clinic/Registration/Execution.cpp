/*
 * Holds the outpatient rules and procedures that act on a prescription after it is written. Two
 * table rules guard the doctor's diagnosis on the patient list and the treatment-result records.
 * Execute takes a charged prescription's drugs out of the executing office's stock, journalling
 * each take-out under the prescription, then marks it and its charge lines executed. Take-back
 * reads that journal and puts the same lots back, then clears the charge lines so a refund can
 * follow. Two more procedures copy a prescription, either into an agreed-prescription template or
 * as selected lines into a new prescription for a valid visit.
 */
#include "services/Clinic/Registration/Execution.h"

#include "services/Clinic/Registration/ClinicClock.h"
#include "services/Clinic/Registration/ClinicValues.h"
#include "services/Clinic/Registration/RecipeRules.h"
#include "services/Medicine/Stock.h"

#include "core/DataValues.h"
#include "core/TableRules.h"
#include "core/WriteLock.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

#include <algorithm>
#include <map>

namespace ozyserver::clinic {

namespace {

using da::TDADataType;

bool SameID(const QString& a, const QString& b)
{
    // Operator and office IDs are compared without regard to case.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A prescription as execution and take-back decide on it, read locked (RecipeRules' ReadRecipe
// lacks the execution columns).
struct ExecState
{
    // The prescription's number, its visit, its type and the office that executes it.
    qint64 RecipeID = 0;
    QString ClinID;
    QString RecTypeID;
    QString ExecOfficeID;
    // RecSign nonzero marks a voided prescription. ChargeSign is 0 when uncharged, 1 when charged
    // and anything else after a refund, as RecMasterExecute reads it. ExecSign and ReturnSign go
    // from 0 to 1 on execution and take-back.
    int RecSign = 0;
    int ChargeSign = 0;
    int ExecSign = 0;
    int ReturnSign = 0;

    // A text comparison of the type ID with "20". RecMasterSaveAs uses the same cut to refuse
    // application forms.
    bool IsDrug() const { return RecTypeID < QLatin1String("20"); }
};

ExecState ReadExecState(QSqlDatabase& db, qint64 recipeID)
{
    // Reads the row with this connection's lock clause, so a second execute or take-back of the
    // same prescription waits and then sees the new flags.
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT ClinID, RecTypeID, ExecOfficeID, RecSign, ChargeSign, ExecSign, "
                              "ReturnSign FROM Clin_RecMaster WHERE RecipeID = ?") +
                   ForUpdate(db),
               {recipeID}, QStringLiteral("读取处方失败"));
    if (!q.next())
        Refuse(QStringLiteral("处方 %1 不存在").arg(recipeID));
    return {recipeID,           q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toInt(), q.value(4).toInt(),    q.value(5).toInt(),    q.value(6).toInt()};
}

// A visit is valid only when its registration exists with RegSign 0. forUpdate is appended as the
// caller gives it, so the row can be locked or read plain.
void CheckValidVisit(QSqlDatabase& db, const QString& clinID, const QString& forUpdate)
{
    QSqlQuery reg = RunSql(db, QStringLiteral("SELECT RegSign FROM Clin_Reg WHERE ClinID = ?") + forUpdate,
                           {clinID}, QStringLiteral("读取挂号记录失败"));
    if (!reg.next() || reg.value(0).toInt() != 0)
        Refuse(QStringLiteral("挂号记录 %1 不存在或已退号").arg(clinID));
}

// Marks the charge lines of the prescription executed (or not), so that a refund leaves
// dispensed drugs and done treatments alone.
void MarkChargeLines(QSqlDatabase& db, qint64 recipeID, bool executed, const QString& opID)
{
    // Only the lines of invoices that are not refunds (ReturnSign = 0) are touched. Clearing
    // writes an empty operator and a NULL time.
    RunSql(
        db,
        QStringLiteral(
            "UPDATE Clin_FeeDetail SET ExecSign = ?, ExecOpID = ?, ExecTime = ? WHERE RecipeID = ? "
            "AND ClinFeeID IN (SELECT f.ClinFeeID FROM Clin_FeeMaster f WHERE f.ReturnSign = 0)"),
        {executed ? 1 : 0, executed ? opID : QStringLiteral(""), executed ? SqlNow() : QVariant(), recipeID},
        QStringLiteral("保存收费明细的执行状态失败"));
}

// Rules.

void ClinDoctorPatientRule(TableRuleChange& c)
{
    // CheckDiagnosisWriter decides whether the caller may write, given the list's label and the
    // two IDs passed here.
    CheckDiagnosisWriter(c, QStringLiteral("患者列表"), {QStringLiteral("4021"), QStringLiteral("4025")});
    // Any changed column other than ICD10 and SickName is refused, its name filling %1.
    c.LimitTo({QStringLiteral("ICD10"), QStringLiteral("SickName")},
              QStringLiteral("患者列表只能修改诊断，不能修改 %1"));
    // Text maps null to empty, so a missing, empty or blank code is refused alike.
    if (Text(c.Value(QStringLiteral("ICD10"))).trimmed().isEmpty())
        c.Refuse(QStringLiteral("主要诊断不能为空."));
    // Whoever writes the diagnosis is its doctor, whatever the client put there.
    c.Set(QStringLiteral("ClinDoctorID"), c.Caller().OpID);
}

void ClinRecCheckRule(TableRuleChange& c)
{
    // An insert needs an existing prescription that is not voided. The CheckID comes from the
    // server's counter and overrides whatever the client sent.
    if (c.IsInsert()) {
        const qint64 recipeID = Integer(c.Value(QStringLiteral("RecipeID")));
        QSqlQuery q =
            RunSql(c.Connection(), QStringLiteral("SELECT RecSign FROM Clin_RecMaster WHERE RecipeID = ?"),
                   {recipeID}, QStringLiteral("读取处方失败"));
        if (!q.next())
            c.Refuse(QStringLiteral("处方 %1 不存在").arg(recipeID));
        if (q.value(0).toInt() != 0)
            c.Refuse(QStringLiteral("处方 %1 已作废，不能记录处治结果").arg(recipeID));
        c.Set(QStringLiteral("CheckID"), TakeCount(c.Connection(), QStringLiteral("Clin_RecCheck")));
        return;
    }
    // Updates and deletes are allowed only to the operator stored in CheckOpID, compared without
    // case; an update may change only CheckResult.
    if (!SameID(Text(c.Stored(QStringLiteral("CheckOpID"))), c.Caller().OpID))
        c.Refuse(QStringLiteral("只有记录人才能修改或删除处治结果"));
    if (c.IsUpdate())
        c.LimitTo({QStringLiteral("CheckResult")}, QStringLiteral("处治结果只能修改内容，不能修改 %1"));
}

// Procedures.

// The lines of a drug prescription to dispense, in item order (the stock layer's lock order):
// what was charged less what a refund returned.
struct DispenseLine
{
    // The prescription line, its item and the net quantity still to take out.
    qint64 RecDetailID = 0;
    qint64 FeeID = 0;
    stock::Quantity Quan;
};

// The net quantity is the line's Quan less the ReturnedQuan summed over its detail rows on
// non-refund invoices. Quan 10 with 3 returned takes 7, while Quan 5 with 5 returned is left out.
// Lines with no detail rows count 0 returned.
std::vector<DispenseLine> LinesToDispense(QSqlDatabase& db, qint64 recipeID)
{
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT l.RecDetailID, l.FeeID, l.Quan, COALESCE((SELECT SUM(d.ReturnedQuan) "
                              "FROM Clin_FeeDetail d JOIN Clin_FeeMaster f ON f.ClinFeeID = d.ClinFeeID "
                              "WHERE f.ReturnSign = 0 AND d.RecDetailID = l.RecDetailID), 0) FROM "
                              "Clin_RecDetail l WHERE l.RecipeID = ? ORDER BY l.FeeID, l.RecDetailID"),
               {recipeID}, QStringLiteral("读取处方明细失败"));
    std::vector<DispenseLine> lines;
    while (q.next()) {
        const stock::Quantity quan = CurrencyFromSql(q.value(2)) - CurrencyFromSql(q.value(3));
        if (quan > stock::Quantity())
            lines.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), quan});
    }
    return lines;
}

void RecMasterExecute(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    // The order is fixed: the stock take-out, then the 0-to-1 ExecSign transition, then the charge
    // lines. All of this needs a prescription that is not voided, belongs to the caller's office,
    // is charged (ChargeSign exactly 1) and is not executed.
    const ExecState recipe = ReadExecState(db, Integer(call.Input(QStringLiteral("RecipeID"))));
    if (recipe.RecSign != 0)
        Refuse(QStringLiteral("处方 %1 已作废，不能执行").arg(recipe.RecipeID));
    if (!SameID(recipe.ExecOfficeID, call.Caller.OfficeID))
        Refuse(QStringLiteral("处方 %1 不由本科室执行").arg(recipe.RecipeID));
    if (recipe.ChargeSign == 0)
        Refuse(QStringLiteral("处方 %1 未收费，不能执行").arg(recipe.RecipeID));
    if (recipe.ChargeSign != 1)
        Refuse(QStringLiteral("处方 %1 已退费，不能执行").arg(recipe.RecipeID));
    if (recipe.ExecSign != 0)
        Refuse(QStringLiteral("处方 %1 已执行").arg(recipe.RecipeID));
    if (recipe.IsDrug()) {
        // The statement cache covers the whole loop of take-outs.
        stock::StatementCache cache(db);
        // Each take-out is journalled under DispenseSourceKind, the prescription number as text,
        // the line and the operator. MedInExecute finds the lots it must put back by these same
        // values.
        for (const DispenseLine& line : LinesToDispense(db, recipe.RecipeID))
            stock::TakeOut(db, stock::StockModule::Medicine(), recipe.ExecOfficeID, line.FeeID, line.Quan,
                           {QLatin1String(DispenseSourceKind), QString::number(recipe.RecipeID),
                            line.RecDetailID, call.Caller.OpID});
    }
    // The transition from 0 guards against a second execution that got past the earlier ExecSign
    // test; its message is the same one.
    ChangeState(db, StateTransition{QStringLiteral("Clin_RecMaster"),
                                    QStringLiteral("ExecSign"),
                                    {QStringLiteral("RecipeID")},
                                    {recipe.RecipeID},
                                    0,
                                    1,
                                    {{QStringLiteral("ExecOpID"), call.Caller.OpID},
                                     {QStringLiteral("ExecTime"), SqlNow()}},
                                    QStringLiteral("处方 %1 已执行").arg(recipe.RecipeID)});
    MarkChargeLines(db, recipe.RecipeID, true, call.Caller.OpID);
    call.RowsAffected = 1;
}

void MedInExecute(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const ExecState recipe = ReadExecState(db, Integer(call.Input(QStringLiteral("RecipeID"))));
    // Take-back needs a drug prescription executed by the caller's office and not taken back yet.
    if (!recipe.IsDrug())
        Refuse(QStringLiteral("处方 %1 不是药品处方，不能退药").arg(recipe.RecipeID));
    if (!SameID(recipe.ExecOfficeID, call.Caller.OfficeID))
        Refuse(QStringLiteral("处方 %1 不是本科室发的药，不能退药").arg(recipe.RecipeID));
    if (recipe.ExecSign != 1)
        Refuse(QStringLiteral("处方 %1 未发药，不能退药").arg(recipe.RecipeID));
    if (recipe.ReturnSign != 0)
        Refuse(QStringLiteral("处方 %1 已退药").arg(recipe.RecipeID));

    // The lots the dispensing took, from its journal rows, by item and line.
    QSqlQuery q = RunSql(
        db,
        QStringLiteral("SELECT j.FeeID, j.SourceLine, j.LotNo, j.Quan, j.InPrice, (SELECT MIN(l.InTime) "
                       "FROM Med_StockLot l WHERE l.FeeID = j.FeeID AND l.LotNo = j.LotNo) FROM "
                       "Med_StockJournal j WHERE j.SourceKind = ? AND j.SourceID = ? AND j.OfficeID = ? "
                       "ORDER BY j.FeeID, j.SourceLine, j.LotNo"),
        {QLatin1String(DispenseSourceKind), QString::number(recipe.RecipeID), recipe.ExecOfficeID},
        QStringLiteral("读取发药记录失败"));
    // The key is the (item, prescription line) pair, and each value lists the lots for that pair.
    // Each journal quantity is negated before it is put back. A lot's time is the earliest InTime
    // of that item and lot, or StockNow when no lot row remains.
    std::map<std::pair<qint64, qint64>, std::vector<stock::LotQuantity>> taken;
    while (q.next()) {
        const QVariant inTime = q.value(5);
        taken[{q.value(0).toLongLong(), q.value(1).toLongLong()}].push_back(
            {q.value(2).toString(), -CurrencyFromSql(q.value(3)), CurrencyFromSql(q.value(4)),
             inTime.isNull() ? stock::StockNow() : FromSql(inTime, TDADataType::datDateTime).toDateTime()});
    }
    // The PutIn calls run in the map's key order, by item and then line, and are journalled under
    // TakeBackSourceKind with the same prescription number and line.
    stock::StatementCache cache(db);
    for (const auto& [key, lots] : taken)
        stock::PutIn(db, stock::StockModule::Medicine(), recipe.ExecOfficeID, key.first, lots,
                     {QLatin1String(TakeBackSourceKind), QString::number(recipe.RecipeID), key.second,
                      call.Caller.OpID});
    // The transition from 0 stops a second take-back. It runs after the stock is back, so a
    // failure here raises after PutIn.
    ChangeState(db, StateTransition{QStringLiteral("Clin_RecMaster"),
                                    QStringLiteral("ReturnSign"),
                                    {QStringLiteral("RecipeID")},
                                    {recipe.RecipeID},
                                    0,
                                    1,
                                    {{QStringLiteral("ReturnOpID"), call.Caller.OpID},
                                     {QStringLiteral("ReturnTime"), SqlNow()}},
                                    QStringLiteral("处方 %1 已退药").arg(recipe.RecipeID)});
    // The drugs are back: the charge may be refunded now.
    MarkChargeLines(db, recipe.RecipeID, false, QString());
    call.RowsAffected = 1;
}

// A prescription's flags (bit i: flag item i) as the agreed prescriptions keep them: one
// '1'/'0' per item of "重症;慢性病;特殊病种", empty when none is set.
QString GroupFlags(qint64 bits)
{
    if (bits <= 0)
        return QStringLiteral("");
    // Only the low three bits are read: bits 5 give "101", bits 2 give "010", and 0 or any
    // negative value gives "".
    QString flags;
    for (int i = 0; i < 3; ++i)
        flags += (bits >> i) & 1 ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}

void RecMasterSaveAs(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const qint64 recipeID = Integer(call.Input(QStringLiteral("RecipeID")));
    // The prescription is read without a lock clause. A voided one, or a type of "20" and above,
    // is refused.
    QSqlQuery m =
        RunSql(db,
               QStringLiteral("SELECT RecTypeID, RecType, GroupName, Quan, ExtendSign, RecMemo, RecSign "
                              "FROM Clin_RecMaster WHERE RecipeID = ?"),
               {recipeID}, QStringLiteral("读取处方失败"));
    if (!m.next())
        Refuse(QStringLiteral("处方 %1 不存在").arg(recipeID));
    if (m.value(6).toInt() != 0)
        Refuse(QStringLiteral("处方 %1 已作废，不能存为模板").arg(recipeID));
    const QString recTypeID = m.value(0).toString();
    if (recTypeID >= QLatin1String("20"))
        Refuse(QStringLiteral("申请单不能存为协定处方模板"));
    // The template name falls back from GroupName to RecType, and then to the prescription number.
    QString name = m.value(2).toString().trimmed();
    if (name.isEmpty())
        name = m.value(1).toString().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("处方%1").arg(recipeID);

    QSqlQuery lines = RunSql(db,
                             QStringLiteral("SELECT FeeID, Quan, ZYQuan, DrugUse, Frequency, RecMemo FROM "
                                            "Clin_RecDetail WHERE RecipeID = ? ORDER BY SeqID, RecDetailID"),
                             {recipeID}, QStringLiteral("读取处方明细失败"));
    struct Line
    {
        qint64 FeeID;
        QVariant Quan, ZYQuan;
        QString Usage, Frequency, Memo;
    };
    std::vector<Line> copied;
    // Lines are copied in SeqID order. Usage and frequency are cut to 40 characters and the memo
    // to 100; a prescription without lines is refused.
    while (lines.next())
        copied.push_back({lines.value(0).toLongLong(), lines.value(1), lines.value(2),
                          lines.value(3).toString().left(40), lines.value(4).toString().left(40),
                          lines.value(5).toString().left(100)});
    if (copied.empty())
        Refuse(QStringLiteral("处方 %1 没有明细，不能存为模板").arg(recipeID));

    QString officeName;
    QSqlQuery office = RunSql(db, QStringLiteral("SELECT OfficeName FROM Sys_Office WHERE OfficeID = ?"),
                              {call.Caller.OfficeID}, QStringLiteral("读取科室失败"));
    // An office missing from Sys_Office leaves the name empty rather than refusing.
    if (office.next())
        officeName = office.value(0).toString();

    // The keys the agreed-prescription editor numbers too: two doctors saving at once queue on
    // the counter instead of both taking the greatest + 1.
    const qint64 groupID = TakeKey(db, QStringLiteral("Base_RecipeGroupMaster"), QStringLiteral("GroupID"));
    RunSql(
        db,
        QStringLiteral("INSERT INTO Base_RecipeGroupMaster (GroupID, RecTypeID, GroupName, IME_PY, OfficeID, "
                       "OfficeName, Quan, ExtendSign, Memo, OpID) VALUES (?, ?, ?, '', ?, ?, ?, ?, ?, ?)"),
        {groupID, recTypeID, name.left(100), call.Caller.OfficeID, officeName, m.value(3),
         GroupFlags(m.value(4).toLongLong()), m.value(5).toString(), call.Caller.OpID},
        QStringLiteral("保存协定处方失败"));
    // One key is asked for each line, and the lines are numbered upward from the value returned.
    // Their SeqID restarts at 1.
    qint64 detailID =
        TakeKey(db, QStringLiteral("Base_RecipeGroupDetail"), QStringLiteral("DetailID"), int(copied.size()));
    int seq = 0;
    for (const Line& line : copied)
        RunSql(db,
               QStringLiteral(
                   "INSERT INTO Base_RecipeGroupDetail (DetailID, GroupID, SeqID, FeeID, Quan, ZYQuan, "
                   "Usage, Frequency, Memo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {detailID++, groupID, ++seq, line.FeeID, line.Quan, line.ZYQuan, line.Usage, line.Frequency,
                line.Memo},
               QStringLiteral("保存协定处方明细失败"));
    // The new template's GroupID is returned to the client.
    call.SetOutput(QStringLiteral("GroupID"), groupID);
    call.RowsAffected = 1;
}

// One row's columns as stored (trusted names from this file), to be written into a new row.
QVariantList CopiedValues(QSqlDatabase& db, const QString& table, const QStringList& columns,
                          const QString& key, qint64 id)
{
    // The values come back in the order of columns. A missing row is refused, its message naming
    // the table and the ID.
    QSqlQuery q = RunSql(
        db,
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(columns.join(QStringLiteral(", ")), table, key),
        {id}, QStringLiteral("读取%1失败").arg(table));
    if (!q.next())
        Refuse(QStringLiteral("%1 %2 不存在").arg(table).arg(id));
    QVariantList values;
    for (int i = 0; i < columns.size(); ++i)
        values << q.value(i);
    return values;
}

void InsertRow(QSqlDatabase& db, const QString& table, const QStringList& columns, const QVariantList& values,
               const QString& what)
{
    // One placeholder is written for each column, so values must match columns in count and order.
    RunSql(db,
           QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(table, columns.join(QStringLiteral(", ")),
                    QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
           values, what);
}

// Accepts a comma-separated list: empty parts are skipped and repeats keep their first place, so
// "5, 3,,5" gives 5 then 3. A part that is not a positive integer is refused, as is an empty
// result.
std::vector<qint64> DetailIDs(const QString& list)
{
    std::vector<qint64> ids;
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok || id <= 0)
            Refuse(QStringLiteral("处方明细号 %1 无效").arg(part.trimmed()));
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    if (ids.empty())
        Refuse(QStringLiteral("请选择要复制的处方明细"));
    return ids;
}

void RecMasterCopy(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const CallerInfo& caller = call.Caller;
    // Admins skip the prescribing-right test; everyone else needs HasRecipeRight. The visit is
    // then locked and must be valid.
    if (!caller.IsAdmin && !HasRecipeRight(db, caller.OpID))
        Refuse(QStringLiteral("没有处方权，不能复制处方"));
    const QString clinID = Text(call.Input(QStringLiteral("ClinID")));
    CheckValidVisit(db, clinID, ForUpdate(db));
    const qint64 oldID = Integer(call.Input(QStringLiteral("OldRecipeID")));
    const RecipeState old = ReadRecipe(db, oldID);
    if (old.RecSign != 0)
        Refuse(QStringLiteral("处方 %1 已作废，不能复制").arg(oldID));
    const std::vector<qint64> ids = DetailIDs(Text(call.Input(QStringLiteral("DetailIDList"))));

    // Every named line must be the old prescription's; they keep their order there.
    struct Line
    {
        qint64 RecDetailID, FeeID;
        int SeqID;
    };
    std::vector<Line> lines;
    // Each named line must belong to the old prescription. The stable sort then puts the lines in
    // their SeqID order, keeping list order among equal SeqIDs.
    for (qint64 id : ids) {
        QSqlQuery q =
            RunSql(db,
                   QStringLiteral("SELECT FeeID, SeqID FROM Clin_RecDetail WHERE RecDetailID = ? AND "
                                  "RecipeID = ?"),
                   {id, oldID}, QStringLiteral("读取处方明细失败"));
        if (!q.next())
            Refuse(QStringLiteral("处方明细 %1 不属于处方 %2").arg(id).arg(oldID));
        lines.push_back({id, q.value(0).toLongLong(), q.value(1).toInt()});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.SeqID < b.SeqID; });

    // The header: the old one's kind, execution and herbal details, made by the caller now.
    const QStringList headerColumns{
        QStringLiteral("RecTypeID"),     QStringLiteral("RecType"),    QStringLiteral("ExecOfficeID"),
        QStringLiteral("YBExtendSign"),  QStringLiteral("ExtendSign"), QStringLiteral("Quan"),
        QStringLiteral("FrequencyName"), QStringLiteral("Useage"),     QStringLiteral("DecoctionName"),
        QStringLiteral("GroupID"),       QStringLiteral("GroupName"),  QStringLiteral("RecMemo"),
        QStringLiteral("ApplyMemo")};
    QVariantList header =
        CopiedValues(db, QStringLiteral("Clin_RecMaster"), headerColumns, QStringLiteral("RecipeID"), oldID);
    // The header's server columns follow the copied ones in the same order as their names. They
    // are the new number, the visit, the caller's office, the caller as both DoctorID and
    // CountOpID, and now.
    const qint64 recipeID = TakeCount(db, QStringLiteral("Clin_RecMaster"));
    header << recipeID << clinID << caller.OfficeID << caller.OpID << caller.OpID << SqlNow();
    InsertRow(db, QStringLiteral("Clin_RecMaster"),
              headerColumns + QStringList{QStringLiteral("RecipeID"), QStringLiteral("ClinID"),
                                          QStringLiteral("OfficeID"), QStringLiteral("DoctorID"),
                                          QStringLiteral("CountOpID"), QStringLiteral("RecTime")},
              header, QStringLiteral("保存处方失败"));

    // The lines as the doctor wrote them, priced and named as the item is now.
    const QStringList lineColumns{
        QStringLiteral("StatType"),  QStringLiteral("YBStatType"), QStringLiteral("FeeID"),
        QStringLiteral("YBFeeID"),   QStringLiteral("Quan"),       QStringLiteral("ZYQuan"),
        QStringLiteral("UnitDose"),  QStringLiteral("DoseUnit"),   QStringLiteral("DrugUse"),
        QStringLiteral("Frequency"), QStringLiteral("Dosage"),     QStringLiteral("DayCount"),
        QStringLiteral("GroupNum"),  QStringLiteral("YBType"),     QStringLiteral("YBStatTypeID"),
        QStringLiteral("YBTypeID"),  QStringLiteral("YBCode"),     QStringLiteral("ItemCode"),
        QStringLiteral("RecMemo"),   QStringLiteral("DripSpeed"),  QStringLiteral("ExecOfficeID")};
    const QStringList serverColumns{
        QStringLiteral("RecDetailID"), QStringLiteral("RecipeID"), QStringLiteral("SeqID"),
        QStringLiteral("StatTypeID"),  QStringLiteral("FeeName"),  QStringLiteral("Specs"),
        QStringLiteral("CUnit"),       QStringLiteral("CPrice"),   QStringLiteral("SumPrice")};
    int seq = 0;
    for (const Line& line : lines) {
        // The item's name, unit, statistics type and price are looked up again under the old
        // prescription's type. values[4] is the copied Quan, so a price of 2.50 with Quan 4 stores
        // a SumPrice of 10.00.
        const ChargeableItemInfo item = ChargeableItem(db, line.FeeID, old.RecTypeID);
        QVariantList values = CopiedValues(db, QStringLiteral("Clin_RecDetail"), lineColumns,
                                           QStringLiteral("RecDetailID"), line.RecDetailID);
        const rtl::Currency sum = item.CPrice * CurrencyFromSql(values[4]);
        // Each copied line gets a new RecDetailID from the counter, and SeqID runs 1, 2, ... in
        // sorted order.
        values << TakeCount(db, QStringLiteral("Clin_RecDetail")) << recipeID << ++seq << item.StatTypeID
               << item.FeeName << item.Spec << item.Unit << CurrencyToSql(item.CPrice) << CurrencyToSql(sum);
        InsertRow(db, QStringLiteral("Clin_RecDetail"), lineColumns + serverColumns, values,
                  QStringLiteral("保存处方明细失败"));
    }
    // The new prescription's number goes back as RecipeID.
    call.SetOutput(QStringLiteral("RecipeID"), recipeID);
    call.RowsAffected = 1;
}

} // namespace

void RegisterExecution(DataServices& services)
{
    // Registers the two table rules and the four write procedures under the names clients call.
    services.RegisterTableRule(QStringLiteral("ClinDoctorPatientRule"), ClinDoctorPatientRule);
    services.RegisterTableRule(QStringLiteral("ClinRecCheckRule"), ClinRecCheckRule);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_RecMaster_SaveAs"), RecMasterSaveAs);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_RecMaster_Copy"), RecMasterCopy);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_RecMaster_Execute"), RecMasterExecute);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_Med_In_Execute"), MedInExecute);
}

} // namespace ozyserver::clinic
