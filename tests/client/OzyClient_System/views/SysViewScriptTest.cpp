// The script editor and the system operations against the reference server in process, with
// the client's units up to the organizer, on both databases: compiling saves first (a failing
// script stays stored and "编译通过." is not written), a non-administrator holding "10" gets the
// server's refusal with the row kept in edit, the editors share one colour scheme with a lexer
// each, and the editor's look.

#include "tests/client/support/OrganizerUnits.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_System/SystemData.h"
#include "client/OzyClient_System/views/DBCodeEdit.h"
#include "client/OzyClient_System/views/PascalHighlighter.h"
#include "client/OzyClient_System/views/SysViewScript.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_DAModel/DataService.h"

#include "core/Database.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ui/ModalSeam.h"

#include "client/OzyClient_System/views/Qsci.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// SetUp builds an app core in a temporary tree and starts the client units up to the organizer,
// connected to the in-process server, then clears the modal seam's queue and history. TearDown
// undoes this in reverse.
class SysViewScript : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_core = std::make_unique<TAppCore>(MakeAppTree(m_app) + QStringLiteral("bin/ozy"));
        // The lambda links the client connection to the in-process local server while the units
        // start.
        StartUnitsUpToOrganizer([this] { OzyConnection->ConnectLocalServer(&m_server->LocalServer()); });
        // Set only after startup returns, so TearDown stops units only if they were started.
        m_started = true;
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        rtl::ModalSeam::ClearPending();
        // Views are destroyed before the units and core they were created under.
        m_views.clear();
        if (m_started) {
            StopUnitsUpToOrganizer();
            m_core.reset();
        }
        ServerFixture::TearDown();
    }
    void Login(const QString& user)
    {
        // Clearing the log after login lets Passed() see only messages from the test's own
        // actions.
        ASSERT_TRUE(OzyUser->DoLogin(user, DemoPassword));
        m_core->Logger()->LogList().Clear();
    }
    TSysViewScript* NewView()
    {
        m_views.emplace_back(CreateView<TSysViewScript>(nullptr));
        return m_views.back().get();
    }
    QString Stored(const QString& id)
    {
        QSqlQuery q = m_server->GetDatabase().Exec(
            QStringLiteral("SELECT Content FROM Sys_Script WHERE ScriptID = ?"), {id});
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    bool Passed() const
    {
        // True as soon as any log line contains the compile-success text.
        for (const QString& line : m_core->Logger()->LogList().ToStringList())
            if (line.contains(QStringLiteral("编译通过.")))
                return true;
        return false;
    }
    // A new script row typed into the editor, not yet saved.
    static void TypeNewScript(TSysViewScript* view, const QString& id, const QString& text)
    {
        TSysDataScript* data = view->ScriptData();
        data->Table()->Append();
        data->SetAsString(QStringLiteral("ScriptID"), id);
        data->SetAsString(QStringLiteral("ScriptName"), QStringLiteral("脚本") + id);
        // Setting the editor text is the only step that writes the Script field; the test checks
        // this right after.
        view->Editor()->setText(text);
    }

    QTemporaryDir m_app;
    std::unique_ptr<TAppCore> m_core;
    bool m_started = false;
    std::vector<std::unique_ptr<TSysViewScript>> m_views;
};

} // namespace

