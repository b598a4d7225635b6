#pragma once
// TCustomDataView: the base of every screen that shows a client data table. A layout view
// with a fixed skeleton (a tool-bar row of period edits, action buttons and the filter edit,
// a content area the subclass fills with its data control, a pop-up menu) and the standard
// actions, enabled by the view's permission switches and the bound data's own answers.
//
// The view never owns its data; a data freed first is simply forgotten. Data view classes
// are looked up by TDataViewType through a registry that the view libraries fill
// (RegisterDataViewClass); the form view registers itself.

#include "framework/App_Class/views/BaseLayoutView.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAView/views/DataViewControls.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/Strings.h"
#include "platform/widgets/bars/BarManager.h"

#include <QDateTime>
#include <QPointer>

#include <functional>
#include <memory>

class QLineEdit;
class QToolButton;
class TAction;

enum TNavigateAction { naFirst, naNext, naPrior, naLast };
using TNavigateDataEvent = std::function<void(QObject* Sender, TNavigateAction NavigateAction)>;

// Prints one record of a data; installed by the client foundation, nil until then.
using TCustomDataPrintProc = std::function<void(TCustomData* AData, bool AShowDialog)>;
extern TCustomDataPrintProc CustomDataPrintProc;

// Modal results of data views shown modally (the form of EditData, dictionary pop-ups).
enum TDataViewModalResult { dvmrNone = 0, dvmrOk = 1, dvmrCancel = 2 };

class TCustomDataView : public TBaseLayoutView
{
    Q_OBJECT
public:
    explicit TCustomDataView(QObject* AOwner = nullptr);
    // Saves the layout (AppCore's user settings) first, then forgets the data. A C++ base
    // destructor reaches only its own SaveViewLayout: subclasses that keep a layout call
    // SaveLayoutOnDestroy() from their destructor.
    ~TCustomDataView() override;

    // Binding ------------------------------------------------------------------------------
    TCustomData* ViewData() const { return m_viewData; }
    // Subclasses detach their data control, call this, then build for the new data.
    virtual void SetViewData(TCustomData* AData);

    // Permission switches (each setter shows or hides its action) ---------------------------
    bool AutoEdit() const { return m_autoEdit; }
    virtual void SetAutoEdit(bool AValue);
    bool Inserting() const { return m_inserting; }
    bool Deleting() const { return m_deleting; }
    bool Editing() const { return m_editing; }
    bool Querying() const { return m_querying; }
    bool Exporting() const { return m_exporting; }
    bool Importing() const { return m_importing; }
    bool Printing() const { return m_printing; }
    virtual void SetDeleting(bool AValue);
    virtual void SetEditing(bool AValue);
    virtual void SetExporting(bool AValue);
    virtual void SetImporting(bool AValue);
    virtual void SetInserting(bool AValue);
    virtual void SetPrinting(bool AValue);
    virtual void SetQuerying(bool AValue);

    // Sets the action's visibility and shows or hides the layout items of the controls that
    // run it.
    void SetActionVisible(QAction* AAction, bool AVisible);
    void SetActionsVisible(const QList<QAction*>& AActions, bool AVisible = true);
    // Editing, deleting and inserting, with the insert, delete, edit, save and cancel actions.
    void SetDataEditing(bool AValue);
    // The action's tool button shows this caption.
    void ShowActionCaption(TAction* AAction, const QString& ACaption);
    // "关闭" (Esc): ends a modal run with Cancel.
    TAction* AddCloseAction();

    // Answers (virtual) ---------------------------------------------------------------------
    virtual bool CanInsert();
    virtual bool CanEdit();
    virtual bool CanDelete();
    virtual bool CanSave();
    virtual bool CanCancel();
    virtual bool CanQuery();
    virtual bool CanExport();
    virtual bool CanImport();
    virtual bool CanPrint();
    virtual bool CanNavigate();

    // Navigation and data operations --------------------------------------------------------
    virtual void GoFirst();
    virtual void GoNext();
    virtual void GoPrior();
    virtual void GoLast();
    virtual void DataInsert();
    virtual void DataEdit();
    virtual bool DataDelete(bool AAskConfirm = true);
    virtual void DataSave();
    virtual void DataCancel();
    virtual void DataExport();
    virtual void DataImport();
    // Saves a pending edit first (a refusal stops the print); prints nothing without a
    // current record and refuses a record the server has not got yet.
    virtual void DataPrint();
    virtual void DataQuery();
    virtual void ToggleChart();

    // Fields and filters --------------------------------------------------------------------
    da::TDAField* FieldByName(const QString& AName);
    virtual QString GetVisibleFields();
    // Empty here; views with columns show exactly the named fields' columns.
    virtual void SetVisibleFields(const QString& AFieldNames);
    rtl::TStringList* FilterFields();
    virtual void BuildFilterFields();
    virtual void DoLocalFilter(const QString& AValue);
    virtual void DoServerFilter(const QString& AValue);
    virtual bool HaveDataAfterFilter();
    QString FilterText() const;
    void SetFilterText(const QString& AValue);
    QString FixFilterField() const { return m_fixFilterField; }
    QString FixFilterText() const { return m_fixFilterText; }

