/*
 * Lets a user pick an application form from an embedded charge-group view. Below the view it adds
 * a memo, flags and, in inpatient mode (2), a check date. Create constructs the dialog and then
 * runs InitView; the accessors read editors made in BuildDialog, so they are used only after that.
 * A double click checks the choice and calls OnSelected while the dialog stays open. OK checks the
 * choice and then closes. The dialog's size is saved when it is destroyed and loaded with a
 * default of 840 x 720.
 */
#include "client/OzyClient_Base/views/BaseFeeGroupDialog.h"

#include "framework/App_Class/views/WidgetParts.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/CheckComboBox.h"
#include "platform/widgets/dbeditors/EditProperties.h"

#include <QPushButton>

#include <cmath>

namespace {

// The width of one editor in a form, as the view builder gives it (1.8 text columns).
int NormalEditorWidth()
{
    // Without DevExpress a text column counts as 80, so one editor is lround(144.0) = 144 pixels
    // and the memo twice that.
    const int columns = DevExpress ? DevExpress->TextColumnWidth() : 80;
    return int(std::lround(1.8 * columns));
}

} // namespace

TBaseFeeGroupDialog* TBaseFeeGroupDialog::Create(QObject* AOwner, int AMode)
{
    auto* dialog = new TBaseFeeGroupDialog(AOwner, AMode);
    dialog->InitView();
    return dialog;
}

TBaseFeeGroupDialog::TBaseFeeGroupDialog(QObject* AOwner, int AMode) : TBaseDialog(AOwner), m_mode(AMode) {}

TBaseFeeGroupDialog::~TBaseFeeGroupDialog()
{
    // Pairs with LoadDialogSize in BuildDialog, so the next dialog opens at the size this one had.
    SaveDialogSize();
}

TcdBaseFeeGroupMaster* TBaseFeeGroupDialog::GroupMaster() const
{
    // Null until BuildDialog has made the view; the other two view accessors behave the same.
    return m_groupView ? m_groupView->GroupMaster() : nullptr;
}

TcdBaseFeeGroupDetail* TBaseFeeGroupDialog::GroupDetail() const
{
    return m_groupView ? m_groupView->GroupDetail() : nullptr;
}

TcdBaseRecipeType* TBaseFeeGroupDialog::RecipeType() const
{
    return m_groupView ? m_groupView->RecipeType() : nullptr;
}

QString TBaseFeeGroupDialog::ApplyMemo() const
{
    return m_memoEdit->Text();
}

int TBaseFeeGroupDialog::ExtendSign() const
{
    return m_flagsBox->Value();
}

QDate TBaseFeeGroupDialog::CheckTime() const
{
    return m_checkTimeEdit->Date();
}

void TBaseFeeGroupDialog::BuildDialog()
{
    TBaseDialog::BuildDialog();
    m_memoEdit = new TcxMaskEdit(this);
    m_memoEdit->setFixedWidth(2 * NormalEditorWidth());
    m_checkTimeEdit = new TcxDateEdit(this);
    m_checkTimeEdit->SetDate(QDate::currentDate());
    m_flagsBox = new TcxCheckComboBox(this);
    m_flagsBox->setFixedWidth(NormalEditorWidth());

    m_groupView = new TBaseFeeGroupView(this, m_mode);
    m_groupView->InitView();
    // Reparented only after InitView, so the view is built as a window and then embedded.
    m_groupView->setParent(this, Qt::Widget); // embedded, without a frame of its own
    m_groupView->SetIsEmbedded(true);
    m_groupView->resize(800, 600);
    m_groupView->setMinimumSize(800, 600);
    m_groupView->MasterView()->OnDoubleClickView = [this](QObject*) { SelectAndContinue(); };

    // Mode 2 gives the inpatient title; any other mode gives the outpatient one.
    setWindowTitle(m_mode == 2 ? QStringLiteral("住院申请单") : QStringLiteral("门诊申请单"));
    BuildFlagItems();

    TdxLayoutItem* view = DialogGroup()->CreateItem(m_groupView);
    view->SetAlignHorz(ahClient);
    view->SetAlignVert(avClient);
    view->SetShowCaption(false);
    TdxLayoutGroup* row = DialogGroup()->CreateGroup();
    row->SetShowBorder(false);
    row->SetLayoutDirection(ldHorizontal);
    row->SetAlignVert(avBottom);
    row->CreateItem(m_memoEdit, QStringLiteral("申请单备注:"));
    // Only mode 2 shows the check date and the form flags; other modes hide the date and label the
    // flags as prescription flags.
    if (m_mode == 2) {
        row->CreateItem(m_checkTimeEdit, QStringLiteral("检查时间:"));
        row->CreateItem(m_flagsBox, QStringLiteral("申请单标志:"));
    } else {
        row->CreateItem(m_flagsBox, QStringLiteral("处方标志(重症等)"));
        m_checkTimeEdit->hide();
    }

    // Picking is by double click; the two choosing buttons stay out of sight.
    m_continueButton =
        BuildDialogButton(this, QStringLiteral("选择后继续(&C)"), [this](QObject*) { SelectAndContinue(); });
    m_continueItem = ButtonGroup()->CreateItem(m_continueButton);
    // Moved to the front of the button group before being hidden.
    m_continueItem->SetParent(ButtonGroup(), 0);
    m_continueItem->SetVisible(false);
    OKButton()->setText(QStringLiteral("选择并关闭(&Q)"));
    // Matched to the hidden continue button's width.
    OKButton()->setFixedWidth(m_continueButton->sizeHint().width());
    OKItem()->SetVisible(false);
    CancelButton()->setText(QStringLiteral("关闭(Esc)"));

    SetLayoutAutoSize(false);
    LoadDialogSize(840, 720);
}

