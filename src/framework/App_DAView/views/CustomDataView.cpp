/*
 * Base class of the data views. It builds a filter edit, a begin and end date, a popup menu and a
 * layout of groups: a tool bar holding the period, the actions and the filter, above a content
 * area. Each tool-bar action is enabled from a Can* answer that combines the view's own switch
 * with what the bound TCustomData allows. SetViewData binds the data object and applies its custom
 * attributes. Navigation, data operations, filtering and multi-select act on that data object, and
 * the record walks go through EnumDataTable. A modal run loop and a registry mapping each view
 * type to a view class, with built-in fallbacks, complete the class.
 */
#include "framework/App_DAView/views/CustomDataView.h"

#include "framework/App_DAView/views/DataViewControls.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataTableUtils.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/dataaccess/DAChangeLog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "platform/widgets/bars/BarManager.h"
#include "platform/widgets/controls/Button.h"
#include "platform/widgets/layout/LayoutWrap.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QRegularExpression>

#include <map>

// Global print hook; DataPrint does nothing while it is unset.
TCustomDataPrintProc CustomDataPrintProc;

using da::TDADataTable;
using da::TDAField;

TCustomDataView::TCustomDataView(QObject* AOwner) : TBaseLayoutView(AOwner) {}

TCustomDataView::~TCustomDataView()
{
    // Quits a running modal loop so RunModalLoop returns; its QPointer guard then finds the view
    // gone and touches no member.
    if (m_modalLoop)
        m_modalLoop->quit();
    SaveLayoutOnDestroy();
    m_viewData = nullptr;
}

void TCustomDataView::SaveLayoutOnDestroy()
{
    // The layout is saved at most once, however many times this is called.
    if (m_layoutSaved)
        return;
    m_layoutSaved = true;
    if (AppCore && AppCore->UserIni())
        SaveViewLayout(AppCore->UserIni());
}

// Building -----------------------------------------------------------------------------------

void TCustomDataView::BuildView()
{
    // The switches are set after the base build and before the controls and actions. Printing,
    // editing, inserting and deleting start off; querying and exporting start on.
    m_printWithDialog = true;
    TBaseLayoutView::BuildView();
    m_editing = false;
    m_inserting = false;
    m_deleting = false;
    m_printing = false;
    m_querying = true;
    m_exporting = true;
    // Controls come before the tool bar because BuildToolBar places the buttons in the action
    // group that BuildControls creates.
    BuildControls();
    BuildActions();
    BuildToolBar();
    BuildPopupMenu();
}

void TCustomDataView::BuildControls()
{
    // A second call finds the filter edit already made and builds nothing.
    if (m_filterEdit)
        return;
    m_filterEdit = new TDataViewFilterEdit(this);
    m_filterEdit->SetMaxLength(20);
    m_filterEdit->SetClearKey(QKeySequence(Qt::Key_Delete));
    m_filterEdit->SetAutoSelect(false);
    m_filterEdit->OnChange = [this](const QString& text) { FilterChanged(text); };
    m_filterEdit->OnKeyDown = [this](int key, Qt::KeyboardModifiers mods) {
        return FilterKeyDown(key, mods);
    };

    m_beginDateEdit = new TDataViewDateEdit(this);
    m_endDateEdit = new TDataViewDateEdit(this);
    m_beginDateEdit->SetDate(QDate::currentDate());
    m_endDateEdit->SetDate(QDate::currentDate());

    m_viewPopupMenu = new TdxBarPopupMenu(this);
    // Without the DevExpress module the menu has no bar manager, and BuildPopupMenu then skips it.
    m_viewPopupMenu->SetBarManager(DevExpress ? DevExpress->ActiveBarManager() : nullptr);

    TdxLayoutControl* layout = ViewLayout();
    m_viewGroup = layout->CreateGroup();
    m_viewGroup->SetShowBorder(false);
    m_viewGroup->SetAlignHorz(ahClient);
    m_viewGroup->SetAlignVert(avClient);

    m_toolBarGroup = m_viewGroup->CreateGroup();
    m_toolBarGroup->SetShowBorder(false);
    m_toolBarGroup->SetLayoutDirection(ldHorizontal);
    m_toolBarGroup->SetAlignHorz(ahClient);
    // A tool bar wider than the view goes on in a second row: every button stays on screen.
    SetLayoutGroupWrapsItems(m_toolBarGroup, true);

    m_periodGroup = m_toolBarGroup->CreateGroup();
    m_periodGroup->SetShowBorder(false);
    m_periodGroup->SetLayoutDirection(ldHorizontal);
    m_periodGroup->SetAlignHorz(ahLeft);
    // The period row stays hidden until SetOnlyOneDate or a subclass shows it.
    m_periodGroup->SetVisible(false);
    m_beginDateItem = m_periodGroup->CreateItem(m_beginDateEdit, QStringLiteral("起始时间:"));
    m_endDateItem = m_periodGroup->CreateItem(m_endDateEdit, QStringLiteral("结束时间:"));

    m_actionGroup = m_toolBarGroup->CreateGroup();
    m_actionGroup->SetShowBorder(false);
    m_actionGroup->SetLayoutDirection(ldHorizontal);
    m_actionGroup->SetAlignHorz(ahLeft);
    SetLayoutGroupWrapsItems(m_actionGroup, true);

    m_filterEditItem = m_toolBarGroup->CreateItem(m_filterEdit, QStringLiteral("筛选:"));
    m_filterEditItem->SetAlignHorz(ahRight);
    // The filter is hidden until the data object's ShowFilterEdit attribute turns it on.
    m_filterEditItem->SetVisible(false);

    m_contentGroup = m_viewGroup->CreateGroup();
    m_contentGroup->SetShowBorder(false);
    m_contentGroup->SetAlignHorz(ahClient);
    m_contentGroup->SetAlignVert(avClient);
}

