#pragma once
// The dialog that changes the password: old, new and confirmation, handed to a change
// handler of the same shape as TUser::DoChangePassword.

#include "framework/App_LoginForm/views/LoginForm.h"

#include "framework/App_Class/views/BaseDialog.h"

class TcxMaskEdit;

class TChangePasswordForm : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TChangePasswordForm(QObject* AOwner = nullptr) : TBaseDialog(AOwner) {}

    TChangePasswordEvent OnChangePassword;
    TcxMaskEdit* OldPasswordEdit() const { return m_old; }
    TcxMaskEdit* NewPasswordEdit() const { return m_new; }
    TcxMaskEdit* ConfirmPasswordEdit() const { return m_confirm; }

protected:
    void BuildDialog() override;
    void DoDialogOK(QObject* Sender) override;

private:
    TcxMaskEdit* m_old = nullptr;
    TcxMaskEdit* m_new = nullptr;
    TcxMaskEdit* m_confirm = nullptr;
};
