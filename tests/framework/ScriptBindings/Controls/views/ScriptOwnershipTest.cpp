// What a script may free among the visual objects: the application's windows, controls, menus
// and actions refuse with a script error naming the class and stay as they were; what the
// script made frees, also after such a refusal.
#include "framework/App_Common/Action.h"
#include "framework/ScriptBindings/Controls/views/PlatformWidgets.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using pascal::Value;

// A main window with a main menu and a view holding a button and the view's actions.
class ScriptOwnershipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scripting::RegisterPlatformWidgets(reg);
        // Resolve must succeed before any Program is compiled against reg; on failure the first
        // error message is printed and the test stops here.
        ASSERT_TRUE(reg.Resolve()) << reg.Errors().front().message.toStdString();
        // The main window owns the menu bar and the view, the view owns the button and the action
        // list, and the action list owns the action and also lists it through Add, so deleting
        // main in TearDown destroys the whole tree.
        main = new QWidget(nullptr, Qt::Window);
        menuBar = new QMenuBar(main);
        fileMenu = menuBar->addMenu(QStringLiteral("File"));
        openItem = fileMenu->addAction(QStringLiteral("Open"));
        view = new QWidget(main);
        button = new QPushButton(QStringLiteral("Save"), view);
        actions = new TActionList(view);
        action = new TAction(actions);
        actions->Add(action);
        // Showing the top-level window is what makes the children report isVisible, which
        // ExpectApplicationIntact checks.
        main->show();
    }
    void TearDown() override
    {
        // Deleting through the QPointer is harmless if main is already gone, and every other field
        // turns null as its parent destroys it; Flush then runs any deferred deletions a script
        // queued, so none outlive the test.
        delete main.data();
        Flush();
    }

    // Objects freed with deleteLater die only when their DeferredDelete event is delivered, so
    // tests flush before checking survivors, or a late deletion would go unnoticed.
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<pascal::Program> Compile(const QString& source)
    {
        auto program = std::make_unique<pascal::Program>(reg);
        // Each global is read through a getter that wraps the object anew on every read; the
        // QPointer makes it pass a null pointer rather than a dangling one once the object is
        // gone, and the empty setter ignores assignments to the name.
        auto give = [&](const char* declaration, QObject* object) {
            QPointer<QObject> o = object;
            program->AddVariable(
                QLatin1String(declaration), [this, o] { return scripting::WrapObject(reg, o.data()); },
                [](const Value&) {});
        };
        give("Main: TWinControl;", main);
        give("MainMenu: TMainMenu;", menuBar);
        give("View: TWinControl;", view);
        give("Btn: TButton;", button);
        give("ViewActions: TActionList;", actions);
        give("Act: TAction;", action);
        // EXPECT rather than ASSERT because the function returns a value; a failed compile logs
        // the error text and still hands back the program.
        EXPECT_TRUE(program->Compile(source)) << program->ErrorText().toStdString();
        return program;
    }

    // The application as SetUp made it: every object alive, in place and shown.
    void ExpectApplicationIntact() const
    {
        // Any freed object has turned its QPointer null, so this one check catches a deletion that
        // happened despite the refusal.
        ASSERT_TRUE(main && menuBar && fileMenu && openItem && view && button && actions && action);
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->parentWidget(), view.data());
        EXPECT_EQ(view->parentWidget(), main.data());
        // Exact lists catch an item or menu that a script detached without deleting it.
        EXPECT_EQ(menuBar->actions(), QList<QAction*>{fileMenu->menuAction()});
        EXPECT_EQ(fileMenu->actions(), QList<QAction*>{openItem.data()});
        EXPECT_EQ(actions->Count(), 1);
    }

    pascal::Registry reg;
    QPointer<QWidget> main;
    QPointer<QMenuBar> menuBar;
    QPointer<QMenu> fileMenu;
    QPointer<QAction> openItem;
    QPointer<QWidget> view;
    QPointer<QPushButton> button;
    QPointer<TActionList> actions;
    QPointer<TAction> action;
};

