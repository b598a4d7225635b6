/*
 * Lists the registered patients of the user's office from "Pro_Clin_Doctor" in an embedded,
 * bordered grid beside a station. The mode given at construction decides the rest: mode 1 edits
 * through the form with the edit action renamed "写诊断" and hides refresh, any other mode is
 * read-only with refresh shown. Before each post the record is stamped with the current user as
 * ClinDoctorID, and DataQuery reopens the list with the office, an empty Num and the mode's
 * QueryFlag.
 */
#include "client/OzyClient_Clinic/views/ClinRegPatientView.h"

#include "client/OzyClient_Clinic/core/ClinDataSupport.h"

#include "framework/App_Common/Action.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridTableView.h"

TClinRegPatientView::TClinRegPatientView(QObject* AOwner, int AMode)
    : TTableGridDataView(AOwner), m_mode(AMode)
{
}

// The constructor only stores the mode; Create also runs InitView before handing the view out.
TClinRegPatientView* TClinRegPatientView::Create(QObject* AOwner, int AMode)
{
    auto* view = new TClinRegPatientView(AOwner, AMode);
    view->InitView();
    return view;
}

void TClinRegPatientView::BuildView()
{
    TTableGridDataView::BuildView();
    SetIsEmbedded(true);
    setMinimumWidth(250);
    resize(250, height());
    ViewGroup()->SetShowBorder(true);
    ViewGroup()->SetCaption(QStringLiteral("患者列表"));
    SetUseFormForEditing(true);

    m_data =
        new TCustomData(this, OzyConnection, clindata::ClinicServiceName, QStringLiteral("Pro_Clin_Doctor"));
    // The diagnosis names the doctor who wrote it.
    m_data->OnBeforePost = [this](QObject*) {
        m_data->SetAsString(QStringLiteral("ClinDoctorID"), clindata::UserID());
    };
    SetViewData(m_data);
    if (TcxGridDBTableView* view = TableView()) {
        view->OptionsView().Indicator = true;
        view->OptionsView().IndicatorWidth = 10;
        view->ApplyOptions();
    }

    // Inserting and deleting are off in both modes, so the rows come only from the query.
    SetEditing(m_mode == 1);
    SetInserting(false);
    SetDeleting(false);
    if (m_mode == 1) {
        const QString caption = QStringLiteral("写诊断");
        EditAction()->setText(caption);
        ShowActionCaption(EditAction(), caption);
    }
    SetActionVisible(QueryAction(), m_mode != 1);
    SetActionsVisible({ExportAction(), PrintAction()}, false);
}

QString TClinRegPatientView::ClinID()
{
    // Empty when there is no data, the table is closed or the cursor is past the last row, so
    // callers can test for an empty string.
    if (!m_data || !m_data->Table()->Active() || m_data->Eof())
        return {};
    return m_data->AsString(QStringLiteral("ClinID"));
}

void TClinRegPatientView::DataQuery()
{
    m_data->OpenByParam({QStringLiteral("OfficeID"), QStringLiteral("Num"), QStringLiteral("QueryFlag")},
                        {clindata::UserOfficeID(), QString(), QueryFlag()});
}