    // Multi-select --------------------------------------------------------------------------
    QString MultiSelectField() const { return m_multiSelectField; }
    void SetMultiSelectField(const QString& AValue);
    QString MultiSelectCategoryField() const { return m_multiSelectCategoryField; }
    void SetMultiSelectCategoryField(const QString& AValue) { m_multiSelectCategoryField = AValue; }
    virtual void SelectAll();
    virtual void SelectNone();
    virtual void SelectInverse();
    // One record of a bulk selection: 0 clears, 1 sets, 2 inverts the multi-select field.
    virtual void SelectRecord(da::TDADataTable* ATable, const rtl::Variant& AParam);
    int GetMultiSelectCount();
    // Raises "选择错误" without a current record, "请进行选择" when nothing is ticked.
    virtual void CheckSelected();

    // Layout memory (empty here; views with columns keep their widths) and editing ----------
    virtual void SaveViewLayout(rtl::TIniFile* AIniFile);
    virtual void RestoreViewLayout(rtl::TIniFile* AIniFile);
    virtual void SetFieldEditing(const QStringList& AFieldNames);

    // Period ---------------------------------------------------------------------------------
    void SetPeriodFormatYearMonth();
    void SetPeriodFormatYear();
    void SetOnlyOneDate();
    QDateTime BeginDate() const;
    void SetBeginDate(const QDateTime& AValue);
    QDateTime EndDate() const;
    void SetEndDate(const QDateTime& AValue);

    bool PrintWithDialog() const { return m_printWithDialog; }
    void SetPrintWithDialog(bool AValue) { m_printWithDialog = AValue; }

    // Modal runs ----------------------------------------------------------------------------
    int ModalResult() const { return m_modalResult; }
    // A result other than none ends the modal run.
    void SetModalResult(int AValue);
    // Runs the view modally through the modal seam; true when it closed with OK.
    bool ExecuteModal();

    TdxLayoutGroup* GetPluginGroup(TBaseOperation*) override { return m_toolBarGroup; }

    // Controls, layout and actions ----------------------------------------------------------
    TDataViewFilterEdit* FilterEdit() const { return m_filterEdit; }
    TDataViewDateEdit* BeginDateEdit() const { return m_beginDateEdit; }
    TDataViewDateEdit* EndDateEdit() const { return m_endDateEdit; }
    TdxBarPopupMenu* ViewPopupMenu() const { return m_viewPopupMenu; }
    TdxLayoutGroup* ViewGroup() const { return m_viewGroup; }
    TdxLayoutGroup* ToolBarGroup() const { return m_toolBarGroup; }
    TdxLayoutGroup* PeriodGroup() const { return m_periodGroup; }
    TdxLayoutGroup* ActionGroup() const { return m_actionGroup; }
    TdxLayoutGroup* ContentGroup() const { return m_contentGroup; }
    TdxLayoutItem* BeginDateItem() const { return m_beginDateItem; }
    TdxLayoutItem* EndDateItem() const { return m_endDateItem; }
    TdxLayoutItem* FilterEditItem() const { return m_filterEditItem; }
    // The embedded chart view and its item; nullptr before the first ToggleChart.
    TCustomDataView* ChartView() const { return m_chartView; }
    TdxLayoutItem* ChartItem() const { return m_chartItem; }

    TAction* FirstAction() const { return m_firstAction; }
    TAction* PriorAction() const { return m_priorAction; }
    TAction* NextAction() const { return m_nextAction; }
    TAction* LastAction() const { return m_lastAction; }
    TAction* QueryAction() const { return m_queryAction; }
    TAction* ExportAction() const { return m_exportAction; }
    TAction* ImportAction() const { return m_importAction; }
    TAction* PrintAction() const { return m_printAction; }
    TAction* CancelAction() const { return m_cancelAction; }
    TAction* SaveAction() const { return m_saveAction; }
    TAction* EditAction() const { return m_editAction; }
    TAction* DeleteAction() const { return m_deleteAction; }
    TAction* InsertAction() const { return m_insertAction; }
    TAction* ChartAction() const { return m_chartAction; }
    TAction* SelectAllAction() const { return m_selectAllAction; }
    TAction* SelectNoneAction() const { return m_selectNoneAction; }
    TAction* SelectInverseAction() const { return m_selectInverseAction; }

    TNavigateDataEvent OnNavigateData;
    TNotifyEvent OnFilterPressEnter;
    TNotifyEvent OnDoubleClickView;

protected:
    void BuildView() override;
    virtual bool DoNavigateData(TNavigateAction ANavigateAction);
    virtual void BuildControls();
    virtual void BuildActions();
    virtual void BuildToolBar();
    virtual void BuildPopupMenu();
    // The filter edit's keys: true when the key was taken.
    bool FilterKeyDown(int AKey, Qt::KeyboardModifiers AModifiers);
    void FilterChanged(const QString& AText);

