/*
 * Supplies the tables of a card reading: the person, their insurance and identity rows, and the
 * reply table for uploaded outpatient fee lines. A person owns one client-only insurance table,
 * and GetInsu refills it from a temporary table opened on the server by person. It takes the
 * single row, or asks the engine's picker when there are several. The fee-detail reply table
 * stamps its batch number on each record as it is inserted.
 */
#include "client/OzyClient_GYB/GYBPatData.h"

#include "framework/App_DAModel/DataTableUtils.h"

#include "platform/dataaccess/DADataTable.h"

using da::TDABinaryOperator;

TcdGYBPatInsu::TcdGYBPatInsu(QObject* AOwner, const QString& ALogicalName) : TGYBData(AOwner, ALogicalName) {}

void TcdGYBPatInsu::OpenByPerson(const QString& APsnNo)
{
    // The filter is psn_no equal to APsnNo AND psn_insu_stas not equal to "9".
    OpenByList({QStringLiteral("psn_no"), QStringLiteral("psn_insu_stas")}, {APsnNo, QStringLiteral("9")},
               {TDABinaryOperator::dboEqual, TDABinaryOperator::dboNotEqual}, {TDABinaryOperator::dboAnd});
}

TcdGYBPatIdet::TcdGYBPatIdet(QObject* AOwner, const QString& ALogicalName) : TGYBData(AOwner, ALogicalName) {}

namespace {

// The engine that made the table (its picker shows the rows), else the module's engine.
TGYBCore* EngineOf(const QObject* AData)
{
    // Walks up the QObject parent chain, so a table owned by an engine, directly or through
    // another table, uses that engine's OnPickRow.
    for (QObject* o = AData->parent(); o; o = o->parent())
        if (auto* core = qobject_cast<TGYBCore*>(o))
            return core;
    return GYBCore();
}

} // namespace

TcdGYBPat::TcdGYBPat(QObject* AOwner, const QString& ALogicalName)
    : TGYBData(AOwner, ALogicalName), m_insu(new TcdGYBPatInsu(this))
{
    m_insu->SetLogChanges(false);
}

TcdGYBPatInsu* TcdGYBPat::GetInsu()
{
    // "1=0" matches no row, so Insu is emptied first and stays empty when nothing is chosen.
    m_insu->OpenByWhereText(QStringLiteral("1=0"));
    TcdGYBPatInsu rows(nullptr);
    rows.OpenByPerson(AsString(QStringLiteral("psn_no")));
    // With 0 rows nothing is chosen, with 1 row it is taken, and with more the picker decides and
    // leaves the picked row current.
    bool chosen = rows.RecordCount() == 1;
    if (rows.RecordCount() > 1)
        chosen = EngineOf(this)->PickRow(&rows, QStringLiteral("参保信息"));
    if (chosen) {
        m_insu->Table()->Append();
        DataTable_CopyRecord(rows.Table(), m_insu->Table());
        m_insu->Table()->Post();
    }
    return m_insu;
}

TcdGYBClinFeeDetail::TcdGYBClinFeeDetail(QObject* AOwner, const QString& ALogicalName)
    : TGYBData(AOwner, ALogicalName)
{
}

void TcdGYBClinFeeDetail::TableAfterInsert(da::TDADataTable* ATable)
{
    TGYBData::TableAfterInsert(ATable);
    // Runs after the base handler and only while a batch number is set.
    if (!m_batchNo.isEmpty())
        SetAsString(QStringLiteral("chrg_bchno"), m_batchNo);
}
