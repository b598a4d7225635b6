#include "tests/framework/App_Dev_Main/DevMainFixture.h"

#include <QSplitterHandle>
#include <QTabBar>

#include <tuple>

namespace {

class DevSidesTest : public DevMainFixture
{
protected:
    void TearDown() override
    {
        delete m_form.data(); // frees the forms still docked in it
        for (const QPointer<QWidget>& form : m_forms)
            delete form.data();
        DevMainFixture::TearDown();
    }
    // Whether the panel, its splitter and its page tabs show, in that order.
    std::tuple<bool, bool, bool> Shown(TMainSide side) const
    {
        return {m_form->SidePanel(side)->isVisible(), m_form->SideSplitter(side)->isVisible(),
                m_form->SidePage(side)->tabBar()->isVisible()};
    }
    QWidget* Form(const QString& caption)
    {
        auto* form = new QWidget;
        form->setWindowTitle(caption);
        m_forms.append(form);
        return form;
    }
    QList<QPointer<QWidget>> m_forms;
};

} // namespace

TEST_F(DevSidesTest, APanelShowsWhileItHasForms)
{
    MakeShown();
    using S = std::tuple<bool, bool, bool>;
    for (TMainSide side : {msLeft, msRight, msBottom})
        EXPECT_EQ(Shown(side), S(false, false, false)) << side;

    QWidget* tree = Form(QStringLiteral("功能"));
    m_form->AddSideForm(msLeft, tree);
    EXPECT_EQ(Shown(msLeft), S(true, true, false)); // one form: no tabs
    EXPECT_EQ(Shown(msRight), S(false, false, false));
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(m_form->SidePage(msLeft)->tabText(0), QStringLiteral("功能"));

    QWidget* notes = Form(QStringLiteral("备注"));
    m_form->AddSideForm(msLeft, notes);
    EXPECT_EQ(Shown(msLeft), S(true, true, true)); // two forms: tabs
    m_form->AddSideForm(msLeft, notes);            // already there: no second page
    EXPECT_EQ(m_form->SidePage(msLeft)->count(), 2);

    // Moving a form to another side takes it out of its old page.
    m_form->AddSideForm(msBottom, notes);
    EXPECT_EQ(m_form->SidePage(msLeft)->count(), 1);
    EXPECT_EQ(Shown(msLeft), S(true, true, false));
    EXPECT_EQ(Shown(msBottom), S(true, true, false));

    m_form->RemoveSideForm(notes);
    m_form->RemoveSideForm(tree);
    for (TMainSide side : {msLeft, msRight, msBottom})
        EXPECT_EQ(Shown(side), S(false, false, false)) << side;
    EXPECT_EQ(tree->parent(), nullptr); // the form lives on, out of the window
    EXPECT_FALSE(tree->isVisible());
    m_form->RemoveSideForm(tree); // not docked: nothing happens
}

TEST_F(DevSidesTest, SideFormsDockAtTheStatesTheirOwnersWatch)
{
    // An observer of asBeginning sees the whole window, and one of asEnding can still
    // take its form out before the window goes.
    QWidget* tree = Form(QStringLiteral("功能"));
    QPointer<QWidget> guard = tree;
    TObserver dock([tree](QObject*) {
        if (AppCore->State() == asBeginning)
            AppCore->MainView()->AddSideForm(msLeft, tree);
        else if (AppCore->State() == asEnding)
            AppCore->MainView()->RemoveSideForm(tree);
    });
    AppCore->StateSubject()->Attach(&dock);
    Make();
    EXPECT_EQ(m_form->SidePage(msLeft)->count(), 1);
    m_form->show();
    EXPECT_TRUE(tree->isVisible());
    delete m_form.data();
    EXPECT_FALSE(guard.isNull());
}

TEST_F(DevSidesTest, SideSizesAreWrittenAndReadBack)
{
    WriteIni("[Application]\nLeftSide=240\nRightSide=-7\nBottomSide=150\nHideTabs=1\n");
    m_core->IniFile()->Reload();
    Make()->resize(780, 560);
    m_form->show();
    EXPECT_EQ(m_form->SideSize(msLeft), 240);
    EXPECT_EQ(m_form->SideSize(msRight), 185); // a negative width keeps the default
    EXPECT_EQ(m_form->SideSize(msBottom), 150);
    EXPECT_TRUE(m_form->HideTabs());

    m_form->AddSideForm(msLeft, Form(QStringLiteral("功能")));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_form->SidePanel(msLeft)->width(), 240);

    m_form->close();
    rtl::TIniFile* ini = m_core->IniFile();
    EXPECT_EQ(ini->ReadInteger("Application", "LeftSide", 0), 240);
    EXPECT_EQ(ini->ReadInteger("Application", "RightSide", 0), 185);
    EXPECT_EQ(ini->ReadInteger("Application", "BottomSide", 0), 150);
    EXPECT_TRUE(ini->ReadBool("Application", "HideTabs", false));
    EXPECT_EQ(ini->ReadInteger("Application", "Width", 0), 780);
}

TEST_F(DevSidesTest, SavingSettingsNeverRaises)
{
    MakeShown();
    // A settings file that cannot be written: the folder is gone.
    m_dir.remove();
    EXPECT_NO_THROW(m_form->close());
    EXPECT_EQ(AppCore->State(), asAskQuit);
}