    // Layout memory helpers for subclasses: the section is the data's logical name; a
    // stored text that is not an integer gives ACurrent.
    int ReadLayoutInteger(rtl::TIniFile* AIniFile, const QString& AKey, int ACurrent);
    void WriteLayoutInteger(rtl::TIniFile* AIniFile, const QString& AKey, int AValue);

    void closeEvent(QCloseEvent* event) override;
    // SaveViewLayout(AppCore's user settings), once per view.
    void SaveLayoutOnDestroy();

    bool m_autoEdit = false;
    bool m_inserting = false;
    bool m_deleting = false;
    bool m_editing = false;
    bool m_querying = false;
    bool m_exporting = false;
    bool m_importing = false;
    bool m_printing = false;

private:
    void SelectAllActionUpdate(QObject* Sender);
    void RunModalLoop();

    QPointer<TCustomData> m_viewData;
    QString m_multiSelectField;
    QString m_multiSelectCategoryField;
    rtl::Variant m_categoryValue;
    std::unique_ptr<rtl::TStringList> m_filterFields;
    QString m_fixFilterField;
    QString m_fixFilterText;
    bool m_printWithDialog = true;
    bool m_chartShown = false;
    bool m_layoutSaved = false;
    int m_modalResult = dvmrNone;
    class QEventLoop* m_modalLoop = nullptr;

    QPointer<TDataViewFilterEdit> m_filterEdit;
    QPointer<TDataViewDateEdit> m_beginDateEdit;
    QPointer<TDataViewDateEdit> m_endDateEdit;
    QPointer<TdxBarPopupMenu> m_viewPopupMenu;
    QPointer<TCustomDataView> m_chartView;
    TdxLayoutGroup* m_viewGroup = nullptr;
    TdxLayoutGroup* m_toolBarGroup = nullptr;
    TdxLayoutGroup* m_periodGroup = nullptr;
    TdxLayoutGroup* m_actionGroup = nullptr;
    TdxLayoutGroup* m_contentGroup = nullptr;
    TdxLayoutItem* m_beginDateItem = nullptr;
    TdxLayoutItem* m_endDateItem = nullptr;
    TdxLayoutItem* m_filterEditItem = nullptr;
    TdxLayoutItem* m_chartItem = nullptr;

    TAction* m_firstAction = nullptr;
    TAction* m_priorAction = nullptr;
    TAction* m_nextAction = nullptr;
    TAction* m_lastAction = nullptr;
    TAction* m_queryAction = nullptr;
    TAction* m_exportAction = nullptr;
    TAction* m_importAction = nullptr;
    TAction* m_printAction = nullptr;
    TAction* m_cancelAction = nullptr;
    TAction* m_saveAction = nullptr;
    TAction* m_editAction = nullptr;
    TAction* m_deleteAction = nullptr;
    TAction* m_insertAction = nullptr;
    TAction* m_chartAction = nullptr;
    TAction* m_selectAllAction = nullptr;
    TAction* m_selectNoneAction = nullptr;
    TAction* m_selectInverseAction = nullptr;
};

// A class of data view: what GetDataViewClass answers and view operations make views from.
struct TCustomDataViewClass
{
    const QMetaObject* MetaObject = nullptr;
    std::function<TCustomDataView*(QObject* AOwner)> Create;

    explicit operator bool() const { return MetaObject && Create; }
    QString ClassName() const
    {
        return MetaObject ? QString::fromLatin1(MetaObject->className()) : QString();
    }
    TBaseViewClass ViewClass() const;
};

template <class T> TCustomDataViewClass DataViewClassOf()
{
    return {&T::staticMetaObject, [](QObject* owner) -> TCustomDataView* { return CreateView<T>(owner); }};
}

// The class shown for a view type. The form view is built in; the other kinds register when
// their libraries start up. An ordinal above dvForm gives the form view's class; a kind
// whose class is not registered raises "数据视图类型没有注册:%s".
TCustomDataViewClass GetDataViewClass(TDataViewType ADataViewType);
void RegisterDataViewClass(TDataViewType ADataViewType, const TCustomDataViewClass& AClass);
// The registered class, or an empty one (no exception).
TCustomDataViewClass FindDataViewClass(TDataViewType ADataViewType);
// "dvGrid" ... "dvForm"; "dvUnknown(n)" beyond the enumeration.
QString DataViewTypeName(TDataViewType ADataViewType);

// The data's view type; a "DefaultViewType" that names no view type gives dvGrid and a
// warning in the log.
TDataViewType DataViewTypeOf(TCustomData* AData);

// Shows the data's current record in one shared form view, modally (centred on the main
// window, or on the screen without one); true when it closed with OK.
bool EditData(TCustomData* ACustomData);
// Frees EditData's shared form (tests, shut-down).
void FreeEditDataForm();

// Whether AFieldName is one of the names of AFieldNames (separated by ";" or ","): whole
// names, trimmed, ignoring case.
bool FieldNameListed(const QString& AFieldNames, const QString& AFieldName);
