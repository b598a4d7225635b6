#pragma once
// The insured person as a card reading (1101) returns it: the person, the insurance rows and
// the identity rows, and the outpatient fee lines' reply of an upload batch. Tables of
// "OzyService_GYB" on the client connection.

#include "client/OzyClient_GYB/GYBCore.h"

// The person's insurance rows (GYB_Pat_Insu); insutype is the insurance type.
class TcdGYBPatInsu : public TGYBData
{
    Q_OBJECT
public:
    explicit TcdGYBPatInsu(QObject* AOwner, const QString& ALogicalName = QStringLiteral("GYB_Pat_Insu"));
    // The rows of the person that are not stopped (psn_insu_stas other than "9").
    void OpenByPerson(const QString& APsnNo);
};

// The person's identity rows (GYB_Pat_Idet).
class TcdGYBPatIdet : public TGYBData
{
    Q_OBJECT
public:
    explicit TcdGYBPatIdet(QObject* AOwner, const QString& ALogicalName = QStringLiteral("GYB_Pat_Idet"));
};

// An insured person (GYB_Pat), with the insurance row chosen for a visit.
class TcdGYBPat : public TGYBData
{
    Q_OBJECT
public:
    explicit TcdGYBPat(QObject* AOwner, const QString& ALogicalName = QStringLiteral("GYB_Pat"));

    // The chosen insurance row, kept on the client (owned, change logging off).
    TcdGYBPatInsu* Insu() const { return m_insu; }
    // Empties Insu and fills it with the person's insurance row: the only one, or the one the
    // user picks in "参保信息" (none when cancelled or when the person has none).
    TcdGYBPatInsu* GetInsu();

private:
    TcdGYBPatInsu* m_insu;
};

// The platform's answer per uploaded outpatient fee line (GYB_Clin_FeeDetail_OutData). While
// BatchNo is set, every record inserted carries it as chrg_bchno.
class TcdGYBClinFeeDetail : public TGYBData
{
    Q_OBJECT
public:
    explicit TcdGYBClinFeeDetail(QObject* AOwner,
                                 const QString& ALogicalName = QStringLiteral("GYB_Clin_FeeDetail_OutData"));

    QString BatchNo() const { return m_batchNo; }
    void SetBatchNo(const QString& AValue) { m_batchNo = AValue; }

    void TableAfterInsert(da::TDADataTable* ATable) override;

private:
    QString m_batchNo;
};
