/*
 * Holds the inpatient order view and its editor. TcvHospAdvice embeds a card view of order types
 * in the toolbar and binds the orders to it as master on AdviceTypeID. It puts a patient list on
 * the left, whose focused row sets HospID and requeries; that list is either the calling view's
 * data or the service's shared patient list. TcvHospAdviceEdit adds copy, paste, order-group and
 * stop commands, and hooks the order data's post and delete events to server procedures and the
 * patient's smart audit. Copy fills a separate Hosp_AdviceCopy table; paste and group insertion
 * append into the orders field by field.
 */
#include "client/OzyClient_Hosp/views/HospAdviceViews.h"

#include "client/OzyClient_Base/views/BaseRecipeGroupDialog.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/RecipeGroupWrapper.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospAdviceData.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/core/HospDataSupport.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataTableUtils.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/grid/GridRowFilter.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QVBoxLayout>

namespace hospadviceviews {

const QString kHospID = QStringLiteral("HospID");
const QString kHospSign = QStringLiteral("HospSign");
const QString kWidthKey = QStringLiteral("Width");
// Patient list width used when the settings hold none, or hold a value of 0 or less.
constexpr int kDefaultPatientWidth = 200;
// Width of the type card view; its height is the toolbar image height plus 2.
constexpr int kTypeViewWidth = 250;

// Null without AppCore; callers then fall back to the default width and skip saving it.
rtl::TIniFile* MainSettings()
{
    return AppCore ? AppCore->IniFile() : nullptr;
}

// A null data object, a closed table or a cursor at Eof all count as no record. The && chain never
// reaches Table() on null.
bool HasRecord(TCustomData* AData)
{
    return AData && AData->Table()->Active() && !AData->Eof();
}

// Clears SkipAdviceAudit when the check ends, by any road.
class TAuditFlagReset
{
public:
    TAuditFlagReset() = default;
    // Runs on each way out of AdviceCheck, the early returns and the audit exception included, so
    // SkipAdviceAudit never outlasts that call.
    ~TAuditFlagReset()
    {
        if (HospUnit)
            HospUnit->SkipAdviceAudit = false;
    }
    TAuditFlagReset(const TAuditFlagReset&) = delete;
    TAuditFlagReset& operator=(const TAuditFlagReset&) = delete;
};

// Orders copied whole keep their quantity: the recalculation on Dosage and Frequency is off
// meanwhile.
class TQuanRecalcOff
{
public:
    explicit TQuanRecalcOff(TcdHospAdvice* AData) : m_data(AData)
    {
        if (m_data)
            m_data->QuanRecalc = false;
    }
    // Sets QuanRecalc to true, not to the value it had before the guard.
    ~TQuanRecalcOff()
    {
        if (m_data)
            m_data->QuanRecalc = true;
    }
    TQuanRecalcOff(const TQuanRecalcOff&) = delete;
    TQuanRecalcOff& operator=(const TQuanRecalcOff&) = delete;

private:
    // QPointer, so if the order data is destroyed while the guard lives, the destructor writes
    // nothing.
    QPointer<TcdHospAdvice> m_data;
};

} // namespace hospadviceviews

// The order view -----------------------------------------------------------------------------

TcvHospAdvice::TcvHospAdvice(QObject* AOwner) : TTableGridDataView(AOwner) {}

// Saves the patient list width under the section kept in BuildView, so the next build of the same
// view class reads it back; the layout is saved after it.
TcvHospAdvice::~TcvHospAdvice()
{
    if (m_patientView)
        if (rtl::TIniFile* ini = hospadviceviews::MainSettings())
            ini->WriteInteger(m_settingsSection, hospadviceviews::kWidthKey, m_patientView->width());
    SaveLayoutOnDestroy();
}

// Null when no view data is set or when it is not a TcdHospAdvice.
TcdHospAdvice* TcvHospAdvice::AdviceData() const
{
    return qobject_cast<TcdHospAdvice*>(ViewData());
}

