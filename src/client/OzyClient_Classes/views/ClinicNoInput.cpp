/*
 * Keeps one text dialog, made on first need, for outpatient and card numbers, with its mask edit
 * wrapped by SerialIDWrapper so a short number is completed with today's date prefix.
 * InputClinicNo runs that dialog and checks the number's length, and the two script functions pass
 * their caption on to InputClinicNo. ClinicNoDialog requires SerialIDWrapper to exist already.
 */
#include "client/OzyClient_Classes/views/ClinicNoInput.h"

#include "client/OzyClient_Classes/views/SerialIDWrapper.h"

#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FunctionContainer.h"
#include "framework/App_Common/views/BaseView.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QPointer>
#include <QPushButton>

namespace {

// A full outpatient number: "YYYYMMDD" and a four-digit sequence.
constexpr int kClinicNoDateKind = 3;
constexpr int kClinicNoSeqLength = 4;

// A function-local static QPointer clears itself when the dialog is deleted, so ClinicNoDialog
// then makes a new one.
QPointer<TTextDialog>& DialogSlot()
{
    static QPointer<TTextDialog> dialog;
    return dialog;
}

// A cancel yields empty text, not an error; a length error from InputClinicNo reaches the script.
rtl::Variant RunInputClinicNo(const rtl::VariantArray& AParam)
{
    QString number;
    if (!InputClinicNo(rtl::VarToStr(AParam.value(0)), number))
        return QString();
    return number;
}

} // namespace

TTextDialog* ClinicNoDialog()
{
    if (!SerialIDWrapper)
        throw rtl::EAssertionFailed(QStringLiteral("SerialIDWrapper is not created"));
    QPointer<TTextDialog>& dialog = DialogSlot();
    if (dialog)
        return dialog;
    dialog = CreateView<TTextDialog>(ApplicationOwner());
    dialog->OKButton()->setDefault(false);
    dialog->EditItem()->SetCaption(QStringLiteral("门诊号/就诊卡"));
    SerialIDWrapper->WrapEdit(dialog->MaskEdit(), kClinicNoDateKind, kClinicNoSeqLength);
    return dialog;
}

void FreeClinicNoDialog()
{
    // Deleting a null pointer does nothing, so this may run before first use or twice.
    delete DialogSlot().data();
}

bool InputClinicNo(const QString& ACaption, QString& ANumber)
{
    TTextDialog* dialog = ClinicNoDialog();
    dialog->SetCaption(ACaption);
    // Clears the previous run's text so each call starts empty.
    dialog->SetText(QString());
    if (!dialog->Execute())
        return false;
    // Raises before ANumber is written, so a wrong length leaves the caller's number untouched.
    SerialIDWrapper->CheckLength(dialog->MaskEdit());
    ANumber = dialog->Text();
    return true;
}

void RegisterClinicNoFunctions()
{
    // With no application core or no function container, nothing is registered.
    if (!AppCore || !AppCore->Functions())
        return;
    for (int id : {iFunctionID_InputClinicNo, iFunctionID_InputCardNo}) {
        if (!AppCore->Functions()->Exists(id))
            AppCore->Functions()->Register(id, RunInputClinicNo);
    }
}
