/*
 * Drives the harness's cases through the server's data services and checks what comes back.
 * RunCase dispatches on the case's action to Execute (a command with parameters), Read (an encoded
 * table request whose binary reply is loaded into a data table) or Change (a one-change delta
 * built from old and new values). Each of these returns the refusal text, or empty on success, and
 * RunCase compares it with the expected refusal before running the After queries through Rows.
 * HarnessText renders every value, whether a procedure output, a read row or a direct SQL result,
 * into one text form so that SQLite and PostgreSQL results compare alike. All calls go to the
 * service named by Service, with the case caller's CallerInfo.
 */
#include "tests/server/support/ProcedureHarness.h"

#include "core/DataQuery.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/remote/DAWire.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Decimal.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace testsupport {

// Copies the harness caller field by field into the CallerInfo that the data services check rights
// against.
ozyserver::CallerInfo HarnessCaller::Info() const
{
    ozyserver::CallerInfo c;
    c.OpID = OpID;
    c.OfficeID = OfficeID;
    c.IsAdmin = IsAdmin;
    c.Accesses = Accesses;
    c.SessionKey = SessionKey;
    return c;
}

// The default caller (DemoUser, office "01") with only IsAdmin switched on.
HarnessCaller Administrator()
{
    HarnessCaller c;
    c.IsAdmin = true;
    return c;
}

// The null test comes first, so a null Currency or Decimal also reads "<null>". Currency and
// Decimal are matched by meta type before the switch because they are custom types with their own
// ToString.
QString HarnessText(const QVariant& v)
{
    if (!v.isValid() || v.isNull() || rtl::VarIsEmptyOrNull(v))
        return QStringLiteral("<null>");
    if (v.metaType() == QMetaType::fromType<rtl::Currency>())
        return v.value<rtl::Currency>().ToString();
    if (v.metaType() == QMetaType::fromType<rtl::Decimal>())
        return v.value<rtl::Decimal>().ToString();
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // As Currency writes it: both databases then read alike (SQLite's REAL, PostgreSQL's NUMERIC).
        const double d = v.toDouble();
        // A finite double below 1e14 in magnitude goes through Currency, so a double 12.5 prints
        // exactly as a Currency 12.5 would. Larger values, infinities and NaN are written with 17
        // significant digits instead.
        if (std::isfinite(d) && std::fabs(d) < 1e14)
            return rtl::Currency::FromDouble(d).ToString();
        return QString::number(d, 'g', 17);
    }
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Booleans become "1" or "0" rather than the default text form.
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return rtl::VarToStr(v);
    }
}

namespace {

// The comparison uses only HarnessText output, so values of different types with the same text
// match. For example, an int 30 and a double 30.0 both give "30".
bool Matches(const QString& expected, const QVariant& actual)
{
    if (expected == AnyValue)
        return HarnessText(actual) != QLatin1String("<null>");
    return expected == HarnessText(actual);
}

} // namespace

// Runs the statements in order on the server's database. Only when definition text is present is
// it loaded on top of the built-in definitions, checked against that same database and added to
// the services.
void ProcedureHarness::LoadFixture(const HarnessFixture& fixture)
{
    auto& db = m_server->GetDatabase();
    for (const QString& sql : fixture.Sql)
        db.Exec(sql);
    if (fixture.Definitions.isEmpty())
        return;
    ozyserver::DataDefinitions definitions = ozyserver::DataDefinitions::BuiltIn();
    definitions.LoadText(QStringLiteral("harness.def"), fixture.Definitions);
    ozyserver::CheckDefinitions(definitions, db);
    Services().AddDefinitions(definitions);
}

// Each column is rendered by HarnessText and the columns are joined with "|", so a row (1, NULL,
// 2.50) gives "1|<null>|2.5", the form HarnessRows expects.
QStringList ProcedureHarness::Rows(const QString& sql, const QVariantList& values)
{
    QStringList out;
    QSqlQuery q = m_server->GetDatabase().Exec(sql, values);
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << HarnessText(q.value(i));
        out << row.join(u'|');
    }
    return out;
}

void ProcedureHarness::RunCases(const std::vector<HarnessCase>& cases)
{
    for (const HarnessCase& c : cases)
        RunCase(c);
}

