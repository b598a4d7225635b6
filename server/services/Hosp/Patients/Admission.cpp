/*
 * Handles admission to hospital and later corrections of the admission. AdmissionForm checks the
 * XML form against the fields of table Hosp_Patient_Reg as the OzyService_Hosp definitions serve
 * them, and refuses any unknown row element. Admit validates the ward, the outpatient registration
 * and the patient type before taking a new HospID. It then inserts the Hosp_Patient row and writes
 * the first sign history entry. ChangeAdmission locks the stay and updates only the fields the
 * form carries. It lets the ward and patient type change only while the stay still has the
 * SignAdmitted sign. A single AdmissionForm instance is shared by both registered procedures.
 */
#include "services/Hosp/Patients/Admission.h"

#include "services/Clinic/Registration/ClinicXml.h"
#include "services/Hosp/Patients/HospCommon.h"
#include "services/Hosp/Patients/PatientSigns.h"

#include "core/WriteLock.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>
#include <QXmlStreamReader>

#include <memory>

namespace ozyserver::hosp {

namespace {

using clinic::XmlField;
using clinic::XmlRecord;
using da::TDADataType;

const QString FormTable = QStringLiteral("Hosp_Patient_Reg");
const QString FormName = QStringLiteral("入院登记");

// Patient fields the form sets on the stay and a correction may change, with their columns.
const QStringList& PatientColumns()
{
    // The list is built once on first use. Its order is the order these columns follow the fixed
    // ones in Admit's INSERT.
    static const QStringList columns{
        QStringLiteral("PatientName"), QStringLiteral("Sex"),          QStringLiteral("Age"),
        QStringLiteral("Birthday"),    QStringLiteral("IDCode"),       QStringLiteral("CardCode"),
        QStringLiteral("Phone"),       QStringLiteral("Address"),      QStringLiteral("UnitName"),
        QStringLiteral("Contact"),     QStringLiteral("ContactPhone"), QStringLiteral("DoctorID"),
        QStringLiteral("ICD10"),       QStringLiteral("SickName"),     QStringLiteral("Memo")};
    return columns;
}

// The element names of the document's rows, as written.
QStringList RowElementNames(const QString& xml)
{
    // Only elements at depth 3 are collected, which are the fields of a row. In
    // <Data><Row><PatientName>, Data is depth 1, Row is depth 2 and PatientName is depth 3. Names
    // are kept once, case-insensitively, in their first spelling.
    QStringList names;
    QXmlStreamReader r(xml);
    int depth = 0;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 3 && !names.contains(r.name().toString(), Qt::CaseInsensitive))
                names << r.name().toString();
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // A malformed document is reported by the typed reading that follows.
    return names;
}

class AdmissionForm
{
public:
    explicit AdmissionForm(DataServices& services) : m_services(services) {}

