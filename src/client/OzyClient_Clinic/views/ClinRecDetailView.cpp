/*
 * Shows the lines of the prescription that is current in a bound master, in one of two modes
 * chosen at construction. Mode 0 uses a ticks-only line data whose post and delete hooks skip the
 * line rules, and a grid with multi-select on SelectFlag and no tool bar. Mode 1 uses the normal
 * line data with editing and three extra actions: adjust days, move up and move down. Each action
 * is enabled by a test that is checked again when it runs. Day changes go over the selected lines,
 * or the focused one when none is selected. A move swaps two SeqIDs in one batch and rereads the
 * lines. TLinesFrozen keeps the grid from redrawing during multi-step changes.
 */
#include "client/OzyClient_Clinic/views/ClinRecDetailView.h"

#include "client/OzyClient_Classes/views/RecipeGroupWrapper.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"

#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QKeySequence>

namespace {

const QString kSeqID = QStringLiteral("SeqID");
using clindata::kSelectFlag;
const QString kQuan = QStringLiteral("Quan");
const QString kFeeName = QStringLiteral("FeeName");

// Disables the data's controls for the scope (the grid follows once at the end).
class TLinesFrozen
{
public:
    // Controls are enabled again in the destructor, so an exception leaving the scope still
    // restores the grid.
    explicit TLinesFrozen(TCustomData* AData) : m_data(AData) { m_data->DisableControls(); }
    ~TLinesFrozen() { m_data->EnableControls(); }
    TLinesFrozen(const TLinesFrozen&) = delete;
    TLinesFrozen& operator=(const TLinesFrozen&) = delete;

private:
    TCustomData* m_data;
};

} // namespace

// Ticked lines -------------------------------------------------------------------------------

TcdRecDetailTicks::TcdRecDetailTicks(QObject* AOwner) : TcdRecDetail(AOwner)
{
    // With auto-save off, ticks stay in the client and nothing is written when the view closes.
    SetAutoSave(false);
}

void TcdRecDetailTicks::TableBeforePost(da::TDADataTable* ATable)
{
    // A tick is the only change here: the line rules and the audit are for lines being written.
    TCustomData::TableBeforePost(ATable); // NOLINT(bugprone-parent-virtual-call)
    // The tick toggles as a Boolean; the integer field's check box shows 1 and 0.
    if (da::TDAField* flag = ATable->FindField(kSelectFlag))
        if (!flag->IsNull())
            flag->SetAsInteger(flag->AsBoolean() ? 1 : 0);
}

void TcdRecDetailTicks::TableBeforeDelete(da::TDADataTable* ATable)
{
    // This calls TCustomData's hook directly, so TcdRecDetail's delete handling is skipped for
    // ticked lines.
    TCustomData::TableBeforeDelete(ATable); // NOLINT(bugprone-parent-virtual-call)
}

// The view -----------------------------------------------------------------------------------

TClinRecDetailView::TClinRecDetailView(QObject* AOwner, int AMode)
    : TTableGridDataView(AOwner), m_mode(AMode), m_lineEditing(AMode == 1)
{
}

// The constructor only stores the mode; InitView builds the data, actions and layout, so a view
// made without Create or InitView is empty.
TClinRecDetailView* TClinRecDetailView::Create(QObject* AOwner, int AMode)
{
    auto* view = new TClinRecDetailView(AOwner, AMode);
    view->InitView();
    return view;
}

TcdRecMaster* TClinRecDetailView::RecMaster() const
{
    // A null line data or an unbound line data both give nullptr, and callers test for it.
    return m_data ? m_data->Master() : nullptr;
}

void TClinRecDetailView::BuildView()
{
    TTableGridDataView::BuildView();
    SetIsEmbedded(true);
    ViewGroup()->SetShowBorder(true);
    ViewGroup()->SetCaption(QStringLiteral("处方内容"));
    if (m_mode == 0) {
        m_data = new TcdRecDetailTicks(this);
        m_data->SetLogChanges(false);
        // The attribute names the field that carries the ticks; the field is made visible only
        // when the table has it.
        m_data->CustomAttributes().SetValues(QStringLiteral("MultiSelectField"), kSelectFlag);
        if (da::TDAField* flag = m_data->Table()->FindField(kSelectFlag))
            flag->SetVisible(true);
        // Mode 0 hides the tool bar, so no edit action of the base grid is reachable there.
        ToolBarGroup()->SetVisible(false);
    } else {
        m_data = new TcdRecDetail(this);
        SetDataEditing(true);
    }
    SetViewData(m_data);
    if (m_mode == 0)
        SetMultiSelectField(kSelectFlag);
    SetActionVisible(ExportAction(), false);
    // In mode 0 m_lineEditing is false from the constructor, so the three line-writing actions are
    // hidden.
    SetActionsVisible({m_daysAction, m_upAction, m_downAction}, m_lineEditing);
    // The group brackets are drawn only when the wrapper exists; both modes get them.
    if (RecipeGroupWrapper)
        RecipeGroupWrapper->WrapView(this);
}

