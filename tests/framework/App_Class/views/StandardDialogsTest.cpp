/*
 * Drives the standard dialogs through DialogFixture. A test either creates a dialog with
 * CreateView and calls Execute, or calls one of the DX_ query functions. RunAnswered is handed a
 * callback that acts on the modal dialog before the call returns: it sets lines, presses keys or
 * clicks OK. The helpers in the anonymous namespace reach a dialog's inner widgets so a test can
 * click, check or read them. Each test then checks what the dialog gives back: a result, an index,
 * a value, a size or a modal result.
 */
#include "tests/framework/App_Class/views/DialogFixture.h"

#include "framework/App_Class/views/StandardDialogs.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

namespace {

using StandardDialogsTest = DialogFixture;

// Sends a full left double click (press, release, double click, release) at the centre of the
// current item. The events go to the list's viewport because that is the widget a QListWidget
// takes its mouse input on.
void DoubleClickCurrentLine(TSelectDialog* ADialog)
{
    QListWidget* list = ADialog->ListBox();
    QWidget* viewport = list->viewport();
    const QPointF at = list->visualItemRect(list->currentItem()).center();
    const QPointF global = viewport->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // Release events carry no held buttons, while the other three carry the left button,
        // matching the button state Qt reports after each real event.
        QMouseEvent click(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &click);
    }
}

void SetItemChecked(TCheckListDialog* ADialog, int AIndex, bool AChecked)
{
    ADialog->CheckListBox()->SetChecked(AIndex, AChecked);
}

QDate DateOf(TDateEditDialog* ADialog)
{
    return ADialog->DateEdit()->Date();
}

// Wraps a QStringList in the rtl::TStringList type that DX_SelectQuery takes as its source.
rtl::TStringList Lines(const QStringList& lines)
{
    rtl::TStringList list;
    list.SetStringList(lines);
    return list;
}

} // namespace

TEST_F(StandardDialogsTest, SelectIndexIsClampedToTheLastLine)
{
    std::unique_ptr<TSelectDialog> dialog(CreateView<TSelectDialog>(nullptr));
    dialog->SetSelections({"甲", "乙", "丙"});
    // Each pair is the index written, then the index read back. With three lines, 99 is clamped to
    // 2, the last line, while -1 stays -1, meaning nothing is chosen.
    const std::pair<int, int> cases[] = {{1, 1}, {99, 2}, {2, 2}, {0, 0}, {-1, -1}};
    for (auto [written, read] : cases) {
        dialog->SetSelectIndex(written);
        EXPECT_EQ(dialog->SelectIndex(), read) << written;
    }
    // With no lines, any written index (here 5) reads back as -1.
    dialog->SetSelections({});
    dialog->SetSelectIndex(5);
    EXPECT_EQ(dialog->SelectIndex(), -1) << "an empty list chooses nothing";
}

