/*
 * Gives the inpatient suites a harness that runs the base procedure harness, then empties the
 * stay, sign-history, fee-line and bed tables with their counters and points calls at
 * OzyService_Hosp. It also supplies callers for each inpatient role and builders for the SQL rows
 * and XML records the tests load or send. A test builds rows with StayRow and BedRow, hands them
 * to LoadFixture, acts as Clerk, Nurse1, Nurse2 or Cashier, and reads back through ReadWhere,
 * which goes through the same GetData reply a client decodes.
 */
#pragma once
// The inpatient tests start from the demo hospital (its wards 2001 and 2002, operators and
// outpatient registrations) with the inpatient demo's stays, beds and fee lines removed, so
// that each suite's rows are all there is.

#include "tests/server/support/ProcedureHarness.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/remote/DAWire.h"

#include <QDate>
#include <QtEndian>

#include <cstring>

namespace testsupport {

inline void ClearDemoStays(ozyserver::Database& db)
{
    // Stays, beds, sign history and fee lines all go, so each suite's own rows are the whole data
    // set.
    for (const char* table : {"Hosp_FeeDetail", "Hosp_PatientSign", "Hosp_Patient", "Hosp_Bed"})
        db.Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // Dropping these counter rows restarts the numbering, so the first admission after setup gets
    // the current year followed by 000001.
    db.Exec(QStringLiteral(
        "DELETE FROM Sys_Counter WHERE CounterName IN ('HospReg', 'Hosp_PatientSign', 'Hosp_FeeDetail')"));
}

inline HarnessCaller HospCaller(const QString& opID, const QString& officeID, const QStringList& accesses)
{
    // A plain caller with IsAdmin left at its default; HospAdmin below is the one that sets it.
    HarnessCaller c;
    c.OpID = opID;
    c.OfficeID = officeID;
    c.Accesses = accesses;
    return c;
}
// The admission clerk, the nurses of the two wards and the inpatient cashier.
inline HarnessCaller Clerk()
{
    return HospCaller(QStringLiteral("ry01"), QStringLiteral("0401"), {QStringLiteral("5010")});
}
inline HarnessCaller Nurse1()
{
    return HospCaller(QStringLiteral("hs01"), QStringLiteral("2001"), {QStringLiteral("5020")});
}
inline HarnessCaller Nurse2()
{
    return HospCaller(QStringLiteral("hs02"), QStringLiteral("2002"), {QStringLiteral("5020")});
}
inline HarnessCaller Cashier()
{
    return HospCaller(QStringLiteral("zs01"), QStringLiteral("0303"), {QStringLiteral("5030")});
}
inline HarnessCaller HospAdmin()
{
    // Starts from the base administrator and sets IsAdmin explicitly on top of it.
    HarnessCaller c = Administrator();
    c.IsAdmin = true;
    return c;
}

inline QString ThisYear()
{
    // Four-digit current year from the clock, the prefix of new inpatient numbers.
    return QString::number(QDate::currentDate().year());
}

// One record as the client's XML record text, fields in the order given.
inline QString RecordXml(const std::vector<std::pair<QString, QString>>& fields)
{
    QString xml = QStringLiteral("<XMLData><Row>");
    for (const auto& [name, value] : fields)
        xml += QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
    return xml + QStringLiteral("</Row>\n</XMLData>");
}

// A stay written straight into the table.
inline QString StayRow(const QString& hospID, const QString& name, const QString& ward, int sign,
                       const QString& bed = QString(),
                       const QString& inDate = QStringLiteral("2026-03-02 09:00:00"),
                       const QString& outDate = QString(), const QString& clinID = QString(), int type = 1)
{
    // The first arg fills %1 to %7, then each later arg replaces the lowest placeholder left, so
    // sign lands in %8 and type in %9. An empty outDate writes SQL NULL; any other value is
    // quoted. Registration is always recorded as ry01 at 0401.
    return QStringLiteral(
               "INSERT INTO Hosp_Patient (HospID, ClinID, PatientName, OfficeID, BedID, InDate, OutDate, "
               "HospSign, PatientTypeID, RegOpID, RegOfficeID, OpID) VALUES ('%1', '%2', '%3', '%4', '%5', "
               "'%6', %7, %8, %9, 'ry01', '0401', 'ry01')")
        .arg(hospID, clinID, name, ward, bed, inDate,
             outDate.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + outDate + QLatin1Char('\''))
        .arg(sign)
        .arg(type);
}

inline QString BedRow(const QString& ward, const QString& bed, int stop = 0)
{
    // %2 appears twice, so BedRow("2001", "03") writes BedID 03 with that id plus the suffix as
    // its name, at price 30; the later arg(stop) fills %3.
    return QStringLiteral(
               "INSERT INTO Hosp_Bed (OfficeID, BedID, BedName, BedPrice, StopSign) VALUES ('%1', '%2', "
               "'%2床', 30, %3)")
        .arg(ward, bed)
        .arg(stop);
}

class HospHarness : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        // The base setup runs first; if it skipped or failed fatally there is no database to
        // clear, so the method returns early.
        ProcedureHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ClearDemoStays(m_server->GetDatabase());
        Service = QStringLiteral("OzyService_Hosp");
    }

    // The rows a read of the table gives the caller, with a where text and parameters, each
    // row's values joined with "|"; a refusal raises.
    QStringList ReadWhere(const QString& table, const QString& where, const HarnessCaller& caller,
                          const HarnessValues& params = {})
    {
        // The table is looked up in the service's schema, so a name the schema lacks throws before
        // any request is sent.
        const da::TDASchema schema = Services().Schema(Service);
        const da::TDASchemaTable* t = schema.FindTable(table);
        if (!t)
            throw std::runtime_error("no table " + table.toStdString());
        da::TDATableRequest request;
        request.LogicalName = t->Name;
        request.Where.SetText(where);
        // Each given parameter is matched case-insensitively against the table's declared ones and
        // takes that declaration's name and type; a name the table does not declare is dropped
        // without notice.
        for (const auto& [name, value] : params)
            for (const auto& p : t->Params)
                if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
                    request.Params.Add(p.Name, p.DataType, value);
        const QByteArray reply =
            Services().GetData(Service, {t->Name}, da::EncodeTableRequests({request}), caller.Info());
        // The reply carries a little-endian 64-bit length at bytes 4 to 11, and the row stream
        // starts at byte 12; it is copied raw, then converted with qFromLittleEndian.
        quint64 length = 0;
        std::memcpy(&length, reply.constData() + 4, 8);
        da::TDADataTable rows;
        // The result table gets the schema's fields in schema order, so the columns line up with
        // the decoded stream.
        for (const auto& f : t->Fields)
            rows.AddField(f.Name, f.DataType, f.Size);
        rows.Open();
        da::LoadRowStream(reply.mid(12, qsizetype(qFromLittleEndian(length))), rows);
        QStringList got;
        for (int r = 0; r < rows.ViewCount(); ++r) {
            QStringList row;
            for (int i = 0; i < rows.FieldCount(); ++i)
                row << HarnessText(rows.ViewValue(r, i));
            // Each row becomes its values as harness text joined with "|", e.g. "2001|03".
            got << row.join(u'|');
        }
        return got;
    }
};

} // namespace testsupport