void TcvHospAdvice::BuildView()
{
    TTableGridDataView::BuildView();

    // The type data and its card view are children of this view; the card view is one toolbar row
    // high.
    m_typeData = new TcdHospAdviceType(this);
    m_typeView = CreateView<TCardGridDataView>(this);
    m_typeView->setParent(this, Qt::Widget);
    m_typeView->SetIsEmbedded(true);
    m_typeView->ToolBarGroup()->SetVisible(false);
    m_typeView->ViewGroup()->SetShowBorder(false);
    // Falls back to 16 when there is no toolbar image list.
    const int imageHeight =
        AppCore && AppCore->ToolBarImage() ? AppCore->ToolBarImage()->ImageList().Height() : 16;
    m_typeView->setFixedSize(hospadviceviews::kTypeViewWidth, imageHeight + 2);
    m_typeView->SetViewData(m_typeData);
    TdxLayoutItem* typeItem = ToolBarGroup()->CreateItem(m_typeView);
    // Index 0 puts the type selector ahead of the toolbar's other items.
    typeItem->SetParent(ToolBarGroup(), 0);
    typeItem->SetShowCaption(false);
    typeItem->SetAlignVert(avCenter);
    ToolBarGroup()->SetShowBorder(true);

    // The types are open before the orders bind, so binding queries them once.
    m_typeData->Open();
    m_typeData->EnableScroll();
    // LogicalName was set by the derived view before this call (Hosp_Advice or Hosp_AdviceExec),
    // so the orders open from that table.
    auto* orders = new TcdHospAdvice(this, LogicalName);
    // Master-detail on AdviceTypeID: the current type card decides which type of orders is read.
    orders->BindMaster(m_typeData, QStringLiteral("AdviceTypeID"));
    SetViewData(orders);
    if (RecipeGroupWrapper)
        RecipeGroupWrapper->WrapView(this);

    m_patientView = CreateView<TTableGridDataView>(this);
    m_patientView->setParent(this, Qt::Widget);
    m_patientView->SetIsEmbedded(true);
    m_patientView->ViewGroup()->SetShowBorder(false);
    m_patientView->ToolBarGroup()->SetVisible(false);
    // Kept: in the destructor the class name would be this base's, not the built view's.
    m_settingsSection = ClassName();
    rtl::TIniFile* ini = hospadviceviews::MainSettings();
    const int width = ini ? ini->ReadInteger(m_settingsSection, hospadviceviews::kWidthKey,
                                             hospadviceviews::kDefaultPatientWidth)
                          : hospadviceviews::kDefaultPatientWidth;
    // A stored width of 0 or less, for example -1, falls back to 200.
    m_patientView->setFixedWidth(width > 0 ? width : hospadviceviews::kDefaultPatientWidth);

    // Only under a main window is the patient list laid out: index 0 for the list and 1 for the
    // splitter, so the content reads patients, splitter, orders. Elsewhere the list stays hidden
    // but still supplies HospID through PatientChanged.
    m_hasMainWindow = AppCore && AppCore->MainView();
    if (m_hasMainWindow) {
        TdxLayoutGroup* content = ContentGroup();
        content->SetLayoutDirection(ldHorizontal);
        TdxLayoutItem* patients = content->CreateItem(m_patientView);
        patients->SetParent(content, 0);
        patients->SetShowCaption(false);
        patients->SetAlignVert(avClient);
        content->CreateSplitter()->SetParent(content, 1);
    } else {
        m_patientView->hide();
    }
}

