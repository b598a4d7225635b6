/*
 * Builds and runs the small standard dialogs and the two shared ones. Each BuildDialog first lets
 * TBaseDialog build its layout, then places its own control into DialogGroup() through
 * ViewLayout(). The shared select and text dialogs live in static QPointer slots, are made on
 * first use by CreateView under ApplicationOwner(), and are refilled by DX_SelectQuery and
 * DX_InputQuery on every call.
 */
#include "framework/App_Class/views/StandardDialogs.h"

#include "framework/App_Class/CheckedValues.h"

#include "platform/widgets/layout/LayoutControl.h"

#include <QPointer>
#include <QPushButton>

namespace {

// Row height for the list and the check list.
constexpr int kFixedItemHeight = 30;

} // namespace

// --- TSelectDialog ---

void TSelectDialog::BuildDialog()
{
    // The base builds the layout, so ViewLayout() and DialogGroup() exist only after this call.
    TBaseDialog::BuildDialog();
    m_listBox = new TcxListBox(this);
    m_listBox->setMinimumSize(450, 200);
    m_listBox->SetItemHeight(kFixedItemHeight);
    TdxLayoutItem* item = ViewLayout()->CreateItem(m_listBox, {}, DialogGroup());
    item->SetAlignHorz(ahClient);
    item->SetAlignVert(avClient);
    // A double-click goes through the same path as pressing OK.
    connect(m_listBox, &QListWidget::itemDoubleClicked, this, [this] { DialogOKClick(); });
}

QStringList TSelectDialog::Selections() const
{
    return m_listBox->Items();
}

void TSelectDialog::SetSelections(const QStringList& ALines)
{
    m_listBox->SetItems(ALines);
}

int TSelectDialog::SelectIndex() const
{
    return m_listBox->currentRow();
}

void TSelectDialog::SetSelectIndex(int AIndex)
{
    // Clamped to -1..count-1: with 3 lines, 7 becomes 2 and -5 becomes -1; an empty list gives
    // min(x,-1) = -1 whatever is asked.
    const int index = std::max(-1, std::min(AIndex, m_listBox->count() - 1));
    m_listBox->setCurrentRow(index);
    // setCurrentRow(-1) alone may leave a current item, so it is cleared outright.
    if (index < 0)
        m_listBox->setCurrentItem(nullptr);
}

// --- TTextDialog ---

void TTextDialog::BuildDialog()
{
    TBaseDialog::BuildDialog();
    // Keeps the single edit line at the top when the dialog is taller than its content.
    DialogGroup()->SetAlignVert(avTop);
    m_maskEdit = new TcxMaskEdit(this);
    m_maskEdit->setMinimumWidth(400);
    m_editItem = ViewLayout()->CreateItem(m_maskEdit, {}, DialogGroup());
    OKButton()->setDefault(true);
}

QString TTextDialog::Text() const
{
    return m_maskEdit->text();
}

void TTextDialog::SetText(const QString& AText)
{
    m_maskEdit->setText(AText);
}

void TTextDialog::SetEditMask(const QString& AMask)
{
    // The old validator is deleted so repeated calls do not pile up validators on the edit; with
    // none set this deletes null.
    delete m_maskEdit->validator();
    m_maskEdit->setValidator(
        AMask.isEmpty() ? nullptr : new QRegularExpressionValidator(QRegularExpression(AMask), m_maskEdit));
}

// --- TCheckListDialog ---

void TCheckListDialog::BuildDialog()
{
    TBaseDialog::BuildDialog();
    m_checkListBox = new TcxCheckListBox(this);
    m_checkListBox->setMinimumSize(500, 400);
    m_checkListBox->SetItemHeight(kFixedItemHeight);
    TdxLayoutItem* item = ViewLayout()->CreateItem(m_checkListBox, {}, DialogGroup());
    item->SetAlignHorz(ahClient);
    item->SetAlignVert(avClient);
}

void TCheckListDialog::SetItemHeight(int AHeight)
{
    m_checkListBox->SetItemHeight(AHeight);
}

bool TCheckListDialog::Execute()
{
    // Rebuilt from CheckStrings on each run, every line checked and shown by its name part.
    m_checkListBox->clear();
    for (int i = 0; i < m_checkStrings.Count(); ++i)
        m_checkListBox->AddItem(m_checkStrings.Names(i), true);
    return TBaseDialog::Execute();
}