    // The form's one row, every column known and typed; refusals name the field.
    XmlRecord Read(const QString& xml) const
    {
        // Unknown names are refused before the typed read, so an extra element is never silently
        // dropped. Matching ignores case.
        const std::vector<XmlField> fields = Fields();
        for (const QString& name : RowElementNames(xml)) {
            const bool known = std::any_of(fields.begin(), fields.end(), [&](const XmlField& f) {
                return f.Name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (!known)
                Refuse(QStringLiteral("%1不能包含字段 %2").arg(FormName, name));
        }
        const XmlRecord form = clinic::ReadXmlRecord(xml, fields, FormName);
        // PatientName is the only field this reader requires.
        if (form.Text(QStringLiteral("PatientName")).isEmpty())
            Refuse(QStringLiteral("病人姓名不能为空"));
        return form;
    }

private:
    // The logical table's fields as served now: the form's one description.
    std::vector<XmlField> Fields() const
    {
        // The definitions are searched on every read, so the form follows the table as currently
        // served. Refuse ends the call, which is why no value is returned after it.
        for (const auto& service : m_services.Definitions())
            if (service->Name == u"OzyService_Hosp")
                if (const TableDefinition* t = service->FindTable(FormTable)) {
                    std::vector<XmlField> fields;
                    for (const FieldDefinition& f : t->Fields)
                        fields.push_back({f.Schema.Name, f.Schema.DataType, f.Schema.Size});
                    return fields;
                }
        Refuse(QStringLiteral("表 %1 未定义").arg(FormTable));
    }

    DataServices& m_services;
};

// Birthday is passed as an SQL time string, or as a null QVariant when the form leaves it out.
// Every other column is passed as the form's text.
QVariant FormValue(const XmlRecord& form, const QString& column)
{
    if (column == u"Birthday") {
        const rtl::Variant v = form.Value(column);
        return form.IsNull(column) ? QVariant() : QVariant(SqlTime(v.toDateTime()));
    }
    return form.Text(column);
}

// The ward a stay is admitted to: an office in use as a ward.
QString RequireWard(QSqlDatabase& db, const QString& officeID)
{
    if (officeID.isEmpty())
        Refuse(QStringLiteral("请选择入院病区"));
    // A missing office and an office whose OfficeUse is not "200" are refused with the same
    // message.
    QSqlQuery q = RunSql(db, QStringLiteral("SELECT OfficeUse FROM Sys_Office WHERE OfficeID = ?"),
                         {officeID}, QStringLiteral("读取科室失败"));
    if (!q.next() || q.value(0).toString() != u"200")
        Refuse(QStringLiteral("科室 %1 不是病区").arg(officeID));
    return officeID;
}

int PatientType(const XmlRecord& form)
{
    // An absent or zero type becomes 1 and a negative type is refused. For example, 0 gives 1 and
    // 3 gives 3.
    const int type = form.IsNull(QStringLiteral("PatientTypeID"))
                         ? 0
                         : form.Value(QStringLiteral("PatientTypeID")).toInt();
    if (type < 0)
        Refuse(QStringLiteral("病人类型 %1 无效").arg(type));
    return type == 0 ? 1 : type;
}

// The outpatient registration a stay comes from: valid, and with no other stay open.
void CheckRegistration(QSqlDatabase& db, const QString& clinID)
{
    // Locked first, so that two desks admitting one registration queue here.
    QSqlQuery r = RunSql(db, QStringLiteral("SELECT RegSign FROM Clin_Reg WHERE ClinID = ?") + ForUpdate(db),
                         {clinID}, QStringLiteral("读取门诊挂号失败"));
    if (!r.next())
        Refuse(QStringLiteral("门诊号 %1 不存在").arg(clinID));
    // Any RegSign other than 0 is refused.
    if (r.value(0).toInt() != 0)
        Refuse(QStringLiteral("门诊号 %1 已退号，不能办理住院").arg(clinID));
    // The locked result is finished before the next query runs on the same connection.
    r.finish();
    // A registration that already has a stay with any of the listed signs is refused, and the
    // message names that stay.
    QSqlQuery open = RunSql(db,
                            QStringLiteral("SELECT HospID FROM Hosp_Patient WHERE ClinID = ? AND HospSign IN "
                                           "(0, 1, 2, 3, 9, 10)"),
                            {clinID}, QStringLiteral("读取住院病人失败"));
    if (open.next())
        Refuse(QStringLiteral("门诊号 %1 已办理住院（住院号 %2）").arg(clinID, open.value(0).toString()));
}

void Admit(const AdmissionForm& reader, ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const XmlRecord form = reader.Read(call.Input(QStringLiteral("Xml")).toString());
    const QString ward = RequireWard(db, form.Text(QStringLiteral("OfficeID")));
    const QString clinID = form.Text(QStringLiteral("ClinID"));
    // An empty ClinID admits the patient without checking any registration.
    if (!clinID.isEmpty())
        CheckRegistration(db, clinID);
    const int type = PatientType(form);

    const QDateTime now = Now();
    // Every check above runs before the number is taken.
    const QString hospID = TakeHospID(db, now.date());
    QStringList columns{
        QStringLiteral("HospID"),  QStringLiteral("ClinID"),      QStringLiteral("OfficeID"),
        QStringLiteral("InDate"),  QStringLiteral("HospSign"),    QStringLiteral("PatientTypeID"),
        QStringLiteral("RegOpID"), QStringLiteral("RegOfficeID"), QStringLiteral("OpID")};
    // The values line up one-to-one with the column names. The caller's OpID fills both RegOpID
    // and OpID.
    QVariantList values{hospID,
                        clinID,
                        ward,
                        SqlTime(now),
                        int(SignAdmitted),
                        type,
                        call.Caller.OpID,
                        call.Caller.OfficeID,
                        call.Caller.OpID};
    for (const QString& c : PatientColumns()) {
        columns << c;
        values << FormValue(form, c);
    }
    // One placeholder is made for each column, fixed or from the form.
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    RunSql(db,
           QStringLiteral("INSERT INTO Hosp_Patient (%1) VALUES (%2)")
               .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
           values, QStringLiteral("保存入院登记失败"));
    // The first history entry records the stay going from SignAdmitted to SignAdmitted.
    WriteSignHistory(db, hospID, SignAdmitted, SignAdmitted, call.Caller, now);
    call.SetOutput(QStringLiteral("HospID"), hospID);
    call.RowsAffected = 1;
}

void ChangeAdmission(const AdmissionForm& reader, ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QString hospID = Text(call.Input(QStringLiteral("HospID")));
    // The stay's row is locked before the form is read. A stay that no longer holds a bed is
    // therefore refused even if its XML is malformed.
    QSqlQuery s =
        RunSql(db,
               QStringLiteral("SELECT HospSign, OfficeID, PatientTypeID FROM Hosp_Patient WHERE HospID = ?") +
                   ForUpdate(db),
               {hospID}, QStringLiteral("读取住院病人失败"));
    if (!s.next())
        Refuse(QStringLiteral("住院号 %1 不存在").arg(hospID));
    const int sign = s.value(0).toInt();
    const QString storedWard = s.value(1).toString();
    const int storedType = s.value(2).toInt();
    s.finish();
    if (!HoldsBed(sign))
        Refuse(QStringLiteral("住院号 %1 已%2，不能修改入院登记").arg(hospID, SignName(sign)));
    const XmlRecord form = reader.Read(call.Input(QStringLiteral("Xml")).toString());

    QStringList sets;
    QVariantList values;
    for (const QString& c : PatientColumns()) {
        // Because IsNull decides, a field cannot be cleared through this procedure.
        if (form.IsNull(c))
            continue; // a field the form left out keeps its value
        sets << c + QStringLiteral(" = ?");
        values << FormValue(form, c);
    }
    // The ward and the patient type are the admission's until the ward takes the patient;
    // later a transfer or the insurance procedures change them.
    const QString ward = form.Text(QStringLiteral("OfficeID"));
    // An empty ward, or the same ward in different case, leaves the stored ward unchanged.
    if (!ward.isEmpty() && ward.compare(storedWard, Qt::CaseInsensitive) != 0) {
        if (sign != SignAdmitted)
            Refuse(QStringLiteral("住院号 %1 已入科，病区只能通过转科修改").arg(hospID));
        sets << QStringLiteral("OfficeID = ?");
        values << RequireWard(db, ward);
    }
    if (!form.IsNull(QStringLiteral("PatientTypeID"))) {
        // The comparison uses the normalized type, so a form giving 0 against a stored 1 changes
        // nothing.
        const int type = PatientType(form);
        if (type != storedType) {
            if (sign != SignAdmitted)
                Refuse(QStringLiteral("住院号 %1 已入科，不能修改病人类型").arg(hospID));
            sets << QStringLiteral("PatientTypeID = ?");
            values << type;
        }
    }
    // OpID is always set, so the SET list is never empty. The HospID is appended last to match the
    // WHERE placeholder.
    sets << QStringLiteral("OpID = ?");
    values << call.Caller.OpID << hospID;
    RunSql(db,
           QStringLiteral("UPDATE Hosp_Patient SET %1 WHERE HospID = ?").arg(sets.join(QStringLiteral(", "))),
           values, QStringLiteral("修改入院登记失败"));
    // One row is reported without reading how many rows the UPDATE actually changed.
    call.RowsAffected = 1;
}

} // namespace

QString TakeHospID(QSqlDatabase& db, const QDate& date)
{
    // The stay number is taken from the "HospReg" counter for the given date.
    return TakeNumber(db, QStringLiteral("HospReg"), NumberFormat{QString(), QStringLiteral("yyyy"), 6},
                      date);
}

void RegisterAdmission(DataServices& services)
{
    // Both lambdas share this one reader, and each keeps it alive through its copy of the shared
    // pointer.
    auto form = std::make_shared<AdmissionForm>(services);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_Patient_Reg"),
                           [form](ProcedureCall& call) { Admit(*form, call); });
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_Patient_Reg_Change"),
                           [form](ProcedureCall& call) { ChangeAdmission(*form, call); });
}

} // namespace ozyserver::hosp
