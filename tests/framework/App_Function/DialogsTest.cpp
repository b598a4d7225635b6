/*
 * Tests the message and file dialog helpers through ModalSeam, which records each request in its
 * history and answers from results pushed beforehand. The fixture clears pending results and
 * history before each test. Afterwards it restores unattended mode, which YesNoAnsweredWithEnter
 * switches off to show a real box. The tests check each helper's caption, icon and buttons, how
 * button results map to return codes, which default button Enter chooses, and how file dialog
 * filters and default extensions are formed.
 */
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/rtl/ui/ModalSeam.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

using rtl::ModalSeam;

namespace {

class DialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModalSeam::ClearPending();
        ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        ModalSeam::ClearPending();
        // Restores unattended mode even if a test left it off, so later tests do not wait on a
        // real dialog.
        ModalSeam::SetUnattended(true);
    }
};

// Shows the real message box and presses Enter in it, so the default button answers.
bool YesNoAnsweredWithEnter(bool yesOrNo)
{
    ModalSeam::SetUnattended(false);
    QTimer presser;
    // Each tick looks for the modal box; until it appears nothing happens, and the timer fires
    // again.
    QObject::connect(&presser, &QTimer::timeout, [] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
        if (box->isVisible()) // Enter did nothing: close it rather than wait
            box->close();
    });
    // Interval 0 fires whenever the event loop is idle, which includes the modal box's own loop.
    presser.start(0);
    // yesOrNo picks the default button, and Enter then answers with it.
    const bool result = ShowYesNo(QStringLiteral("继续？"), yesOrNo);
    ModalSeam::SetUnattended(true);
    return result;
}

} // namespace

TEST_F(DialogsTest, MessageBoxesHaveTheirCaptionsIconsAndButtons)
{
    ShowOK(QStringLiteral("m1"));
    ShowWarning(QStringLiteral("m2"));
    ShowError(QStringLiteral("m3"));
    ShowHelp(QStringLiteral("m4"));
    ShowAbout(QStringLiteral("m5"));
    ShowYesNo(QStringLiteral("m6"));
    ShowYesNoCancel(QStringLiteral("m7"));
    const struct
    {
        const char16_t* caption;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    } expected[] = {
        {u"消息", QMessageBox::Information, QMessageBox::Ok},
        {u"警告", QMessageBox::Warning, QMessageBox::Ok},
        {u"错误", QMessageBox::Critical, QMessageBox::Ok},
        {u"帮助", QMessageBox::Information, QMessageBox::Ok},
        {u"关于", QMessageBox::Information, QMessageBox::Ok},
        {u"询问", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
        {u"询问", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    };
    // History holds one request per call, in call order, each with its caption, text, icon and
    // buttons.
    const auto& history = ModalSeam::History();
    ASSERT_EQ(history.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(history[i].kind, rtl::ModalKind::Message);
        EXPECT_EQ(history[i].caption, QString::fromUtf16(expected[i].caption)) << i;
        EXPECT_EQ(history[i].text, QStringLiteral("m%1").arg(i + 1));
        EXPECT_EQ(history[i].icon, expected[i].icon) << i;
        EXPECT_EQ(history[i].buttons, expected[i].buttons) << i;
    }
}

TEST_F(DialogsTest, QuestionResults)
{
    ModalSeam::PushResult(QMessageBox::Yes);
    EXPECT_TRUE(ShowYesNo(QStringLiteral("q")));
    ModalSeam::PushResult(QMessageBox::No);
    EXPECT_FALSE(ShowYesNo(QStringLiteral("q")));
    EXPECT_FALSE(ShowYesNo(QStringLiteral("q"))); // closed without an answer

    const struct
    {
        int button;
        int code;
    } cases[] = {
        {QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}, {QMessageBox::Escape, 2}};
    for (const auto& c : cases) {
        ModalSeam::PushResult(c.button);
        EXPECT_EQ(ShowYesNoCancel(QStringLiteral("q")), c.code) << c.button;
    }
    EXPECT_EQ(ShowYesNoCancel(QStringLiteral("q")), 2); // unattended: refused like Esc
}

TEST_F(DialogsTest, EnterChoosesTheDefaultButton)
{
    EXPECT_FALSE(YesNoAnsweredWithEnter(false));
    EXPECT_TRUE(YesNoAnsweredWithEnter(true));
}

TEST_F(DialogsTest, SaveDialogFilterDefaultExtensionAndCancel)
{
    QString name = QStringLiteral("/tmp/report");
    ModalSeam::PushResult(QDialog::Accepted, QStringLiteral("/tmp/out"));
    EXPECT_TRUE(ShowSave(QStringLiteral("导出"), QString(), name));
    // With no filter the helper uses *.*|*.*, and a chosen name with no extension gets .xls by
    // default.
    EXPECT_EQ(name, QStringLiteral("/tmp/out.xls"));
    const rtl::ModalRequest& r = ModalSeam::History().last();
    EXPECT_EQ(r.kind, rtl::ModalKind::FileSave);
    EXPECT_EQ(r.caption, QStringLiteral("导出"));
    // The dialog opens on the current name.
    EXPECT_EQ(r.value, QStringLiteral("/tmp/report"));
    EXPECT_EQ(r.filter, rtl::ConvertFilter(QStringLiteral("*.*|*.*")));

    ModalSeam::PushResult(QDialog::Accepted, QStringLiteral("/tmp/out.csv"));
    // The 'txt' default is not added because the chosen name already has an extension. The
    // pipe-separated filter becomes Qt's 'description (pattern)' form.
    EXPECT_TRUE(ShowSave(QStringLiteral("t"), QStringLiteral("CSV|*.csv"), name, QStringLiteral("txt")));
    EXPECT_EQ(name, QStringLiteral("/tmp/out.csv"));
    EXPECT_EQ(ModalSeam::History().last().filter, QStringLiteral("CSV (*.csv)"));

    // With nothing pushed the dialog counts as cancelled, and the name is left unchanged.
    EXPECT_FALSE(ShowSave(QStringLiteral("t"), QString(), name)); // cancelled
    EXPECT_EQ(name, QStringLiteral("/tmp/out.csv"));
}

TEST_F(DialogsTest, OpenDialogs)
{
    QString name = QStringLiteral("a.xls");
    ModalSeam::PushResult(QDialog::Accepted, QStringLiteral("/data/b.xls"));
    EXPECT_TRUE(ShowOpen(QStringLiteral("打开"), QStringLiteral("Excel|*.xls;*.xlsx|All|*.*"), name));
    EXPECT_EQ(name, QStringLiteral("/data/b.xls"));
    EXPECT_EQ(ModalSeam::History().last().kind, rtl::ModalKind::FileOpen);
    // Semicolon-separated patterns become space-separated, and description and pattern pairs are
    // joined with ;;.
    EXPECT_EQ(ModalSeam::History().last().filter, QStringLiteral("Excel (*.xls *.xlsx);;All (*.*)"));

    ModalSeam::PushResult(QDialog::Accepted, QStringLiteral("/data/c.txt"));
    // SelectFile takes no caption and records an open request.
    EXPECT_TRUE(SelectFile(QStringLiteral("Text|*.txt"), name));
    EXPECT_EQ(name, QStringLiteral("/data/c.txt"));
    EXPECT_EQ(ModalSeam::History().last().kind, rtl::ModalKind::FileOpen);

    EXPECT_FALSE(ShowOpen(QStringLiteral("t"), QString(), name));
    EXPECT_FALSE(SelectFile(QString(), name));
    EXPECT_EQ(name, QStringLiteral("/data/c.txt"));
}