void TCustomDataView::BuildActions()
{
    // Each action asks `enabled` every time its update handler runs, sets itself enabled from the
    // answer, and calls `run` when triggered. The tag carries the BTN_ flags for the button and
    // menu builders.
    auto make = [this](const char* caption, const char* image, const QKeySequence& key, int tag, bool visible,
                       std::function<bool()> enabled, std::function<void()> run) {
        TAction* action = BuildAction(
            QString::fromUtf8(caption), QString::fromLatin1(image), QString(),
            [enabled](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(enabled()); },
            [run](QObject*) { run(); }, key, tag);
        action->SetImageName(QString::fromLatin1(image), AppCore ? AppCore->ToolBarImage() : nullptr);
        action->setVisible(visible);
        return action;
    };
    auto nav = [this] { return CanNavigate(); };
    // Only the query and export actions are visible at first; the other actions wait for their
    // switch setters or SetDataEditing.
    m_firstAction = make("第一条", "first", QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Up), 0, false, nav,
                         [this] { GoFirst(); });
    m_priorAction =
        make("上一条", "prior", QKeySequence(Qt::ALT | Qt::Key_Up), 0, false, nav, [this] { GoPrior(); });
    m_nextAction =
        make("下一条", "next", QKeySequence(Qt::ALT | Qt::Key_Down), 0, false, nav, [this] { GoNext(); });
    m_lastAction = make("最后一条", "last", QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Down), 0, false, nav,
                        [this] { GoLast(); });
    m_queryAction = make(
        "刷新", "query", QKeySequence(Qt::CTRL | Qt::Key_Q), BTN_SHOWCAPTION, true,
        [this] { return CanQuery(); }, [this] { DataQuery(); });
    m_exportAction = make(
        "导出", "export", {}, BTN_NOPOPUPMENU, true, [this] { return CanExport(); },
        [this] { DataExport(); });
    m_importAction = make(
        "导入", "import", {}, BTN_SHOWCAPTION | BTN_NOPOPUPMENU, false, [this] { return CanImport(); },
        [this] { DataImport(); });
    m_printAction = make(
        "打印", "print", QKeySequence(Qt::CTRL | Qt::Key_P), BTN_SHOWCAPTION, false,
        [this] { return CanPrint(); }, [this] { DataPrint(); });
    m_cancelAction = make(
        "取消", "cancel", {}, BTN_SHOWCAPTION | BTN_NOPOPUPMENU, false, [this] { return CanCancel(); },
        [this] { DataCancel(); });
    m_saveAction = make(
        "保存", "post", QKeySequence(Qt::CTRL | Qt::Key_S), BTN_SHOWCAPTION | BTN_NOPOPUPMENU, false,
        [this] { return CanSave(); }, [this] { DataSave(); });
    m_editAction = make(
        "编辑", "edit", QKeySequence(Qt::Key_F2), BTN_SHOWCAPTION, false, [this] { return CanEdit(); },
        [this] { DataEdit(); });
    m_deleteAction = make(
        "删除", "del", QKeySequence(Qt::CTRL | Qt::Key_Delete), BTN_SHOWCAPTION | BTN_NOPOPUPMENU, false,
        [this] { return CanDelete(); }, [this] { DataDelete(true); });
    m_insertAction = make(
        "新增", "add", QKeySequence(Qt::Key_F8), BTN_SHOWCAPTION, false, [this] { return CanInsert(); },
        [this] { DataInsert(); });
    m_chartAction = make(
        "图表", "chart", {}, BTN_SHOWCAPTION, false, [] { return true; }, [this] { ToggleChart(); });
    // The chart action is the only one given group index 1.
    m_chartAction->SetGroupIndex(1);
    // Select all, none and inverse are enabled only with data bound and a multi-select field name
    // set.
    auto selectable = [this] { return m_viewData && !m_multiSelectField.isEmpty(); };
    m_selectAllAction =
        make("全选", "select_all", {}, BTN_SHOWCAPTION, false, selectable, [this] { SelectAll(); });
    m_selectNoneAction =
        make("不选", "select_none", {}, BTN_SHOWCAPTION, false, selectable, [this] { SelectNone(); });
    m_selectInverseAction =
        make("反选", "select_inverse", {}, BTN_SHOWCAPTION, false, selectable, [this] { SelectInverse(); });
}