// The bad script is compiled through the method so its exception reaches the test. The good one
// goes through the action. Either way the text is stored first, the row returns to browse, and the
// success line is logged only for the good one.
TEST_P(SysViewScript, CompilingSavesFirstAndOnlyACleanCompilePasses)
{
    Login(DemoUser);
    TSysViewScript* view = NewView();
    struct Case
    {
        const char* ID;
        const char* Text;
        bool Compiles;
    };
    const Case cases[] = {
        {"T_BAD", "begin\n  x := ;\nend.", false},
        {"T_GOOD", "begin\n  Println('ok');\nend.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ID);
        m_core->Logger()->LogList().Clear();
        const QString id = QString::fromLatin1(c.ID);
        TypeNewScript(view, id, QString::fromUtf8(c.Text));
        EXPECT_EQ(view->ScriptData()->AsString(QStringLiteral("Script")), QString::fromUtf8(c.Text))
            << "the editor writes the field as one types";
        if (c.Compiles) {
            view->CompileAction()->Execute();
        } else {
            try {
                view->CompileCurrentScript();
                ADD_FAILURE() << "compiled";
            } catch (const std::exception& e) {
                const QString message = rtl::ExceptionMessage(e);
                EXPECT_TRUE(message.startsWith(QStringLiteral("编译出错"))) << message.toStdString();
            }
        }
        // Saving comes before compiling, so even the failing script is stored.
        EXPECT_EQ(Stored(id), QString::fromUtf8(c.Text)) << "saved before compiling";
        EXPECT_EQ(view->ScriptData()->Table()->State(), da::TDatasetState::dsBrowse);
        EXPECT_EQ(Passed(), c.Compiles);
    }
    // Moving to another script shows its text in the editor.
    ASSERT_TRUE(view->ScriptData()->Locate(QStringLiteral("ScriptID"), QStringLiteral("T_BAD")));
    // Locating the other row replaces the editor text with that row's stored script.
    EXPECT_EQ(view->Editor()->text(), QStringLiteral("begin\n  x := ;\nend."));
}

TEST_P(SysViewScript, AKeeperOfTheSystemCodeSeesTheEditorButTheServerRefusesTheSave)
{
    // gh01 joins the administrators' group: it holds "10" without being an administrator.
    m_server->GetDatabase().Exec(
        QStringLiteral("INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('01', 'gh01')"));
    Login(QStringLiteral("gh01"));
    ASSERT_FALSE(OzyUser->IsAdmin());
    TBaseOperation* op = AppCore->Operations()->SearchOperation(QStringLiteral("sys_script"));
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(OzyUser->HaveAccess(op->Access()));

    TSysViewScript* view = NewView();
    // Uses an existing row so that typing starts an edit, not an insert.
    ASSERT_GT(view->ScriptData()->RecordCount(), 0);
    view->ScriptData()->First();
    const QString id = view->ScriptData()->AsString(QStringLiteral("ScriptID"));
    const QString before = Stored(id);
    view->Editor()->setText(QStringLiteral("begin end."));
    EXPECT_EQ(view->ScriptData()->Table()->State(), da::TDatasetState::dsEdit) << "typing starts the edit";
    try {
        view->CompileCurrentScript();
        ADD_FAILURE() << "saved";
    } catch (const std::exception& e) {
        EXPECT_TRUE(rtl::ExceptionMessage(e).contains(QStringLiteral("Sys_Script")))
            << rtl::ExceptionMessage(e).toStdString();
    }
    EXPECT_EQ(view->ScriptData()->Table()->State(), da::TDatasetState::dsEdit) << "the row stays in edit";
    EXPECT_EQ(view->Editor()->text(), QStringLiteral("begin end.")) << "nothing typed is lost";
    // The server's refusal leaves the stored content as it was before typing.
    EXPECT_EQ(Stored(id), before);
    EXPECT_FALSE(Passed());
}

// Every call returns the same scheme object, but each view gets its own lexer. Each style has the
// listed colour on both lexers, on black paper. The editor's edge, caret line, margins, width and
// compile caption are checked after.
TEST_P(SysViewScript, EditorsShareTheColoursWithALexerEachAndLookAsSet)
{
    Login(DemoUser);
    TSysViewScript* first = NewView();
    TSysViewScript* second = NewView();
    TPascalHighlighter* scheme = GetPascalHighlighter();
    EXPECT_EQ(scheme, GetPascalHighlighter());
    EXPECT_EQ(scheme->objectName(), QStringLiteral("PasSyn"));
    ASSERT_NE(first->Lexer(), nullptr);
    ASSERT_NE(first->Lexer(), second->Lexer()) << "a lexer serves one editor";
    EXPECT_EQ(first->Editor()->lexer(), first->Lexer());
    EXPECT_EQ(second->Editor()->lexer(), second->Lexer());
    const struct
    {
        int Style;
        QColor Color;
    } styles[] = {
        {QsciLexerPascal::Character, Qt::yellow},  {QsciLexerPascal::Comment, Qt::green},
        {QsciLexerPascal::CommentLine, Qt::green}, {QsciLexerPascal::Number, Qt::magenta},
        {QsciLexerPascal::HexNumber, Qt::magenta}, {QsciLexerPascal::Identifier, Qt::white},
        {QsciLexerPascal::Keyword, Qt::cyan},      {QsciLexerPascal::SingleQuotedString, Qt::yellow},
        {QsciLexerPascal::Operator, Qt::cyan},
    };
    for (const auto& s : styles) {
        SCOPED_TRACE(s.Style);
        EXPECT_EQ(first->Lexer()->color(s.Style), s.Color);
        EXPECT_EQ(second->Lexer()->color(s.Style), s.Color);
        EXPECT_EQ(first->Lexer()->paper(s.Style), QColor(Qt::black));
    }

    TDBCodeEdit* editor = first->Editor();
    EXPECT_EQ(editor->edgeColumn(), 80);
    EXPECT_EQ(editor->edgeMode(), QsciScintilla::EdgeLine);
    EXPECT_EQ(editor->edgeColor(), QColor(192, 192, 192));
    EXPECT_TRUE(editor->SendScintilla(QsciScintilla::SCI_GETCARETLINEVISIBLE));
    EXPECT_EQ(editor->SendScintilla(QsciScintilla::SCI_GETCARETLINEBACK), 0x800000L) << "navy, as BGR";
    EXPECT_EQ(editor->marginType(0), QsciScintilla::NumberMargin);
    // Margin 0 shows line numbers; margin 1 has zero width.
    EXPECT_GT(editor->marginWidth(0), 30) << "room for five digits";
    EXPECT_EQ(editor->marginWidth(1), 0) << "no marks for modified lines";
    // The gutter stays readable on the black editor: window-text numbers on a light margin.
    const long numberBack =
        editor->SendScintilla(QsciScintilla::SCI_STYLEGETBACK, QsciScintilla::STYLE_LINENUMBER);
    const long numberFore =
        editor->SendScintilla(QsciScintilla::SCI_STYLEGETFORE, QsciScintilla::STYLE_LINENUMBER);
    // The number margin's background must be neither black nor the same as its text colour.
    EXPECT_NE(numberBack, 0L) << "not black";
    EXPECT_NE(numberBack, numberFore);
    EXPECT_EQ(editor->width(), 800);
    const TAction* compile = first->CompileAction();
    ASSERT_NE(compile, nullptr);
    EXPECT_EQ(compile->text(), QStringLiteral("编译"));
}

// Both operations are in the system category with flag NoTree. sys_report has an empty image name,
// and the access codes differ in length, "10" against "101030".
TEST_P(SysViewScript, SystemOperationsAreRegisteredAsSet)
{
    struct Case
    {
        const char* ID;
        const char* Caption;
        const char* Image;
        const char* Access;
        const char* Order;
    };
    const Case cases[] = {
        {"sys_script", "脚本维护", "script", "10", "C50"},
        {"sys_report", "打印设置", "", "101030", "C51"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ID);
        TBaseOperation* op = AppCore->Operations()->SearchOperation(QString::fromLatin1(c.ID));
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->Category().toStdString(), "系统");
        EXPECT_EQ(op->Caption().toStdString(), c.Caption);
        EXPECT_EQ(op->ImageName().toStdString(), c.Image);
        EXPECT_EQ(op->Access().toStdString(), c.Access);
        EXPECT_EQ(op->Order().toStdString(), c.Order);
        EXPECT_EQ(op->Flag(), iOperationFlag_NoTree);
    }
}

// Every test runs on both databases, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, SysViewScript, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
