/*
 * Tests ModalSeam, through which message boxes, input queries, dialogs, file pickers and other
 * modal windows pass. A test queues answers with PushResult or Push, each modal call takes the
 * oldest one, and each call in these tests is appended to History with its kind, text, caption and
 * other request details. With nothing queued and unattended mode on, a call is refused without
 * showing anything. SetUp clears both the queue and the history and checks that unattended mode is
 * on; TearDown drops answers a test left unused. The filter translation ConvertFilter does is
 * tested here as well.
 */
#include "platform/rtl/ui/ModalSeam.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>

using namespace rtl;

namespace {

class ModalSeamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModalSeam::ClearPending();
        ModalSeam::ClearHistory();
        ASSERT_TRUE(ModalSeam::Unattended()); // the GUI test main refuses unanswered windows
    }
    void TearDown() override { ModalSeam::ClearPending(); }
};

} // namespace

TEST_F(ModalSeamTest, QueuedAnswersAreTakenInOrder)
{
    // One fixed answer and one callback answer; the callback gets the request itself and can
    // inspect or change it.
    ModalSeam::PushResult(QMessageBox::Yes);
    ModalSeam::Push([](ModalRequest& r) {
        EXPECT_EQ(r.text, QStringLiteral("保存修改吗?"));
        return ModalAnswer{QMessageBox::No, {}};
    });
    // Pending counts the answers queued and not yet taken.
    EXPECT_EQ(ModalSeam::Pending(), 2);
    // The first call takes the PushResult answer and the second takes the callback, first in,
    // first out.
    EXPECT_EQ(
        ModalSeam::MessageBox("first", "Cap", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No),
        QMessageBox::Yes);
    EXPECT_EQ(ModalSeam::MessageBox(QStringLiteral("保存修改吗?"), "Cap", QMessageBox::Question,
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel),
              QMessageBox::No);
    EXPECT_EQ(ModalSeam::Pending(), 0);

    const auto& h = ModalSeam::History();
    ASSERT_EQ(h.size(), 2);
    EXPECT_EQ(h[0].kind, ModalKind::Message);
    EXPECT_EQ(h[0].text, "first");
    EXPECT_EQ(h[0].caption, "Cap");
    EXPECT_EQ(h[0].icon, QMessageBox::Question);
    // History keeps the full button set of each request, here the three buttons of the second
    // call.
    EXPECT_EQ(h[1].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

TEST_F(ModalSeamTest, UnattendedMessageBoxRefuses)
{
    // A refused box returns Cancel when offered, else No, else Abort; a box offering only Ok or
    // only Yes gets that button back, as the rows trace.
    const struct
    {
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton expected;
    } cases[] = {
        {QMessageBox::Ok, QMessageBox::Ok},
        {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
        {QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
        {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel},
        {QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Abort},
        {QMessageBox::Yes, QMessageBox::Yes},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModalSeam::MessageBox("t", "c", QMessageBox::Warning, c.buttons), c.expected)
            << int(c.buttons);
    // Refused calls are recorded too, one entry per row.
    EXPECT_EQ(ModalSeam::History().size(), qsizetype(std::size(cases)));
}

TEST_F(ModalSeamTest, InputQuery)
{
    // InputQuery hands the current value to the answer as r.value and writes the answer's text
    // back only when it is accepted.
    QString value = "default";
    ModalSeam::Push([](ModalRequest& r) {
        EXPECT_EQ(r.kind, ModalKind::Input);
        EXPECT_EQ(r.value, "default");
        return ModalAnswer{QDialog::Accepted, QStringLiteral("张三")};
    });
    EXPECT_TRUE(ModalSeam::InputQuery("Cap", "Name:", value));
    EXPECT_EQ(value, QStringLiteral("张三"));

    // A rejected answer leaves value unchanged even though it carries text.
    ModalSeam::PushResult(QDialog::Rejected, "ignored");
    EXPECT_FALSE(ModalSeam::InputQuery("Cap", "Name:", value));
    EXPECT_EQ(value, QStringLiteral("张三"));

    EXPECT_FALSE(ModalSeam::InputQuery("Cap", "Password:", value, true)); // refused unattended
    EXPECT_EQ(value, QStringLiteral("张三"));
    // All three queries are recorded, each with its prompt as the request text.
    ASSERT_EQ(ModalSeam::History().size(), 3);
    EXPECT_EQ(ModalSeam::History()[2].text, "Password:");
}

TEST_F(ModalSeamTest, DialogsAreAnsweredOrRejected)
{
    // The callback reaches the real dialog through r.dialog and can fill its widgets before
    // accepting; ExecDialog also sets the dialog's result.
    QDialog dlg;
    dlg.setWindowTitle("Login");
    auto* edit = new QLineEdit(&dlg);
    ModalSeam::Push([](ModalRequest& r) {
        EXPECT_EQ(r.kind, ModalKind::Dialog);
        r.dialog->findChild<QLineEdit*>()->setText("filled");
        return ModalAnswer{QDialog::Accepted, {}};
    });
    EXPECT_EQ(ModalSeam::ExecDialog(dlg), QDialog::Accepted);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(edit->text(), "filled");

    // With the queue empty the unattended call rejects, leaves the dialog hidden, and records its
    // window title as the caption.
    EXPECT_EQ(ModalSeam::ExecDialog(dlg), QDialog::Rejected);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(ModalSeam::History().last().caption, "Login");
}

TEST_F(ModalSeamTest, FileDialogs)
{
    // File pickers return the answer's text when accepted and an empty string when rejected; the
    // request records the filter and keeps the start directory as value.
    ModalSeam::PushResult(QDialog::Accepted, "/tmp/in.txt");
    EXPECT_EQ(ModalSeam::GetOpenFileName("Open", "/tmp", "Text (*.txt)"), "/tmp/in.txt");
    ModalSeam::PushResult(QDialog::Rejected, "/tmp/ignored.txt");
    EXPECT_EQ(ModalSeam::GetSaveFileName("Save", "/tmp", "Text (*.txt)"), "");
    EXPECT_EQ(ModalSeam::GetExistingDirectory("Folder", "/tmp"), ""); // refused
    const auto& h = ModalSeam::History();
    ASSERT_EQ(h.size(), 3);
    EXPECT_EQ(h[0].kind, ModalKind::FileOpen);
    EXPECT_EQ(h[0].filter, "Text (*.txt)");
    EXPECT_EQ(h[0].value, "/tmp");
    EXPECT_EQ(h[1].kind, ModalKind::FileSave);
    EXPECT_EQ(h[2].kind, ModalKind::Directory);
}

TEST(ConvertFilterTest, ClassLibraryFilterToQt)
{
    // Pipe-separated description|pattern pairs become Qt's "Description (patterns)" entries joined
    // by ";;", with ";" turned into spaces; a description already holding parentheses is kept (its
    // ";" turned too), and a trailing description with no pattern is dropped.
    const struct
    {
        QString in, out;
    } cases[] = {
        {"", ""},
        {"Text files|*.txt", "Text files (*.txt)"},
        {"Images|*.bmp;*.jpg|All|*.*", "Images (*.bmp *.jpg);;All (*.*)"},
        {"Text (*.txt)|*.txt", "Text (*.txt)"},
        {QStringLiteral("图片(*.bmp;*.jpg)|*.bmp;*.jpg"), QStringLiteral("图片(*.bmp *.jpg)")},
        {"Excel|*.xls|dangling", "Excel (*.xls)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertFilter(c.in), c.out) << c.in.toStdString();
}

TEST_F(ModalSeamTest, WindowsAreAnsweredRunByTheAnswerOrRefused)
{
    QWidget window;
    window.setWindowTitle("Pick");
    int runs = 0;
    const auto run = [&runs] {
        ++runs;
        return int(QDialog::Accepted);
    };
    // A plain answer stands in for the window without calling run; a callback may call r.run to
    // execute the real window and return its result; with nothing queued the unattended call
    // rejects without running it. For a plain widget r.dialog is null.
    ModalSeam::PushResult(QDialog::Accepted);
    EXPECT_EQ(ModalSeam::ExecWindow(window, run), QDialog::Accepted);
    EXPECT_EQ(runs, 0) << "an answer stands in for the window";

    ModalSeam::Push([&window](ModalRequest& r) {
        EXPECT_EQ(r.window, &window);
        EXPECT_EQ(r.dialog, nullptr);
        return ModalAnswer{r.run(), {}};
    });
    EXPECT_EQ(ModalSeam::ExecWindow(window, run), QDialog::Accepted);
    EXPECT_EQ(runs, 1) << "an answer may run the real window";

    EXPECT_EQ(ModalSeam::ExecWindow(window, run), QDialog::Rejected);
    EXPECT_EQ(runs, 1) << "unattended: refused without showing";
    EXPECT_EQ(ModalSeam::History().last().caption, "Pick");
}