void TCustomDataView::BuildToolBar()
{
    BuildLayoutToolBar(m_actionGroup, ViewActions());
}

void TCustomDataView::BuildPopupMenu()
{
    if (m_viewPopupMenu && m_viewPopupMenu->BarManager())
        BuildBarPopupMenu(this, m_viewPopupMenu, ViewActions(), QString());
}

// Binding ------------------------------------------------------------------------------------

namespace {

bool AttributePresent(TCustomData* AData, const QString& AName)
{
    // An attribute counts as present even when its value is empty.
    return AData->CustomAttributes().IndexOfName(AName) >= 0;
}

bool AttributeBool(TCustomData* AData, const QString& AName)
{
    // A value that does not parse as a boolean reads as false.
    return rtl::StrToBoolDef(AData->CustomAttributes().Values(AName).trimmed(), false);
}

void LogWarning(const QString& AText)
{
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(AText, mtWarning, 0);
}

} // namespace

void TCustomDataView::SetViewData(TCustomData* AData)
{
    // The old multi-select name is cleared first, so binding null leaves none behind.
    m_multiSelectField.clear();
    m_viewData = AData;
    // The current auto-edit setting is applied to the new data object before its AutoEdit
    // attribute can override it.
    SetAutoEdit(m_autoEdit);
    if (!AData)
        return;
    const QString selectField =
        AData->CustomAttributes().Values(QStringLiteral("MultiSelectField")).trimmed();
    // A multi-select field the table lacks is only logged. The name is still stored, but
    // SetMultiSelectField hides the select actions.
    if (!selectField.isEmpty() && !AData->Table()->FindField(selectField))
        LogWarning(QStringLiteral("多选字段不存在|%1|%2").arg(AData->LogicalName(), selectField));
    SetMultiSelectField(selectField);
    // Printing turns on exactly when the data object has at least one report name.
    SetPrinting(AData->ReporterNames()->Count() > 0);
    // Each attribute changes its setting only when present; an absent attribute keeps the view's
    // current state.
    if (AttributePresent(AData, QStringLiteral("AutoEdit")))
        SetAutoEdit(AttributeBool(AData, QStringLiteral("AutoEdit")));
    if (AttributePresent(AData, QStringLiteral("ShowFilterEdit")))
        m_filterEditItem->SetVisible(AttributeBool(AData, QStringLiteral("ShowFilterEdit")));
    if (AttributePresent(AData, QStringLiteral("ShowGridChart")))
        SetActionVisible(m_chartAction, AttributeBool(AData, QStringLiteral("ShowGridChart")));
    // A closed table is opened by querying it as soon as it is bound.
    if (!AData->Table()->Active())
        DataQuery();
}

// Switches -----------------------------------------------------------------------------------

void TCustomDataView::SetAutoEdit(bool AValue)
{
    // The value is kept even without data, so a later SetViewData applies it.
    m_autoEdit = AValue;
    if (m_viewData)
        m_viewData->Source()->SetAutoEdit(AValue);
}

void TCustomDataView::SetDeleting(bool AValue)
{
    m_deleting = AValue;
    SetActionVisible(m_deleteAction, AValue);
}

void TCustomDataView::SetEditing(bool AValue)
{
    m_editing = AValue;
    SetActionVisible(m_editAction, AValue);
}

void TCustomDataView::SetExporting(bool AValue)
{
    m_exporting = AValue;
    SetActionVisible(m_exportAction, AValue);
}

void TCustomDataView::SetImporting(bool AValue)
{
    m_importing = AValue;
    SetActionVisible(m_importAction, AValue);
}

void TCustomDataView::SetInserting(bool AValue)
{
    m_inserting = AValue;
    SetActionVisible(m_insertAction, AValue);
}

void TCustomDataView::SetPrinting(bool AValue)
{
    m_printing = AValue;
    SetActionVisible(m_printAction, AValue);
}

void TCustomDataView::SetQuerying(bool AValue)
{
    m_querying = AValue;
    SetActionVisible(m_queryAction, AValue);
}

void TCustomDataView::SetActionVisible(QAction* AAction, bool AVisible)
{
    if (!AAction)
        return;
    AAction->setVisible(AVisible);
    // Besides the action, every layout item holding a button bound to it is shown or hidden, so a
    // hidden button leaves no empty slot in the tool bar.
    for (TcxButton* button : findChildren<TcxButton*>()) {
        if (button->Action() != AAction)
            continue;
        for (QWidget* w = button->parentWidget(); w; w = w->parentWidget()) {
            if (auto* layout = qobject_cast<TdxLayoutControl*>(w)) {
                if (TdxLayoutItem* item = layout->FindItem(button))
                    item->SetVisible(AVisible);
                // The search stops at the nearest layout-control ancestor, whether or not that
                // control holds an item for the button.
                break;
            }
        }
    }
}

