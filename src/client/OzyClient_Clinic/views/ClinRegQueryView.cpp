/*
 * Looks up registrations on "Pro_Clin_Reg_Query" in three ways that all go through OpenWith: the
 * view's period (flag 4), a patient name typed in the toolbar edit within that period (flag 3), or
 * one hand-in's BalanceID (flag 5). Every query also sends the period's begin and end dates, then
 * resyncs the grid selection.
 */
#include "client/OzyClient_Clinic/views/ClinRegQueryView.h"

#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"
#include "client/OzyClient_Clinic/views/ClinQuerySupport.h"

#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

namespace {
constexpr int kQueryByName = 3;
constexpr int kQueryByPeriod = 4;
constexpr int kQueryByBalance = 5;
// Shorter names would list half the day's patients.
constexpr int kMinNameLength = 2;
} // namespace

TClinRegQueryView::TClinRegQueryView(QObject* AOwner) : TTableGridDataView(AOwner) {}

void TClinRegQueryView::BuildView()
{
    TTableGridDataView::BuildView();
    PeriodGroup()->SetVisible(true);
    m_nameEdit = clinviews::AddToolBarEdit(this, QStringLiteral("患者姓名："), false);
    // Each keystroke queries again; QueryByName drops names under kMinNameLength, so a
    // one-character name asks nothing and a two-character one runs a query.
    connect(m_nameEdit, &QLineEdit::textChanged, this, [this](const QString& AText) { QueryByName(AText); });
    m_regData = new TCustomData(this, OzyConnection, clindata::ClinicServiceName,
                                QStringLiteral("Pro_Clin_Reg_Query"));
    SetViewData(m_regData);
    // The slip can be reprinted whatever the table's report list says.
    SetPrinting(true);
}

void TClinRegQueryView::OpenWith(int AQueryFlag, const QString& AQueryValue)
{
    // Before BuildView has made the data, or once it is gone, a query does nothing.
    if (!m_regData)
        return;
    m_regData->OpenByParam({QStringLiteral("QueryFlag"), QStringLiteral("QueryValue"),
                            QStringLiteral("BeginDate"), QStringLiteral("EndDate")},
                           {AQueryFlag, AQueryValue, BeginDate(), EndDate()});
    SyncSelection();
}

void TClinRegQueryView::DataQuery()
{
    OpenWith(kQueryByPeriod, QString());
}

void TClinRegQueryView::QueryByName(const QString& AName)
{
    if (AName.size() < kMinNameLength)
        return;
    OpenWith(kQueryByName, AName);
}

void TClinRegQueryView::QueryByBalanceID(int ABalanceID)
{
    OpenWith(kQueryByBalance, QString::number(ABalanceID));
}

rtl::Variant TClinRegQueryView::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    // The BalanceID is read from the first parameter only when that command comes with one; the
    // view is shown for any command.
    if (CommandID == ExecOpenByBalanceID && !Param.isEmpty())
        QueryByBalanceID(rtl::VarToInt(Param[0]));
    clinviews::ShowInMainView(this);
    return {};
}
