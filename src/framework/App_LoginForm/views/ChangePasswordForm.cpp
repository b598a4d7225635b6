/*
 * Builds the dialog's three masked password fields. On OK it checks that the two new entries
 * match, then calls the change handler. Only a true answer closes the dialog; a false one keeps it
 * open with an error.
 */
#include "framework/App_LoginForm/views/ChangePasswordForm.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <memory>

void TChangePasswordForm::BuildDialog()
{
    TBaseDialog::BuildDialog();
    SetImageName(QStringLiteral("misc\\key.png"));
    if (AppCore && AppCore->MainView())
        setFont(AppCore->MainView()->font());
    setWindowTitle(QStringLiteral("设置新密码"));
    auto passwordEdit = [this] {
        auto* edit = new TcxMaskEdit(this);
        edit->setMaxLength(32);
        edit->setEchoMode(QLineEdit::Password);
        return edit;
    };
    m_old = passwordEdit();
    m_old->setFixedWidth(300);
    m_new = passwordEdit();
    m_confirm = passwordEdit();
    ViewLayout()->CreateItem(m_old, QStringLiteral("旧密码:"), DialogGroup());
    ViewLayout()->CreateItem(m_new, QStringLiteral("新密码:"), DialogGroup());
    ViewLayout()->CreateItem(m_confirm, QStringLiteral("新密码:"), DialogGroup());
}

void TChangePasswordForm::DoDialogOK(QObject* Sender)
{
    // Throwing here stops the OK step, so the dialog stays open with its entries intact.
    if (!OnChangePassword)
        throw rtl::Exception(QStringLiteral("没有设置修改密码按钮事件"));
    // The comparison is exact, so entries that differ only in case or spacing count as a mismatch
    // and the handler is never called.
    if (m_new->text() != m_confirm->text())
        throw rtl::Exception(QStringLiteral("新密码输入不一致"));
    if (OnChangePassword(m_old->text(), m_new->text())) {
        ShowOK(QStringLiteral("密码修改成功"));
        TBaseDialog::DoDialogOK(Sender);
    } else {
        ShowError(QStringLiteral("密码修改失败"));
    }
}

bool ChangePasswordDialog(TChangePasswordEvent AOnChange)
{
    // The unique_ptr deletes the form when Execute returns, so the handler moved into it lives
    // only as long as the dialog.
    std::unique_ptr<TChangePasswordForm> form(CreateView<TChangePasswordForm>(nullptr));
    form->OnChangePassword = std::move(AOnChange);
    return form->Execute();
}