void TCustomDataView::SetActionsVisible(const QList<QAction*>& AActions, bool AVisible)
{
    for (QAction* action : AActions)
        SetActionVisible(action, AVisible);
}

void TCustomDataView::SetDataEditing(bool AValue)
{
    SetEditing(AValue);
    SetDeleting(AValue);
    SetInserting(AValue);
    // Save and cancel have no switch of their own and are shown or hidden together with the three
    // editing actions.
    SetActionsVisible({m_insertAction, m_deleteAction, m_editAction, m_saveAction, m_cancelAction}, AValue);
}

void TCustomDataView::ShowActionCaption(TAction* AAction, const QString& ACaption)
{
    // The caption flag is added to the tag so buttons built later show the caption too.
    AAction->SetTag(AAction->Tag() | BTN_SHOWCAPTION);
    AAction->setText(ACaption);
    // A tool-bar button built without its caption was sized for the image alone.
    for (TcxButton* button : findChildren<TcxButton*>())
        if (button->Action() == AAction) {
            button->SetShowCaption(true);
            // Only fixed-width buttons (minimum equals maximum) are resized, to fit the caption
            // plus any drop-down arrow; they are never made narrower.
            if (button->minimumWidth() == button->maximumWidth())
                button->setFixedWidth(
                    std::max(button->width(), LayoutButtonWidth(button, AAction) +
                                                  (button->DropDownMenu() ? TcxButton::kDropDownWidth : 0)));
        }
}

TAction* TCustomDataView::AddCloseAction()
{
    TAction* action = BuildAction(
        QStringLiteral("关闭"), QStringLiteral("close"), QString(), nullptr,
        [this](QObject*) { SetModalResult(dvmrCancel); }, QKeySequence(Qt::Key_Escape),
        BTN_SHOWCAPTION | BTN_NOPOPUPMENU);
    action->SetImageName(QStringLiteral("close"), AppCore ? AppCore->ToolBarImage() : nullptr);
    return action;
}

// Answers ------------------------------------------------------------------------------------

bool TCustomDataView::CanInsert()
{
    // The view's switch and the data object must both allow the operation. Save and cancel depend
    // on the data object alone.
    return m_inserting && m_viewData && m_viewData->CanInsert();
}

bool TCustomDataView::CanEdit()
{
    return m_editing && m_viewData && m_viewData->CanEdit();
}

bool TCustomDataView::CanDelete()
{
    return m_deleting && m_viewData && m_viewData->CanDelete();
}

bool TCustomDataView::CanSave()
{
    return m_viewData && m_viewData->CanSave();
}

bool TCustomDataView::CanCancel()
{
    return m_viewData && m_viewData->CanCancel();
}

bool TCustomDataView::CanQuery()
{
    return m_querying && m_viewData && m_viewData->CanQuery();
}

bool TCustomDataView::CanExport()
{
    // Export and import need only an open table, not any editing state.
    return m_exporting && m_viewData && m_viewData->Table()->Active();
}

bool TCustomDataView::CanImport()
{
    return m_importing && m_viewData && m_viewData->Table()->Active();
}

bool TCustomDataView::CanPrint()
{
    // OR on purpose: a view whose printing is switched on keeps its print action in every
    // data state; DataPrint itself refuses what cannot be printed.
    return m_printing || (m_viewData && m_viewData->CanPrint());
}

bool TCustomDataView::CanNavigate()
{
    return m_viewData && m_viewData->Table()->Active();
}

// Navigation ---------------------------------------------------------------------------------

bool TCustomDataView::DoNavigateData(TNavigateAction ANavigateAction)
{
    // An OnNavigateData handler replaces the built-in navigation completely; true tells the caller
    // the move was handled.
    if (!OnNavigateData)
        return false;
    OnNavigateData(this, ANavigateAction);
    return true;
}

void TCustomDataView::GoFirst()
{
    // CanNavigate is checked first, so m_viewData is non-null whenever the data object's own move
    // runs.
    if (CanNavigate() && !DoNavigateData(naFirst))
        m_viewData->First();
}

void TCustomDataView::GoNext()
{
    if (CanNavigate() && !DoNavigateData(naNext))
        m_viewData->Next();
}

void TCustomDataView::GoPrior()
{
    if (CanNavigate() && !DoNavigateData(naPrior))
        m_viewData->Prior();
}

void TCustomDataView::GoLast()
{
    if (CanNavigate() && !DoNavigateData(naLast))
        m_viewData->Last();
}

// Data operations ----------------------------------------------------------------------------

void TCustomDataView::DataInsert()
{
    if (m_viewData)
        m_viewData->Insert();
}

void TCustomDataView::DataEdit()
{
    if (m_viewData)
        m_viewData->Edit();
}

bool TCustomDataView::DataDelete(bool AAskConfirm)
{
    // Answering no returns false and deletes nothing. With no data bound the method still returns
    // true.
    if (AAskConfirm && !ShowYesNo(Caption() + QStringLiteral(": ") + QStringLiteral("确定删除数据吗?")))
        return false;
    if (m_viewData)
        m_viewData->Delete();
    return true;
}