void TClinRecDetailView::BuildActions()
{
    TTableGridDataView::BuildActions();
    const QString insertCaption = QStringLiteral("新增项目(F8)");
    InsertAction()->setText(insertCaption);
    InsertAction()->setShortcut(QKeySequence(Qt::Key_F8));
    ShowActionCaption(InsertAction(), insertCaption);

    TFileImageList* images = AppCore ? AppCore->ToolBarImage() : nullptr;
    // Each action runs only when its test passes, so a shortcut pressed while the button is
    // disabled does nothing.
    auto make = [this, images](const QString& caption, const QString& image, int key,
                               std::function<bool()> enabled, std::function<void()> run) {
        TAction* action = BuildAction(
            caption, image, QString(),
            [enabled](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(enabled()); },
            [enabled, run](QObject*) {
                if (enabled())
                    run();
            },
            QKeySequence(key));
        action->SetImageName(image, images);
        ShowActionCaption(action, caption);
        return action;
    };
    m_daysAction = make(
        QStringLiteral("调整天数(F9)"), QStringLiteral("clin_days"), Qt::Key_F9,
        [this] { return CanAdjustDays(); }, [this] { AdjustDays(); });
    m_upAction = make(
        QStringLiteral("上移(F5)"), QStringLiteral("up"), Qt::Key_F5, [this] { return CanMoveUp(); },
        [this] { MoveLine(-1); });
    m_downAction = make(
        QStringLiteral("下移(F4)"), QStringLiteral("down"), Qt::Key_F4, [this] { return CanMoveDown(); },
        [this] { MoveLine(1); });
}

void TClinRecDetailView::SetLineEditing(bool AValue)
{
    // Mode 0 can never turn editing on, whatever AValue is.
    m_lineEditing = m_mode == 1 && AValue;
    SetDataEditing(m_lineEditing);
    SetActionsVisible({m_daysAction, m_upAction, m_downAction}, m_lineEditing);
}

bool TClinRecDetailView::CanAdjustDays()
{
    if (!m_lineEditing || !CanEdit())
        return false;
    TcdRecMaster* master = RecMaster();
    // Without a master there is no prescription kind to test, so the action stays disabled.
    return master && !master->IsHerbalRecipe();
}

bool TClinRecDetailView::CanMoveUp()
{
    if (!m_lineEditing || !m_data || !m_data->Table()->Active() || m_data->RecordCount() == 0)
        return false;
    // Record numbers start at 1, so the first line cannot move up.
    return m_data->Table()->RecNo() > 1;
}

bool TClinRecDetailView::CanMoveDown()
{
    if (!m_lineEditing || !m_data || !m_data->Table()->Active() || m_data->RecordCount() == 0)
        return false;
    const int recNo = m_data->Table()->RecNo();
    // With 3 lines, record 3 gives false and record 2 gives true; a record number below 1 means
    // there is no current line.
    return recNo >= 1 && recNo < m_data->RecordCount();
}

void TClinRecDetailView::AdjustDays()
{
    // The mask allows only digits, and an empty entry fails toInt, so 0 is passed and SetDayCount
    // raises the 1-15 message.
    QString value = QStringLiteral("1");
    if (!DX_InputQuery(QStringLiteral("调整处方天数"), QStringLiteral("请输入天数"), QStringLiteral("\\d*"),
                       value))
        return;
    bool ok = false;
    const int days = value.trimmed().toInt(&ok);
    SetDayCount(ok ? days : 0);
}

