/*
 * A modal look at a patient's visits, with the prescription list above and its lines below on a
 * splitter, the lines bound to the list by RecipeID. ShowFor sets the ClinID, centres the window,
 * runs it modally and saves its size afterwards. From the current prescription the user copies
 * ticked lines into a new prescription on the server, or opens its LIS, PACS or treatment results
 * in the dictionary dialog. The three result data objects are made once in BuildView and reopened
 * with a where text on each request.
 */
#include "client/OzyClient_Clinic/views/ClinRecordView.h"

#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"
#include "client/OzyClient_Clinic/views/ClinPayDialog.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAView/views/DictIMEDialog.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

using clindata::kRecipeID;
using clindata::kSelectFlag;

// Lines come from the server without a tick: Null counts as not ticked.
bool Ticked(const rtl::Variant& AValue)
{
    // Null or empty is tested first, so only a value that converts to true counts.
    return !rtl::VarIsEmptyOrNull(AValue) && rtl::VarToBool(AValue);
}

} // namespace

TClinRecordView::TClinRecordView(QObject* AOwner) : TTableGridDataView(AOwner) {}

TClinRecordView* TClinRecordView::Create(QObject* AOwner)
{
    return CreateView<TClinRecordView>(AOwner);
}

void TClinRecordView::BuildView()
{
    TTableGridDataView::BuildView();
    SetCaption(QStringLiteral("就诊记录"));
    LoadDialogSize(800, 760);
    ViewGroup()->SetShowBorder(true);
    ViewGroup()->SetCaption(QStringLiteral("处方列表"));

    m_master = new TcdRecMaster(this);
    // Opened with query flag 4 and without a change log, unlike the station's list, which uses
    // flag 2.
    m_master->SetQueryFlag(4);
    m_master->SetLogChanges(false);
    m_master->EnableScroll();
    SetViewData(m_master);

    m_detailView = TClinRecDetailView::Create(this, 0);
    m_detailView->setParent(this, Qt::Widget);
    m_detailView->SetIsEmbedded(true);
    m_detailView->ToolBarGroup()->SetVisible(true);
    m_detailView->setMinimumHeight(200);
    // The lines follow the current prescription through its RecipeID.
    m_detailView->RecDetail()->BindMaster(m_master, kRecipeID);

    TdxLayoutGroup* root = ViewLayout()->Items();
    root->CreateSplitter();
    TdxLayoutItem* lines = root->CreateItem(m_detailView);
    lines->SetAlignHorz(ahClient);
    lines->SetAlignVert(avClient);

    const QString service = clindata::ClinicServiceName;
    // The result data are only created here; ShowResults opens them on demand.
    m_lis = new TCustomData(this, OzyConnection, service, QStringLiteral("Clin_RecCheck_LIS"));
    m_pacs = new TCustomData(this, OzyConnection, service, QStringLiteral("Clin_RecCheck_PACS"));
    m_check = new TCustomData(this, OzyConnection, service, QStringLiteral("Clin_RecCheck"));
}

void TClinRecordView::BuildActions()
{
    TTableGridDataView::BuildActions();
    TFileImageList* images = AppCore ? AppCore->ToolBarImage() : nullptr;
    auto make = [this, images](const QString& caption, const QString& image, const QString& hint,
                               std::function<bool()> enabled, std::function<void()> run) {
        TAction* action = BuildAction(
            caption, image, hint,
            [enabled](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(enabled()); },
            [enabled, run](QObject*) {
                if (enabled())
                    run();
            });
        action->SetImageName(image, images);
        ShowActionCaption(action, caption);
        return action;
    };
    // LIS, PACS and treatment records need a current prescription; copying needs at least one
    // ticked line.
    auto current = [this] { return m_master && m_master->Table()->Active() && !m_master->Eof(); };
    m_copyAction = make(
        QStringLiteral("复制处方"), QStringLiteral("copy"), QStringLiteral("复制处方"),
        [this] { return TickedCount() > 0; }, [this] { CopyRecipe(); });
    m_lisAction = make(QStringLiteral("LIS结果"), QStringLiteral("LIS"), QStringLiteral("查看LIS检验结果"),
                       current, [this] { ShowLIS(); });
    m_pacsAction = make(QStringLiteral("PACS结果"), QStringLiteral("PACS"),
                        QStringLiteral("查看PACS检查结果"), current, [this] { ShowPACS(); });
    m_checkAction = make(QStringLiteral("处治记录"), QStringLiteral("clin_check"),
                         QStringLiteral("查处治检查记录"), current, [this] { ShowChecks(); });
}

