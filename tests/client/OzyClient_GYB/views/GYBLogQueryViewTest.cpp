// The transaction log view over a fake of the insurance service that evaluates the view's
// conditions on its rows: the period and its three-day bound, the reversal's action, its
// question and number dialog, and the reversal sent for the current row only (recorded instead
// of sent to the platform).

#include "tests/framework/App_DAModel/FakeDataAdapter.h"
#include "tests/framework/App_DAView/DataViewFixture.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_GYB/views/GYBLogQueryView.h"

#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/Action.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridDataController.h"

#include <QPushButton>

namespace {

using da::TDADataType;
using fake::Field;

// Parses text in the exact "yyyy-MM-dd HH:mm:ss" shape; QDateTime::fromString gives an invalid
// value for any other shape, so every literal passed here must keep that format.
QDateTime At(const char* AText)
{
    return QDateTime::fromString(QString::fromLatin1(AText), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// One recorded reversal, holding the three arguments the view hands its reverser, in the same
// order; the defaulted equality lets a whole vector of them be compared with EXPECT_EQ.
struct Reversal
{
    QString PsnNo, OMsgid, OInfNo;
    bool operator==(const Reversal&) const = default;
};

class GYBLogQueryViewTest : public DataViewFixture
{
protected:
    // The adapter factory and the swapped global connection must be in place before View creates
    // the view, because the view is built against whatever OzyConnection points to at that moment.
    void SetUp() override
    {
        DataViewFixture::SetUp();
        // A fatal failure in the base setup leaves the fixture half built, so nothing more is
        // installed.
        if (HasFatalFailure())
            return;
        // Each adapter the data service asks for is a fresh fake holding the one log table and its
        // five rows; the fake filters these rows by the view's conditions, so what a query returns
        // depends on the dates set before it.
        connection.AdapterFactory = [this](TCustomDataService&) {
            auto a = std::make_unique<fake::TFakeDataAdapter>();
            a->schema.Tables = {fake::Table(QStringLiteral("GYB_Sys_Log"),
                                            {Field(QStringLiteral("inf_time"), TDADataType::datDateTime),
                                             Field(QStringLiteral("infno"), TDADataType::datString, 10),
                                             Field(QStringLiteral("msgid"), TDADataType::datString, 40, true),
                                             Field(QStringLiteral("Outcome"), TDADataType::datString, 10)})};
            // Across the edges of a period from the 1st to the 4th.
            a->rows[QStringLiteral("GYB_Sys_Log")] = {
                {At("2026-11-30 23:59:59"), QStringLiteral("1101"), QStringLiteral("M1"),
                 QStringLiteral("成功")},
                {At("2026-12-01 00:00:00"), QStringLiteral("9001"), QStringLiteral("M2"),
                 QStringLiteral("成功")},
                {At("2026-12-03 10:30:00"), QStringLiteral("2207"), QStringLiteral("M3"),
                 QStringLiteral("无应答")},
                {At("2026-12-04 23:59:59"), QStringLiteral("2208"), QStringLiteral("M4"),
                 QStringLiteral("失败")},
                {At("2026-12-05 00:00:00"), QStringLiteral("9002"), QStringLiteral("M5"),
                 QStringLiteral("成功")},
            };
            // Kept to read fillCalls; ownership passes to whoever called the factory, so this
            // pointer is good only while that caller keeps the adapter.
            adapter = a.get();
            return std::unique_ptr<da::TDADataAdapter>(std::move(a));
        };
        // The previous global connection is saved so TearDown can put it back for later tests.
        m_savedConnection = OzyConnection;
        OzyConnection = &connection;
        view = View<TGYBLogQueryView>();
        // The reverser is replaced with a recorder, so a reversal appends its person number,
        // message id and info number to reversals instead of reaching the platform.
        view->SetReverser([this](const QString& APsnNo, const QString& AOMsgid, const QString& AOInfNo) {
            reversals.push_back({APsnNo, AOMsgid, AOInfNo});
        });
    }
    // The view goes first, while the fake connection it was built on is still the global one; only
    // then is the saved connection restored.
    void TearDown() override
    {
        view.reset();
        OzyConnection = m_savedConnection;
        DataViewFixture::TearDown();
    }
    // Sets both ends of the period and runs the query; for a refused period DataQuery throws, and
    // the callers catch it.
    void Query(const char* ABegin, const char* AEnd)
    {
        view->SetBeginDate(At(ABegin));
        view->SetEndDate(At(AEnd));
        view->DataQuery();
    }
    // Walks the log data from first to end collecting each msgid; it moves the cursor, so
    // afterwards the current row is no longer the one it was.
    QStringList Msgids()
    {
        QStringList ids;
        TCustomData* data = view->LogData();
        for (data->First(); !data->Eof(); data->Next())
            ids << data->AsString(QStringLiteral("msgid"));
        return ids;
    }

    TDataConnection connection{nullptr, QString()};
    // Null until the service first asks the factory for an adapter, which is why fillCalls is read
    // only when it is set.
    fake::TFakeDataAdapter* adapter = nullptr;
    std::unique_ptr<TGYBLogQueryView> view;
    std::vector<Reversal> reversals;

private:
    TDataConnection* m_savedConnection = nullptr;
};

} // namespace

// Three whole days between the dates at most; the rows are those from the begin date's start to
// the end of the end date.
TEST_F(GYBLogQueryViewTest, APeriodOfUpToThreeDaysListsItsTransactionsEndDayIncluded)
{
    EXPECT_TRUE(view->PeriodGroup()->Visible());
    EXPECT_EQ(view->ViewData(), view->LogData());
    EXPECT_EQ(view->LogData()->LogicalName(), QStringLiteral("GYB_Sys_Log"));
    // Worked: the 1st to the 4th gives M2, M3, M4, since M1 falls one second before the begin day
    // and M5 at midnight after the end day; the 1st to the 5th is refused, and so is the 5th to
    // the 1st, while the 5th to the 2nd is accepted and finds nothing.
    struct Case
    {
        const char* Begin;
        const char* End;
        bool Refused;
        QStringList Msgids;
    } cases[] = {
        {"2026-12-01 00:00:00", "2026-12-04 00:00:00", false, {"M2", "M3", "M4"}},
        {"2026-12-01 00:00:00", "2026-12-05 00:00:00", true, {}},
        {"2026-12-05 00:00:00", "2026-12-01 00:00:00", true, {}},
        {"2026-12-04 00:00:00", "2026-12-04 00:00:00", false, {"M4"}},
        {"2026-11-30 00:00:00", "2026-12-01 00:00:00", false, {"M1", "M2"}},
        {"2026-12-05 00:00:00", "2026-12-02 00:00:00", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Begin << " to " << c.End);
        // Closing first makes each case start from an inactive table, so the Active check after a
        // refusal shows the refused query opened nothing.
        view->LogData()->Close();
        // Fill calls before the query; after a refusal the count must be unchanged, showing the
        // server was never asked.
        const int fills = adapter ? adapter->fillCalls : 0;
        if (c.Refused) {
            try {
                Query(c.Begin, c.End);
                ADD_FAILURE() << "accepted";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("查询范围不能超过3天."));
            }
            EXPECT_EQ(adapter ? adapter->fillCalls : 0, fills) << "nothing asked of the server";
            EXPECT_FALSE(view->LogData()->Table()->Active());
        } else {
            Query(c.Begin, c.End);
            EXPECT_EQ(Msgids(), c.Msgids);
        }
    }
}

TEST_F(GYBLogQueryViewTest, TheReversalActionShowsItsCaptionAndNeedsRows)
{
    TAction* action = view->ReverseAction();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("交易冲正"));
    EXPECT_EQ(action->ImageName(), QStringLiteral("check"));
    EXPECT_EQ(action->Tag(), BTN_SHOWCAPTION);
    // Update re-evaluates the enabled state, so it runs after each query before isEnabled is read.
    action->Update();
    EXPECT_FALSE(action->isEnabled()) << "not queried yet";
    // The 6th to the 8th lies after every row, so this query succeeds but lists nothing.
    Query("2026-12-06 00:00:00", "2026-12-08 00:00:00");
    action->Update();
    EXPECT_FALSE(action->isEnabled()) << "no rows";
    Query("2026-12-01 00:00:00", "2026-12-02 00:00:00");
    action->Update();
    EXPECT_TRUE(action->isEnabled());
}

