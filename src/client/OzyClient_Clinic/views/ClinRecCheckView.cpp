/*
 * Shows the treatment results of a visit's prescriptions in an editing grid whose rows are edited
 * in a form, centred on the primary screen. OpenForRecipes keeps the prescription data and reopens
 * the results for the current prescription's ClinID. A new result is stamped by the after-insert
 * hook with the user, the current prescription and the time. Edit and delete are allowed only when
 * the current result's CheckOpID matches the user, and insert only while the kept prescriptions
 * are open and not empty.
 */
#include "client/OzyClient_Clinic/views/ClinRecCheckView.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"

#include "framework/App_Common/Action.h"

#include "platform/rtl/SysUtils.h"

#include <QGuiApplication>
#include <QScreen>

TClinRecCheckView::TClinRecCheckView(QObject* AOwner) : TTableGridDataView(AOwner) {}

TClinRecCheckView::~TClinRecCheckView() = default;

void TClinRecCheckView::DoInitView()
{
    // Escape closes the modal run; the action is there before the tool bar is built.
    m_closeAction = AddCloseAction();
    // The base initialisation runs after the close action exists, so the action is in place when
    // the tool bar is built.
    TTableGridDataView::DoInitView();
}

void TClinRecCheckView::BuildView()
{
    TTableGridDataView::BuildView();
    SetCaption(QStringLiteral("处治结果"));
    SetDataEditing(true);
    SetUseFormForEditing(true);
    // The results data is created with the view as its owner, so it lives and dies with the view.
    m_checkData =
        new TCustomData(this, OzyConnection, clindata::ClinicServiceName, QStringLiteral("Clin_RecCheck"));
    // The hook fires on every insert, including one started from the form, so no new result
    // reaches the user unstamped.
    m_checkData->OnAfterInsert = [this](QObject*) { StampNewResult(); };
    SetViewData(m_checkData);
}

void TClinRecCheckView::showEvent(QShowEvent* event)
{
    TTableGridDataView::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame geometry includes the window border, so the whole window is centred and not
        // just its client area; it runs after the base show, when the size is known.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TClinRecCheckView::OpenForRecipes(TCustomData* ARecipes)
{
    // m_recipes is a QPointer, so if the prescription data is destroyed the later insert tests see
    // null instead of a dangling pointer.
    m_recipes = ARecipes;
    const QString clinID = ARecipes ? ARecipes->AsString(QStringLiteral("ClinID")) : QString();
    // The ClinID is quoted into the SQL text, not passed as a parameter; a null ARecipes still
    // opens the data, with an empty ClinID.
    m_checkData->OpenByWhereText(
        QStringLiteral("RecipeID in (select RecipeID from Clin_RecMaster where ClinID=%1)")
            .arg(rtl::QuotedStr(clinID)));
}

void TClinRecCheckView::DataQuery()
{
    if (m_checkData)
        m_checkData->OpenByWhereText(QStringLiteral("RecipeID=0"));
}

bool TClinRecCheckView::RecordedByUser()
{
    // The comparison is on the current result row only, so moving the cursor changes what can be
    // edited or deleted.
    return m_checkData &&
           clindata::SameText(m_checkData->AsString(QStringLiteral("CheckOpID")), clindata::UserID());
}

bool TClinRecCheckView::CanEdit()
{
    return TTableGridDataView::CanEdit() && RecordedByUser();
}

bool TClinRecCheckView::CanDelete()
{
    return TTableGridDataView::CanDelete() && RecordedByUser();
}

bool TClinRecCheckView::CanInsert()
{
    // Only an open, non-empty prescription list allows an insert, since StampNewResult reads its
    // current RecipeID.
    return TTableGridDataView::CanInsert() && m_recipes && m_recipes->Table()->Active() &&
           m_recipes->RecordCount() > 0;
}

void TClinRecCheckView::StampNewResult()
{
    // These values are set while the new row is still in insert state, before the form shows it.
    m_checkData->SetAsString(QStringLiteral("CheckOpID"), clindata::UserID());
    if (m_recipes)
        m_checkData->SetAsInteger(QStringLiteral("RecipeID"),
                                  m_recipes->AsInteger(QStringLiteral("RecipeID")));
    m_checkData->SetAsDateTime(QStringLiteral("CheckTime"), QDateTime::currentDateTime());
}
