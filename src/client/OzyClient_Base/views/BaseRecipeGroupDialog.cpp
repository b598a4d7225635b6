/*
 * Builds and runs the pick dialog for agreed prescriptions around an embedded
 * TBaseRecipeGroupView. BuildDialog lays out the view and the memo row; in mode 1 it adds the flag
 * and insured-type check combos and the merge box. It then orders the buttons so the hidden
 * continue button comes first. Execute resets the per-run state before showing. Each pick (double
 * click, Enter or OK) first runs CheckChoice, which stores m_groupID or throws, and only then
 * reaches OnSelected or the base OK. DoBlankRecipe moves the master past its last row and
 * remembers the old row for the next Execute.
 */
#include "client/OzyClient_Base/views/BaseRecipeGroupDialog.h"

#include "framework/App_Class/views/WidgetParts.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ui/Application.h"
#include "platform/widgets/controls/CheckComboBox.h"
#include "platform/widgets/controls/EnterKeyFilter.h"
#include "platform/widgets/dbeditors/EditProperties.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

namespace {

// The items of the check combo box built from the field's attributes, with "Properties.Items"
// replaced by the table attribute AItemsAttribute when one is named.
QStringList CheckComboItems(TCustomData* AData, const QString& AFieldName,
                            const QString& AItemsAttribute = {})
{
    // Without the named field there is nothing to build from, so the box gets no items.
    da::TDAField* field = AData->Table()->FindField(AFieldName);
    if (!field)
        return {};
    da::TDAAttributes attributes = field->CustomAttributes();
    // Only the items are replaced; the field's other attributes still shape the box.
    if (!AItemsAttribute.isEmpty())
        attributes.SetValues(QStringLiteral("Properties.Items"),
                             AData->Table()->CustomAttributes().Values(AItemsAttribute));
    // Without the DevExpress module the raw list is split on ';' with empty parts dropped: "A;;B"
    // gives A and B.
    if (!DevExpress)
        return attributes.Values(QStringLiteral("Properties.Items")).split(u';', Qt::SkipEmptyParts);
    TcxCheckComboBoxProperties properties;
    // The properties are built from all attribute lines, so the items come out as the module
    // parses them.
    DevExpress->BuildPropertiesProperty(&properties, attributes.Lines(), field);
    return properties.Items;
}

} // namespace

TBaseRecipeGroupDialog::TBaseRecipeGroupDialog(QObject* AOwner, int AMode)
    : TBaseDialog(AOwner), m_mode(AMode)
{
}

TBaseRecipeGroupDialog::~TBaseRecipeGroupDialog()
{
    SaveDialogSize();
}

TBaseRecipeGroupDialog* TBaseRecipeGroupDialog::Create(QObject* AOwner, int AMode)
{
    auto* dialog = new TBaseRecipeGroupDialog(AOwner, AMode);
    // The dialog is returned already built, so its controls and view exist before any getter is
    // used.
    dialog->InitView();
    return dialog;
}