// Binds only once. A patient view that already has data returns at once, so a later call with
// another calling view keeps the first list.
void TcvHospAdvice::BindPatients(TBaseView* ACalling)
{
    if (!m_patientView || m_patientView->ViewData())
        return;
    TCustomData* patients = nullptr;
    // A calling data view lends its own patient data. The focused-row hook is not set in this
    // branch; DoViewShow sets it.
    if (auto* calling = qobject_cast<TCustomDataView*>(ACalling)) {
        m_callingView = calling;
        patients = calling->ViewData();
        m_patientView->SetViewData(patients);
    } else {
        // Without a calling data view, the service's shared list is opened for the user's office
        // with the current moment as both dates. It is moved to HospID, and PatientChanged then
        // loads that patient's orders.
        TcdHospPatient* shared = OzyHospService ? OzyHospService->GetHospPatient() : nullptr;
        patients = shared;
        m_patientView->SetViewData(shared);
        if (shared) {
            const QDateTime now = rtl::Now();
            shared->OpenByOffice(hospdata::UserOfficeID(), now, now);
            shared->Locate(hospadviceviews::kHospID, HospID);
        }
        m_patientView->OnFocusedRecordChanged = [this](QObject*) { PatientChanged(); };
        PatientChanged();
    }
    // With no patient data, none of the column, grid or filter setup runs.
    if (!patients)
        return;
    m_patientView->SetVisibleFields(
        patients->CustomAttributes().Values(QStringLiteral("AdviceVisibleFields")));
    if (TcxGridDBTableView* table = m_patientView->TableView()) {
        table->OptionsView().GroupByBox = false;
        table->OptionsView().Indicator = false;
        table->ApplyOptions();
    }
    if (TcxGridDBDataController* controller = m_patientView->DataController()) {
        // Shows only rows whose HospSign is 1. If the data has no HospSign field, an empty filter
        // is set and every row shows.
        const std::vector<int> columns =
            grid::TGridRowFilter::ColumnsOfFields(*patients->Table(), {hospadviceviews::kHospSign});
        grid::TGridRowFilter filter;
        if (!columns.empty())
            filter.SetColumnCondition(columns.front(), {{}, QStringLiteral("="), QStringLiteral("1")});
        controller->SetFilter(filter);
    }
    m_patientView->setToolTip(PatientFilterCaption());
}

// Takes HospID and the toolbar caption from the focused patient, and clears both when there is
// none. The orders are queried in both cases, so the order list follows the patient list even when
// it is empty.
void TcvHospAdvice::PatientChanged()
{
    TCustomData* patients = m_patientView ? m_patientView->ViewData() : nullptr;
    if (hospadviceviews::HasRecord(patients)) {
        HospID = patients->AsString(hospadviceviews::kHospID);
        const QString fields = patients->CustomAttributes().Values(QStringLiteral("PatientInfoFields"));
        // PatientInfoFields names the fields; their values are joined with two spaces for the
        // caption.
        ToolBarGroup()->SetCaption(patients->GetRecordText(fields, QStringLiteral("  ")));
    } else {
        HospID.clear();
        ToolBarGroup()->SetCaption(QString());
    }
    DataQuery();
}

// Hands HospID to the order data before MasterAfterScroll, so that call sees the new patient
// together with the current type.
void TcvHospAdvice::DataQuery()
{
    TcdHospAdvice* orders = AdviceData();
    if (!orders)
        return;
    orders->HospID = HospID;
    orders->MasterAfterScroll();
}

