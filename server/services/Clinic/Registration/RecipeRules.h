#pragma once
// Prescriptions, their lines, the invoices' print counts and the outpatient centre on
// OzyService_Clinic: the table rules of "Pro_Clin_RecMaster_Query", "Pro_Clin_RecDetail_Query"
// and "Pro_Clin_Center", the invoice-line query "Pro_Clin_FeeDetail_Query" and the check and
// print-count procedures (data/ClinicRecipes.def).

#include "core/DataService.h"

#include "platform/rtl/Currency.h"

#include <QSqlDatabase>

namespace ozyserver::clinic {

// A prescription header as the write checks see it.
struct RecipeState
{
    qint64 RecipeID = 0;
    QString ClinID;
    QString RecTypeID;
    QString CountOpID;
    int RecSign = 0;
    int ChargeSign = 0;
    int LockSign = 0;
};

// Reads the header inside the caller's transaction, locked until it ends on PostgreSQL (SQLite's
// writers hold the write lock already); raises EDataServiceError "处方 N 不存在" when missing.
RecipeState ReadRecipe(QSqlDatabase& db, qint64 recipeID);

// Raises EDataServiceError with the client's message unless the caller may change the
// prescription or its lines: its maker (CountOpID, case ignored) or an administrator, and the
// prescription valid, not charged and not locked for a charge.
void CheckRecipeWritable(const RecipeState& recipe, const CallerInfo& caller);

// The chargeable item a line names, as the desks' item search offers it: drugs on
// prescriptions (types below "20"), treatments on application forms.
struct ChargeableItemInfo
{
    QString FeeName, Spec, Unit, StatTypeID;
    rtl::Currency CPrice;
};

// The item with its outpatient price now; raises EDataServiceError "项目 N 不存在或已停用" for
// a missing or stopped item, and refuses a drug on an application form or a treatment on a
// prescription (recTypeID below "20").
ChargeableItemInfo ChargeableItem(QSqlDatabase& db, qint64 feeID, const QString& recTypeID);

// Whether the operator may prescribe (Sys_Op.RecSign above 0).
bool HasRecipeRight(QSqlDatabase& db, const QString& opID);

// Registers the rules, the handler table and the procedures.
void RegisterRecipes(DataServices& services);

} // namespace ozyserver::clinic
