#pragma once
// The inpatient fee lines (Hosp_FeeDetail): how a line is booked and how it is reversed. The
// order execution, the dispensing and the money procedures all book and reverse through these
// two routines, inside their own transaction, so that every line's Amount is Price x Quan in
// four-decimal fixed point (never rounded to cents) and every sum over lines is exact.

#include "core/DataService.h"

#include "platform/rtl/Currency.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace ozyserver::hosp {

struct FeeLine
{
    QString HospID;
    QString OfficeID;     // the patient's ward
    QString ExecOfficeID; // the office that did the work
    qint64 AdviceID = 0;
    qint64 ApplyID = 0;
    int SeqID = 0;
    qint64 FeeID = 0;
    QString FeeName;
    QString Specs;
    QString Unit;
    QString StatTypeID;
    rtl::Currency Price;
    rtl::Currency Quan; // negative for a reversal line
    QDateTime FeeDate;  // the accounting date
    QString OpID;
    QString MedApplyID; // the dispensing bill, when the line is a drug's
};

// Price x Quan as the line stores it.
rtl::Currency LineAmount(const rtl::Currency& price, const rtl::Currency& quan);

// Books the line in the caller's transaction and returns its FeeDetailID. Raises
// EDataServiceError for a line without HospID or FeeID, or when the database refuses.
qint64 BookFeeLine(QSqlDatabase& db, const FeeLine& line);

// Books the lines as BookFeeLine does, numbered in their order, with one number take and one
// insert per few dozen lines rather than two statements a line; gives their FeeDetailIDs.
// Refused as a whole when any line is.
std::vector<qint64> BookFeeLines(QSqlDatabase& db, const std::vector<FeeLine>& lines);

struct FeeReversal
{
    qint64 FeeDetailID = 0;
    rtl::Currency Quan; // how much of the line to take back, above 0 and at most its Quan
    QString Reason;
    QString OpID;
    // The caller's office, which must be the line's ward or executing office; empty: any.
    QString OfficeID;
};

struct FeeReversalResult
{
    qint64 NegativeID = 0; // the negative line
    qint64 RestID = 0;     // the line carrying what was not taken back; 0 for a whole reversal
};

// Reverses Quan of a line once: the line gets CancelSign 1 and a negative line of the whole
// line (-Quan of the line at its price, CancelSign 1, OrigFeeDetailID the line) is booked on
// its accounting date; for a partial reversal a new line (CancelSign 0) carries the rest, so
// that it can be settled or reversed in turn. Refused, with the client's message, for an
// unknown line, a reversal line, a line reversed already, a settled line (HospFeeID given), a
// line of another office and a quantity out of range. A second reversal of one line at the
// same time waits for the first and is refused.
FeeReversalResult ReverseFeeLine(QSqlDatabase& db, const FeeReversal& reversal);

// "Pro_Hosp_FeeDetail_Cancel".
void RegisterFeeLines(DataServices& services);

} // namespace ozyserver::hosp