void TCustomDataView::DataSave()
{
    if (m_viewData)
        m_viewData->Save();
}

void TCustomDataView::DataCancel()
{
    if (m_viewData)
        m_viewData->Cancel();
}

void TCustomDataView::DataExport()
{
    // Both wizards are optional; each gets the visible fields as a comma-separated list.
    if (DataExportWizard && m_viewData)
        DataExportWizard->ExportData(m_viewData->Table(), GetVisibleFields());
}

void TCustomDataView::DataImport()
{
    if (DataImportWizard && m_viewData)
        DataImportWizard->ImportData(m_viewData->Table(), GetVisibleFields(), m_viewData->KeyFieldNames());
}

void TCustomDataView::DataPrint()
{
    if (!CustomDataPrintProc || !m_viewData)
        return;
    // The order matters: save first, then check that a record exists, then refuse a record still
    // only inserted locally.
    TDADataTable* table = m_viewData->Table();
    // The printer reads the record by its key on the server: a pending edit goes there first
    // (a refusal raises and nothing is printed), and no key of an absent record is sent.
    if (m_viewData->CanSave())
        m_viewData->Save();
    // A closed or empty table, or a cursor at Eof, ends the print silently.
    if (!table->Active() || table->Eof() || table->RecordCount() == 0)
        return;
    // Applies only to data with a service name. A record whose update status is still inserted
    // raises instead of printing.
    if (!m_viewData->ServiceName().isEmpty() && table->UpdateStatus() == da::TUpdateStatus::usInserted)
        throw rtl::Exception(QStringLiteral("数据尚未提交到服务器, 不能打印"));
    CustomDataPrintProc(m_viewData, m_printWithDialog);
}

void TCustomDataView::DataQuery()
{
    if (m_viewData)
        m_viewData->Refresh();
}

void TCustomDataView::ToggleChart()
{
    // The chart view is made once, from the class registered for dvChart, and embedded hidden in
    // the view group; its own tool bar is hidden.
    if (!m_chartView) {
        const TCustomDataViewClass chartClass = FindDataViewClass(TDataViewType::dvChart);
        if (!chartClass)
            throw rtl::Exception(
                QStringLiteral("数据视图类型没有注册:%1").arg(DataViewTypeName(TDataViewType::dvChart)));
        TCustomDataView* chart = chartClass.Create(this);
        chart->setParent(this, Qt::Widget); // embedded, not a window of its own
        chart->SetIsEmbedded(true);
        if (chart->ToolBarGroup())
            chart->ToolBarGroup()->SetVisible(false);
        m_chartView = chart;
        m_chartItem = m_viewGroup->CreateItem(chart);
        m_chartItem->SetAlignHorz(ahClient);
        m_chartItem->SetAlignVert(avClient);
        m_chartItem->SetVisible(false);
    }
    // The chart view is rebound whenever the data bound to this view has changed since the last
    // toggle.
    if (m_chartView->ViewData() != m_viewData)
        m_chartView->SetViewData(m_viewData);
    // A checkable action has flipped itself already when the user triggered it.
    m_chartShown = !m_chartShown;
    m_chartAction->setChecked(m_chartShown);
    m_chartItem->SetVisible(m_chartShown);
    // Chart and content area always swap: exactly one of them is visible.
    m_contentGroup->SetVisible(!m_chartShown);
}

// Fields and filters -------------------------------------------------------------------------

TDAField* TCustomDataView::FieldByName(const QString& AName)
{
    // With no data bound this raises instead of returning null.
    if (!m_viewData)
        throw rtl::Exception(QStringLiteral("没有数据: %1").arg(AName));
    return m_viewData->Table()->FieldByName(AName);
}

QString TCustomDataView::GetVisibleFields()
{
    // Example: fields A (visible), B (hidden) and C (visible) give "A,C"; with no data the result
    // is empty.
    QStringList names;
    if (m_viewData) {
        TDADataTable* table = m_viewData->Table();
        for (int i = 0; i < table->FieldCount(); ++i)
            if (table->Fields(i)->Visible())
                names << table->Fields(i)->Name();
    }
    return names.join(QLatin1Char(','));
}

void TCustomDataView::SetVisibleFields(const QString&) {}

// The list is made on first use and owned by the view.
rtl::TStringList* TCustomDataView::FilterFields()
{
    if (!m_filterFields)
        m_filterFields = std::make_unique<rtl::TStringList>();
    return m_filterFields.get();
}

void TCustomDataView::BuildFilterFields()
{
    rtl::TStringList* list = FilterFields();
    list->Clear();
    if (!m_viewData)
        return;
    // The data object's own filter-field list wins. Only when it is empty are all string and
    // wide-string fields used.
    list->Assign(*m_viewData->FilterFields());
    if (list->Count() > 0)
        return;
    TDADataTable* table = m_viewData->Table();
    for (int i = 0; i < table->FieldCount(); ++i) {
        TDAField* field = table->Fields(i);
        if (field->DataType() == da::TDADataType::datString ||
            field->DataType() == da::TDADataType::datWideString)
            list->Add(field->Name());
    }
}