void TBaseFeeGroupDialog::BuildFlagItems()
{
    TcdBaseFeeGroupMaster* master = GroupMaster();
    da::TDAField* field = master->Table()->FindField(QStringLiteral("ExtendSign"));
    // Without an "ExtendSign" field the flag box gets no items.
    if (!field)
        return;
    QStringList attributes = field->CustomAttributes().Lines();
    if (m_mode == 2) {
        da::TDAAttributes lines;
        lines.SetLines(attributes);
        // In mode 2 the field's "Properties.Items" is replaced by the master's "HospExtendSign"
        // values, so inpatient flags differ from outpatient ones.
        lines.SetValues(QStringLiteral("Properties.Items"),
                        master->CustomAttributes().Values(QStringLiteral("HospExtendSign")));
        attributes = lines.Lines();
    }
    TcxCheckComboBoxProperties properties;
    if (DevExpress)
        DevExpress->BuildPropertiesProperty(&properties, attributes, field);
    m_flagsBox->SetItems(properties.Items);
}

void TBaseFeeGroupDialog::DoDialogShow(QObject* Sender)
{
    TBaseDialog::DoDialogShow(Sender);
    // Maximised on every show, whatever size was saved.
    setWindowState(windowState() | Qt::WindowMaximized);
}

bool TBaseFeeGroupDialog::Execute()
{
    m_groupView->MasterView()->SetFilterText(QString());
    m_memoEdit->SetText(QString());
    // Flags are reset only in mode 1; in mode 2 they and the check date keep their last values.
    if (m_mode == 1)
        m_flagsBox->SetValue(0);
    return TBaseDialog::Execute();
}

bool TBaseFeeGroupDialog::CheckChoice()
{
    // A top-level type (two characters, such as "20") or no type at all (empty) is refused; "2001"
    // passes.
    if (RecipeType()->RecTypeID().size() < 4)
        throw rtl::Exception(QStringLiteral("请选择有效的申请单类型"));
    TcdBaseFeeGroupMaster* master = GroupMaster();
    // With no group listed there is nothing to compare; the caller gets no lines.
    const QString group = master->Eof() ? QString() : master->AsString(QStringLiteral("GroupID"));
    // Picking the same group twice in a row asks first; a "no" returns false before the remembered
    // group changes. An empty group skips the question and clears the remembered one.
    if (!group.isEmpty() && group == m_lastGroupID &&
        !ShowYesNo(QStringLiteral("本次选择与上次相同，确定继续选择吗?"), false))
        return false;
    m_lastGroupID = group;
    return true;
}

bool TBaseFeeGroupDialog::SelectAndContinue()
{
    if (!CheckChoice())
        return false;
    // The check still counts as passed when no OnSelected handler is set.
    if (OnSelected)
        OnSelected(this);
    return true;
}

void TBaseFeeGroupDialog::DoDialogOK(QObject* Sender)
{
    // A refused check keeps the dialog open.
    if (!CheckChoice())
        return;
    TBaseDialog::DoDialogOK(Sender);
}