void TClinRecDetailView::SetDayCount(int ADays)
{
    if (ADays < 1 || ADays > 15)
        throw rtl::Exception(QStringLiteral("天数要在1-15之间"));
    // The range is checked first, so a bad value raises even on an empty list; an empty list then
    // changes nothing.
    if (!m_data || m_data->RecordCount() == 0)
        return;
    // A failed save cancels the edit before rethrowing, so the line is not left in edit state.
    auto setDays = [this, ADays](QObject*) {
        m_data->Edit();
        try {
            m_data->SetAsInteger(QStringLiteral("DayCount"), ADays);
            m_data->Save();
        } catch (...) {
            m_data->Cancel();
            throw;
        }
    };
    // The focused line counts as selected when the grid has no selection of its own.
    if (SelectedCount() == 0) {
        // This path handles only the focused line, with redraws held until the change is done.
        TLinesFrozen frozen(m_data);
        setDays(m_data);
    } else {
        ForEachSelected(setDays);
    }
}

void TClinRecDetailView::MoveLine(int ADirection)
{
    if (!(ADirection < 0 ? CanMoveUp() : CanMoveDown()))
        return;
    da::TDADataTable* t = m_data->Table();
    const int n = t->RecNo();
    // Record 3 moving up targets record 2; moving down targets record 4.
    const int target = ADirection < 0 ? n - 1 : n + 1;
    const QString keyField = m_data->KeyFieldNames();
    // The key is read before the swap, so after a refused batch the same line can be found again;
    // without a key field there is nothing to locate.
    const rtl::Variant key = keyField.isEmpty() ? rtl::Variant() : m_data->AsVariant(keyField);
    bool failed = false;
    QString message;
    {
        TLinesFrozen frozen(m_data);
        // Both numbers go in one request: a refusal of either leaves the server as it was.
        m_data->EnableBatchUpdate();
        try {
            m_data->Edit();
            // The SeqIDs written are record numbers: the current line gets target, then the
            // neighbour at record target gets n.
            m_data->SetAsInteger(kSeqID, target);
            m_data->Save();
            t->SetRecNo(target);
            m_data->Edit();
            m_data->SetAsInteger(kSeqID, n);
            m_data->Save();
            // Both edits were only logged until here; this one request sends them together.
            m_data->ApplyUpdates();
        } catch (const std::exception& e) {
            failed = true;
            message = rtl::ExceptionMessage(e);
            // A refusal can leave a record mid-edit, and it is cancelled before the table is
            // closed.
            if (t->State() == da::TDatasetState::dsEdit || t->State() == da::TDatasetState::dsInsert)
                t->Cancel();
        }
        // Batch mode is turned off on both paths, so later edits of the lines are sent one by one
        // again.
        m_data->DisableBatchUpdate();
        // Read again: the refused batch's logged changes go with the closed table.
        t->Close();
        m_data->Open();
        if (failed) {
            if (!keyField.isEmpty())
                m_data->Locate(keyField, key);
        } else {
            // The moved line now carries SeqID target, so locating it makes it current again.
            m_data->Locate(kSeqID, target);
        }
    }
    // The exception is raised outside the frozen scope, so the grid is enabled and redrawn before
    // the message shows.
    if (failed)
        throw rtl::Exception(message);
}

void TClinRecDetailView::DataInsert()
{
    TcdRecMaster* master = RecMaster();
    // The test runs only for an open master with a current row; Quan equal to 0 stops the insert
    // before any line is added.
    if (master && master->Table()->Active() && !master->Eof() && master->IsHerbalRecipe() &&
        master->AsFloat(kQuan) == 0)
        throw rtl::Exception(QStringLiteral("中药处方请输入帖数"));
    TTableGridDataView::DataInsert();
    // The new line is typed from its item: the number and the group are the list's to keep,
    // and the item's name opens its dictionary at the first letter.
    TcxGridDBTableView* view = TableView();
    TcxGridColumn* name = view ? view->GetColumnByFieldName(kFeeName) : nullptr;
    // The editor is moved only to a name column the user can focus and edit that is not already
    // focused.
    if (name && name->Visible() && name->Options().Focusing && name->Options().Editing &&
        view->FocusedColumn() != name) {
        // The open editor is hidden before focus moves, then reopened on the name column.
        view->HideEditor();
        view->SetFocusedColumn(name);
        view->ShowEditor();
    }
}

void TClinRecDetailView::SetQuanEditing(bool AValue)
{
    // Without a Quan item in the view, nothing is changed.
    if (HasItemOfField(kQuan))
        SetItemEditing(kQuan, AValue);
}

bool TClinRecDetailView::QuanEditing()
{
    TcxGridDBTableView* view = TableView();
    TcxGridColumn* column = view ? view->GetColumnByFieldName(kQuan) : nullptr;
    // A missing view or column gives false.
    return column && column->Options().Editing;
}