void TBaseRecipeGroupDialog::BuildDialog()
{
    TBaseDialog::BuildDialog();
    m_memo = new QLineEdit(this);
    // The memo is made twice its preferred width.
    m_memo->setMinimumWidth(2 * m_memo->sizeHint().width());
    m_groupView = TBaseRecipeGroupView::Create(this, m_mode);
    m_groupView->setParent(this, Qt::Widget);
    m_groupView->SetIsEmbedded(true);
    m_groupView->setMinimumSize(800, 600);
    m_groupView->MasterView()->OnDoubleClickView = [this](QObject*) { SelectAndContinue(); };
    // Enter on a row picks it as a double click does; the focus stays on the list.
    if (TcxGridDBTableView* rows = m_groupView->MasterView()->TableView()) {
        // Together with the filter installed next, this routes the grid's Enter to eventFilter
        // below.
        TEnterKeyFilter::SetKeepsEnter(rows->Site(), [] { return true; });
        rows->Site()->installEventFilter(this);
    }

    TdxLayoutItem* view = DialogGroup()->CreateItem(m_groupView);
    view->SetShowCaption(false);
    view->SetAlignHorz(ahClient);
    view->SetAlignVert(avClient);
    TdxLayoutGroup* row = DialogGroup()->CreateGroup();
    row->SetShowBorder(false);
    row->SetLayoutDirection(ldHorizontal);
    row->SetAlignHorz(ahClient);
    row->SetAlignVert(avBottom);
    TdxLayoutItem* memo = row->CreateItem(m_memo, QStringLiteral("处方备注:"));
    memo->SetAlignHorz(ahLeft);

    // Only mode 1 creates the flags, insured and merge controls; in other modes their pointers
    // stay null, which the getters below allow for.
    if (m_mode == 1) {
        SetCaption(QStringLiteral("门诊处方"));
        TcdBaseRecipeGroupMaster* master = m_groupView->GroupMaster();
        m_flags = new TcxCheckComboBox(this);
        // The flags box takes its items from the "ExtendSign" field as defined.
        m_flags->SetItems(CheckComboItems(master, QStringLiteral("ExtendSign")));
        m_insured = new TcxCheckComboBox(this);
        // The same field, but with its items taken from the table attribute "YBExtendSign".
        m_insured->SetItems(
            CheckComboItems(master, QStringLiteral("ExtendSign"), QStringLiteral("YBExtendSign")));
        m_merge = new QCheckBox(QStringLiteral("合并到当前处方"), this);
        m_merge->setStyleSheet(QStringLiteral("QCheckBox { color: blue; }"));
        TdxLayoutGroup* right = row->CreateGroup();
        right->SetShowBorder(false);
        right->SetLayoutDirection(ldHorizontal);
        right->SetAlignHorz(ahRight);
        right->CreateItem(m_flags, QStringLiteral("处方标志(重症等)"));
        right->CreateItem(m_insured, QStringLiteral("参保类型"));
        right->CreateItem(m_merge)->SetShowCaption(false);
    } else {
        SetCaption(QStringLiteral("住院协定处方(嘱套)"));
    }

    // Buttons: the hidden select-and-continue first, "空白处方" second (mode 1), the hidden OK
    // and the visible "关闭(Esc)".
    m_continueButton =
        BuildDialogButton(this, QStringLiteral("选择并继续(&C)"), [this](QObject*) { SelectAndContinue(); });
    TdxLayoutItem* continueItem = ButtonGroup()->CreateItem(m_continueButton);
    // Index 0 makes the hidden continue button the first in the group.
    continueItem->SetParent(ButtonGroup(), 0);
    continueItem->SetVisible(false);
    if (m_mode == 1) {
        m_blankButton =
            BuildDialogButton(this, QStringLiteral("空白处方"), [this](QObject*) { DoBlankRecipe(); });
        // Index 1 places "空白处方" right after the hidden continue button.
        ButtonGroup()->CreateItem(m_blankButton)->SetParent(ButtonGroup(), 1);
    }
    OKButton()->setText(QStringLiteral("选择并关闭(&Q)"));
    // The OK button is matched to the continue button's width.
    OKButton()->setMinimumWidth(m_continueButton->sizeHint().width());
    OKItem()->SetVisible(false);
    CancelButton()->setText(QStringLiteral("关闭(Esc)"));

    // With auto size off, the saved size applies; the default is 1000 by 760, and the window then
    // opens maximised.
    SetLayoutAutoSize(false);
    LoadDialogSize(1000, 760);
    setWindowState(windowState() | Qt::WindowMaximized);
}

QString TBaseRecipeGroupDialog::RecipeMemo() const
{
    // Outside mode 1 these getters give an empty memo, 0, 0 and false.
    return m_memo ? m_memo->text() : QString();
}

int TBaseRecipeGroupDialog::ExtendSign() const
{
    return m_flags ? m_flags->Value() : 0;
}

int TBaseRecipeGroupDialog::YBExtendSign() const
{
    return m_insured ? m_insured->Value() : 0;
}

bool TBaseRecipeGroupDialog::MergeToCurrent() const
{
    return m_merge && m_merge->isChecked();
}

bool TBaseRecipeGroupDialog::Execute()
{
    // The reset runs on every Execute, because the dialog stays alive across several uses.
    m_blankRecipe = false;
    m_memo->clear();
    // This goes back to the row that a blank prescription left, if it is still listed.
    m_groupView->ReturnToRememberedRow();
    m_groupView->MasterView()->SetFilterText(QString());
    if (m_mode == 1) {
        // In mode 1 each run starts with merge ticked and no flags or insured type.
        m_merge->setChecked(true);
        m_flags->SetValue(0);
        m_insured->SetValue(0);
    }
    return TBaseDialog::Execute();
}