// The question, then the number dialog; only a confirmed, non-empty number reverses, and always
// the current row's transaction, whatever rows are selected.
TEST_F(GYBLogQueryViewTest, TheReversalAsksThenSendsTheCurrentRowOnly)
{
    struct Case
    {
        const char* Name;
        int Question; // the answer to the question
        int Dialog;   // the dialog's result (0: not asked)
        const char* Typed;
        bool Sent;
    } cases[] = {
        {"question declined", QMessageBox::No, -1, "", false},
        {"dialog cancelled", QMessageBox::Yes, QDialog::Rejected, "42010000000000000011", false},
        {"empty number", QMessageBox::Yes, QDialog::Accepted, "", false},
        {"a number", QMessageBox::Yes, QDialog::Accepted, "42010000000000000011", true},
    };
    // This period lists M2, M3 and M4, so row 1 is M3 with info number 2207, the transaction each
    // sent case expects.
    Query("2026-12-01 00:00:00", "2026-12-04 00:00:00");
    ASSERT_EQ(Msgids(), (QStringList{"M2", "M3", "M4"}));
    // Multi-select lets rows 0 and 2 be selected while row 1 holds the focus, to show the
    // selection is ignored.
    view->EnableMultiSelect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        reversals.clear();
        // History is cleared so that entry 0 is this case's question.
        rtl::ModalSeam::ClearHistory();
        // Rows 1 and 3 selected, row 2 current.
        view->DataController()->ClearSelection();
        view->DataController()->SelectRecord(0);
        view->DataController()->SelectRecord(2);
        view->DataController()->SetFocusedRecordIndex(1);
        // Focusing a record moves the log data's cursor, so the current row here is M3.
        ASSERT_EQ(view->LogData()->AsString(QStringLiteral("msgid")), QStringLiteral("M3"));
        // The first modal, the question, is answered with the case's button.
        rtl::ModalSeam::PushResult(c.Question);
        QStringList seen;
        // A handler for the second modal is queued only when the case reaches the dialog; with the
        // question declined nothing is queued, and the history must hold the question alone.
        if (c.Dialog >= 0) {
            rtl::ModalSeam::Push([&](rtl::ModalRequest& ARequest) {
                auto* dialog = qobject_cast<TTextDialog*>(ARequest.window);
                EXPECT_NE(dialog, nullptr);
                if (!dialog)
                    return rtl::ModalAnswer{QDialog::Rejected, {}};
                // Records what the dialog shows before anything is typed: its caption, the edit
                // item's caption, the starting text, the mask edit's point size, and whether OK is
                // the default button.
                seen << ARequest.caption << dialog->EditItem()->Caption() << dialog->Text()
                     << QString::number(dialog->MaskEdit()->font().pointSize())
                     << (dialog->OKButton()->isDefault() ? QStringLiteral("OK default")
                                                         : QStringLiteral("OK not default"));
                // The text is set before the dialog's result is returned, so the view reads it
                // after the dialog closes; the accepted empty text must still send nothing.
                dialog->SetText(QString::fromLatin1(c.Typed));
                return rtl::ModalAnswer{c.Dialog, {}};
            });
        }
        view->ReverseTransaction();
        ASSERT_GE(rtl::ModalSeam::History().size(), 1);
        EXPECT_EQ(rtl::ModalSeam::History()[0].text,
                  QStringLiteral("交易冲正后，医保和本地数据可能不一致，确认要继续吗？"));
        EXPECT_EQ(rtl::ModalSeam::History().size(), c.Dialog >= 0 ? 2 : 1);
        if (c.Dialog >= 0) {
            EXPECT_EQ(seen, (QStringList{"请输入人员编号", "人员编号", "", "24", "OK not default"}));
        }
        // Only the case with a number expects a reversal, and only one: the typed number with M3
        // and 2207 from the current row, never the selected M2 or M4.
        const std::vector<Reversal> expected =
            c.Sent ? std::vector<Reversal>{{QString::fromLatin1(c.Typed), "M3", "2207"}}
                   : std::vector<Reversal>{};
        EXPECT_EQ(reversals, expected);
    }
}