// Notify binds the calling view's patients; ExecOpenByHospID takes HospID from parameter 0 and
// binds the shared list. Under a main window the view is shown there. Otherwise it embeds itself
// in the widget given as parameter 1, and parameter 2 turns editing on.
rtl::Variant TcvHospAdvice::DoExecute(int CommandID, const rtl::VariantArray& Param)
{
    if (CommandID == iOperationCommand_Notify) {
        auto* calling = qobject_cast<TBaseView*>(Param.isEmpty() ? nullptr : rtl::VarToObject(Param.at(0)));
        BindPatients(calling);
        // A calling view that is not a data view also stops here, after the shared list was bound.
        // So does a data view with no current record.
        auto* callingData = qobject_cast<TCustomDataView*>(calling);
        if (!callingData || !hospadviceviews::HasRecord(callingData->ViewData()))
            return {};
    } else if (CommandID == hospcmd::ExecOpenByHospID) {
        HospID = Param.isEmpty() ? QString() : rtl::VarToStr(Param.at(0));
        BindPatients(nullptr);
    }
    if (AppCore && AppCore->MainView()) {
        AppCore->MainView()->ShowView(this);
        return {};
    }
    auto* host = qobject_cast<QWidget*>(Param.size() > 1 ? rtl::VarToObject(Param.at(1)) : nullptr);
    // With no host, or with this view itself as host, the view is not placed anywhere.
    if (!host || host == this)
        return {};
    setParent(host, Qt::Widget);
    // A host without a layout gets a margin-free vertical one, so the view fills it.
    if (!host->layout()) {
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    host->layout()->addWidget(this);
    ViewLayout()->Items()->SetShowBorder(false);
    // A missing third parameter means editing off.
    SetDataEditing(Param.size() > 2 && rtl::VarToBool(Param.at(2)));
    show();
    return {};
}

// Hooks patient row changes only while shown and refreshes once, so the orders catch up with a
// patient changed while hidden; DoViewHide unhooks.
void TcvHospAdvice::DoViewShow()
{
    TTableGridDataView::DoViewShow();
    if (!m_patientView)
        return;
    m_patientView->OnFocusedRecordChanged = [this](QObject*) { PatientChanged(); };
    PatientChanged();
}

void TcvHospAdvice::DoViewHide()
{
    TTableGridDataView::DoViewHide();
    if (m_patientView)
        m_patientView->OnFocusedRecordChanged = nullptr;
}

// The order editor ---------------------------------------------------------------------------

TcvHospAdviceEdit::TcvHospAdviceEdit(QObject* AOwner) : TcvHospAdvice(AOwner) {}

TcvHospAdviceEdit::~TcvHospAdviceEdit() = default;

// Names and kinds of the parameters sent to Pro_Hosp_Advice_Check, in order. Each name is also the
// order field read for it, except Old_AdviceID, which reads AdviceID.
const std::vector<TcvHospAdviceEdit::TCheckParam>& TcvHospAdviceEdit::AdviceCheckParams()
{
    using K = TCheckParamKind;
    static const std::vector<TCheckParam> params{{"Old_AdviceID", K::Integer},
                                                 {"HospID", K::Text},
                                                 {"AdviceTypeID", K::Integer},
                                                 {"AdviceCategory", K::Integer},
                                                 {"DoctorID", K::Text},
                                                 {"BeginDate", K::DateTime},
                                                 {"LastDate", K::DateTime},
                                                 {"FeeID", K::Integer},
                                                 {"FeeName", K::Text},
                                                 {"YBFeeID", K::Integer},
                                                 {"StatTypeID", K::Text},
                                                 {"StatType", K::Text},
                                                 {"YBStatTypeID", K::Text},
                                                 {"YBStatType", K::Text},
                                                 {"YBTypeID", K::Text},
                                                 {"YBType", K::Text},
                                                 {"Specs", K::Text},
                                                 {"HUnit", K::Text},
                                                 {"UnitDose", K::Float},
                                                 {"DoseUnit", K::Text},
                                                 {"Dosage", K::Float},
                                                 {"Frequency", K::Text},
                                                 {"DrugUse", K::Text},
                                                 {"Quan", K::Float},
                                                 {"SumDays", K::Integer},
                                                 {"ExecDays", K::Integer},
                                                 {"StopSign", K::Integer},
                                                 {"StopDate", K::DateTime},
                                                 {"Memo", K::Text},
                                                 {"GroupNum", K::Integer},
                                                 {"SelfExecSign", K::Integer},
                                                 {"HPrice", K::Float},
                                                 {"DoctorName", K::Text},
                                                 {"OfficeID", K::Text},
                                                 {"OfficeName", K::Text}};
    return params;
}

// Fields AppendOrders never copies from a source row, matched in any letter case, so the source's
// values for these never overwrite the new order.
const QStringList& TcvHospAdviceEdit::InsertOwnedFields()
{
    static const QStringList fields{
        QStringLiteral("AdviceID"),     QStringLiteral("HospID"),     QStringLiteral("SeqID"),
        QStringLiteral("AdviceTypeID"), QStringLiteral("DoctorID"),   QStringLiteral("DoctorName"),
        QStringLiteral("OfficeID"),     QStringLiteral("OfficeName"), QStringLiteral("AdviceCategory"),
        QStringLiteral("ExecDays"),     QStringLiteral("LastDate"),   QStringLiteral("StopSign"),
        QStringLiteral("StopDate"),     QStringLiteral("GroupID")};
    return fields;
}

void TcvHospAdviceEdit::BuildActions()
{
    TcvHospAdvice::BuildActions();
    TFileImageList* images = AppCore ? AppCore->ToolBarImage() : nullptr;
    // Each enabled test serves twice: on update it sets the action's enabled state, and on run it
    // is checked again, so a shortcut pressed while disabled does nothing.
    auto make = [this, images](const QString& caption, const QString& image, const QString& hint,
                               const QKeySequence& key, std::function<bool()> enabled,
                               std::function<void()> run) {
        TAction* action = BuildAction(
            caption, image, hint,
            [enabled](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(enabled()); },
            [enabled, run](QObject*) {
                if (enabled())
                    run();
            },
            key);
        action->SetImageName(image, images);
        ShowActionCaption(action, caption);
        return action;
    };
    m_copyAction = make(
        QStringLiteral("复制"), QStringLiteral("copy"), QStringLiteral("复制同组的医嘱"),
        QKeySequence(Qt::CTRL | Qt::Key_C), [this] { return hospadviceviews::HasRecord(ViewData()); },
        [this] { CopyOrders(); });
    // Paste is enabled only once the copy table is open and holds at least one row.
    m_pasteAction = make(
        QStringLiteral("粘贴"), QStringLiteral("paste"), QStringLiteral("粘贴医嘱"),
        QKeySequence(Qt::CTRL | Qt::Key_V),
        [this] { return m_copyData && m_copyData->Table()->Active() && m_copyData->RecordCount() > 0; },
        [this] { PasteOrders(); });
    m_groupAction = make(
        QStringLiteral("嘱套"), QStringLiteral("group"), QString(), QKeySequence(), [] { return true; },
        [this] { GroupDialog()->Execute(); });
    // Stop follows CanEdit, the same test that decides auto-edit on each focused row.
    m_stopAction = make(
        QStringLiteral("停止"), QStringLiteral("stop"), QString(), QKeySequence(),
        [this] { return CanEdit(); }, [this] { StopOrders(); });
}

void TcvHospAdviceEdit::BuildView()
{
    // Set before the base BuildView so the order data opens Hosp_Advice.
    LogicalName = QStringLiteral("Hosp_Advice");
    TcvHospAdvice::BuildView();
    SetPrinting(true);
    // A separate copy buffer, opened at build time so paste's enabled test can check Active and
    // RecordCount at any time.
    m_copyData = new TCustomData(this, OzyConnection, HospServiceName, QStringLiteral("Hosp_AdviceCopy"));
    m_copyData->EnableBatchUpdate();
    m_copyData->Open();

    TcdHospAdvice* orders = AdviceData();
    // AdviceHint runs after a post and AdviceCheck before one. AdviceCheck throws when the smart
    // audit fails.
    orders->OnAfterPost = [this](QObject* sender) { AdviceHint(sender); };
    orders->OnBeforePost = [this](QObject* sender) { AdviceCheck(sender); };
    orders->OnBeforeDelete = [this](QObject* sender) { AdviceDeleting(sender); };
    SetDataEditing(true);

    // Toggling the box sets ShowStopped on the order data and requeries.
    m_stoppedBox = BuildDXCheckBox(
        this, QStringLiteral("显示停止医嘱"),
        [this](QObject*) {
            if (TcdHospAdvice* data = AdviceData())
                data->ShowStopped = m_stoppedBox->Checked();
            DataQuery();
        },
        false, QColor(Qt::blue));
    TdxLayoutItem* boxItem = ActionGroup()->CreateItem(m_stoppedBox);
    boxItem->SetParent(ActionGroup(), 0);
    boxItem->SetShowCaption(false);
    boxItem->SetAlignVert(avCenter);

    // An order that may not be edited is not put into edit by typing.
    OnFocusedRecordChanged = [this](QObject*) { SetAutoEdit(CanEdit()); };
}

TBaseRecipeGroupDialog* TcvHospAdviceEdit::GroupDialog()
{
    // Created on first use and kept; its selection event appends the chosen group's ticked lines.
    if (!m_groupDialog) {
        m_groupDialog = TBaseRecipeGroupDialog::Create(this, 2);
        m_groupDialog->OnSelected = [this](QObject*) { AddGroup(); };
    }
    return m_groupDialog;
}

// Empties the copy buffer, then fills it in one of three ways. With two or more selected rows, it
// copies each selected row. Otherwise, an ungrouped current row is copied alone. Otherwise, every
// row of the current row's group is copied.
void TcvHospAdviceEdit::CopyOrders()
{
    TcdHospAdvice* orders = AdviceData();
    if (!hospadviceviews::HasRecord(orders) || !m_copyData)
        return;
    m_copyData->Table()->EmptyTable();
    CopyGroup = orders->CurrentGroup();
    auto append = [this, orders] {
        m_copyData->Insert();
        DataTable_CopyRecord(orders->Table(), m_copyData);
        m_copyData->Save();
    };
    if (SelectedCount() >= 2) {
        const rtl::Variant current = orders->AsVariant(QStringLiteral("AdviceID"));
        // ForEachSelected moves the order cursor row by row, so the focused row is found again by
        // its AdviceID afterwards.
        ForEachSelected([&append](QObject*) { append(); });
        orders->Locate(QStringLiteral("AdviceID"), current);
        return;
    }
    // For whole numbers, CopyGroup > NoGroup - 1 means CopyGroup >= NoGroup, which counts as no
    // group.
    if (CopyGroup > TcdHospAdvice::NoGroup - 1) {
        append();
        return;
    }
    da::TDADataTable* t = orders->Table();
    const da::TBookmark start = orders->GetBookmark();
    orders->DisableControls();
    // Controls are off while the scan moves the cursor. On any failure the start bookmark is
    // restored and controls come back before the exception goes on.
    try {
        for (orders->First(); !orders->Eof(); orders->Next())
            if (orders->CurrentGroup() == CopyGroup)
                append();
    } catch (...) {
        if (t->BookmarkValid(start))
            orders->GotoBookmark(start);
        orders->EnableControls();
        throw;
    }
    if (t->BookmarkValid(start))
        orders->GotoBookmark(start);
    orders->EnableControls();
}

// Inserts one order per source row that AAccept lets through; an empty AAccept lets every row
// through. Each data field of the orders that is writable, not insert-owned and present in the
// source is copied by name. Quantity recalculation stays off for the whole call, and the source
// cursor returns to its start, also on failure.
void TcvHospAdviceEdit::AppendOrders(TCustomData* ASource, const std::function<bool()>& AAccept)
{
    TcdHospAdvice* orders = AdviceData();
    if (!orders || !ASource)
        return;
    const hospadviceviews::TQuanRecalcOff keepQuan(orders);
    da::TDADataTable* src = ASource->Table();
    da::TDADataTable* dst = orders->Table();
    const da::TBookmark start = src->GetBookmark();
    auto restore = [src, start] {
        if (src->BookmarkValid(start))
            src->GotoBookmark(start);
    };
    try {
        for (src->First(); !src->Eof(); src->Next()) {
            // AAccept reads the source's current row, as AddGroup's flag test does.
            if (AAccept && !AAccept())
                continue;
            orders->Insert();
            for (int i = 0; i < dst->FieldCount(); ++i) {
                da::TDAField* d = dst->Fields(i);
                if (d->FieldKind() != da::TFieldKind::fkData || d->ReadOnly() ||
                    InsertOwnedFields().contains(d->Name(), Qt::CaseInsensitive))
                    continue;
                // Fields missing from the source keep the value the insert gave them.
                if (const da::TDAField* s = src->FindField(d->Name()))
                    d->SetValue(s->Value());
            }
            orders->Save();
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TcvHospAdviceEdit::PasteOrders()
{
    if (!m_copyData)
        return;
    // The copy buffer is not emptied, so each paste appends the same rows again.
    AppendOrders(m_copyData, nullptr);
}

void TcvHospAdviceEdit::AddGroup()
{
    TBaseRecipeGroupDialog* dialog = GroupDialog();
    TcdHospAdvice* orders = AdviceData();
    TCustomData* lines = dialog->GroupDetail();
    if (!orders || !lines)
        return;
    // If the group detail has no SelectFlag field, the test is false for every line and nothing is
    // added.
    da::TDAField* flag = lines->Table()->FindField(QStringLiteral("SelectFlag"));
    orders->DisableControls();
    try {
        // Controls are re-enabled on both paths; the log line below is written only after a
        // successful append.
        AppendOrders(lines, [flag] { return flag && flag->AsBoolean(); });
    } catch (...) {
        orders->EnableControls();
        throw;
    }
    orders->EnableControls();
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(QString(QStringLiteral("住院协定处方添加完成：") +
                                         dialog->GroupMaster()->AsString(QStringLiteral("GroupName"))),
                                 mtInfo, 1);
}

void TcvHospAdviceEdit::StopOrders()
{
    if (!ShowYesNo(QStringLiteral("确定停止本组医嘱吗? 停止后将不能再次启用.")))
        return;
    // StopGroup acts on the current order's group after the user confirms.
    if (TcdHospAdvice* orders = AdviceData())
        orders->StopGroup();
}

void TcvHospAdviceEdit::AdviceCheck(QObject* Sender)
{
    // Declared first so the skip flag is cleared on every way out.
    const hospadviceviews::TAuditFlagReset reset;
    auto* orders = qobject_cast<TcdHospAdvice*>(Sender);
    if (!orders || !OzyHospService)
        return;
    QStringList names;
    rtl::VariantArray values;
    for (const TCheckParam& p : AdviceCheckParams()) {
        const QString name = QString::fromLatin1(p.Name);
        // The server parameter Old_AdviceID carries the row's AdviceID.
        const QString field = name == QStringLiteral("Old_AdviceID") ? QStringLiteral("AdviceID") : name;
        names << name;
        switch (p.Kind) {
        case TCheckParamKind::Integer:
            values << orders->AsInteger(field);
            break;
        case TCheckParamKind::Float:
            values << orders->AsFloat(field);
            break;
        case TCheckParamKind::DateTime:
            values << orders->AsDateTime(field);
            break;
        case TCheckParamKind::Text:
            values << orders->AsString(field);
            break;
        }
    }
    // No output of the check procedure is read here.
    OzyHospService->RunProc(QStringLiteral("Pro_Hosp_Advice_Check"), names, values);

    const bool skip = HospUnit && HospUnit->SkipAdviceAudit;
    // With the skip flag set, or with YBTypeID "100", the smart audit is not asked.
    if (skip || orders->AsString(QStringLiteral("YBTypeID")) == QStringLiteral("100"))
        return;
    const QString hospID = orders->AsString(hospadviceviews::kHospID);
    // A false result from WithZNSHPatientAudit throws, which ends the post with the message below.
    const bool passed = WithZNSHPatientAudit(
        hospID, [&](IZNSHHospAdviceAudit& audit) { return audit.AuditAdvice(hospID, orders); });
    if (!passed)
        throw rtl::Exception(QStringLiteral("医保智能审核：当前医嘱审核未通过，请修改后继续操作."));
}

void TcvHospAdviceEdit::AdviceHint(QObject* Sender)
{
    auto* orders = qobject_cast<TCustomData*>(Sender);
    if (!orders || !OzyHospService)
        return;
    // Value, Hint and NeedPrint go in as placeholders and are read back as outputs just below.
    OzyHospService->RunProc(QStringLiteral("Pro_Hosp_Advice_Hint"),
                            {QStringLiteral("OfficeID"), QStringLiteral("OpID"), QStringLiteral("AdviceID"),
                             QStringLiteral("Value"), QStringLiteral("Hint"), QStringLiteral("NeedPrint")},
                            {hospdata::UserOfficeID(), hospdata::UserID(),
                             orders->AsInteger(QStringLiteral("AdviceID")), QStringLiteral("0"), QString(),
                             QStringLiteral("0")});
    const int value = OzyHospService->OutputInt(QStringLiteral("Value"));
    const QString hint = OzyHospService->OutputStr(QStringLiteral("Hint"));
    const int needPrint = OzyHospService->OutputInt(QStringLiteral("NeedPrint"));
    // A non-empty hint is logged, with Value as the third argument to Write.
    if (!hint.isEmpty() && AppCore && AppCore->Logger())
        AppCore->Logger()->Write(hint, mtInfo, value);
    if (needPrint == 1)
        ShowHelp(QStringLiteral("此药品属于麻醉、精神、毒性药品，需打印住院药品处方单！"));
}

void TcvHospAdviceEdit::AdviceDeleting(QObject* Sender)
{
    auto* orders = qobject_cast<TCustomData*>(Sender);
    if (!orders)
        return;
    // The row being deleted is still current here, so the audit receives it.
    const QString hospID = orders->AsString(hospadviceviews::kHospID);
    // The delete goes on whatever the audit makes of it.
    WithZNSHPatientAudit(hospID, [orders](IZNSHHospAdviceAudit& audit) {
        audit.ItemsCancelled(orders);
        return true;
    });
}