// Example: type "10201" with flags 2 fails the first check. Flags 3 with insured 6 (two types
// ticked) fails the second. Flags 1 with insured 2 passes.
void TBaseRecipeGroupDialog::CheckInsurance(const QString& ARecTypeID, int AExtendSign, int AYBExtendSign)
{
    // The first flag (value 1) marks a severe-illness prescription.
    const bool severe = (AExtendSign & 1) != 0;
    // Only types starting "1020" or "1120" require the severe flag.
    if ((ARecTypeID.startsWith(QLatin1String("1020")) || ARecTypeID.startsWith(QLatin1String("1120"))) &&
        !severe)
        throw rtl::Exception(QStringLiteral("医保智能审核：重症处方请勾选处方标志（重症）"));
    // Exactly one of the first three insured types.
    if (severe && AYBExtendSign != 1 && AYBExtendSign != 2 && AYBExtendSign != 4)
        throw rtl::Exception(QStringLiteral("医保智能审核：请选择有效的参保类型"));
}

void TBaseRecipeGroupDialog::CheckChoice()
{
    TcdBaseRecipeType* types = RecipeType();
    // An inactive table or a position past the end gives an empty ID. An ID shorter than four
    // characters, such as "10", is refused.
    const QString recTypeID = types->Table()->Active() && !types->Eof() ? types->RecTypeID() : QString();
    if (recTypeID.size() < 4)
        throw rtl::Exception(QStringLiteral("请选择二级处方类型"));
    TcdBaseRecipeGroupMaster* master = GroupMaster();
    // Past the last row (a blank prescription) there is no group, whatever the last row holds.
    const QString groupID =
        master->Table()->Active() && !master->Eof() ? master->AsString(QStringLiteral("GroupID")) : QString();
    // The insurance checks apply only in mode 1.
    if (m_mode == 1)
        CheckInsurance(recTypeID, ExtendSign(), YBExtendSign());
    // The group ID is stored only after all checks pass; a refused choice keeps the previous
    // value.
    m_groupID = groupID;
}

void TBaseRecipeGroupDialog::DoDialogOK(QObject* Sender)
{
    // The check runs first, so a throw stops the base OK and the dialog does not close.
    CheckChoice();
    TBaseDialog::DoDialogOK(Sender);
}

bool TBaseRecipeGroupDialog::eventFilter(QObject* watched, QEvent* event)
{
    // An open cell editor takes its own keys: only the list's own Enter picks.
    TcxGridDBTableView* rows = m_groupView ? m_groupView->MasterView()->TableView() : nullptr;
    // Only key presses on the grid's own site are taken; keys in an open cell editor go elsewhere.
    if (rows && watched == rows->Site() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter or keypad Enter counts only with no modifier other than the keypad one, so
        // Shift+Enter passes on.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            // A refused choice is shown as any error; the dialog stays open.
            rtl::GuardedCall(this, [this] { SelectAndContinue(); });
            // The key is consumed so that the grid does not also act on it.
            return true;
        }
    }
    return TBaseDialog::eventFilter(watched, event);
}

void TBaseRecipeGroupDialog::SelectAndContinue()
{
    // A refused choice throws here, before OnSelected is called.
    CheckChoice();
    if (OnSelected)
        OnSelected(this);
}

void TBaseRecipeGroupDialog::DoBlankRecipe()
{
    m_blankRecipe = true;
    // The merge box is unticked, so MergeToCurrent reports false for a blank prescription.
    if (m_merge)
        m_merge->setChecked(false);
    // The row is remembered before the move, because afterwards the master is at the end and
    // nothing could be kept.
    m_groupView->RememberMasterRow();
    TcdBaseRecipeGroupMaster* master = GroupMaster();
    if (master->Table()->Active()) {
        // Past the last row: no prescription is current. The lines follow the master as after
        // any move.
        master->Last();
        master->Next();
    }
    // Closes as OK does, with the master past its end, so a check then stores an empty GroupID.
    DialogOKClick();
}