void TClinRecordView::OpenFor(const QString& AClinID)
{
    m_clinID = AClinID;
    // The ClinID is kept for CopyRecipe, which files the copy under this patient.
    m_master->SetClinID(AClinID);
}

void TClinRecordView::ShowFor(const QString& AClinID)
{
    OpenFor(AClinID);
    // Centred on the primary screen's free area. Without a screen, the window keeps its position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    ExecuteModal();
    // The size is saved after the modal run ends; the next build reads it back, with 800×760 as
    // the default.
    SaveDialogSize();
}

void TClinRecordView::DataQuery()
{
    if (m_master)
        m_master->Refresh();
}

int TClinRecordView::TickedCount()
{
    TcdRecDetail* lines = RecDetail();
    if (!lines || !lines->Table()->Active())
        return 0;
    da::TDADataTable* t = lines->Table();
    const da::TDAField* flag = t->FindField(kSelectFlag);
    if (!flag)
        return 0;
    int count = 0;
    // Counts over the view rows by index, so the cursor of the lines does not move.
    for (int p = 0; p < t->ViewCount(); ++p)
        if (Ticked(t->ViewValue(p, flag->Index())))
            ++count;
    return count;
}

QString TClinRecordView::TickedDetailIDs()
{
    TcdRecDetail* lines = RecDetail();
    if (!lines || !lines->Table()->Active())
        return {};
    da::TDADataTable* t = lines->Table();
    const da::TDAField* flag = t->FindField(kSelectFlag);
    const da::TDAField* id = t->FindField(QStringLiteral("RecDetailID"));
    if (!flag || !id)
        return {};
    QStringList ids;
    for (int p = 0; p < t->ViewCount(); ++p)
        if (Ticked(t->ViewValue(p, flag->Index())))
            ids << rtl::VarToStr(t->ViewValue(p, id->Index()));
    return ids.join(u',');
}

int TClinRecordView::CopyRecipe()
{
    const QString ids = TickedDetailIDs();
    TOzyClinService* service = ClinService();
    // The server copies the listed lines of the current prescription into a new one in the user's
    // office. RecipeID goes in as 0 and comes back as the new prescription's ID, which is
    // returned.
    service->BeginCommand(QStringLiteral("Pro_Clin_RecMaster_Copy"));
    service->SetCommandParam(QStringLiteral("OldRecipeID"), m_master->AsInteger(kRecipeID));
    service->SetCommandParam(QStringLiteral("ClinID"), m_clinID);
    service->SetCommandParam(QStringLiteral("OfficeID"), clindata::UserOfficeID());
    service->SetCommandParam(QStringLiteral("OpID"), clindata::UserID());
    service->SetCommandParam(QStringLiteral("DetailIDList"), ids);
    service->SetCommandParam(kRecipeID, 0);
    service->EndCommand();
    const int recipeID = rtl::VarToInt(service->GetCommandOutputParam(kRecipeID));
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(QString(QStringLiteral("处方复制成功|") + QString::number(recipeID)), mtInfo,
                                 1);
    return recipeID;
}

void TClinRecordView::ShowResults(TCustomData* AData, const QString& AWhereText)
{
    // Opened with the filter each time. Without a dictionary dialog the data is opened but never
    // shown.
    AData->SetLogChanges(false);
    AData->OpenByWhereText(AWhereText);
    if (TDictIMEDialog* dialog = DictIME())
        dialog->StartIME(this, AData, QString(), QString(), {}, true);
}

void TClinRecordView::ShowLIS()
{
    // LIS results are matched by PatientID against the quoted ClinID of the current prescription.
    ShowResults(
        m_lis,
        QStringLiteral("PatientID = %1").arg(rtl::QuotedStr(m_master->AsString(QStringLiteral("ClinID")))));
}

void TClinRecordView::ShowPACS()
{
    ShowResults(m_pacs, QStringLiteral("ItemApplyID = %1")
                            .arg(rtl::QuotedStr(m_master->AsString(QStringLiteral("ItemApplyID")))));
}

void TClinRecordView::ShowChecks()
{
    // The RecipeID goes in as a bare integer, unquoted, unlike the two string filters above.
    ShowResults(m_check, QStringLiteral("RecipeID = %1").arg(m_master->AsInteger(kRecipeID)));
}