TEST_F(ScriptOwnershipTest, TheApplicationsObjectsRefuseToBeFreed)
{
    // Each case reaches an application object by a different path (parent, index, variable with
    // FreeAndNil, menu items, action list), and className is the script class named in the
    // refusal, e.g. Btn.Parent is the view, bound as TWinControl.
    const struct
    {
        const char* statement;
        const char* className;
    } cases[] = {
        {"Btn.Parent.Free", "TWinControl"},
        {"View.Controls[0].Free", "TButton"},
        {"X := Btn; FreeAndNil(X)", "TButton"},
        {"Btn.Free", "TButton"},
        {"Main.Free", "TWinControl"},
        {"MainMenu.Free", "TMainMenu"},
        {"MainMenu.Items.Free", "TMenuItem"},
        {"MainMenu.Items[0].Free", "TMenuItem"},
        {"MainMenu.Items[0].Items[0].Free", "TMenuItem"},
        {"Act.Free", "TAction"},
        {"ViewActions.Actions[0].Free", "TAction"},
        {"ViewActions.Free", "TActionList"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        // The statement runs inside try/except so the refusal is caught in the script and its
        // class and message land in the globals Cls and Msg; X is typed TControl so FreeAndNil can
        // take the button.
        auto program = Compile(
            QStringLiteral("var X: TControl; Msg, Cls: string; begin try %1; except on E: Exception do "
                           "begin Msg := E.Message; Cls := E.ClassName; end; end; end.")
                .arg(QLatin1String(c.statement)));
        // Since the script catches the error itself, Run must return normally.
        ASSERT_NO_THROW(program->Run());
        EXPECT_EQ(pascal::ToVariant(program->GlobalValue(QStringLiteral("Cls"))).toString(),
                  QStringLiteral("EInvalidOperation"));
        EXPECT_EQ(pascal::ToVariant(program->GlobalValue(QStringLiteral("Msg"))).toString(),
                  QStringLiteral("%1.Destroy: the object belongs to the application and cannot be freed by a "
                                 "script")
                      .arg(QLatin1String(c.className)));
        // Flush before checking, so a deletion queued alongside the error would still be caught.
        Flush();
        ExpectApplicationIntact();
    }
}

TEST_F(ScriptOwnershipTest, WhatTheScriptMadeFrees)
{
    // Each object is made with an application owner (View, MainMenu, ViewActions) or with nil and
    // freed at once; Before and After compare ControlCount to show that freeing B takes it off
    // View immediately, not only after a flush.
    auto program = Compile(QStringLiteral(R"(
var B: TButton; Item: TMenuItem; A: TAction; L: TActionList; Before, After: Integer;
begin
  Before := View.ControlCount;
  B := TButton.Create(View);
  B.Parent := View;
  B.Free;
  After := View.ControlCount;
  Item := TMenuItem.Create(MainMenu);
  MainMenu.Items.Add(Item);
  Item.Free;
  A := TAction.Create(ViewActions);
  A.Free;
  L := TActionList.Create(nil);
  L.Free;
end.)"));
    ASSERT_NO_THROW(program->Run());
    EXPECT_EQ(pascal::ToVariant(program->GlobalValue(QStringLiteral("After"))).toInt(),
              pascal::ToVariant(program->GlobalValue(QStringLiteral("Before"))).toInt());
    Flush();
    // Only the original button and action remain as children, so the script-made ones were
    // destroyed, not merely detached.
    EXPECT_EQ(view->findChildren<QPushButton*>(), QList<QPushButton*>{button.data()});
    EXPECT_EQ(actions->findChildren<TAction*>(), QList<TAction*>{action.data()});
    ExpectApplicationIntact();
}

TEST_F(ScriptOwnershipTest, AScriptStoppedByARefusalStillFreesItsOwnObjects)
{
    const int windows = int(QApplication::topLevelWidgets().size());
    // The refusal is not caught here, so it must leave Run as an exception, while the finally
    // block still frees the form and, with it, the button it owns.
    auto program = Compile(QStringLiteral(R"(
var F: TForm; B: TButton;
begin
  F := TForm.Create(nil);
  try
    B := TButton.Create(F);
    B.Parent := F;
    View.Controls[0].Free;
  finally
    F.Free;
  end;
end.)"));
    try {
        program->Run();
        ADD_FAILURE() << "the refusal did not stop the script";
    } catch (const std::exception& e) {
        // The exception text must name TButton.Destroy, the class reached through
        // View.Controls[0].
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("TButton.Destroy")), -1) << e.what();
    }
    Flush();
    // Matching the count taken before the run shows that the form made in the script left no
    // top-level widget behind.
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windows);
    ExpectApplicationIntact();
}

} // namespace
