// The diagnosis and operation catalogues in a grid view against the reference server: every
// change typed into the view's filter edit sends the edit's text as "FilterText" in exactly one
// request and the grid shows the server's answer; a text shorter than the table's
// "FilterMinLen" sends nothing, and clearing the edit always lists the first rows again.

#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "client/OzyClient_Base/core/BaseICD.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAView/views/DataViewControls.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/widgets/tableview/GridDataController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// The service name under which every catalogue in these tests is created.
const QString Dict = QStringLiteral("OzyService_Dict");

// The requests a data object sends for rows, each as the "FilterText" it carried.
class RecordingAdapter : public da::TDARemoteDataAdapter
{
public:
    // Assign copies the data object's own adapter settings, so requests go to the same service
    // just as before.
    explicit RecordingAdapter(da::TDARemoteDataAdapter* from) : TDARemoteDataAdapter(from->RemoteService())
    {
        Assign(*from);
    }
    void Fill(da::TDADataTable& table) override
    {
        // FilterText is read at fill time, so the value recorded is the one actually sent. A table
        // without the parameter records a marker that no expected text matches.
        const da::TDAParam* p = table.Params().FindParam(QStringLiteral("FilterText"));
        Sent << (p ? rtl::VarToStr(p->Value) : QStringLiteral("<no parameter>"));
        // The real fill still runs, so the grid shows the server's answer.
        TDARemoteDataAdapter::Fill(table);
    }
    QStringList Sent;
};

// A search table over the diagnoses that wants two characters before it searches.
const char* const kShortDefinitions = R"(service OzyService_Dict

table Test_ICD10_Short
  read   = ""
  from   = D_ICD10 i
  where  = "COALESCE(:FilterText, '') = '' OR UPPER(i.ICD10) LIKE UPPER(:FilterText) || '%'"
  order  = i.ICD10
  attr FilterFromServer = True
  attr FilterMinLen = 2
  param FilterText type=datString size=40 default=""
  field ICD10    type=datString size=20 key
  field SickName type=datString size=100
)";

// One key typed into the filter edit: a character, Backspace or the clear key (Del).
struct Keystroke
{
    QString Text;
    // Zero for a plain character, whose Text carries what is typed. Backspace and Clear carry an
    // empty Text and their key code.
    int Key = 0;
};
Keystroke Chars(const char* utf8)
{
    // Decoded as UTF-8, so Chinese literals arrive as the characters typed.
    return {QString::fromUtf8(utf8)};
}
const Keystroke Backspace{{}, Qt::Key_Backspace};
const Keystroke Clear{{}, Qt::Key_Delete};

struct Step
{
    Keystroke Typed;
    QStringList Sent; // the requests this keystroke made, by their FilterText
    // The key column the grid must show after the keystroke, in order.
    QStringList Codes;
};

} // namespace

class BaseICDTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // When the backend is skipped or the base setup failed, nothing below runs, and TearDown
        // copes because m_core stays empty.
        if (IsSkipped() || HasFatalFailure())
            return;
        auto& db = m_server->GetDatabase();
        // Both catalogues are emptied and refilled so every expected row is known. The IME_PY
        // codes are what Latin letters match, for example "jx" matches JXFSH, JXZQGY and JXLWY.
        db.Exec(QStringLiteral("DELETE FROM D_ICD10"));
        db.Exec(QStringLiteral("DELETE FROM D_Operation"));
        db.Exec(QStringLiteral(
            "INSERT INTO D_ICD10 (ICD10, SickName, IME_PY) VALUES ('A01.1', '甲型副伤寒', 'JXFSH'), "
            "('J18.9', '肺炎', 'FY'), ('J20.9', '急性支气管炎', 'JXZQGY'), ('J45.9', '哮喘', 'XC'), "
            "('K29.7', '胃炎', 'WY'), ('K35.9', '急性阑尾炎', 'JXLWY')"));
        db.Exec(QStringLiteral("INSERT INTO D_Operation (OperationID, OperationName, IME_PY) VALUES "
                               "('47.0901', '阑尾切除术', 'LWQCS'), ('51.2301', '腹腔镜下胆囊切除术', "
                               "'FQJXDNQCS'), ('55.0301', '经皮肾造口术', 'JPSZKS')"));
        // Adds the two-character search table used by TextsShorterThanFilterMinLenSendNothing.
        AddTestDefinitions(*m_server, QStringLiteral("short.def"), kShortDefinitions);
        connection = LoggedInConnection(*m_server, QStringLiteral("cy01"));
        ASSERT_TRUE(connection);
        ASSERT_TRUE(m_coreDir.isValid());
        m_core = std::make_unique<TAppCore>(MakeAppTree(m_coreDir) + QStringLiteral("bin/x"));
        InitializeApp_DevExpress();
        // Idle action updates are switched off for the test and switched back on in TearDown.
        TActionUpdater::Instance().SetIdleUpdates(false);
    }
    void TearDown() override
    {
        // Only what SetUp got as far as creating is undone, in the reverse order.
        if (m_core) {
            TActionUpdater::Instance().SetIdleUpdates(true);
            FinalizeApp_DevExpress();
            m_core.reset();
        }
        connection.reset();
        ServerFixture::TearDown();
    }

    // The catalogue's data in a table view, opened, its requests recorded from then on.
    void Show(TCustomDataClass dataClass, const QString& table)
    {
        data.reset(dataClass->Create(nullptr, connection.get(), Dict, table));
        // The cast assumes the table's adapter is a remote adapter. The recorder takes over its
        // settings and replaces it.
        adapter = std::make_unique<RecordingAdapter>(
            static_cast<da::TDARemoteDataAdapter*>(data->Table()->DataAdapter()));
        data->Table()->SetDataAdapter(adapter.get());
        data->Open();
        view.reset(CreateView<TTableGridDataView>(nullptr));
        view->SetViewData(data.get());
        // Cleared after the open, so the request that loaded the first rows is not counted.
        adapter->Sent.clear();
    }

    void Type(const Keystroke& k)
    {
        // The key reaches the view's filter edit as a focused press and release, as a user's key
        // would.
        QLineEdit* line = view->FilterEdit()->LineEdit();
        line->setFocus();
        QKeyEvent press(QEvent::KeyPress, k.Key, Qt::NoModifier, k.Text);
        QApplication::sendEvent(line, &press);
        QKeyEvent release(QEvent::KeyRelease, k.Key, Qt::NoModifier, k.Text);
        QApplication::sendEvent(line, &release);
    }

    // The key column of the rows the grid shows, in its order.
    QStringList Shown(const QString& keyField)
    {
        QStringList codes;
        // Walks the data object's rows and checks that the grid shows the same number of rows. The
        // cursor is left at Eof.
        for (data->First(); !data->Eof(); data->Next())
            codes << data->AsString(keyField);
        EXPECT_EQ(view->DataController()->RowCount(), codes.size());
        return codes;
    }

    void RunSteps(const QString& keyField, const std::vector<Step>& steps)
    {
        // Keeps the text the edit should hold: Backspace drops one character, Delete empties it,
        // and anything else is appended.
        QString typed;
        for (const Step& s : steps) {
            if (s.Typed.Key == Qt::Key_Backspace)
                typed.chop(1);
            else if (s.Typed.Key == Qt::Key_Delete)
                typed.clear();
            else
                typed += s.Typed.Text;
            SCOPED_TRACE(QStringLiteral("after typing to \"%1\"").arg(typed).toStdString());
            // Cleared before each keystroke, so only that keystroke's requests are compared with
            // Sent.
            adapter->Sent.clear();
            Type(s.Typed);
            EXPECT_EQ(view->FilterText(), typed);
            EXPECT_EQ(adapter->Sent, s.Sent);
            EXPECT_EQ(Shown(keyField), s.Codes);
        }
    }

    std::unique_ptr<TDataConnection> connection;
    std::unique_ptr<TCustomData> data;
    std::unique_ptr<RecordingAdapter> adapter;
    std::unique_ptr<TTableGridDataView> view;

