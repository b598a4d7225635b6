// Scripts driving real widgets: forms, edits and buttons with their events, modal runs,
// handlers that raise or outlive their program, freed widgets, actions, pictures, alignment.
#include "framework/ScriptBindings/Controls/views/PlatformWidgets.h"

#include "framework/App_Common/Action.h"
#include "framework/ScriptBindings/Controls/views/ScriptControls.h"
#include "framework/ScriptBindings/Controls/views/ScriptEvents.h"
#include "platform/pascal/Interp.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/ModalWait.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "platform/widgets/controls/Button.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using pascal::Value;

class PlatformWidgetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The widget classes are registered into the fixture's registry, which every Compile here
        // uses.
        scripting::RegisterPlatformWidgets(reg);
        scripting::RegisterPlatformWidgets(reg); // a second call changes nothing
        ASSERT_TRUE(reg.Resolve()) << reg.Errors().front().message.toStdString();
        // The queued answers and the history are emptied, so each test sees only the dialogs it
        // causes itself.
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
        // A top-level window of 320×200; the alignment and border tests check this size.
        form = new QWidget(nullptr, Qt::Window);
        form->resize(320, 200);
    }
    void TearDown() override
    {
        delete form;
        // Delivers pending deleteLater calls, so widgets freed by scripts are gone before the next
        // test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rtl::ModalSeam::ClearPending();
    }

    // A program that sees `Form` (a plain window, as the form builder makes it) as a TForm.
    std::unique_ptr<pascal::Program> Compile(const QString& source)
    {
        // The getter reads the form through a QPointer, so once the form is deleted it hands null
        // to WrapAs rather than a dangling pointer.
        auto program = std::make_unique<pascal::Program>(reg);
        QPointer<QWidget> f = form;
        program->AddVariable(
            QStringLiteral("Form: TForm;"),
            [this, f] { return scripting::WrapAs(reg, f.data(), QStringLiteral("TForm")); },
            [](const Value&) {});
        // EXPECT rather than ASSERT, so the program is still returned and the test can go on to
        // report more.
        EXPECT_TRUE(program->Compile(source)) << program->ErrorText().toStdString();
        return program;
    }

    QPushButton* Button(const QString& caption) const
    {
        // Returns the first button with this caption among the form's children; if none matches,
        // the failure is recorded and nullptr is returned, so the caller should not use the
        // result.
        for (QPushButton* b : form->findChildren<QPushButton*>())
            if (b->text() == caption)
                return b;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }

    static QString Global(pascal::Program& p, const char* name)
    {
        // ToVariant followed by toString: integers read back as digits and booleans as "true" or
        // "false".
        return pascal::ToVariant(p.GlobalValue(QLatin1String(name))).toString();
    }

    static bool MessageShown(const QString& part)
    {
        // Handler exceptions are reported as Message requests through the seam; this searches the
        // history for one whose text contains part.
        for (const rtl::ModalRequest& r : rtl::ModalSeam::History())
            if (r.kind == rtl::ModalKind::Message && r.text.contains(part))
                return true;
        return false;
    }

    pascal::Registry reg;
    QWidget* form = nullptr;
};

// Edit, Add and Clear are made in that order, so Controls[0] is the edit and sets its hint to
// 'first'; Swap moves AddClick onto Clear and raises if Add still has a handler afterwards.
const char* const kFormScript = R"(
type
  THandlers = class
    procedure AddClick(Sender: TObject);
    procedure ClearClick(Sender: TObject);
    procedure EditChange(Sender: TObject);
  end;
var
  H: THandlers; Edit: TEdit; AddButton, ClearButton: TButton; Changes: Integer;
procedure THandlers.AddClick(Sender: TObject);
begin
  Edit.Text := Edit.Text + TButton(Sender).Caption;
end;
procedure THandlers.ClearClick(Sender: TObject);
begin
  Edit.Text := '';
end;
procedure THandlers.EditChange(Sender: TObject);
begin
  Changes := Changes + 1;
end;
procedure Swap;
begin
  ClearButton.OnClick := H.AddClick;
  AddButton.OnClick := nil;
  if Assigned(AddButton.OnClick) then raise Exception.Create('not removed');
