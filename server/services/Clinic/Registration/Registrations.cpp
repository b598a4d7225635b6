/*
 * Carries out the registration counter's procedures on Clin_Reg. Register checks the form XML, the
 * registration type, the payment type and the student, then takes a new number and inserts the
 * row. EditRegistration and ReturnRegistration first read the row for update, then correct its
 * patient fields or move RegSign from 0 to 1. The two hooks only read: they complete a typed
 * number with CompleteClinID and check that it exists and is in a usable state.
 * RegisterRegistrations registers the three writers as write procedures, and the hooks and the
 * form table as plain handlers.
 */
#include "services/Clinic/Registration/Registrations.h"

#include "services/Clinic/Registration/ClinicClock.h"
#include "services/Clinic/Registration/ClinicXml.h"

#include "core/WriteLock.h"

#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

namespace ozyserver::clinic {

namespace {

using da::TDADataType;

const QString FormName = QStringLiteral("挂号信息");

// The patient fields a registration takes from the form and a correction may change.
const std::vector<XmlField>& PatientFields()
{
    static const std::vector<XmlField> fields{
        {QStringLiteral("PatientName"), TDADataType::datString, 40},
        {QStringLiteral("Sex"), TDADataType::datString, 10},
        {QStringLiteral("Age"), TDADataType::datString, 10},
        {QStringLiteral("IDCode"), TDADataType::datString, 20},
        {QStringLiteral("CardCode"), TDADataType::datString, 40},
        {QStringLiteral("Phone"), TDADataType::datString, 20},
        {QStringLiteral("Address"), TDADataType::datString, 100},
        {QStringLiteral("YBSign"), TDADataType::datInteger, 0},
    };
    return fields;
}

// Registration adds these four fields to the patient fields. EditRegistration reads its form with
// PatientFields alone, so a correction never sees the type, payment, student or memo.
std::vector<XmlField> FormFields()
{
    std::vector<XmlField> fields = PatientFields();
    fields.push_back({QStringLiteral("RegType"), TDADataType::datString, 10});
    fields.push_back({QStringLiteral("PayTypeID"), TDADataType::datString, 4});
    fields.push_back({QStringLiteral("StudentId"), TDADataType::datString, 20});
    fields.push_back({QStringLiteral("Memo"), TDADataType::datString, 100});
    return fields;
}

// Throws on an empty name. It runs again inside PatientValue, so the name is checked on every path
// that writes it.
QString RequireName(const XmlRecord& form)
{
    const QString name = form.Text(QStringLiteral("PatientName"));
    if (name.isEmpty())
        throw EDataServiceError(QStringLiteral("病人姓名不能为空"));
    return name;
}

// A null integer field becomes 0, so a form without YBSign stores 0. A string field is taken as
// text, and PatientName also goes through the empty-name check.
QVariant PatientValue(const XmlRecord& form, const XmlField& f)
{
    if (f.Type == TDADataType::datInteger)
        return form.IsNull(f.Name) ? 0 : form.Value(f.Name).toInt();
    return f.Name == u"PatientName" ? RequireName(form) : form.Text(f.Name);
}

// Found is false when no row has the number. RegSign is 0 for a valid registration, and the other
// paths treat any other value as returned.
struct StoredRegistration
{
    bool Found = false;
    int RegSign = 0;
};

StoredRegistration LoadRegistration(QSqlDatabase& db, const QString& clinID)
{
    // ForUpdate(db) is appended, so the row is read for update inside the caller's transaction and
    // a correction and a return of the same number do not interleave.
    QSqlQuery q = RunSql(db, QStringLiteral("SELECT RegSign FROM Clin_Reg WHERE ClinID = ?") + ForUpdate(db),
                         {clinID}, QStringLiteral("读取挂号失败"));
    StoredRegistration r;
    if (q.next()) {
        r.Found = true;
        r.RegSign = q.value(0).toInt();
    }
    return r;
}

// Prescriptions of the registration that have been charged: they keep it from being
// returned until their invoice is refunded.
int ChargedRecipes(QSqlDatabase& db, const QString& clinID)
{
    QSqlQuery q =
        RunSql(db, QStringLiteral("SELECT COUNT(*) FROM Clin_RecMaster WHERE ClinID = ? AND ChargeSign = 1"),
               {clinID}, QStringLiteral("读取处方失败"));
    // COUNT(*) always yields one row; the 0 fallback only covers a query that returns nothing.
    return q.next() ? q.value(0).toInt() : 0;
}

// The + needs at least one digit, so an empty text is not digits and CompleteClinID returns it
// unchanged.
bool IsDigits(const QString& s)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(s).hasMatch();
}

// ClinID and RegSign of a registration; nothing when there is none.
std::optional<int> RegSignOf(QSqlDatabase& db, const QString& clinID)
{
    // No row lock here, unlike LoadRegistration: the hooks that call it only read.
    QSqlQuery q = RunSql(db, QStringLiteral("SELECT RegSign FROM Clin_Reg WHERE ClinID = ?"), {clinID},
                         QStringLiteral("读取挂号失败"));
    if (!q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

} // namespace

// No prefix, the day as yyyyMMdd, then a four-digit count from the "ClinReg" counter. The first
// number of a day is that day's yyyyMMdd followed by 0001.
QString TakeClinID(QSqlDatabase& db, const QDate& date)
{
    return TakeNumber(db, QStringLiteral("ClinReg"), NumberFormat{QString(), QStringLiteral("yyyyMMdd"), 4},
                      date);
}

// Traced: "  37 " trims to "37", which is digits of length 2, so it becomes today's yyyyMMdd plus
// "0037". A ten-digit text gets "20" in front, giving twelve digits. Texts of five to nine digits,
// more than ten digits, or any non-digit are returned as trimmed.
QString CompleteClinID(const QString& typed, const QDate& today)
{
    const QString t = typed.trimmed();
    if (!IsDigits(t))
        return t;
    if (t.size() <= 4)
        return today.toString(QStringLiteral("yyyyMMdd")) + t.rightJustified(4, QLatin1Char('0'));
    if (t.size() == 10)
        return QStringLiteral("20") + t;
    return t;
}

void Register(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const XmlRecord form =
        ReadXmlRecord(call.Input(QStringLiteral("Xml")).toString(), FormFields(), FormName);
    RequireName(form);
    const QString typeID = form.Text(QStringLiteral("RegType"));
    if (typeID.isEmpty())
        throw EDataServiceError(QStringLiteral("请选择挂号类别"));
    QSqlQuery type = RunSql(db,
                            QStringLiteral("SELECT RegTypeName, OfficeID, RegPrice, DiagPrice, StopSign FROM "
                                           "Clin_RegType WHERE RegTypeID = ?"),
                            {typeID}, QStringLiteral("读取挂号类别失败"));
    if (!type.next())
        throw EDataServiceError(QStringLiteral("挂号类别 %1 不存在").arg(typeID));
    // A nonzero StopSign marks the type as stopped, and a stopped type cannot be registered.
    if (type.value(4).toInt() != 0)
        throw EDataServiceError(QStringLiteral("挂号类别 %1 已停用").arg(typeID));
    const QString typeName = type.value(0).toString();
    const QString officeID = type.value(1).toString();
    const rtl::Currency regPrice = CurrencyFromSql(type.value(2));
    const rtl::Currency diagPrice = CurrencyFromSql(type.value(3));
    // Finishes the type query before the next statements run on the same connection.
    type.finish();

    // An empty payment type means "1". Only the four listed codes are accepted.
    QString payType = form.Text(QStringLiteral("PayTypeID"));
    if (payType.isEmpty())
        payType = QStringLiteral("1");
    static const QStringList payTypes{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("10"),
                                      QStringLiteral("11")};
    if (!payTypes.contains(payType))
        throw EDataServiceError(QStringLiteral("支付方式 %1 无效").arg(payType));
    // The student number is optional; when given, it must exist in Clin_Student.
    const QString studentID = form.Text(QStringLiteral("StudentId"));
    if (!studentID.isEmpty()) {
        QSqlQuery s = RunSql(db, QStringLiteral("SELECT 1 FROM Clin_Student WHERE StudentID = ?"),
                             {studentID}, QStringLiteral("读取学生失败"));
        if (!s.next())
            throw EDataServiceError(QStringLiteral("学号 %1 不存在").arg(studentID));
    }

    // A single timestamp serves both the number's date part and RegDate, so the number's yyyyMMdd
    // always matches the stored date.
    const QDateTime now = WholeSecondsNow();
    const QString clinID = TakeClinID(db, now.date());
    // The order must match the INSERT column list: number and date first, then the PatientFields
    // in their declared order, then the type and money. SumPrice is RegPrice plus DiagPrice, so
    // 5.00 and 10.00 give 15.00.
    QVariantList values{clinID, now};
    for (const XmlField& f : PatientFields())
        values << PatientValue(form, f);
    values << typeID << typeName << officeID << CurrencyToSql(regPrice) << CurrencyToSql(diagPrice)
           << CurrencyToSql(regPrice + diagPrice) << payType << studentID << call.Caller.OpID
           << call.Caller.OfficeID << form.Text(QStringLiteral("Memo"));
    RunSql(db,
           QStringLiteral(
               "INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, Sex, Age, IDCode, CardCode, Phone, "
               "Address, YBSign, RegTypeID, RegTypeName, OfficeID, RegPrice, DiagPrice, SumPrice, "
               "PayTypeID, StudentID, OpID, OpOfficeID, Memo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
               "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           values, QStringLiteral("保存挂号失败"));
    call.SetOutput(QStringLiteral("ClinID"), clinID);
    call.RowsAffected = 1;
}

void EditRegistration(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QString clinID = call.Input(QStringLiteral("ClinID")).toString().trimmed();
    const StoredRegistration stored = LoadRegistration(db, clinID);
    if (!stored.Found)
        throw EDataServiceError(QStringLiteral("门诊号 %1 不存在").arg(clinID));
    // A returned registration cannot be corrected; RegSign 0 is checked again in the UPDATE.
    if (stored.RegSign != 0)
        throw EDataServiceError(QStringLiteral("门诊号 %1 已退号，不能修改").arg(clinID));
    const XmlRecord form =
        ReadXmlRecord(call.Input(QStringLiteral("Xml")).toString(), PatientFields(), FormName);
    RequireName(form);
    // Only what the form carries is changed; number, operator, dates, money and payment
    // type are the registration's for good.
    QStringList sets;
    QVariantList values;
    // A field the form leaves null keeps its stored value. Column names come only from
    // PatientFields, never from the input.
    for (const XmlField& f : PatientFields()) {
        if (form.IsNull(f.Name))
            continue;
        sets << f.Name + QStringLiteral(" = ?");
        values << PatientValue(form, f);
    }
    values << clinID;
    QSqlQuery q = RunSql(db,
                         QStringLiteral("UPDATE Clin_Reg SET %1 WHERE ClinID = ? AND RegSign = 0")
                             .arg(sets.join(QStringLiteral(", "))),
                         values, QStringLiteral("修改挂号失败"));
    // Reports the rows the UPDATE actually changed rather than a fixed 1.
    call.RowsAffected = q.numRowsAffected();
}

void ReturnRegistration(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QString clinID = call.Input(QStringLiteral("ClinID")).toString().trimmed();
    const StoredRegistration stored = LoadRegistration(db, clinID);
    if (!stored.Found)
        throw EDataServiceError(QStringLiteral("门诊号 %1 不存在").arg(clinID));
    // A charged prescription blocks the return, and the error gives the count so the desk knows
    // how many invoices to refund first.
    const int charged = ChargedRecipes(db, clinID);
    if (charged > 0)
        throw EDataServiceError(
            QStringLiteral("门诊号 %1 有 %2 张已收费的处方，请先退费再退号").arg(clinID).arg(charged));
    // Keyed on ClinID, this moves RegSign from 0 to 1 and stamps ReturnOpID and ReturnTime. No
    // separate RegSign check comes first; the from-state 0 stands in for it, and the message names
    // the number as already returned.
    ChangeState(db, StateTransition{QStringLiteral("Clin_Reg"),
                                    QStringLiteral("RegSign"),
                                    {QStringLiteral("ClinID")},
                                    {clinID},
                                    0,
                                    1,
                                    {{QStringLiteral("ReturnOpID"), call.Caller.OpID},
                                     {QStringLiteral("ReturnTime"), WholeSecondsNow()}},
                                    QStringLiteral("门诊号 %1 已退号").arg(clinID)});
    call.RowsAffected = 1;
}

void HookClinID(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    // QueryFlag 0 accepts any existing number. Any other flag refuses a returned one, and flag 2
    // also refuses a number that does not start with today's date.
    const int flag = call.Input(QStringLiteral("QueryFlag")).toInt();
    const QString typed = call.Input(QStringLiteral("ClinID")).toString().trimmed();
    if (typed.isEmpty())
        throw EDataServiceError(QStringLiteral("请输入门诊号"));
    // One date serves both the completion of a short number and the flag-2 check.
    const QDate today = QDate::currentDate();
    const QString clinID = CompleteClinID(typed, today);
    const std::optional<int> sign = RegSignOf(db, clinID);
    if (!sign)
        throw EDataServiceError(QStringLiteral("门诊号 %1 不存在").arg(clinID));
    if (flag != 0 && *sign != 0)
        throw EDataServiceError(QStringLiteral("门诊号 %1 已退号").arg(clinID));
    if (flag == 2 && !clinID.startsWith(today.toString(QStringLiteral("yyyyMMdd"))))
        throw EDataServiceError(QStringLiteral("门诊号 %1 不是今天的挂号").arg(clinID));
    call.SetOutput(QStringLiteral("ClinID"), clinID);
}

void HookClinIDByCard(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const int flag = call.Input(QStringLiteral("QueryFlag")).toInt();
    // CardCode takes precedence; ClinID is the fallback. When nothing matches, the output is an
    // empty ClinID rather than an error.
    QString typed = call.Input(QStringLiteral("CardCode")).toString().trimmed();
    if (typed.isEmpty())
        typed = call.Input(QStringLiteral("ClinID")).toString().trimmed();
    QString found = QStringLiteral("");
    if (!typed.isEmpty()) {
        const QString clinID = CompleteClinID(typed, QDate::currentDate());
        const std::optional<int> sign = RegSignOf(db, clinID);
        // A typed text that completes to an existing number wins at once, provided flag 0 allows
        // returned ones or the registration is still valid.
        if (sign && (flag == 0 || *sign == 0)) {
            found = clinID;
        } else {
            // The patient's latest registration under the card or identity card: a valid one
            // before a returned one (flag 0 takes a returned one when there is no other).
            QSqlQuery q =
                RunSql(db,
                       QStringLiteral("SELECT ClinID FROM Clin_Reg WHERE (CardCode = ? OR IDCode = ?) "
                                      "AND (RegSign = 0 OR ? = 0) ORDER BY RegSign, ClinID DESC "
                                      "LIMIT 1"),
                       {typed, typed, flag}, QStringLiteral("读取挂号失败"));
            // ORDER BY RegSign puts valid rows first. ClinID DESC then picks the highest number,
            // and since numbers begin with the date, that is the latest registration.
            if (q.next())
                found = q.value(0).toString();
        }
    }
    call.SetOutput(QStringLiteral("ClinID"), found);
}

// Returns exactly one row. Each field gets its schema default when there is one, empty text when
// it is a string field, and null otherwise.
void RegistrationForm(HandlerTableCall& call)
{
    for (const FieldDefinition& f : call.Table.Fields) {
        const QString value = f.Schema.DefaultValue;
        if (!value.isEmpty())
            call.Rows.AddValue(value);
        else if (f.Schema.DataType == TDADataType::datString ||
                 f.Schema.DataType == TDADataType::datWideString)
            call.Rows.AddText(QString());
        else
            call.Rows.AddNull();
    }
    call.Rows.EndRow();
}

void RegisterRegistrations(DataServices& services)
{
    services.RegisterTableHandler(QStringLiteral("ClinRegHelp"), RegistrationForm);
    // RegisterWriteProcedure is used for the three procedures that change Clin_Reg.
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_Reg"), Register);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_Reg_Edit"), EditRegistration);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_Reg_Return"), ReturnRegistration);
    // Reads only: no write lock to queue for.
    services.RegisterProcedure(QStringLiteral("Pro_Clin_Hook_ClinID"), HookClinID);
    services.RegisterProcedure(QStringLiteral("Pro_Clin_Hook_ClinID_ByCard"), HookClinIDByCard);
}

} // namespace ozyserver::clinic