void TCustomDataView::DoLocalFilter(const QString& AValue)
{
    if (m_viewData)
        m_viewData->DoLocalFilter(AValue);
}

void TCustomDataView::DoServerFilter(const QString& AValue)
{
    if (m_viewData)
        m_viewData->DoServerFilter(AValue);
}

bool TCustomDataView::HaveDataAfterFilter()
{
    // CanQuery is checked first, so m_viewData is non-null before Eof is read.
    return CanQuery() && !m_viewData->Table()->Eof();
}

QString TCustomDataView::FilterText() const
{
    return m_filterEdit ? m_filterEdit->Text() : QString();
}

void TCustomDataView::SetFilterText(const QString& AValue)
{
    if (m_filterEdit)
        m_filterEdit->SetText(AValue);
}

void TCustomDataView::FilterChanged(const QString& AText)
{
    if (!m_viewData)
        return;
    // Each change of the filter text goes either to the server or to a local filter, as the data
    // object's setting says.
    if (m_viewData->FilterFromServer())
        DoServerFilter(AText);
    else
        DoLocalFilter(AText);
}

// Returns true when the key was used, so the edit does not handle it too. Enter goes to
// OnFilterPressEnter only when there is data after filtering. Up and Down move one record with no
// modifier and to the first or last record with Ctrl; any other modifier, such as Shift+Up, is
// left to the edit.
bool TCustomDataView::FilterKeyDown(int AKey, Qt::KeyboardModifiers AModifiers)
{
    const bool plain = AModifiers == Qt::NoModifier;
    const bool ctrl = AModifiers == Qt::ControlModifier;
    switch (AKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (plain && HaveDataAfterFilter() && OnFilterPressEnter) {
            OnFilterPressEnter(m_filterEdit);
            return true;
        }
        return false;
    case Qt::Key_Up:
        if (plain)
            GoPrior();
        else if (ctrl)
            GoFirst();
        else
            return false;
        return true;
    case Qt::Key_Down:
        if (plain)
            GoNext();
        else if (ctrl)
            GoLast();
        else
            return false;
        return true;
    default:
        return false;
    }
}

// Multi-select -------------------------------------------------------------------------------

void TCustomDataView::SetMultiSelectField(const QString& AValue)
{
    m_multiSelectField = AValue;
    // The select actions appear only for an existing, visible field. A missing or hidden field
    // hides them, while the name is still kept.
    TDAField* field = (!AValue.isEmpty() && m_viewData) ? m_viewData->Table()->FindField(AValue) : nullptr;
    SetActionsVisible({m_selectAllAction, m_selectNoneAction, m_selectInverseAction},
                      field && field->Visible());
}

void TCustomDataView::SelectAll()
{
    // A pending edit is saved first so the walk starts in browse state.
    DataSave();
    // The category is taken from the current record before the walk; with no records it is Null.
    if (!m_multiSelectCategoryField.isEmpty())
        m_categoryValue = m_viewData->Table()->Eof() && m_viewData->RecordCount() == 0
                              ? rtl::Null()
                              : m_viewData->AsVariant(m_multiSelectCategoryField);
    EnumDataTable(
        m_viewData->Table(),
        [this](TDADataTable* table, const rtl::Variant& param) { SelectRecord(table, param); }, 1);
}

void TCustomDataView::SelectNone()
{
    DataSave();
    EnumDataTable(
        m_viewData->Table(),
        [this](TDADataTable* table, const rtl::Variant& param) { SelectRecord(table, param); }, 0);
}

void TCustomDataView::SelectInverse()
{
    DataSave();
    EnumDataTable(
        m_viewData->Table(),
        [this](TDADataTable* table, const rtl::Variant& param) { SelectRecord(table, param); }, 2);
}

void TCustomDataView::SelectRecord(TDADataTable*, const rtl::Variant& AParam)
{
    m_viewData->Edit();
    try {
        // With a category field set, a record whose category differs from m_categoryValue under
        // VarSameValue is left unticked but still edited and saved.
        const bool skipped =
            !m_multiSelectCategoryField.isEmpty() &&
            !rtl::VarSameValue(m_viewData->AsVariant(m_multiSelectCategoryField), m_categoryValue);
        if (!skipped) {
            TDAField* field = m_viewData->FieldByName(m_multiSelectField);
            // 0 clears the flag, 1 sets it, and any other value inverts it.
            switch (rtl::VarToInt(AParam)) {
            case 0:
                field->SetAsBoolean(false);
                break;
            case 1:
                field->SetAsBoolean(true);
                break;
            default:
                field->SetAsBoolean(!field->AsBoolean());
                break;
            }
        }
        // Each record is saved on its own during the walk.
        m_viewData->Save();
    } catch (...) {
        // A refused save leaves the record as it was, so the walk's cursor can go back.
        m_viewData->Cancel();
        throw;
    }
}