TEST_F(StandardDialogsTest, SelectQueryStartsOnTheFirstLineAndGivesTheIndexAfterOKAndCancel)
{
    const rtl::TStringList source = Lines({"门诊", "住院", "药房"});
    struct Case
    {
        const char* what;
        QList<int> moves; // keys pressed in the list before the closing key
        int closingKey;
        bool result;
        int index;
    };
    // In the cancel case the call returns false, yet the index still comes back as 1. The position
    // reached by moving is handed back whether the dialog was accepted or cancelled.
    const Case cases[] = {
        {"OK on the first line", {}, Qt::Key_Space, true, 0},
        {"OK after moving to the end", {Qt::Key_End}, Qt::Key_Space, true, 2},
        {"cancel after moving", {Qt::Key_Down}, Qt::Key_Escape, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting at 7 shows that the index handed back is the dialog's own, not what the caller
        // passed in.
        int index = 7; // whatever the caller held: the dialog starts on line 0
        bool startedOnFirst = false;
        RunAnswered([&](QWidget* window) {
            auto* dialog = static_cast<TSelectDialog*>(window);
            startedOnFirst = dialog->SelectIndex() == 0;
            dialog->ListBox()->setFocus();
            for (int key : c.moves)
                Key(window, key);
            // Space only presses OK while OK has the focus, so the focus is moved there first;
            // otherwise the key would go to the list.
            if (c.closingKey == Qt::Key_Space) {
                dialog->OKButton()->setFocus();
                Key(window, Qt::Key_Space);
            } else {
                Key(window, c.closingKey);
            }
        });
        EXPECT_EQ(DX_SelectQuery(QStringLiteral("选择科室"), source, index), c.result);
        EXPECT_TRUE(startedOnFirst);
        EXPECT_EQ(index, c.index);
        // The last entry in ModalSeam's history shows that the caption passed to DX_SelectQuery
        // reached the dialog.
        EXPECT_EQ(rtl::ModalSeam::History().last().caption, QStringLiteral("选择科室"));
    }

    // An empty list gives -1 on OK.
    int index = 3;
    // With no lines there is nothing to move to, so OK is clicked directly; the call returns true
    // and the index becomes -1.
    RunAnswered([](QWidget* window) { static_cast<TSelectDialog*>(window)->DialogOKClick(); });
    EXPECT_TRUE(DX_SelectQuery(QStringLiteral("空"), rtl::TStringList(), index));
    EXPECT_EQ(index, -1);
}

TEST_F(StandardDialogsTest, SelectQueryAcceptsADoubleClickedLineAndKeepsItsSizeBetweenCalls)
{
    const rtl::TStringList source = Lines({"一", "二", "三"});
    int index = 0;
    RunAnswered([](QWidget* window) {
        auto* dialog = static_cast<TSelectDialog*>(window);
        dialog->SetSelectIndex(1);
        DoubleClickCurrentLine(dialog);
        // The size set here is the one the second call is checked against.
        window->resize(640, 480);
    });
    EXPECT_TRUE(DX_SelectQuery(QStringLiteral("双击"), source, index));
    EXPECT_EQ(index, 1);

    QSize sizeOnNextCall;
    // This callback only reads the size and presses nothing, and this call is expected to return
    // false.
    RunAnswered([&](QWidget* window) { sizeOnNextCall = window->size(); });
    EXPECT_FALSE(DX_SelectQuery(QStringLiteral("再来"), source, index));
    // The size surviving into the next call shows that DX_SelectQuery reuses one dialog between
    // calls.
    EXPECT_EQ(sizeOnNextCall, QSize(640, 480)) << "the shared dialog keeps the user's size";
}

TEST_F(StandardDialogsTest, InputQueryChangesTheValueOnlyOnOKAndHoldsToTheMask)
{
    QString value = QStringLiteral("旧值");
    RunAnswered([](QWidget* window) {
        auto* dialog = static_cast<TTextDialog*>(window);
        EXPECT_EQ(dialog->Text(), QStringLiteral("旧值"));
        EXPECT_EQ(dialog->EditItem()->Caption(), QStringLiteral("新密码:"));
        dialog->SetText(QStringLiteral("新值"));
        // Esc after editing makes the call return false and leaves value at its old text.
        Key(window, Qt::Key_Escape);
    });
    EXPECT_FALSE(DX_InputQuery(QStringLiteral("修改"), QStringLiteral("新密码:"), {}, value));
    EXPECT_EQ(value, QStringLiteral("旧值"));

    RunAnswered([](QWidget* window) {
        static_cast<TTextDialog*>(window)->SetText(QStringLiteral("新值"));
        Key(window, Qt::Key_Return); // OK is the text dialog's default button
    });
    EXPECT_TRUE(DX_InputQuery(QStringLiteral("修改"), QStringLiteral("新密码:"), {}, value));
    EXPECT_EQ(value, QStringLiteral("新值"));

    // With a mask only matching text can be typed.
    value.clear();
    RunAnswered([](QWidget* window) {
        auto* edit = window->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        for (const char* text : {"1", "2", "a", "3", "4"}) {
            // A key code of 0 with only text makes each event arrive as typed text, which the mask
            // then filters. With [0-9]{0,3}, "a" is refused and "4" would be a fourth digit, which
            // leaves 123.
            QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(text));
            QApplication::sendEvent(edit, &typed);
        }
        // The keypad Enter key also closes the text dialog with OK, as the true result below
        // shows.
        Key(window, Qt::Key_Enter);
    });
    EXPECT_TRUE(
        DX_InputQuery(QStringLiteral("数量"), QStringLiteral("数量:"), QStringLiteral("[0-9]{0,3}"), value));
    EXPECT_EQ(value, QStringLiteral("123"));
}