end;
begin
  H := THandlers.Create;
  Form.Caption := 'Script form';
  Edit := TEdit.Create(Form);
  Edit.Parent := Form;
  Edit.SetBounds(8, 8, 200, 24);
  Edit.OnChange := H.EditChange;
  AddButton := TButton.Create(Form);
  AddButton.Parent := Form;
  AddButton.Caption := 'Add';
  AddButton.OnClick := H.AddClick;
  ClearButton := TButton.Create(Form);
  ClearButton.Parent := Form;
  ClearButton.Caption := 'Clear';
  ClearButton.OnClick := H.ClearClick;
  if Form.ControlCount <> 3 then raise Exception.Create('three controls expected');
  if Form.Controls[0] <> nil then Edit.Hint := 'first';
  if not Assigned(AddButton.OnClick) then raise Exception.Create('handler lost');
end.)";

TEST_F(PlatformWidgetsTest, ScriptFormRunsItsClickHandlers)
{
    auto program = Compile(QString::fromLatin1(kFormScript));
    ASSERT_NO_THROW(program->Run());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Script form"));
    auto* edit = form->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->geometry(), QRect(8, 8, 200, 24));
    EXPECT_EQ(edit->toolTip(), QStringLiteral("first"));

    // Each click on Add appends the Sender's caption, 'Add', to the edit.
    Button(QStringLiteral("Add"))->click();
    Button(QStringLiteral("Add"))->click();
    EXPECT_EQ(edit->text(), QStringLiteral("AddAdd"));
    Button(QStringLiteral("Clear"))->click();
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(Global(*program, "Changes"), QStringLiteral("3")); // two appends and the clear
    EXPECT_TRUE(rtl::ModalSeam::History().isEmpty());
}