// SCOPED_TRACE attaches the case name to every failure raised inside, including those from
// Execute, Read and Change.
void ProcedureHarness::RunCase(const HarnessCase& c)
{
    SCOPED_TRACE(c.Name);
    QString refusal;
    switch (c.Action) {
    case HarnessAction::Execute:
        refusal = Execute(c);
        break;
    case HarnessAction::Read:
        refusal = Read(c);
        break;
    // Insert, Update and Delete all go to Change, which picks the change type from the action.
    default:
        refusal = Change(c);
        break;
    }
    // There are three outcomes. No refusal expected and none given passes; a refusal expected but
    // none given fails; otherwise the case passes when the actual text contains the expected part.
    if (c.Refusal.isEmpty()) {
        EXPECT_TRUE(refusal.isEmpty()) << "refused: " << refusal.toStdString();
    } else if (refusal.isEmpty()) {
        ADD_FAILURE() << "went through; expected the refusal " << c.Refusal.toStdString();
    } else {
        EXPECT_TRUE(refusal.contains(c.Refusal))
            << "refused with " << refusal.toStdString() << "; expected " << c.Refusal.toStdString();
    }
    // The After queries run whether or not the call was refused, so a case can also check that a
    // refused change left the rows as they were.
    for (const HarnessRows& after : c.After)
        EXPECT_EQ(Rows(after.Sql).join(u'\n').toStdString(), after.Rows.join(u'\n').toStdString())
            << after.Sql.toStdString();
}