TEST_F(StandardDialogsTest, CheckListGivesTheCheckedValuesQuotedAsDelimitedText)
{
    std::unique_ptr<TCheckListDialog> dialog(CreateView<TCheckListDialog>(nullptr));
    // Each line is caption=value, and GetCheckedValue joins the values of the checked lines.
    dialog->CheckStrings().SetStringList({"甲=1", "乙=two words", "丙=x,y", "丁=say \"hi\""});
    struct Case
    {
        QList<bool> checked;
        QChar delimiter;
        const char* expected;
    };
    // Values holding the delimiter, a space or a double quote are wrapped in quotes, with inner
    // quotes doubled. With ';' as the delimiter, "x,y" needs no quotes. Nothing checked gives an
    // empty string.
    const Case cases[] = {
        {{true, true, true, true}, ',', R"(1,"two words","x,y","say ""hi""")"},
        {{false, true, false, false}, ',', R"("two words")"},
        {{true, false, true, false}, ';', "1;x,y"},
        {{false, false, false, false}, ',', ""},
    };
    for (const Case& c : cases) {
        // The marks are set inside the callback because every Execute refills the list, as the
        // next test shows, which would undo marks set beforehand.
        RunAnswered([&](QWidget*) {
            for (int i = 0; i < c.checked.size(); ++i)
                SetItemChecked(dialog.get(), i, c.checked[i]);
            EXPECT_EQ(dialog->GetCheckedValue(c.delimiter), QString::fromUtf8(c.expected));
        });
        // Execute is what shows the dialog and runs the callback above; its own result is not
        // checked here.
        dialog->Execute();
    }
}

TEST_F(StandardDialogsTest, CheckListRefusesOKWithNothingCheckedAndRefillsOnEveryExecute)
{
    std::unique_ptr<TCheckListDialog> dialog(CreateView<TCheckListDialog>(nullptr));
    dialog->CheckStrings().SetStringList({"甲=1", "乙=2"});
    RunAnswered([&](QWidget*) {
        SetItemChecked(dialog.get(), 0, false);
        dialog->DialogOKClick();
        // Unchecking one of the two lines still leaves one checked, so OK sets mrOk.
        EXPECT_EQ(dialog->ModalResult(), mrOk) << "one value is enough";
    });
    EXPECT_TRUE(dialog->Execute());
    // After the dialog has closed, the checked value is still read from it, giving only the second
    // line's value.
    EXPECT_EQ(dialog->GetCheckedValue(), "2");

    RunAnswered([&](QWidget*) {
        // The second Execute checks every line again, including the one left unchecked by the
        // first run.
        EXPECT_EQ(dialog->GetCheckedValue(), "1,2") << "every line checked again";
        SetItemChecked(dialog.get(), 0, false);
        SetItemChecked(dialog.get(), 1, false);
        // With no line checked, OK throws rtl::Exception with the prompt 请选择一个项目 and leaves the
        // modal result at mrNone.
        try {
            dialog->DialogOKClick();
            ADD_FAILURE() << "OK accepted with nothing checked";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("请选择一个项目"));
        }
        EXPECT_EQ(dialog->ModalResult(), mrNone);
    });
    EXPECT_FALSE(dialog->Execute());
}

// Every standard dialog: Esc cancels; Enter moves on, except in the text dialog where OK is
// the default button (and there too once its user turns that off).
TEST_F(StandardDialogsTest, EscCancelsAndEnterMovesOnInEveryDialog)
{
    // enterAccepts tells whether Return closes that dialog with a true result, or only moves the
    // focus.
    struct Case
    {
        const char* what;
        std::function<TBaseDialog*()> make;
        bool enterAccepts;
    };
    const Case cases[] = {
        {"select", [] { return CreateView<TSelectDialog>(nullptr); }, false},
        {"text", [] { return CreateView<TTextDialog>(nullptr); }, true},
        {"text, OK not default",
         [] {
             auto* d = CreateView<TTextDialog>(nullptr);
             // With OK no longer the default button, Return moves the focus on, as it does in the
             // other dialogs.
             d->OKButton()->setDefault(false);
             return d;
         },
         false},
        {"check list",
         [] {
             auto* d = CreateView<TCheckListDialog>(nullptr);
             d->CheckStrings().Add("甲=1");
             return d;
         },
         false},
        {"check box", [] { return CreateView<TCheckBoxDialog>(nullptr); }, false},
        {"date", [] { return CreateView<TDateEditDialog>(nullptr); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TBaseDialog> dialog(c.make());
        // Esc makes Execute return false and sets the modal result to mrCancel.
        RunAnswered([](QWidget* window) { Key(window, Qt::Key_Escape); });
        EXPECT_FALSE(dialog->Execute());
        EXPECT_EQ(dialog->ModalResult(), mrCancel);

        QWidget* before = nullptr;
        QWidget* after = nullptr;
        RunAnswered([&](QWidget* window) {
            before = QApplication::focusWidget();
            Key(window, Qt::Key_Return);
            // Settle lets the focus change be processed before the new focus widget is read.
            Settle();
            after = QApplication::focusWidget();
        });
        EXPECT_EQ(dialog->Execute(), c.enterAccepts);
        // When Return does not accept, the focus must have been on some widget and must have moved
        // to a different one.
        if (!c.enterAccepts) {
            EXPECT_NE(before, nullptr);
            EXPECT_NE(after, before) << "Enter moved the focus on";
        }
    }
}

TEST_F(StandardDialogsTest, FixedCaptionsAndValues)
{
    std::unique_ptr<TDateEditDialog> date(CreateView<TDateEditDialog>(nullptr));
    EXPECT_EQ(date->Caption(), QStringLiteral("选择日期"));
    // The date dialog opens on today's date.
    EXPECT_EQ(DateOf(date.get()), QDate::currentDate());

    std::unique_ptr<TCheckBoxDialog> box(CreateView<TCheckBoxDialog>(nullptr));
    box->SetChecked(true);
    EXPECT_TRUE(box->Checked());
    box->SetChecked(false);
    EXPECT_FALSE(box->Checked());

    std::unique_ptr<TTextDialog> text(CreateView<TTextDialog>(nullptr));
    // OK is the text dialog's default button from creation, which is why Return accepts in it.
    EXPECT_TRUE(text->OKButton()->isDefault());
}