private:
    QTemporaryDir m_coreDir;
    std::unique_ptr<TAppCore> m_core;
};

TEST_P(BaseICDTest, EachKeystrokeSearchesTheDiagnosesOnce)
{
    Show(TCustomData::ClassOf<TcdBaseICD10>(), QStringLiteral("D_ICD10"));
    ASSERT_NE(qobject_cast<TcdBaseICD10*>(data.get()), nullptr);
    EXPECT_EQ(Shown(QStringLiteral("ICD10")),
              QStringList({"A01.1", "J18.9", "J20.9", "J45.9", "K29.7", "K35.9"}));
    // "j" keeps A01.1 and K35.9 through their IME codes JXFSH and JXLWY, and drops K29.7 (WY). The
    // trailing quote goes out as typed and returns no rows.
    RunSteps(QStringLiteral("ICD10"),
             {
                 {Chars("j"), {"j"}, {"A01.1", "J18.9", "J20.9", "J45.9", "K35.9"}},
                 {Chars("x"), {"jx"}, {"A01.1", "J20.9", "K35.9"}},
                 {Chars("l"), {"jxl"}, {"K35.9"}},
                 {Backspace, {"jx"}, {"A01.1", "J20.9", "K35.9"}},
                 {Clear, {""}, {"A01.1", "J18.9", "J20.9", "J45.9", "K29.7", "K35.9"}},
                 {Chars("炎"), {"炎"}, {"J18.9", "J20.9", "K29.7", "K35.9"}},
                 {Chars("'"), {"炎'"}, {}},
             });
}

TEST_P(BaseICDTest, EachKeystrokeSearchesTheOperationsOnce)
{
    Show(TCustomData::ClassOf<TcdBaseICD9>(), QStringLiteral("D_Operation"));
    ASSERT_NE(qobject_cast<TcdBaseICD9*>(data.get()), nullptr);
    // "5" matches 51.2301 and 55.0301, and "55" only 55.0301. "f" finds 51.2301 only through its
    // IME code FQJXDNQCS.
    RunSteps(QStringLiteral("OperationID"), {
                                                {Chars("5"), {"5"}, {"51.2301", "55.0301"}},
                                                {Chars("5"), {"55"}, {"55.0301"}},
                                                {Clear, {""}, {"47.0901", "51.2301", "55.0301"}},
                                                {Chars("切"), {"切"}, {"47.0901", "51.2301"}},
                                                {Clear, {""}, {"47.0901", "51.2301", "55.0301"}},
                                                {Chars("f"), {"f"}, {"51.2301"}},
                                            });
}

TEST_P(BaseICDTest, TextsShorterThanFilterMinLenSendNothing)
{
    Show(TCustomData::ClassOf<TcdBaseICD10>(), QStringLiteral("Test_ICD10_Short"));
    const QStringList all = {"A01.1", "J18.9", "J20.9", "J45.9", "K29.7", "K35.9"};
    // "j" is below 2, so nothing goes out and the grid keeps every row. After Backspace the grid
    // keeps the J18.9 answer from "j1". Clear sends the empty text even though it is shorter than
    // 2.
    RunSteps(QStringLiteral("ICD10"), {
                                          {Chars("j"), {}, all},
                                          {Chars("1"), {"j1"}, {"J18.9"}},
                                          {Backspace, {}, {"J18.9"}},
                                          {Chars("4"), {"j4"}, {"J45.9"}},
                                          {Clear, {""}, all},
                                      });
}

// Every test runs once on SQLite and once on PostgreSQL, and BackendName names the instances.
INSTANTIATE_TEST_SUITE_P(Db, BaseICDTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
