/*
 * Registers three write procedures. Each one replaces a single insured person's rows in one GYB
 * table with the rows of a record-XML text. ReplaceRows looks up the table's definition in the
 * OzyService_GYB service and builds an in-memory table from its fields. It reads the XML into that
 * table and refuses any XML field the table lacks. Then, under the person's counter lock, it
 * deletes the person's stored rows and inserts the new ones, one statement per row. The psn_no
 * input owns every row: a row that names another person is refused, and a row that names none is
 * given it.
 */
#include "services/GYB/Transactions/Persons.h"

#include "core/DataValues.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DARecordXml.h"
#include "platform/rtl/Exceptions.h"

#include <QSet>
#include <QSqlQuery>
#include <QXmlStreamReader>

namespace ozyserver::gyb {

namespace {

// The field names the rows of a record text use, in lower case. The text was read already,
// so it is well formed.
QSet<QString> ColumnsOf(const QByteArray& xml)
{
    QSet<QString> names;
    // Only elements at the third level of nesting count as field names. Deeper elements are
    // skipped, and each name is lowered before it is put in the set.
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 3)
                names.insert(reader.name().toString().toLower());
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return names;
}

void ReplaceRows(ProcedureCall& call, DataServices& services, const QString& tableName)
{
    // Every refusal below starts with this prefix, which names the procedure that was called.
    const QString what = QStringLiteral("存储过程 %1 ").arg(call.Command.Name);
    const QString psnNo = rtl::VarIsNull(call.Input(QStringLiteral("psn_no")))
                              ? QString()
                              : rtl::VarToStr(call.Input(QStringLiteral("psn_no"))).trimmed();
    // A psn_no that is missing, null or only blanks is refused before any table is looked at.
    if (psnNo.isEmpty())
        throw EDataServiceError(what + QStringLiteral("缺少人员编号 psn_no"));
    const TableDefinition* table = nullptr;
    const auto definitions = services.Definitions();
    // Each definition whose name matches overwrites the table pointer, so when several match, the
    // last one's lookup result is the one that stands.
    for (const auto& service : definitions)
        if (service->Name.compare(QStringLiteral("OzyService_GYB"), Qt::CaseInsensitive) == 0)
            table = service->FindTable(tableName);
    if (!table)
        throw EDataServiceError(what + QStringLiteral("找不到逻辑表 %1").arg(tableName));

    // Every field of the table is a column of the same name (data/GYBEngine.def).
    da::TDADataTable rows;
    // The in-memory table has one field per definition field, in the same order. The insert
    // further down relies on that order to line up its values with its columns.
    for (const FieldDefinition& f : table->Fields)
        rows.AddField(f.Schema.Name, f.Schema.DataType, 0);
    rows.Open();
    const QByteArray xml = rtl::VarIsNull(call.Input(QStringLiteral("xml")))
                               ? QByteArray()
                               : rtl::VarToStr(call.Input(QStringLiteral("xml"))).toUtf8();
    try {
        da::ReadRecordXml(rows, xml);
    } catch (const rtl::Exception& e) {
        throw EDataServiceError(what + QStringLiteral("的 xml 格式错误: %1").arg(e.Message()));
    }
    // An XML field the definition lacks refuses the whole call here, before anything has been
    // deleted.
    for (const QString& column : ColumnsOf(xml))
        if (!table->FindField(column))
            throw EDataServiceError(what +
                                    QStringLiteral("的 xml 含有 %1 没有的字段 %2").arg(tableName, column));

    QSqlDatabase& db = call.Connection;
    // Two desks reading one card at once take turns: the person's counter row stays locked to
    // the commit, so the second replaces what the first stored instead of meeting its rows.
    TakeCount(db, QStringLiteral("GYB_Pat_Reading"), psnNo);
    // The deletion comes first, so rows the new text no longer contains are gone afterwards. A
    // text with no rows leaves the person with none.
    RunSql(db, QStringLiteral("DELETE FROM %1 WHERE psn_no = ?").arg(Ident(tableName)), {psnNo},
           QStringLiteral("删除医保人员信息失败"));
    QStringList columns;
    for (const FieldDefinition& f : table->Fields)
        columns << Ident(f.Schema.Name);
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(Ident(tableName), columns.join(QStringLiteral(", ")),
                 QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    // Each inserted row binds its values in definition order, which matches the column list built
    // above.
    for (int r = 0; r < rows.RecordCount(); ++r) {
        QVariantList values;
        for (int i = 0; i < int(table->Fields.size()); ++i) {
            const FieldDefinition& f = table->Fields[std::size_t(i)];
            rtl::Variant v = rows.ViewValue(r, i);
            // Example: with psn_no "A1", a row whose psn_no is "A1 " or empty is stored as "A1". A
            // row whose psn_no is "B2" refuses the call and names the row by its 1-based number.
            if (f.Schema.Name.compare(QStringLiteral("psn_no"), Qt::CaseInsensitive) == 0) {
                const QString own = rtl::VarIsNull(v) ? QString() : rtl::VarToStr(v).trimmed();
                if (!own.isEmpty() && own != psnNo)
                    throw EDataServiceError(
                        what + QStringLiteral("的第 %1 行属于人员 %2，不是 %3").arg(r + 1).arg(own, psnNo));
                v = psnNo;
            }
            // Range and size are checked before the empty fill below, so a filled-in 0 or "" is
            // never checked.
            CheckRange(v, RangeOf(f.Schema.DataType, f.Schema.DecimalPrecision, f.Schema.DecimalScale), what,
                       f.Schema.Name);
            CheckSize(v, f.Schema.DataType, f.Schema.Size, what, f.Schema.Name);
            // The columns are NOT NULL: a member the platform left out is stored empty. An empty
            // text is read back as a null string, which the driver would bind as NULL.
            const bool text = da::IsTextType(f.Schema.DataType);
            // Example: a null integer field is stored as 0 converted to the field's type, and a
            // null or empty text field is bound as "" rather than NULL.
            if (rtl::VarIsEmptyOrNull(v) || (text && rtl::VarToStr(v).isEmpty()))
                v = text ? rtl::Variant(QStringLiteral(""))
                         : ToType(rtl::Variant(0), f.Schema.DataType, f.Schema.Name);
            values << ToSql(v, f.Schema.DataType);
        }
        RunSql(db, insert, values, QStringLiteral("保存医保人员信息失败"));
    }
    // Counts only the inserted rows; the deleted rows are not included.
    call.RowsAffected = rows.RecordCount();
}

} // namespace

void RegisterPersons(DataServices& services)
{
    // Each procedure name is paired with the GYB table whose rows it replaces.
    const std::pair<const char*, const char*> procedures[] = {{"Pro_GYB_Pat_Insert", "GYB_Pat"},
                                                              {"Pro_GYB_Pat_Insu_Insert", "GYB_Pat_Insu"},
                                                              {"Pro_GYB_Pat_Idet_Insert", "GYB_Pat_Idet"}};
    for (const auto& [procedure, table] : procedures) {
        const QString tableName = QString::fromLatin1(table);
        // The lambda keeps a reference to services, so services must outlive the registered
        // procedures. The table name is captured as a copy.
        RegisterWriteProcedure(
            services, QString::fromLatin1(procedure),
            [&services, tableName](ProcedureCall& call) { ReplaceRows(call, services, tableName); });
    }
}

} // namespace ozyserver::gyb
