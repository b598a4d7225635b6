#pragma once
// The login form the program shows before its main window, and the two routines that run
// the login and password dialogs modally through the modal seam.

#include "framework/App_LoginForm/User.h"

#include <QComboBox>
#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The user-ID box: an editable list of IDs with a second, text button "×" (hint "删除")
// that takes the current text out of the list.
class TLoginIDCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TLoginIDCombo(QWidget* parent = nullptr);
    QToolButton* DeleteButton() const { return m_deleteButton; }
    // What the second button does: the current text leaves the items, the text is cleared
    // and the first item left, if any, is selected.
    void DeleteCurrent();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_deleteButton;
};

class TLoginForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 1000;
    static constexpr int kDesignHeight = 600;
    static constexpr int kMinWidth = 400;
    static constexpr int kMinHeight = 260;
    static constexpr int kMaxFailures = 5;

    explicit TLoginForm(QWidget* parent = nullptr);
    ~TLoginForm() override; // writes the form's settings

    TUser* User() const { return m_user; }
    void SetUser(TUser* AUser) { m_user = AUser; }
    int Failures() const { return m_failures; }

    // Logs the user in with the typed ID and password: on success the ID goes to the top of
    // the list and the form closes with OK. A failure is raised again until the fifth, which
    // warns and closes the form with Cancel.
    void OkBtnClick();
    void UpdateButtonClick();
    void ServerButtonClick();

    QLabel* ImageLogin = nullptr;
    QLabel* ImageLogo = nullptr;
    QLabel* AppLabel = nullptr;
    QLabel* AppCaption = nullptr;
    QLabel* Label1 = nullptr;
    TLoginIDCombo* IDCombo = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* UpdateButton = nullptr;
    QPushButton* ServerButton = nullptr;
    // What a login waits for while it waits ("正在连接服务器…"); empty otherwise.
    QLabel* WaitLabel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placement
    {
        QWidget* Control;
        QRect Design;
        bool AnchorRight;
        bool AnchorBottom;
    };
    void FormCreate();
    void PlaceControls();
    void Place(QWidget* AControl, QRect ADesign, bool AAnchorRight, bool AAnchorBottom);

    QPointer<TUser> m_user;
    int m_failures = 0;
    bool m_enterPending = false;
    QList<Placement> m_placements;
};

// Runs a login form for the user modally; true when it closed with OK.
bool LoginDialog(TUser* AUser);

// The change handler: (old password, new password) -> whether the server agreed.
using TChangePasswordEvent = std::function<bool(const QString& AOldPassword, const QString& ANewPassword)>;
// Runs the password dialog modally with the handler; true when it closed with OK.
bool ChangePasswordDialog(TChangePasswordEvent AOnChange);