int TCustomDataView::GetMultiSelectCount()
{
    // Without a multi-select field or data the count is 0 and no walk runs.
    if (m_multiSelectField.isEmpty() || !m_viewData)
        return 0;
    int count = 0;
    TDAField* field = m_viewData->FieldByName(m_multiSelectField);
    EnumDataTable(
        m_viewData->Table(),
        [&count, field](TDADataTable*, const rtl::Variant&) {
            if (field->AsBoolean())
                ++count;
        },
        rtl::Variant());
    return count;
}

void TCustomDataView::CheckSelected()
{
    // No data, or a cursor at Eof, raises.
    if (!m_viewData || m_viewData->Eof())
        throw rtl::Exception(QStringLiteral("选择错误"));
    // With multi-select on, at least one ticked record is also required.
    if (!m_multiSelectField.isEmpty() && GetMultiSelectCount() == 0)
        throw rtl::Exception(QStringLiteral("请进行选择"));
}

// Layout memory ------------------------------------------------------------------------------

void TCustomDataView::SaveViewLayout(rtl::TIniFile*) {}

void TCustomDataView::RestoreViewLayout(rtl::TIniFile*) {}

void TCustomDataView::SetFieldEditing(const QStringList&) {}

int TCustomDataView::ReadLayoutInteger(rtl::TIniFile* AIniFile, const QString& AKey, int ACurrent)
{
    if (!AIniFile || !m_viewData)
        return ACurrent;
    bool ok = false;
    // The section is the data object's logical name. A missing or non-integer value keeps
    // ACurrent; for example " 120 " reads as 120, while "abc" keeps ACurrent.
    const int value = AIniFile->ReadString(m_viewData->LogicalName(), AKey, QString()).trimmed().toInt(&ok);
    return ok ? value : ACurrent;
}

void TCustomDataView::WriteLayoutInteger(rtl::TIniFile* AIniFile, const QString& AKey, int AValue)
{
    // Nothing is written without both an ini file and data.
    if (AIniFile && m_viewData)
        AIniFile->WriteInteger(m_viewData->LogicalName(), AKey, AValue);
}

// Period -------------------------------------------------------------------------------------

void TCustomDataView::SetPeriodFormatYearMonth()
{
    m_beginDateEdit->SetFormats(QStringLiteral("yyyy年MM月"), QStringLiteral("yyyy-MM"));
    m_endDateEdit->SetFormats(QStringLiteral("yyyy年MM月"), QStringLiteral("yyyy-MM"));
    m_beginDateItem->SetCaption(QStringLiteral("起始年月"));
    m_endDateItem->SetCaption(QStringLiteral("结束年月"));
}

void TCustomDataView::SetPeriodFormatYear()
{
    m_beginDateEdit->SetFormats(QStringLiteral("yyyy年"), QStringLiteral("yyyy"));
    m_endDateEdit->SetFormats(QStringLiteral("yyyy年"), QStringLiteral("yyyy"));
    m_beginDateItem->SetCaption(QStringLiteral("起始年份"));
    m_endDateItem->SetCaption(QStringLiteral("结束年份"));
}

void TCustomDataView::SetOnlyOneDate()
{
    // Shows the period row with only the begin date; EndDate can still be read.
    m_periodGroup->SetVisible(true);
    m_beginDateItem->SetCaption(QStringLiteral("查询日期"));
    m_endDateItem->SetVisible(false);
}

QDateTime TCustomDataView::BeginDate() const
{
    // Text still being typed is committed before the date is read; the time is always midnight.
    m_beginDateEdit->PostEditValue();
    return QDateTime(m_beginDateEdit->Date(), QTime(0, 0));
}

void TCustomDataView::SetBeginDate(const QDateTime& AValue)
{
    m_beginDateEdit->SetDate(AValue.date());
}

QDateTime TCustomDataView::EndDate() const
{
    m_endDateEdit->PostEditValue();
    return QDateTime(m_endDateEdit->Date(), QTime(0, 0));
}

void TCustomDataView::SetEndDate(const QDateTime& AValue)
{
    m_endDateEdit->SetDate(AValue.date());
}

// Modal runs ---------------------------------------------------------------------------------

void TCustomDataView::SetModalResult(int AValue)
{
    m_modalResult = AValue;
    // Setting dvmrNone only stores the value; any other result ends a running loop.
    if (AValue != dvmrNone && m_modalLoop)
        m_modalLoop->quit();
}

void TCustomDataView::RunModalLoop()
{
    // The result is reset before the window is shown, so a result set while showing skips the loop
    // below.
    m_modalResult = dvmrNone;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QPointer<TCustomDataView> self(this);
    if (m_modalResult == dvmrNone) {
        QEventLoop loop;
        m_modalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        // The view may have been destroyed during exec; the guard returns before any member is
        // touched.
        if (!self)
            return;
        m_modalLoop = nullptr;
    }
    hide();
    setWindowModality(Qt::NonModal);
}

