// The password dialog: its fields, the confirmation rule and the handler's answer.

#include "framework/App_LoginForm/views/ChangePasswordForm.h"

#include "framework/App_Common/views/BaseView.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture that gives each test a newly built dialog after emptying the modal seam, so message
// boxes recorded by one test never appear in another test's history.
struct PasswordDialog : ::testing::Test
{
    void SetUp() override
    {
        // ClearPending drops scripted answers still queued by an earlier test; ClearHistory
        // empties the record that the later assertions index from zero.
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
        // The unique_ptr owns the view, so reset destroys any dialog left over before the new one
        // is built.
        form.reset(CreateView<TChangePasswordForm>(nullptr));
    }
    // Sets all three edits at once; the tests change only the confirmation to reach the mismatch
    // path.
    void Fill(const char* oldPassword, const char* newPassword, const char* confirmation)
    {
        form->OldPasswordEdit()->setText(QString::fromUtf8(oldPassword));
        form->NewPasswordEdit()->setText(QString::fromUtf8(newPassword));
        form->ConfirmPasswordEdit()->setText(QString::fromUtf8(confirmation));
    }
    // Runs the OK handler and returns the message of any rtl::Exception it raises. An empty string
    // means the handler returned without raising, and exceptions of other types are not caught.
    QString RaisedByOK()
    {
        try {
            form->DialogOKClick();
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return {};
    }
    std::unique_ptr<TChangePasswordForm> form;
};

} // namespace

TEST_F(PasswordDialog, HasThreeShortPasswordFieldsUnderTheirCaptions)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("设置新密码"));
    const QList<TcxMaskEdit*> edits = {form->OldPasswordEdit(), form->NewPasswordEdit(),
                                       form->ConfirmPasswordEdit()};
    // The confirmation field uses the same caption as the new-password field, so entries 1 and 2
    // expect the same text.
    const QStringList captions = {"旧密码:", "新密码:", "新密码:"};
    for (int i = 0; i < edits.size(); ++i) {
        EXPECT_EQ(edits[i]->maxLength(), 32);
        EXPECT_EQ(edits[i]->echoMode(), QLineEdit::Password);
        // FindItem finds the layout item that wraps the edit; the ASSERT stops this test before a
        // null item would be dereferenced.
        TdxLayoutItem* item = form->ViewLayout()->FindItem(edits[i]);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Caption(), captions[i]);
    }
    EXPECT_EQ(form->OldPasswordEdit()->width(), 300);
}

TEST_F(PasswordDialog, ChecksTheHandlerAndTheConfirmationBeforeAsking)
{
    int calls = 0;
    Fill("old", "new", "new");
    // With no OnChangePassword handler set, OK raises even though the new password and its
    // confirmation match.
    EXPECT_EQ(RaisedByOK(), QStringLiteral("没有设置修改密码按钮事件"));
    form->OnChangePassword = [&](const QString&, const QString&) {
        ++calls;
        return true;
    };
    // "Secret" and "secret" differ only in case, and this still raises, so the comparison is
    // case-sensitive.
    Fill("old", "Secret", "secret");
    EXPECT_EQ(RaisedByOK(), QStringLiteral("新密码输入不一致"));
    // The handler was never called and ModalResult is still mrNone, so the dialog stays open.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(form->ModalResult(), mrNone);
}

TEST_F(PasswordDialog, ClosesOnlyWhenTheServerAgreed)
{
    // Each case pairs the handler's answer with the icon and text of the expected message box and
    // the ModalResult that follows.
    struct Case
    {
        bool Agreed;
        QMessageBox::Icon Icon;
        const char* Text;
        int Result;
    };
    const Case cases[] = {{false, QMessageBox::Critical, "密码修改失败", mrNone},
                          {true, QMessageBox::Information, "密码修改成功", mrOk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // History is cleared for each case, so index 0 below is this case's message box.
        rtl::ModalSeam::ClearHistory();
        // A new form for each case, because the previous case may have left ModalResult at mrOk.
        form.reset(CreateView<TChangePasswordForm>(nullptr));
        QStringList got;
        form->OnChangePassword = [&](const QString& o, const QString& n) {
            got << o << n;
            return c.Agreed;
        };
        Fill("old", "new", "new");
        // Neither answer raises: a refusal is reported through a message box, not an exception.
        EXPECT_TRUE(RaisedByOK().isEmpty());
        // The handler receives the old password and then the new one, never the confirmation.
        EXPECT_EQ(got, QStringList({"old", "new"}));
        ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
        EXPECT_EQ(rtl::ModalSeam::History()[0].icon, c.Icon);
        EXPECT_EQ(rtl::ModalSeam::History()[0].text, QString::fromUtf8(c.Text));
        EXPECT_EQ(form->ModalResult(), c.Result);
    }
}

TEST_F(PasswordDialog, TheRoutineRunsTheDialogModallyAndAnswersWhetherItClosedWithOK)
{
    QStringList got;
    // The pushed callback stands in for the modal loop. It reaches the dialog through
    // request.window, fills it, clicks OK and turns ModalResult into Accepted or Rejected.
    rtl::ModalSeam::Push([](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        auto* dialog = qobject_cast<TChangePasswordForm*>(request.window);
        EXPECT_NE(dialog, nullptr);
        dialog->OldPasswordEdit()->setText(QStringLiteral("a"));
        dialog->NewPasswordEdit()->setText(QStringLiteral("b"));
        dialog->ConfirmPasswordEdit()->setText(QStringLiteral("b"));
        dialog->DialogOKClick();
        return {dialog->ModalResult() == mrOk ? QDialog::Accepted : QDialog::Rejected, {}};
    });
    // Answers the message box that the successful change opens inside the scripted dialog.
    rtl::ModalSeam::PushResult(QMessageBox::Ok); // "密码修改成功"
    EXPECT_TRUE(ChangePasswordDialog([&](const QString& o, const QString& n) {
        got << o << n;
        return true;
    }));
    EXPECT_EQ(got, QStringList({"a", "b"}));
    // Nothing is queued for this second run, so the dialog is refused and false comes back even
    // though the handler would agree.
    EXPECT_FALSE(ChangePasswordDialog([](const QString&, const QString&) { return true; }))
        << "unanswered, the dialog is refused";
}