TEST_F(PlatformWidgetsTest, ReassigningAnEventReplacesTheHandler)
{
    auto program = Compile(QString::fromLatin1(kFormScript));
    ASSERT_NO_THROW(program->Run());
    // Swap is called after Run, so the event assignments must take effect on widgets that already
    // exist.
    ASSERT_NO_THROW(program->Call(QStringLiteral("Swap")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* edit = form->findChild<QLineEdit*>();
    // With its handler removed, Add changes nothing; Clear now runs AddClick with itself as
    // Sender, so it appends 'Clear'.
    Button(QStringLiteral("Add"))->click();
    EXPECT_EQ(edit->text(), QString());
    Button(QStringLiteral("Clear"))->click();
    EXPECT_EQ(edit->text(), QStringLiteral("Clear"));
}

// One way to end a modal run, with the modal result that ShowModal and then ModalResult must both
// give.
struct ModalCase
{
    const char* name;
    const char* setup;  // script lines run before ShowModal
    const char* driver; // "click:<caption>", "close", "escape", "enter"
    int expected;
};

class ModalRunTest : public PlatformWidgetsTest, public ::testing::WithParamInterface<ModalCase>
{
};

TEST_P(ModalRunTest, ModalResultEndsTheRun)
{
    const ModalCase& c = GetParam();
    // setup is inserted before ShowModal; OK is the default button and Cancel the cancel button,
    // both with modal results; Yes sets the form's result in its handler; Plain has neither.
    auto program = Compile(QStringLiteral(R"(
type
  THandlers = class
    procedure YesClick(Sender: TObject);
  end;
var H: THandlers; Ok, Yes, Cancel, Plain: TButton; Result, After: Integer;
procedure THandlers.YesClick(Sender: TObject);
begin
  Form.ModalResult := mrYes;
end;
begin
  H := THandlers.Create;
  Ok := TButton.Create(Form); Ok.Parent := Form; Ok.Caption := 'OK'; Ok.ModalResult := mrOk;
  Ok.Default := True;
  Yes := TButton.Create(Form); Yes.Parent := Form; Yes.Caption := 'Yes'; Yes.OnClick := H.YesClick;
  Cancel := TButton.Create(Form); Cancel.Parent := Form; Cancel.Caption := 'Cancel';
  Cancel.ModalResult := mrCancel; Cancel.Cancel := True;
  Plain := TButton.Create(Form); Plain.Parent := Form; Plain.Caption := 'Plain';
  %1
  Result := Form.ShowModal;
  After := Form.ModalResult;
end.)")
                               .arg(QLatin1String(c.setup)));
    const QString driver = QLatin1String(c.driver);
    QWidget* f = form;
    // The handler checks that the request is for this form and queues the driver with a zero-delay
    // timer, so it runs inside request.run()'s modal loop; the result of that run is returned as
    // the answer.
    rtl::ModalSeam::Push([this, driver, f](rtl::ModalRequest& request) {
        EXPECT_EQ(request.window, f);
        QTimer::singleShot(0, f, [this, driver, f] {
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(f->isModal());
            if (driver.startsWith(QLatin1String("click:"))) {
                // a button without ModalResult keeps the form open
                Button(QStringLiteral("Plain"))->click();
                EXPECT_TRUE(f->isVisible());
                Button(driver.mid(6))->click();
            } else if (driver == QLatin1String("close")) {
                f->close();
            } else {
                // The key goes to the first button and not to the form, so Escape and Enter must
                // reach the cancel or default button from a child widget.
                QKeyEvent key(QEvent::KeyPress,
                              driver == QLatin1String("escape") ? Qt::Key_Escape : Qt::Key_Return,
                              Qt::NoModifier);
                QApplication::sendEvent(f->findChild<QPushButton*>(), &key);
            }
        });
        rtl::ModalAnswer answer;
        answer.result = request.run();
        return answer;
    });
    EXPECT_NO_THROW(program->Run());
    EXPECT_EQ(Global(*program, "Result").toInt(), c.expected) << c.name;
    EXPECT_EQ(Global(*program, "After").toInt(), c.expected) << c.name;
    // Whatever ended the run, the form is hidden and no longer modal afterwards.
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->isModal());
}

// Closing the window and pressing Escape both give mrCancel; Enter gives the default button's
// mrOk.
const ModalCase kModalCases[] = {
    {"ok button", "", "click:OK", scripting::mrOk},
    {"cancel button", "", "click:Cancel", scripting::mrCancel},
    {"handler sets the form's result", "", "click:Yes", scripting::mrYes},
    {"closed window", "", "close", scripting::mrCancel},
    {"escape presses the cancel button", "", "escape", scripting::mrCancel},
    {"enter presses the default button", "", "enter", scripting::mrOk},
    {"centred form", "Form.Position := poScreenCenter;", "click:OK", scripting::mrOk},
};
INSTANTIATE_TEST_SUITE_P(Cases, ModalRunTest, ::testing::ValuesIn(kModalCases));

TEST_F(PlatformWidgetsTest, AModalRunShownToTheUserCountsAsWaiting)
{
    auto program = Compile(QStringLiteral(R"(
var Ok: TButton; R: Integer;
begin
  Ok := TButton.Create(Form); Ok.Parent := Form; Ok.Caption := 'OK'; Ok.ModalResult := mrOk;
  R := Form.ShowModal;
end.)"));
    // Nothing queued and attended: the seam shows the form for real, inside a wait scope.
    int waits = 0;
    bool waiting = false;
    // The handlers count how often a wait scope is entered and track whether one is open at
    // present.
    rtl::ModalWaitScope::SetHandlers(
        [&] {
            ++waits;
            waiting = true;
        },
        [&] { waiting = false; });
    // Attended with nothing queued, so the seam shows the form for real rather than refusing it.
    rtl::ModalSeam::SetUnattended(false);
    bool waitedWhileShown = false;
    // Runs inside the modal loop: it records whether the wait scope was open while the form was
    // shown, then ends the run with OK.
    QTimer::singleShot(0, form, [&] {
        waitedWhileShown = waiting && form->isVisible();
        Button(QStringLiteral("OK"))->click();
    });
    // A guard against a run the click did not end, so the test fails instead of hanging.
    QTimer::singleShot(5000, form, [this] { form->close(); });
    EXPECT_NO_THROW(program->Run());
    // Unattended mode and the null handlers are restored right after the run, before the checks.
    rtl::ModalSeam::SetUnattended(true);
    rtl::ModalWaitScope::SetHandlers(nullptr, nullptr);
    EXPECT_TRUE(waitedWhileShown);
    // One scope entered and none left open: the wait covered exactly the one modal run.
    EXPECT_EQ(waits, 1);
    EXPECT_FALSE(waiting);
    EXPECT_EQ(Global(*program, "R").toInt(), scripting::mrOk);
}

TEST_F(PlatformWidgetsTest, BorderStylesReadBackAsSet)
{
    // Each of the six styles from bsNone to bsSizeToolWin is set and read back through Ord, which
    // gives "012345" when every one survives the round trip.
    auto program = Compile(QStringLiteral(R"(
var Got: string; S: TFormBorderStyle;
begin
  for S := bsNone to bsSizeToolWin do
  begin
    Form.BorderStyle := S;
    Got := Got + IntToStr(Ord(Form.BorderStyle));
  end;
  Form.BorderStyle := bsDialog;
end.)"));
    ASSERT_NO_THROW(program->Run());
    EXPECT_EQ(Global(*program, "Got"), QStringLiteral("012345"));
    // bsDialog fixes the minimum and maximum size to the current size, so the form keeps 320×200.
    EXPECT_EQ(form->minimumSize(), form->maximumSize()); // a dialog border is not sizeable
    EXPECT_EQ(form->size(), QSize(320, 200));
}

TEST_F(PlatformWidgetsTest, UnattendedModalFormIsRefusedNotShown)
{
    // Unattended, with nothing queued: ShowModal gives mrCancel, the request is logged once as a
    // Dialog, and the form is never shown.
    auto program = Compile(QStringLiteral("var R: Integer; begin R := Form.ShowModal; end."));
    ASSERT_NO_THROW(program->Run());
    EXPECT_EQ(Global(*program, "R").toInt(), scripting::mrCancel);
    ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
    EXPECT_EQ(rtl::ModalSeam::History().front().kind, rtl::ModalKind::Dialog);
    EXPECT_FALSE(form->isVisible());

    // A queued answer that does not run the form stands for the result.
    rtl::ModalSeam::PushResult(QDialog::Accepted);
    // The queued QDialog::Accepted comes back to the script as mrOk.
    ASSERT_NO_THROW(program->Run());
    EXPECT_EQ(Global(*program, "R").toInt(), scripting::mrOk);
}

TEST_F(PlatformWidgetsTest, ARaisingHandlerIsReportedAndTheNextClickStillWorks)
{
    // The handler counts each click before it raises EConvertError.
    auto program = Compile(QStringLiteral(R"(
type
  THandlers = class
    procedure Click(Sender: TObject);
  end;
var H: THandlers; B: TButton; Clicks: Integer;
procedure THandlers.Click(Sender: TObject);
begin
  Clicks := Clicks + 1;
  raise EConvertError.Create('handler failed');
end;
begin
  H := THandlers.Create;
  B := TButton.Create(Form); B.Parent := Form; B.Caption := 'Go'; B.OnClick := H.Click;
end.)"));
    ASSERT_NO_THROW(program->Run());
    // The exception must not reach C++: it is shown as a message, and the next click runs the
    // handler again, so Clicks ends at 2.
    ASSERT_NO_THROW(Button(QStringLiteral("Go"))->click());
    EXPECT_TRUE(MessageShown(QStringLiteral("handler failed")));
    ASSERT_NO_THROW(Button(QStringLiteral("Go"))->click());
    EXPECT_EQ(Global(*program, "Clicks").toInt(), 2);
}

TEST_F(PlatformWidgetsTest, HandlersOfAProgramThatIsGoneAreDropped)
{
    const QString source = QStringLiteral(R"(
type
  THandlers = class
    procedure Click(Sender: TObject);
  end;
var H: THandlers; B: TButton;
procedure THandlers.Click(Sender: TObject);
begin
  TButton(Sender).Caption := 'clicked';
end;
begin
  H := THandlers.Create;
  B := TButton.Create(Form); B.Parent := Form; B.Caption := 'Go'; B.OnClick := H.Click;
end.)");
    // The handler is cut off in two ways: by destroying the program, and by compiling new code
    // into it; in both cases a click must do nothing and report nothing.
    for (const bool destroy : {true, false}) {
        auto program = Compile(source);
        ASSERT_NO_THROW(program->Run());
        // last() picks the button made in this pass, because the first pass's button stays on the
        // form.
        QPushButton* button = form->findChildren<QPushButton*>().last();
        if (destroy)
            program.reset();
        else
            program->Compile(QStringLiteral("begin end.")); // the handler's code is replaced
        ASSERT_NO_THROW(button->click());
        EXPECT_EQ(button->text(), QStringLiteral("Go"));
        EXPECT_TRUE(rtl::ModalSeam::History().isEmpty());
    }
}

TEST_F(PlatformWidgetsTest, AFreedWidgetRaisesAScriptError)
{
    // Free takes the edit out of ControlCount at once; TcxGrid.Create and writing to the freed
    // edit both raise script exceptions, and their messages are caught into globals.
    auto program = Compile(QStringLiteral(R"(
var E: TEdit; Msg, Again: string;
begin
  E := TEdit.Create(Form);
  E.Parent := Form;
  E.Free;
  if Form.ControlCount <> 0 then raise Exception.Create('a freed control is still listed');
  try
    TcxGrid.Create(Form);
  except
    on X: Exception do Again := X.Message;
  end;
  try
    E.Text := 'x';
  except
    on X: Exception do Msg := X.Message;
  end;
end.)"));
    ASSERT_NO_THROW(program->Run());
    EXPECT_TRUE(Global(*program, "Msg").contains(QStringLiteral("freed")))
        << Global(*program, "Msg").toStdString();
    // A class no plain widget stands for is not made as one.
    EXPECT_EQ(Global(*program, "Again"), QStringLiteral("TcxGrid.Create is not available in this client"));
    // The freed edit was deleted later through deleteLater, so deferred deletes are delivered
    // before the form is checked for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->findChild<QLineEdit*>(), nullptr);

    // A widget deleted by the host behind the script's back.
    auto* label = new QLabel(form);
    // The host deletes the label that Held still refers to; using it through Call throws
    // rtl::Exception out to C++, whereas event handlers report their errors instead.
    auto second = std::make_unique<pascal::Program>(reg);
    second->AddVariable(
        QStringLiteral("L: TLabel;"), [this, label] { return scripting::WrapObject(reg, label); },
        [](const Value&) {});
    ASSERT_TRUE(
        second->Compile(QStringLiteral("var Held: TLabel; procedure Touch; begin Held.Caption := 'x'; end; "
                                       "begin Held := L; end.")));
    ASSERT_NO_THROW(second->Run());
    delete label;
    EXPECT_THROW(second->Call(QStringLiteral("Touch")), rtl::Exception);
}

TEST_F(PlatformWidgetsTest, ActionsRunTheirScriptHandlers)
{
    // The list owns a single TAction, which the script reaches as List.Actions[0].
    TActionList list;
    auto* action = new TAction(&list);
    list.Add(action);
    auto program = std::make_unique<pascal::Program>(reg);
    program->AddVariable(
        QStringLiteral("List: TActionList;"), [this, &list] { return scripting::WrapObject(reg, &list); },
        [](const Value&) {});
    ASSERT_TRUE(program->Compile(QStringLiteral(R"(
type
  THandlers = class
    procedure Run(Sender: TObject);
    procedure Check(Sender: TObject);
  end;
var H: THandlers; A: TAction; Runs: Integer; Caption: string;
procedure THandlers.Run(Sender: TObject);
begin
  Runs := Runs + 1;
  Caption := TAction(Sender).Caption;
end;
procedure THandlers.Check(Sender: TObject);
begin
  TAction(Sender).Enabled := Runs < 2;
end;
begin
  H := THandlers.Create;
  if List.ActionCount <> 1 then raise Exception.Create('count');
  A := TAction(List.Actions[0]);
  A.Caption := 'Save';
  A.Hint := 'Saves it';
  A.Tag := 7;
  A.ShortCut := $4053;
  A.OnExecute := H.Run;
  A.OnUpdate := H.Check;
  A.Execute;
end.)")))
        << program->ErrorText().toStdString();
    // A.Execute runs OnExecute once during Run; $4053 becomes Ctrl+S, and Hint becomes the tool
    // tip.
    ASSERT_NO_THROW(program->Run());
    EXPECT_EQ(Global(*program, "Runs").toInt(), 1);
    EXPECT_EQ(Global(*program, "Caption"), QStringLiteral("Save"));
    EXPECT_EQ(action->toolTip(), QStringLiteral("Saves it"));
    EXPECT_EQ(action->Tag(), 7);
    EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    // Triggering from C++ runs the script handler again, so Runs is 2; Update then runs OnUpdate,
    // and since Runs < 2 is now false, it disables the action.
    action->trigger();
    EXPECT_EQ(Global(*program, "Runs").toInt(), 2);
    EXPECT_TRUE(action->Update());
    EXPECT_FALSE(action->isEnabled());
}

TEST(ScriptShortCuts, TheClassLibraryCodesMapToQtKeys)
{
    // Traced from the table: 0x6031 = 0x2000 (Shift) + 0x4000 (Ctrl) + 0x31 for '1', and 0x8000 |
    // 0x0D is Alt+Return; each code must map to its keys and back again.
    const struct
    {
        int shortCut;
        const char* keys;
    } cases[] = {
        {0x4053, "Ctrl+S"},       {0x74, "F5"},  {0x202E, "Shift+Del"}, {0x8000 | 0x0D, "Alt+Return"},
        {0x6031, "Shift+Ctrl+1"}, {0x1B, "Esc"}, {0x7B, "F12"},
    };
    for (const auto& c : cases) {
        const QKeySequence key(QString::fromLatin1(c.keys));
        EXPECT_EQ(scripting::ShortCutToKeySequence(c.shortCut), key) << c.keys;
        EXPECT_EQ(scripting::KeySequenceToShortCut(key), c.shortCut) << c.keys;
    }
    // 0 maps to an empty sequence, and a code outside the mapped keys raises rtl::Exception.
    EXPECT_TRUE(scripting::ShortCutToKeySequence(0).isEmpty());
    EXPECT_THROW(scripting::ShortCutToKeySequence(0xFF), rtl::Exception);
}

TEST_F(PlatformWidgetsTest, ObjectsArriveAsTheirScriptClass)
{
    QWidget parent;
    TActionList list;
    // Each object must be wrapped as the script class shown: TcxButton keeps its own class, a
    // plain QWidget becomes TWinControl, and a QAction that is not a TAction becomes
    // TCustomAction.
    const struct
    {
        QObject* object;
        const char* scriptClass;
    } cases[] = {
        {new QLineEdit(&parent), "TEdit"},
        {new QLabel(&parent), "TLabel"},
        {new QPushButton(&parent), "TButton"},
        {new TcxButton(&parent), "TcxButton"},
        {new TcxCheckBox(&parent), "TcxCheckBox"},
        {new TcxMaskEdit(&parent), "TcxMaskEdit"},
        {new scripting::TScriptImage(&parent), "TImage"},
        {new QWidget(&parent), "TWinControl"},
        {new TAction(&list), "TAction"},
        {new QAction(&list), "TCustomAction"},
        {&list, "TActionList"},
    };
    for (const auto& c : cases) {
        const Value v = scripting::WrapObject(reg, c.object);
        ASSERT_EQ(v.kind, pascal::ValueKind::Host);
        EXPECT_EQ(v.Host()->cls->name, QLatin1String(c.scriptClass)) << c.scriptClass;
    }
    // The class WrapAs chose sticks to the object.
    auto* window = new QWidget(&parent);
    EXPECT_EQ(scripting::WrapObject(reg, window).Host()->cls->name, QStringLiteral("TWinControl"));
    scripting::WrapAs(reg, window, QStringLiteral("TForm"));
    EXPECT_EQ(scripting::WrapObject(reg, window).Host()->cls->name, QStringLiteral("TForm"));
}

TEST_F(PlatformWidgetsTest, ControlsFollowBoundsAlignFontAndColour)
{
    // Top takes a 30-pixel strip and Client fills the rest, so Client's width is the form's 320;
    // after Top is hidden, Client covers the whole form.
    auto program = Compile(QStringLiteral(R"(
var Top, Client: TLabel; R: TRect; W, Size: Integer; Bold, Shown: Boolean;
begin
  Top := TLabel.Create(Form); Top.Parent := Form; Top.Height := 30; Top.Align := alTop;
  Client := TLabel.Create(Form); Client.Parent := Form; Client.Align := alClient;
  Client.Font.Size := 14;
  Client.Font.Style := [fsBold];
  Client.Color := clRed;
  Client.Caption := 'body';
  R := Client.BoundsRect;
  W := R.Right - R.Left;
  Size := Client.Font.Size;
  Bold := fsBold in Client.Font.Style;
  Top.Visible := False;
  Shown := Client.Visible;
end.)"));
    ASSERT_NO_THROW(program->Run());
    const QList<QLabel*> labels = form->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    // The second label found is Client, the one made second.
    QLabel* client = labels[1];
    EXPECT_EQ(Global(*program, "W").toInt(), 320);
    EXPECT_EQ(Global(*program, "Size").toInt(), 14);
    EXPECT_EQ(Global(*program, "Bold"), QStringLiteral("true"));
    EXPECT_EQ(Global(*program, "Shown"), QStringLiteral("true"));
    EXPECT_EQ(client->font().pointSize(), 14);
    EXPECT_TRUE(client->font().bold());
    EXPECT_EQ(client->palette().color(client->backgroundRole()), QColor(Qt::red));
    // The top strip was hidden: the client control takes the whole form now.
    EXPECT_EQ(client->geometry(), QRect(0, 0, 320, 200));
    form->show(); // a hidden window gets its resize event only when shown
    form->resize(400, 300);
    EXPECT_EQ(client->geometry(), QRect(0, 0, 400, 300));
}

TEST_F(PlatformWidgetsTest, PicturesLoadSaveAndShowInAnImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto program = std::make_unique<pascal::Program>(reg);
    const QString file = dir.filePath(QStringLiteral("pic.png"));
    // A 12×5 bitmap is saved to the temporary file and loaded back into a picture; loading a
    // missing file raises EFOpenError, and freeing the image's own Picture raises an exception
    // whose message only has to be non-empty.
    ASSERT_TRUE(program->Compile(QStringLiteral(R"(
var B: TBitmap; P: TPicture; I: TImage; W, H: Integer; Msg, FreeMsg: string;
begin
  B := TBitmap.Create;
  B.Width := 12;
  B.Height := 5;
  B.SaveToFile('%1');
  P := TPicture.Create;
  P.LoadFromFile('%1');
  I := TImage.Create(nil);
  I.Picture.Assign(P);
  W := I.Picture.Width;
  H := I.Picture.Height;
  try
    P.LoadFromFile('%1.missing');
  except
    on E: Exception do Msg := E.ClassName;
  end;
  try
    I.Picture.Free;
  except
    on E: Exception do FreeMsg := E.Message;
  end;
  B.Free;
  P.Free;
  I.Free;
end.)")
                                     .arg(file)))
        << program->ErrorText().toStdString();
    ASSERT_NO_THROW(program->Run());
    EXPECT_EQ(Global(*program, "W").toInt(), 12);
    EXPECT_EQ(Global(*program, "H").toInt(), 5);
    EXPECT_EQ(Global(*program, "Msg"), QStringLiteral("EFOpenError"));
    EXPECT_FALSE(Global(*program, "FreeMsg").isEmpty());
    // The saved file is a real image of the bitmap's size.
    EXPECT_EQ(QImage(file).size(), QSize(12, 5));
}

TEST_F(PlatformWidgetsTest, MenuItemsAddedByAScriptRunTheirAction)
{
    QMenu menu;
    TAction action;
    int runs = 0;
    // The action's handler is a C++ lambda, so the trigger below shows that the menu item runs the
    // action's own code.
    action.OnExecute = [&runs](QObject*) { ++runs; };
    action.setText(QStringLiteral("Print"));
    auto program = std::make_unique<pascal::Program>(reg);
    program->AddVariable(
        QStringLiteral("Menu: TPopupMenu;"), [this, &menu] { return scripting::WrapObject(reg, &menu); },
        [](const Value&) {});
    program->AddVariable(
        QStringLiteral("Act: TAction;"), [this, &action] { return scripting::WrapObject(reg, &action); },
        [](const Value&) {});
    // Item takes its caption 'Print' from the action; Sub gets a child item and so becomes a
    // submenu, which leaves two top-level items.
    ASSERT_TRUE(program->Compile(QStringLiteral(R"(
var Item, Sub: TMenuItem; Count: Integer; Caption: string;
begin
  Item := TMenuItem.Create(Menu);
  Item.Action := Act;
  Menu.Items.Add(Item);
  Sub := TMenuItem.Create(Menu);
  Sub.Caption := 'More';
  Menu.Items.Add(Sub);
  Sub.Add(TMenuItem.Create(Menu));
  Count := Menu.Items.Count;
  Caption := Menu.Items[0].Caption;
end.)")))
        << program->ErrorText().toStdString();
    ASSERT_NO_THROW(program->Run());
    EXPECT_EQ(Global(*program, "Count").toInt(), 2);
    EXPECT_EQ(Global(*program, "Caption"), QStringLiteral("Print"));
    ASSERT_EQ(menu.actions().size(), 2);
    ASSERT_TRUE(menu.actions()[1]->menu());
    EXPECT_EQ(menu.actions()[1]->menu()->actions().size(), 1);
    // Disabling the action disables its menu item too.
    action.setEnabled(false); // the item follows its action
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
    action.setEnabled(true);
    menu.actions()[0]->trigger();
    EXPECT_EQ(runs, 1);
}

TEST_F(PlatformWidgetsTest, SuiteObjectsOfferTheirEditorAndLayoutMembers)
{
    QWidget host;
    auto* check = new TcxCheckBox(&host);
    auto* mask = new TcxMaskEdit(&host);
    // The layout item starts with the caption 'Name' and is visible, which the script reads before
    // it changes both.
    TdxLayoutControl layout(&host);
    TdxLayoutItem* item = layout.CreateItem(nullptr, QStringLiteral("Name"));
    auto program = std::make_unique<pascal::Program>(reg);
    const struct
    {
        const char* declaration;
        QObject* object;
    } vars[] = {
        {"Check: TcxCheckBox;", check}, {"Mask: TcxCustomEdit;", mask}, {"Item: TdxLayoutItem;", item}};
    for (const auto& v : vars) {
        QObject* o = v.object;
        program->AddVariable(
            QLatin1String(v.declaration), [this, o] { return scripting::WrapObject(reg, o); },
            [](const Value&) {});
    }
    // The suite controls are driven only through their script members: the check box's caption,
    // state and OnClick, the mask edit's EditValue, and the item's caption, visibility and
    // control.
    ASSERT_TRUE(program->Compile(QStringLiteral(R"(
type
  THandlers = class
    procedure Toggle(Sender: TObject);
  end;
var H: THandlers; Toggles: Integer; Caption: string; WasVisible: Boolean;
procedure THandlers.Toggle(Sender: TObject);
begin
  Toggles := Toggles + 1;
end;
begin
  H := THandlers.Create;
  Check.Caption := 'Urgent';
  Check.Checked := True;
  Check.OnClick := H.Toggle;
  Mask.EditValue := 'abc';
  Caption := Item.Caption + ':' + Mask.Text;
  WasVisible := Item.Visible;
  Item.Caption := 'Patient';
  Item.Visible := False;
  Item.Control := Mask;
end.)")))
        << program->ErrorText().toStdString();
    ASSERT_NO_THROW(program->Run());
    EXPECT_EQ(check->text(), QStringLiteral("Urgent"));
    EXPECT_TRUE(check->isChecked());
    // A click from C++ reaches the script handler assigned in Check.OnClick.
    check->click();
    EXPECT_EQ(Global(*program, "Toggles").toInt(), 1);
    EXPECT_EQ(mask->text(), QStringLiteral("abc"));
    EXPECT_EQ(Global(*program, "Caption"), QStringLiteral("Name:abc"));
    EXPECT_EQ(Global(*program, "WasVisible"), QStringLiteral("true"));
    EXPECT_EQ(item->Caption(), QStringLiteral("Patient"));
    EXPECT_FALSE(item->Visible());
    EXPECT_EQ(item->Control(), mask);
}

TEST_F(PlatformWidgetsTest, NotifyEventsForBuildersFollowTheirProgram)
{
    auto program = std::make_unique<pascal::Program>(reg);
    ASSERT_TRUE(program->Compile(QStringLiteral(R"(
type
  THandlers = class
    procedure Run(Sender: TObject);
  end;
var H: THandlers; Runs: Integer; Handler: TNotifyEvent;
procedure THandlers.Run(Sender: TObject);
begin
  Runs := Runs + 1;
  if Runs = 2 then raise Exception.Create('second run failed');
end;
begin
  H := THandlers.Create;
  Handler := H.Run;
end.)")));
    ASSERT_NO_THROW(program->Run());
    // ScriptNotifyEvent turns the script method value into a C++ callable that runs it in this
    // program.
    const auto event =
        scripting::ScriptNotifyEvent(*program, program->GlobalValue(QStringLiteral("Handler")));
    ASSERT_TRUE(event);
    QObject sender;
    event(&sender);
    EXPECT_EQ(Global(*program, "Runs").toInt(), 1);
    // The handler raises on its second run; the callable reports this as a message and does not
    // throw.
    EXPECT_NO_THROW(event(&sender)); // the handler's exception is reported, not thrown
    EXPECT_TRUE(MessageShown(QStringLiteral("second run failed")));
    // After Reset, calling the callable neither throws nor reports, and a nil method gives an
    // empty callable.
    program->Reset();
    rtl::ModalSeam::ClearHistory();
    EXPECT_NO_THROW(event(&sender));
    EXPECT_TRUE(rtl::ModalSeam::History().isEmpty());
    EXPECT_FALSE(scripting::ScriptNotifyEvent(*program, scripting::NilMethod()));
}

} // namespace