bool TCustomDataView::ExecuteModal()
{
    const int answer = rtl::ModalSeam::ExecWindow(*this, [this] {
        RunModalLoop();
        return m_modalResult == dvmrOk ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    // An answer that did not run the view stands for its result.
    if (m_modalResult == dvmrNone || (answer == QDialog::Accepted) != (m_modalResult == dvmrOk))
        m_modalResult = answer == QDialog::Accepted ? dvmrOk : dvmrCancel;
    return m_modalResult == dvmrOk;
}

void TCustomDataView::closeEvent(QCloseEvent* event)
{
    // Closing the window during a run counts as cancel; a result already set is kept.
    if (m_modalLoop && m_modalResult == dvmrNone)
        SetModalResult(dvmrCancel);
    TBaseLayoutView::closeEvent(event);
}

// Unit routines ------------------------------------------------------------------------------

TBaseViewClass TCustomDataViewClass::ViewClass() const
{
    TBaseViewClass cls;
    cls.MetaObject = MetaObject;
    if (Create) {
        auto create = Create;
        // The factory is wrapped to return the base view type; an empty Create leaves the
        // descriptor's Create empty.
        cls.Create = [create](QObject* owner) -> TBaseView* { return create(owner); };
    }
    return cls;
}

namespace {

std::map<int, TCustomDataViewClass>& DataViewClasses()
{
    // A function-local static is built on first use, so registrations made during static
    // initialization of other units find the map ready.
    static std::map<int, TCustomDataViewClass> classes;
    return classes;
}

// Names in enum ordinal order from dvGrid to dvForm; DataViewTypeName indexes this array directly.
const char* const kViewTypeNames[] = {"dvGrid", "dvBand", "dvCard", "dvChart", "dvTree", "dvPivot", "dvForm"};

} // namespace

// Defined with the form view, which is always there.
TCustomDataViewClass FormDataViewClass();
// The tree, pivot and grid views are built in the same way (a static library drops a unit
// that only registers itself).
TCustomDataViewClass TreeDataViewClass();
TCustomDataViewClass PivotDataViewClass();
// Defined with the grid data views: their class of a view type, or an empty one.
TCustomDataViewClass GridDataViewClass(TDataViewType ADataViewType);

QString DataViewTypeName(TDataViewType ADataViewType)
{
    const int ordinal = int(ADataViewType);
    // Out-of-range ordinals come back as "dvUnknown(n)"; for example 9 gives "dvUnknown(9)".
    if (ordinal >= 0 && ordinal <= int(TDataViewType::dvForm))
        return QString::fromLatin1(kViewTypeNames[ordinal]);
    return QStringLiteral("dvUnknown(%1)").arg(ordinal);
}

void RegisterDataViewClass(TDataViewType ADataViewType, const TCustomDataViewClass& AClass)
{
    // A later registration for the same type replaces the earlier one.
    DataViewClasses()[int(ADataViewType)] = AClass;
}

TCustomDataViewClass FindDataViewClass(TDataViewType ADataViewType)
{
    int ordinal = int(ADataViewType);
    // Ordinals above dvForm are treated as dvForm.
    if (ordinal > int(TDataViewType::dvForm))
        ordinal = int(TDataViewType::dvForm);
    const auto& classes = DataViewClasses();
    // A registered, non-empty class wins. Otherwise form, tree and pivot use their built-in
    // classes, and every other type asks the grid views.
    if (auto it = classes.find(ordinal); it != classes.end() && it->second)
        return it->second;
    if (ordinal == int(TDataViewType::dvForm))
        return FormDataViewClass();
    if (ordinal == int(TDataViewType::dvTree))
        return TreeDataViewClass();
    if (ordinal == int(TDataViewType::dvPivot))
        return PivotDataViewClass();
    return GridDataViewClass(TDataViewType(ordinal));
}

TCustomDataViewClass GetDataViewClass(TDataViewType ADataViewType)
{
    TCustomDataViewClass cls = FindDataViewClass(ADataViewType);
    // Raises only when even the fallback class is empty.
    if (!cls)
        throw rtl::Exception(QStringLiteral("数据视图类型没有注册:%1").arg(DataViewTypeName(ADataViewType)));
    return cls;
}

TDataViewType DataViewTypeOf(TCustomData* AData)
{
    const QString text = AData->CustomAttributes().Values(QStringLiteral("DefaultViewType")).trimmed();
    const TDataViewType type = AData->DefaultViewType();
    // The attribute text is only checked against the data object's type, case-insensitively; a
    // mismatch is logged and the type is returned unchanged.
    if (!text.isEmpty() && text.compare(DataViewTypeName(type), Qt::CaseInsensitive) != 0)
        LogWarning(QStringLiteral("未知的视图类型, 使用dvGrid|%1|%2").arg(AData->LogicalName(), text));
    return type;
}

bool FieldNameListed(const QString& AFieldNames, const QString& AFieldName)
{
    const QString name = AFieldName.trimmed();
    if (name.isEmpty())
        return false;
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    // Names are separated by ';' or ',', trimmed and compared case-insensitively. Example: ("Name;
    // Code,Qty", " code ") gives true.
    for (const QString& listed : AFieldNames.split(separators, Qt::SkipEmptyParts))
        if (listed.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