// Inputs pass through in case order. ExecuteCommand fills the outputs, which are then matched to
// the expected ones by name, ignoring case.
QString ProcedureHarness::Execute(const HarnessCase& c)
{
    da::TDADataParameterArray inputs, outputs;
    for (const auto& [name, value] : c.Inputs)
        inputs.push_back({name, value});
    int rows = 0;
    try {
        rows = Services().ExecuteCommand(Service, c.Target, inputs, outputs, c.Caller.Info());
    } catch (const rtl::Exception& e) {
        // An empty message is replaced because RunCase takes an empty string to mean success.
        return e.Message().isEmpty() ? QStringLiteral("(refused without a message)") : e.Message();
    }
    // The row count is checked only when the case sets one.
    if (c.RowsAffected) {
        EXPECT_EQ(rows, *c.RowsAffected);
    }
    for (const auto& [name, value] : c.Outputs) {
        const auto it = std::find_if(outputs.begin(), outputs.end(), [&](const da::TDADataParameter& p) {
            return p.Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == outputs.end()) {
            ADD_FAILURE() << "no output " << name.toStdString();
            continue;
        }
        const QString expected = HarnessText(value);
        // When the expected value is the AnyValue text, Matches receives AnyValue itself, so any
        // non-null output passes. Otherwise the expected value's HarnessText must equal the
        // output's.
        EXPECT_TRUE(Matches(value.toString() == AnyValue ? AnyValue : expected, it->Value))
            << name.toStdString() << " is " << HarnessText(it->Value).toStdString() << ", expected "
            << expected.toStdString();
    }
    return {};
}

// Parameters the table does not declare are dropped, and each kept one takes the schema's spelling
// and data type. A refusal is returned as a single entry instead of failing, so callers can assert
// on it.
QStringList ProcedureHarness::ReadColumn(const QString& tableName, const HarnessValues& params,
                                         const HarnessCaller& caller, const QString& column)
{
    const da::TDASchema schema = Services().Schema(Service);
    const da::TDASchemaTable* table = schema.FindTable(tableName);
    if (!table) {
        ADD_FAILURE() << "no table " << tableName.toStdString();
        return {};
    }
    da::TDATableRequest request;
    request.LogicalName = table->Name;
    for (const auto& [name, value] : params)
        for (const auto& p : table->Params)
            if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
                request.Params.Add(p.Name, p.DataType, value);
    QByteArray reply;
    try {
        reply = Services().GetData(Service, {table->Name}, da::EncodeTableRequests({request}), caller.Info());
    } catch (const rtl::Exception& e) {
        return {QStringLiteral("refused: ") + e.Message()};
    }
    // The reply has the layout described in Read: a 4-byte count, an 8-byte little-endian length,
    // then the stream, which therefore starts at offset 12.
    quint64 length = 0;
    std::memcpy(&length, reply.constData() + 4, 8);
    da::TDADataTable rows;
    // Fields are added in schema order before Open, so the stream's columns load into matching
    // fields.
    for (const auto& f : table->Fields)
        rows.AddField(f.Name, f.DataType, f.Size);
    rows.Open();
    da::LoadRowStream(reply.mid(12, qsizetype(qFromLittleEndian(length))), rows);
    // A negative index means FindField found no field of that name.
    const int index = rows.IndexOfField(rows.FindField(column));
    if (index < 0) {
        ADD_FAILURE() << "no field " << column.toStdString();
        return {};
    }
    QStringList got;
    for (int p = 0; p < rows.ViewCount(); ++p)
        got << HarnessText(rows.ViewValue(p, index));
    return got;
}

QString ProcedureHarness::Read(const HarnessCase& c)
{
    const da::TDASchema schema = Services().Schema(Service);
    const da::TDASchemaTable* table = schema.FindTable(c.Target);
    if (!table) {
        ADD_FAILURE() << "no table " << c.Target.toStdString();
        return {};
    }
    da::TDATableRequest request;
    request.LogicalName = table->Name;
    // Unlike ReadColumn, Read sends every input. A name the table does not declare goes as
    // datString under the case's own spelling.
    for (const auto& [name, value] : c.Inputs) {
        const auto it =
            std::find_if(table->Params.begin(), table->Params.end(), [&](const da::TDASchemaParam& p) {
                return p.Name.compare(name, Qt::CaseInsensitive) == 0;
            });
        request.Params.Add(name, it == table->Params.end() ? da::TDADataType::datString : it->DataType,
                           value);
    }
    QByteArray reply;
    try {
        reply =
            Services().GetData(Service, {table->Name}, da::EncodeTableRequests({request}), c.Caller.Info());
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    // One table: its count, then its stream's length and the stream.
    if (reply.size() < 12) {
        ADD_FAILURE() << "short GetData reply";
        return {};
    }
    // memcpy copies the length without an unaligned read, and qFromLittleEndian then converts it.
    // For example, bytes 10 00 00 00 00 00 00 00 give 16.
    quint64 length = 0;
    std::memcpy(&length, reply.constData() + 4, 8);
    // mid stops at the end of the reply, so a length larger than what arrived yields a shorter
    // stream.
    const QByteArray stream = reply.mid(12, qsizetype(qFromLittleEndian(length)));
    da::TDADataTable rows;
    for (const auto& f : table->Fields)
        rows.AddField(f.Name, f.DataType, f.Size);
    rows.Open();
    da::LoadRowStream(stream, rows);
    QStringList got;
    for (int p = 0; p < rows.ViewCount(); ++p) {
        QStringList row;
        for (int i = 0; i < rows.FieldCount(); ++i)
            row << HarnessText(rows.ViewValue(p, i));
        got << row.join(u'|');
    }
    // Without ReadRows, a read case tests only the refusal.
    if (c.ReadRows) {
        EXPECT_EQ(got.join(u'\n').toStdString(), c.ReadRows->join(u'\n').toStdString());
    }
    return {};
}

// Key field names come from the schema's primary key. FieldNames is the union of the Old and
// Inputs names, Old first, keeping the first spelling met.
QString ProcedureHarness::Change(const HarnessCase& c)
{
    const da::TDASchema schema = Services().Schema(Service);
    const da::TDASchemaTable* table = schema.FindTable(c.Target);
    if (!table) {
        ADD_FAILURE() << "no table " << c.Target.toStdString();
        return {};
    }
    da::TDADelta delta;
    delta.LogicalName = table->Name;
    for (const auto& f : table->Fields)
        if (f.InPrimaryKey)
            delta.KeyFieldNames << f.Name;
    auto addName = [&](const QString& name) {
        if (!delta.FieldNames.contains(name, Qt::CaseInsensitive))
            delta.FieldNames << name;
    };
    for (const auto& [name, value] : c.Old)
        addName(name);
    for (const auto& [name, value] : c.Inputs)
        addName(name);
    // Returns the first value whose name matches ignoring case, or Null when the name is absent.
    auto valueOf = [](const HarnessValues& values, const QString& name) -> rtl::Variant {
        for (const auto& [n, v] : values)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return rtl::Null();
    };
    da::TDADeltaChange change;
    change.ChangeType = c.Action == HarnessAction::Insert   ? da::TDAChangeType::ctInsert
                        : c.Action == HarnessAction::Delete ? da::TDAChangeType::ctDelete
                                                            : da::TDAChangeType::ctUpdate;
    for (const QString& name : delta.FieldNames) {
        const rtl::Variant before = valueOf(c.Old, name);
        // An update's fields without a new value keep their old one.
        const bool given = std::any_of(c.Inputs.begin(), c.Inputs.end(), [&](const auto& p) {
            return p.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        const rtl::Variant after = given ? valueOf(c.Inputs, name) : before;
        // Inserts carry only new values, deletes only old ones and updates both, each list in
        // FieldNames order.
        if (change.ChangeType != da::TDAChangeType::ctInsert)
            change.OldValues << before;
        if (change.ChangeType != da::TDAChangeType::ctDelete)
            change.NewValues << after;
        // A field counts as changed only when the update gives it explicitly and its text differs.
        // Old Qty 5 with input Qty 5.0 both read "5", so Qty is not listed.
        if (change.ChangeType == da::TDAChangeType::ctUpdate && given &&
            HarnessText(before) != HarnessText(after))
            change.ChangedFields << name;
    }
    delta.Changes.push_back(change);
    std::vector<da::TDAChangeResult> results;
    try {
        // The delta is encoded, sent through UpdateData, and the reply is decoded into one result
        // per change.
        results =
            da::DecodeChangeResults(Services().UpdateData(Service, da::EncodeDelta(delta), c.Caller.Info()));
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    // The first failed result's message becomes the refusal. A failure without text gets a
    // placeholder so that it is not taken for success.
    for (const auto& r : results)
        if (r.Failed)
            return r.Message.isEmpty() ? QStringLiteral("(failed without a message)") : r.Message;
    return {};
}

} // namespace testsupport