QString TCheckListDialog::GetCheckedValue(QChar ADelimiter) const
{
    QList<bool> checked;
    // One flag per shown line, in line order; the list was filled from m_checkStrings, so the
    // flags line up with its entries for CheckedValueText.
    for (int i = 0; i < m_checkListBox->Count(); ++i)
        checked.append(m_checkListBox->Checked(i));
    return CheckedValueText(m_checkStrings, checked, ADelimiter);
}

void TCheckListDialog::DoDialogOK(QObject* Sender)
{
    // The exception is raised before TBaseDialog::DoDialogOK, so the base OK handling does not run
    // when nothing is checked.
    if (GetCheckedValue(QLatin1Char(',')).isEmpty())
        throw rtl::Exception(QStringLiteral("请选择一个项目"));
    TBaseDialog::DoDialogOK(Sender);
}

// --- TCheckBoxDialog ---

void TCheckBoxDialog::BuildDialog()
{
    TBaseDialog::BuildDialog();
    m_checkBox = new TcxCheckBox(this);
    m_checkBox->SetTransparent(true);
    ViewLayout()->CreateItem(m_checkBox, {}, DialogGroup());
}

bool TCheckBoxDialog::Checked() const
{
    return m_checkBox->isChecked();
}

void TCheckBoxDialog::SetChecked(bool AValue)
{
    m_checkBox->setChecked(AValue);
}

// --- TDateEditDialog ---

void TDateEditDialog::BuildDialog()
{
    TBaseDialog::BuildDialog();
    m_dateEdit = new TcxDateEdit(this);
    m_dateItem = ViewLayout()->CreateItem(m_dateEdit, {}, DialogGroup());
    SetCaption(QStringLiteral("选择日期"));
}

// --- the routines over the shared dialogs ---

namespace {

// Both slots null themselves if their dialog is deleted, so the accessors below then build a new
// one.
QPointer<TSelectDialog>& SelectDialogSlot()
{
    static QPointer<TSelectDialog> dialog;
    return dialog;
}

QPointer<TTextDialog>& TextDialogSlot()
{
    static QPointer<TTextDialog> dialog;
    return dialog;
}

} // namespace

// Deleting null is harmless, so this may run before either dialog was made.
void FreeSharedDialogs()
{
    delete SelectDialogSlot().data();
    delete TextDialogSlot().data();
}

TSelectDialog* SharedSelectDialog()
{
    QPointer<TSelectDialog>& dialog = SelectDialogSlot();
    if (!dialog) {
        dialog = CreateView<TSelectDialog>(ApplicationOwner());
        // Set once at creation, leaving the shared list dialog's size under the user's control.
        dialog->SetLayoutAutoSize(false);
    }
    return dialog;
}

TTextDialog* SharedTextDialog()
{
    QPointer<TTextDialog>& dialog = TextDialogSlot();
    if (!dialog)
        dialog = CreateView<TTextDialog>(ApplicationOwner());
    return dialog;
}

bool DX_SelectQuery(const QString& ACaption, const rtl::TStrings& ASource, int& Index)
{
    TSelectDialog* dialog = SharedSelectDialog();
    dialog->SetSelections(ASource.ToStringList());
    // Starts on the first line; an empty source clamps this to -1.
    dialog->SetSelectIndex(0);
    dialog->SetCaption(ACaption);
    const bool result = dialog->Execute();
    // Read whatever the result, so Index also reflects a Cancel.
    Index = dialog->SelectIndex();
    return result;
}

bool DX_InputQuery(const QString& ACaption, const QString& APrompt, const QString& AEditMask, QString& Value)
{
    TTextDialog* dialog = SharedTextDialog();
    dialog->SetCaption(ACaption);
    dialog->EditItem()->SetCaption(APrompt);
    // The previous call's mask is dropped before Value goes into the edit, and this call's mask is
    // set after.
    dialog->SetEditMask({});
    dialog->SetText(Value);
    dialog->SetEditMask(AEditMask);
    const bool result = dialog->Execute();
    if (result)
        Value = dialog->Text();
    return result;
}
