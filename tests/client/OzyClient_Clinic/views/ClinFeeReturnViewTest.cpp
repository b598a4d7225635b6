// The refund station over the recording Clinic service: marking whole prescriptions by a
// double-click, the preparation and its code, the ticked payments' money, the refund handler's
// order against a charging plug-in, the smart audit and the report printer, what happens when
// something fails before or after the refund invoice was made, the count of the refund
// invoice's prints, and the roads of a payment cancelled through the payment terminal.

#include "tests/client/OzyClient_Clinic/views/ClinQueryViewFixture.h"

#include "simulators/MisPos/MisPosSimulator.h"

#include "client/OzyClient_Clinic/ClinPlugins.h"
#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinFeeQueryView.h"
#include "client/OzyClient_Clinic/views/ClinFeeReturnView.h"

#include "framework/App_Common/Subject.h"
#include "framework/App_Report/PrintScope.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/Editors.h"

namespace clinreturntest {

using namespace clinviewtest;
using da::TDADataType;

// Drives the refund view and its dialog against recording adapters instead of a server, keeping
// one ordered journal, `events`. Procedures add "proc:", the journal plug-in "plugin:", the log
// observer "logNN:", the smart audit "audit:" and the report printer "print:", so one list shows
// the order across all of them. Procedures answer from outputs set by `Answer` and `AnswerMoney`,
// and `Refuse` makes a named one raise. `OpenView` seeds the lines and payments, opens the invoice
// and clears the journal. `DriveDialog` queues a handler for the next modal dialog, so it must be
// pushed before the call that opens one.
const QString kInvoice = QStringLiteral("202403050001");
// The number `Pro_Clin_Fee_Return` answers with, so the refund's prints, logs, plug-in calls and
// audit can be told from the original invoice.
const QString kRefundInvoice = QStringLiteral("202403059001");
// Used only by the query view, whose own print counting is compared with the refund view's at the
// end.
const QString kOtherInvoice = QStringLiteral("202403050002");

// Every procedure the service ran, in order with the other events of a test.
class TEventAdapter : public clintest::TRecordingAdapter
{
public:
    explicit TEventAdapter(QStringList* AEvents) : m_events(AEvents) {}

    // The name is journaled before the recording adapter handles the call, so it is listed even
    // when that call raises.
    int ExecuteCommand(const QString& commandName, const da::TDADataParameterArray& inputs,
                       da::TDADataParameterArray& outputs_) override
    {
        *m_events << QStringLiteral("proc:") + commandName;
        return TRecordingAdapter::ExecuteCommand(commandName, inputs, outputs_);
    }
    void ApplyUpdates(da::TDADataTable& table) override
    {
        // Counts the tables posted to the server by logical name; the double-click test reads how
        // many line rows were sent.
        ++posted[table.LogicalName()];
        TRecordingAdapter::ApplyUpdates(table);
    }
    std::map<QString, int> posted;

private:
    QStringList* m_events;
};

// A charging plug-in that writes down what it is told; it raises on the named call.
class TJournalFeePlugin : public TClinBaseFeePlugin
{
    Q_OBJECT
public:
    explicit TJournalFeePlugin(QStringList* AEvents) : m_events(AEvents) {}
    // A prefix matched against each note with `startsWith`, so "AfterFeeReturn" matches whatever
    // ids follow the name. When empty, no call raises.
    QString FailOn;
    TcdClinFeeMaster* SeenOrig = nullptr;
    TcdClinFeeMaster* SeenReturn = nullptr;
    // The refund header's values are copied at call time, because the dialog's working row is gone
    // once the refund ends.
    rtl::Currency SeenReturnSum;
    rtl::Currency SeenReturnYB;

    void PluginName(QString& AName) override { AName = QStringLiteral("journal"); }
    void AttachCashierView(TClinCashierView*) override { Note(QStringLiteral("AttachCashierView")); }
    void BeforeFeeTake(TcdClinReg*, TcdClinFeeMaster*) override { Note(QStringLiteral("BeforeFeeTake")); }
    void AfterFeeTake(TcdClinReg*, const QString&) override { Note(QStringLiteral("AfterFeeTake")); }
    void BeforeFeeReturn(TcdClinFeeMaster* AOrigMaster, TcdClinFeeMaster* AReturnMaster) override
    {
        SeenOrig = AOrigMaster;
        SeenReturn = AReturnMaster;
        SeenReturnSum = AReturnMaster->SumPrice();
        SeenReturnYB = AReturnMaster->YBMoney();
        Note(QStringLiteral("BeforeFeeReturn:") + AOrigMaster->ClinFeeID());
    }
    void AfterFeeReturn(TcdClinFeeMaster* AOrigMaster, const QString& ANewClinFeeID) override
    {
        // With an empty refund number the entry ends in ">", as the empty-number test expects.
        Note(QStringLiteral("AfterFeeReturn:%1>%2").arg(AOrigMaster->ClinFeeID(), ANewClinFeeID));
    }

private:
    void Note(const QString& ACall)
    {
        *m_events << QStringLiteral("plugin:") + ACall;
        // The call is journaled before it raises, so a failing call still appears in order.
        if (!FailOn.isEmpty() && ACall.startsWith(FailOn))
            throw rtl::Exception(QStringLiteral("插件失败: ") + FailOn);
    }
    QStringList* m_events;
};

// The smart audit: its answer to the fee-sign update is the test's.
class TFeeSignAudit : public IZNSHClinAudit
{
public:
    explicit TFeeSignAudit(QStringList* AEvents) : m_events(AEvents) {}
    // When false, `UpdateFeeSign` reports failure, which the view shows as the audit error in the
    // failure test.
    bool Accept = true;
    bool AuditRecDetail(const QString&, int, TcdRecDetail*, TcdRecMaster*) override { return true; }
    bool AuditRecDetailDelete(const QString&, TcdRecDetail*) override { return true; }
    void AuditRecMasterDelete(const QString&) override {}
    // The refund view sends the refund invoice's number with flag "2" here after a refund.
    bool UpdateFeeSign(const QString& AClinFeeID, const QString& AFlag) override
    {
        *m_events << QStringLiteral("audit:%1,%2").arg(AClinFeeID, AFlag);
        return Accept;
    }

private:
    QStringList* m_events;
};

// A line of "Clin_FeeDetail_Return".
struct Line
{
    int FeeDetailID;
    int RecipeID;
    // How much of the line may still be refunded; a double-click marks up to this.
    double RemainQuan;
    double ReturnQuan;
    const char* CPrice;
    // Nonzero marks a dispensed line, which a double-click leaves alone.
    int ReturnSign;
    // Compared with the user in the edit rule: in the shown cases a non-administrator may edit the
    // "0302" line but not the "0401" one.
    const char* ExecOfficeID;
};

inline QVector<rtl::Variant> LineRow(const Line& l)
{
    // Values follow the field order of `Clin_FeeDetail_Return` in `ReturnSchema`. SumPrice starts
    // at zero and ExecOpID empty, since posting a line fills both.
    return {l.FeeDetailID,
            kInvoice,
            l.RecipeID,
            QStringLiteral("项目%1").arg(l.FeeDetailID),
            rtl::VarFromCurrency(rtl::Currency::Parse(QString::fromLatin1(l.CPrice))),
            l.RemainQuan,
            l.ReturnQuan,
            rtl::VarFromCurrency(rtl::Currency()),
            l.ReturnSign,
            QString::fromLatin1(l.ExecOfficeID),
            QString()};
}

// A stored payment of "Clin_PayDetail_Return".
inline QVector<rtl::Variant> PaymentRow(const char* APayID, const char* APayTypeID, const char* AMoney,
                                        qlonglong ATrID, const QDateTime& APayTime, int ACancelSign = 0)
{
    // Values follow the field order of `Clin_PayDetail_Return`. The card tail "6789" is the one
    // quoted by the card-refund question, and SelectFlag starts unticked.
    return {QString::fromLatin1(APayID),
            kInvoice,
            QString::fromLatin1(APayTypeID),
            rtl::VarFromCurrency(rtl::Currency::Parse(QString::fromLatin1(AMoney))),
            ATrID,
            QStringLiteral("6789"),
            APayTime,
            ACancelSign,
            0};
}

da::TDASchema ReturnSchema()
{
    // Extends the query view's schema with the two refund tables and the refund procedures.
    da::TDASchema s = QueryViewSchema();
    s.Tables.push_back(fake::Table(QStringLiteral("Clin_FeeDetail_Return"),
                                   {Field(QStringLiteral("FeeDetailID"), TDADataType::datInteger, 0, true),
                                    Field(QStringLiteral("ClinFeeID"), TDADataType::datString, 20),
                                    Field(QStringLiteral("RecipeID"), TDADataType::datInteger),
                                    Field(QStringLiteral("FeeName"), TDADataType::datString, 100),
                                    Field(QStringLiteral("CPrice"), TDADataType::datCurrency),
                                    Field(QStringLiteral("RemainQuan"), TDADataType::datFloat),
                                    Field(QStringLiteral("ReturnQuan"), TDADataType::datFloat),
                                    Field(QStringLiteral("SumPrice"), TDADataType::datCurrency),
                                    Field(QStringLiteral("ReturnSign"), TDADataType::datInteger),
                                    Field(QStringLiteral("ExecOfficeID"), TDADataType::datString, 8),
                                    Field(QStringLiteral("ExecOpID"), TDADataType::datString, 20)}));
    s.Tables.push_back(fake::Table(QStringLiteral("Clin_PayDetail_Return"),
                                   {Field(QStringLiteral("PayID"), TDADataType::datString, 20, true),
                                    Field(QStringLiteral("ClinFeeID"), TDADataType::datString, 20),
                                    Field(QStringLiteral("PayTypeID"), TDADataType::datString, 10),
                                    Field(QStringLiteral("PayMoney"), TDADataType::datCurrency),
                                    Field(QStringLiteral("TrID"), TDADataType::datLargeInt),
                                    Field(QStringLiteral("TranCardNum"), TDADataType::datString, 20),
                                    Field(QStringLiteral("PayTime"), TDADataType::datDateTime),
                                    Field(QStringLiteral("CancelSign"), TDADataType::datInteger),
                                    Field(QStringLiteral("SelectFlag"), TDADataType::datInteger)}));
    // Registered with no parameter list; each answers nothing until `Answer`, `AnswerMoney` or
    // `Refuse` sets it.
    for (const char* name :
         {"Pro_Clin_Fee_ReturnApply", "Pro_Clin_FeeDetail_Return_Check", "Pro_Clin_Fee_CalcReturnPrice",
          "Pro_Clin_Fee_CalcReturnDiscount", "Pro_Clin_PayDetail_CalcReturnMoney", "Pro_Clin_Fee_ReturnCheck",
          "Pro_Clin_Fee_Return", "Pro_Clin_Payment_GetID"})
        s.Commands.push_back({QString::fromLatin1(name), {}});
    return s;
}

class ClinFeeReturnViewTest : public ClinQueryViewFixture
{
protected:
    void SetUp() override
    {
        ClinQueryViewFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The factory installed next must see every service's first request, so no adapter may
        // exist yet.
        ASSERT_TRUE(adapters.empty()) << "no service asked anything yet";
        // Each adapter copies `rows`, `outputs` and `refusals` when its service first asks. A
        // later change has to reach the adapters already in `adapters` too, as `AnswerMoney` and
        // the failure test do.
        connection.AdapterFactory = [this](TCustomDataService& AService) {
            auto a = std::make_unique<TEventAdapter>(&events);
            a->schema = ReturnSchema();
            a->rows = rows;
            a->outputs = outputs;
            a->refusals = refusals;
            adapters[AService.ServiceName()] = a.get();
            return std::unique_ptr<da::TDADataAdapter>(std::move(a));
        };
        // The global plug-in manager is swapped for one holding only the journal plug-in and is
        // restored in TearDown.
        m_savedPlugins = ClinFeePlugins;
        ClinFeePlugins = new TClinFeePluginManager;
        plugin = new TJournalFeePlugin(&events);
        ClinFeePlugins->RegisterPlugin(plugin);
        // The log code is LogType times ten plus Code: LogType 1 with Code 1 gives "log11", and
        // LogType 3 with Code 0 gives "log30".
        m_logSpy.OnUpdate = [this](QObject* sender) {
            if (auto* info = qobject_cast<TLogInfo*>(sender))
                events
                    << QStringLiteral("log%1:%2").arg(int(info->LogType) * 10 + info->Code).arg(info->Text);
        };
        AppCore->Logger()->LogSubject()->Attach(&m_logSpy);
        // Each print of an invoice reaches the printer.
        SetClinReportPrinter([this](const QString& AReport, const rtl::VariantArray& ANames,
                                    const rtl::VariantArray& AValues, bool, const QString&) {
            QStringList params;
            for (int i = 0; i < ANames.size() && i < AValues.size(); ++i)
                params << rtl::VarToStr(ANames[i]) + QLatin1Char('=') + rtl::VarToStr(AValues[i]);
            events << QStringLiteral("print:") + AReport + QLatin1Char('|') + params.join(QLatin1Char(','));
            if (!failPrint.isEmpty())
                throw rtl::Exception(failPrint);
            NotifyReportPrinted(nullptr);
        });
        // Both codes are needed: without "9258" the view has no preparation action.
        SetUser(QStringLiteral("sf01"), {QStringLiteral("403020"), QStringLiteral("9258")});
        // The server time is fixed so that payment times in the cancel test can be placed relative
        // to it.
        m_user_serverDate = At("2024-03-05T10:00:00");
        OzyUser->SetServerDate(m_user_serverDate);
        // The invoice was charged by another clerk than the one logged in.
        PutRows(QStringLiteral("Clin_FeeMaster"), {InvoiceRow(kInvoice, QStringLiteral("sf02"))});
        PutRows(QStringLiteral("Clin_FeeDetail_Return"), {});
        // Only the invoice print is on, so one successful refund prints one report.
        PutRows(QStringLiteral("Sys_Param"), {{QStringLiteral("Clin.PrintFee"), QStringLiteral("1")}});
        // With price 100 and discount 10, the refund's cash before any ticked payment is 90.
        Answer(QStringLiteral("Pro_Clin_Fee_CalcReturnPrice"), QStringLiteral("SumPrice"),
               rtl::VarFromCurrency(rtl::Currency(100)));
        Answer(QStringLiteral("Pro_Clin_Fee_CalcReturnDiscount"), QStringLiteral("DiscountMoney"),
               rtl::VarFromCurrency(rtl::Currency(10)));
        Answer(QStringLiteral("Pro_Clin_Fee_Return"), QStringLiteral("NewFeeID"), kRefundInvoice);
        Answer(QStringLiteral("Pro_Clin_Payment_GetID"), QStringLiteral("PayID"), QStringLiteral("P900"));
        // The payment money procedure returns zeros until a test answers it.
        AnswerMoney("0", "0", "0");
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        // The view goes before the seams and the service pointers it may still use.
        view.reset();
        if (OzyClinService) {
            // These point at objects living on a test's stack, which are gone after the test.
            OzyClinService->ZNSHClinAudit = nullptr;
            OzyClinService->MisPosClinFee = nullptr;
        }
        if (AppCore)
            AppCore->Logger()->LogSubject()->Detach(&m_logSpy);
        // Deleting the manager also ends the journal plug-in it owns.
        delete ClinFeePlugins;
        ClinFeePlugins = m_savedPlugins;
        // A handler left on the seam means a dialog a test drove never opened.
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0);
        rtl::ModalSeam::ClearPending();
        ClinQueryViewFixture::TearDown();
    }

    // The outputs of the payments' money procedure.
    void AnswerMoney(const char* APos, const char* AWX, const char* AZFB)
    {
        da::TDADataParameterArray answer;
        for (const auto& [name, value] :
             {std::pair{"PosMoney", APos}, {"WXMoney", AWX}, {"ZFBMoney", AZFB}}) {
            da::TDADataParameter p;
            p.Name = QString::fromLatin1(name);
            p.Value = rtl::VarFromCurrency(rtl::Currency::Parse(QString::fromLatin1(value)));
            answer.push_back(p);
        }
        const QString command = QStringLiteral("Pro_Clin_PayDetail_CalcReturnMoney");
        // Stored for adapters made later and pushed into each existing one, because adapters copy
        // outputs when they are made.
        outputs[command] = answer;
        for (auto& [name, a] : adapters)
            a->outputs[command] = answer;
    }
    // The factory only makes `TEventAdapter`s, so the cast holds.
    TEventAdapter& Events() { return static_cast<TEventAdapter&>(Adapter()); }

    // A new refund view, as the menu makes it, with the invoice entered.
    void OpenView(std::vector<Line> ALines, std::vector<QVector<rtl::Variant>> APayments = {})
    {
        std::vector<QVector<rtl::Variant>> lineRows;
        for (const Line& l : ALines)
            lineRows.push_back(LineRow(l));
        // The rows have to be in place before the view is made, because opening the invoice reads
        // them.
        PutRows(QStringLiteral("Clin_FeeDetail_Return"), lineRows);
        PutRows(QStringLiteral("Clin_PayDetail_Return"), std::move(APayments));
        view.reset(CreateView<TClinFeeReturnView>(nullptr));
        view->OpenInvoice(kInvoice);
        // The journal, the sent commands and the post counts are cleared after opening, so a test
        // sees only what follows; the ReturnApply run by `OpenInvoice` is dropped here.
        events.clear();
        Adapter().commands.clear();
        Events().posted.clear();
    }
    bool LocateLine(int AFeeDetailID)
    {
        return view->Lines()->Locate(QStringLiteral("FeeDetailID"), AFeeDetailID);
    }
    // ReturnQuan of every line, in line order.
    QList<double> Marked()
    {
        QList<double> marked;
        da::TDADataTable* t = view->Lines()->Table();
        // Reads the marks of all records in table order.
        da::WalkRecords(t, [&marked](da::TDADataTable* r) {
            marked << r->FieldByName(QStringLiteral("ReturnQuan"))->AsFloat();
        });
        return marked;
    }

    // The next refund dialog is shown (its OK guard afresh, as a modal run starts it) and the
    // steps run in it; it ends as the steps left it. A step's exception is noted, as the
    // application's handler would show it, and the dialog stays up.
    void DriveDialog(std::function<void(TClinFeeReturnDialog*)> ASteps)
    {
        rtl::ModalSeam::Push([this, ASteps](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            auto* dialog = qobject_cast<TClinFeeReturnDialog*>(request.window);
            if (!dialog)
                return {QDialog::Rejected, {}};
            dialog->SetModalResult(mrNone);
            dialog->show();
            try {
                ASteps(dialog);
            } catch (const std::exception& e) {
                // The exception is kept instead of ending the handler, so the dialog stays up and
                // the seam's answer still follows ModalResult.
                raised << rtl::ExceptionMessage(e);
            }
            // Read before hiding, since the working row is gone after the dialog ends.
            shownSum = dialog->ReturnMaster()->SumPrice();
            const bool ok = dialog->ModalResult() == mrOk;
            dialog->hide();
            return {ok ? QDialog::Accepted : QDialog::Rejected, {}};
        });
    }
    static void Tick(TClinFeeReturnDialog* ADialog, const char* APayID)
    {
        // On a miss, `ASSERT_TRUE` returns only from `Tick`, and the toggle is skipped.
        ASSERT_TRUE(ADialog->PayData()->Locate(QStringLiteral("PayID"), QString::fromLatin1(APayID)));
        // Toggles the tick on the payment under the cursor.
        ADialog->PayView()->ToggleMultiSelectField();
    }
    // OK, and once more after it (a second OK must not refund again).
    static void PressOKTwice(TClinFeeReturnDialog* ADialog)
    {
        ADialog->DialogOKClick();
        ADialog->DialogOKClick();
    }
    QStringList Only(const QString& APrefix) const
    {
        QStringList kept;
        for (const QString& e : events)
            if (e.startsWith(APrefix))
                kept << e;
        return kept;
    }

    std::unique_ptr<TClinFeeReturnView> view;
    QStringList events;
    QStringList raised;
    QString failPrint;
    rtl::Currency shownSum;
    // Owned by the plug-in manager.
    TJournalFeePlugin* plugin = nullptr; // the manager's
    QDateTime m_user_serverDate;

private:
    TClinFeePluginManager* m_savedPlugins = nullptr;
    TObserver m_logSpy;
};

// RecipeIDs 7 (four lines, the last one dispensed) and 8; RemainQuan {3, 2, 1} on recipe 7.
const std::vector<Line> kLines = {
    {1, 7, 3, 0, "12.5", 0, "0302"}, {2, 7, 2, 2, "3.3333", 0, "0302"}, {3, 7, 1, 0, "0.3333", 0, "0302"},
    {4, 7, 5, 0, "8", 1, "0302"},    {5, 8, 4, 0, "1", 0, "0401"},
};

} // namespace clinreturntest

using namespace clinreturntest;

TEST_F(ClinFeeReturnViewTest, TheInvoiceIsPreparedByTheServerBeforeItsLinesAreRead)
{
    view.reset(CreateView<TClinFeeReturnView>(nullptr));
    Adapter().commands.clear();
    events.clear();
    view->OpenInvoice(QStringLiteral(" ") + kInvoice);
    // Opening runs only the preparation procedure; the invoice number is trimmed before it is
    // sent.
    EXPECT_EQ(Only(QStringLiteral("proc:")), QStringList{QStringLiteral("proc:Pro_Clin_Fee_ReturnApply")});
    const clintest::TSentCommand apply = LastProc(QStringLiteral("Pro_Clin_Fee_ReturnApply"));
    EXPECT_EQ(apply.Names(), (QStringList{"ClinFeeID", "WholeReturn", "OpID"}));
    EXPECT_EQ(rtl::VarToStr(apply.Value(QStringLiteral("ClinFeeID"))), kInvoice);
    EXPECT_EQ(rtl::VarToInt(apply.Value(QStringLiteral("WholeReturn"))), 0);
    // The lines are fetched by the trimmed number after the preparation.
    EXPECT_EQ(Adapter().LastWhereText(), QStringLiteral("ClinFeeID='%1'").arg(kInvoice))
        << "the lines of that invoice, fetched after the preparation";
    EXPECT_EQ(view->Header()->ClinFeeID(), kInvoice);
}

TEST_F(ClinFeeReturnViewTest, ADoubleClickMarksOrUnmarksAWholePrescriptionLineByLine)
{
    struct Case
    {
        const char* Name;
        QList<int> Clicks; // FeeDetailIDs double-clicked in turn
        QList<double> Marked;
        int Posted;
    };
    const Case cases[] = {
        {"mixed lines each toggle by themselves", {1}, {3, 0, 1, 0, 0}, 3},
        {"any line of the prescription does", {2}, {3, 0, 1, 0, 0}, 3},
        {"twice gives the start back", {1, 3}, {0, 2, 0, 0, 0}, 6},
        {"a dispensed line does nothing", {4}, {0, 2, 0, 0, 0}, 0},
        {"another prescription alone", {5}, {0, 2, 0, 0, 4}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenView(kLines);
        for (int id : c.Clicks) {
            ASSERT_TRUE(LocateLine(id));
            view->OnDoubleClickView(view.get());
            // The cursor comes back to the clicked line after the prescription's lines are walked.
            EXPECT_EQ(view->Lines()->AsInteger(QStringLiteral("FeeDetailID")), id) << "the grid stays on it";
        }
        EXPECT_EQ(Marked(), c.Marked);
        EXPECT_EQ(Events().posted[QStringLiteral("Clin_FeeDetail_Return")], c.Posted)
            << "each changed line goes to the server as it is posted";
    }
}

TEST_F(ClinFeeReturnViewTest, APostedLineCarriesTheClerkAndItsReturnPriceInFourDecimals)
{
    struct Case
    {
        double Quan;
        const char* CPrice;
        const char* SumPrice;
    };
    // SumPrice is ReturnQuan times CPrice at four places, with halves to even. For example, 2.5 ×
    // 0.0001 = 0.00025 becomes 0.0002, and a zero quantity gives zero.
    const Case cases[] = {
        {3, "12.5", "37.5"},
        {1.5, "0.3333", "0.5"}, // 0.49995 half to even
        {2.5, "0.0001", "0.0002"},
        {0, "9.99", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.CPrice);
        // RemainQuan is set to the quantity marked, so each mark stays within what is left.
        OpenView({{1, 7, c.Quan, 0, c.CPrice, 0, "0302"}});
        view->Lines()->Edit();
        view->Lines()->SetAsFloat(QStringLiteral("ReturnQuan"), c.Quan);
        view->Lines()->Table()->Post();
        EXPECT_EQ(view->Lines()->AsCurrency(QStringLiteral("SumPrice")),
                  rtl::Currency::Parse(QString::fromLatin1(c.SumPrice)));
        // Posting stamps the logged-in clerk onto the line.
        EXPECT_EQ(view->Lines()->AsString(QStringLiteral("ExecOpID")), QStringLiteral("sf01"));
    }
}

TEST_F(ClinFeeReturnViewTest, OnlyAnAdministratorOrTheExecutingOfficeMayEditALine)
{
    struct Case
    {
        int Line;
        bool Admin;
        bool CanEdit;
    };
    const Case cases[] = {{1, false, true}, {5, false, false}, {5, true, true}};
    OpenView(kLines);
    // Editing is switched on first, so only the office and administrator rule decides.
    view->SetEditing(true); // the office rule narrows whatever the grid allows
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        OzyUser->SetIsAdmin(c.Admin);
        ASSERT_TRUE(LocateLine(c.Line));
        EXPECT_EQ(view->CanEdit(), c.CanEdit);
    }
    OzyUser->SetIsAdmin(false);
    view->SetEditing(false);
    EXPECT_FALSE(view->CanEdit()) << "the view's own switch still comes first";
}

TEST_F(ClinFeeReturnViewTest, ThePreparationNeedsTheRefundCodeAndSomethingMarked)
{
    SetUser(QStringLiteral("sf01"), {QStringLiteral("403020")});
    OpenView(kLines);
    EXPECT_EQ(view->PrepareAction(), nullptr);
    for (QAction* a : view->actions())
        EXPECT_NE(a->text(), QStringLiteral("准备退费"));

    SetUser(QStringLiteral("sf01"), {QStringLiteral("403020"), QStringLiteral("9258")});
    view.reset(CreateView<TClinFeeReturnView>(nullptr));
    TAction* prepare = view->PrepareAction();
    ASSERT_NE(prepare, nullptr);
    EXPECT_EQ(prepare->text(), QStringLiteral("准备退费"));
    // `Update` re-evaluates whether the action is enabled.
    prepare->Update();
    EXPECT_FALSE(prepare->isEnabled()) << "no invoice yet";
    view->OpenInvoice(kInvoice);
    prepare->Update();
    EXPECT_TRUE(prepare->isEnabled());

    // A zero refund price counts as nothing marked, so the preparation raises after the line check
    // and the price, before any dialog.
    Answer(QStringLiteral("Pro_Clin_Fee_CalcReturnPrice"), QStringLiteral("SumPrice"),
           rtl::VarFromCurrency(rtl::Currency()));
    events.clear();
    try {
        view->PrepareReturn();
        ADD_FAILURE() << "nothing marked must stop";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("请输入退费数量"));
    }
    EXPECT_EQ(Only(QStringLiteral("proc:")),
              (QStringList{"proc:Pro_Clin_FeeDetail_Return_Check", "proc:Pro_Clin_Fee_CalcReturnPrice"}));
    EXPECT_TRUE(rtl::ModalSeam::History().isEmpty()) << "no dialog";

    // A refused line check raises as well, with no dialog shown.
    Refuse(QStringLiteral("Pro_Clin_FeeDetail_Return_Check"), QStringLiteral("测试: 已发药不能退"));
    EXPECT_THROW(view->PrepareReturn(), rtl::Exception);
    EXPECT_TRUE(rtl::ModalSeam::History().isEmpty());
}

TEST_F(ClinFeeReturnViewTest, TicksPutEachPaymentKindIntoItsOwnColumn)
{
    OpenView(kLines, {PaymentRow("P1", "4", "20", 0, At("2024-03-05T09:00:00")),
                      PaymentRow("P2", "11", "30", 0, At("2024-03-05T09:00:00")),
                      PaymentRow("P3", "10", "15", 0, At("2024-03-05T09:00:00"))});
    struct Step
    {
        const char* Tick;
        const char* Pos;
        const char* WX;
        const char* ZFB;
        const char* PayIDList;
        const char* CashMoney;
    };
    // SumPrice 100, DiscountMoney 10: CashMoney = 90 - the payments given back.
    const Step steps[] = {
        {"P1", "20", "0", "0", "P1", "70"},
        {"P3", "20", "0", "15", "P1,P3", "55"},
        {"P2", "20", "30", "15", "P1,P2,P3", "25"},
        {"P1", "0", "30", "15", "P2,P3", "45"},
    };
    // Each step's cash is 90 minus the payments given back. For example, P1 and P3 ticked give 90
    // - 20 - 15 = 55, and unticking P1 from all three gives 90 - 30 - 15 = 45.
    DriveDialog([this, &steps](TClinFeeReturnDialog* d) {
        EXPECT_EQ(d->ReturnMaster()->SumPrice(), rtl::Currency(100));
        EXPECT_EQ(d->ReturnMaster()->DiscountMoney(), rtl::Currency(10));
        EXPECT_EQ(d->PayData()->RecordCount(), 3);
        EXPECT_EQ(Adapter().LastWhereText(), QStringLiteral("cp.ClinFeeID = '%1' ").arg(kInvoice));
        for (const Step& s : steps) {
            SCOPED_TRACE(s.Tick);
            // The answer is set before the tick, because each tick sends the money procedure and
            // its outputs fill the columns.
            AnswerMoney(s.Pos, s.WX, s.ZFB);
            Tick(d, s.Tick);
            const clintest::TSentCommand calc =
                LastProc(QStringLiteral("Pro_Clin_PayDetail_CalcReturnMoney"));
            EXPECT_EQ(calc.Names(),
                      (QStringList{"PayIDList", "CashMoney", "PosMoney", "ZFBMoney", "WXMoney"}));
            EXPECT_EQ(rtl::VarToStr(calc.Value(QStringLiteral("PayIDList"))),
                      QString::fromLatin1(s.PayIDList));
            EXPECT_EQ(d->PayIDList(), QString::fromLatin1(s.PayIDList));
            TcdClinFeeMaster* m = d->ReturnMaster();
            EXPECT_EQ(m->PosMoney(), rtl::Currency::Parse(QString::fromLatin1(s.Pos)));
            EXPECT_EQ(m->ETCMoney2(), rtl::Currency::Parse(QString::fromLatin1(s.WX))) << "WeChat";
            EXPECT_EQ(m->ETCMoney3(), rtl::Currency::Parse(QString::fromLatin1(s.ZFB))) << "Alipay";
            EXPECT_EQ(m->CashMoney(), rtl::Currency::Parse(QString::fromLatin1(s.CashMoney)));
            EXPECT_EQ(m->ChargeMoney(), m->CashMoney())
                << "a refund gives the cash back, nothing is received";
        }
    });
    // Nothing pressed OK, so the handler answers Rejected and `ExecuteReturn` reports false.
    EXPECT_FALSE(view->ReturnDialog()->ExecuteReturn(kInvoice, view->Header(), {}));
    EXPECT_TRUE(raised.isEmpty()) << raised.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(view->ReturnDialog()->ReturnMaster()->RecordCount(), 0) << "the working row is gone";
}

TEST_F(ClinFeeReturnViewTest, OKChecksRefundsTellsThePluginsPrintsAndAuditsInThatOrder)
{
    TFeeSignAudit audit(&events);
    OzyClinService->ZNSHClinAudit = &audit;
    OpenView(kLines, {PaymentRow("P2", "11", "30", 0, At("2024-03-05T09:00:00"))});
    // The number is typed so that clearing the edit box after the refund can be checked.
    view->NumberEdit()->SetText(kInvoice);
    AnswerMoney("0", "30", "0");
    DriveDialog([](TClinFeeReturnDialog* d) {
        Tick(d, "P2");
        // The insurance share of an insurance invoice, as the clerk types it.
        d->ReturnMaster()->SetYBMoney(rtl::Currency(5));
        // The second OK adds no second refund: the journal holds one `Pro_Clin_Fee_Return`.
        PressOKTwice(d);
    });
    view->PrepareReturn();
    EXPECT_TRUE(raised.isEmpty()) << raised.join(QLatin1Char('|')).toStdString();
    const QString print = QStringLiteral("print:门诊普通发票.fr3|ClinFeeID=") + kRefundInvoice;
    // The refund price is computed twice, once by the preparation and once when the dialog fills
    // its header. After that come the discount, the payment money for the tick and the server
    // check. The before-refund plug-in call comes ahead of the refund procedure, and the print
    // with its count comes ahead of the audit.
    EXPECT_EQ(events, (QStringList{
                          "proc:Pro_Clin_FeeDetail_Return_Check",
                          "proc:Pro_Clin_Fee_CalcReturnPrice",
                          "proc:Pro_Clin_Fee_CalcReturnPrice",
                          "proc:Pro_Clin_Fee_CalcReturnDiscount",
                          "proc:Pro_Clin_PayDetail_CalcReturnMoney",
                          "proc:Pro_Clin_Fee_ReturnCheck",
                          "log10:门诊退费开始...",
                          "plugin:BeforeFeeReturn:" + kInvoice,
                          "proc:Pro_Clin_Fee_Return",
                          "log10:门诊退费成功, 新发票ID: " + kRefundInvoice,
                          "plugin:AfterFeeReturn:" + kInvoice + ">" + kRefundInvoice,
                          "log10:门诊退费完成.",
                          print,
                          "proc:Pro_Clin_Fee_Print_After",
                          "log11:门诊退费成功",
                          "audit:" + kRefundInvoice + ",2",
                      }));
    EXPECT_EQ(plugin->SeenOrig, view->Header());
    EXPECT_EQ(plugin->SeenReturn, view->ReturnDialog()->ReturnMaster());
    // The values are the ones the plug-in saw at its call, taken before the working row was
    // cleared.
    EXPECT_EQ(plugin->SeenReturnSum, rtl::Currency(100)) << "the refund header as the server gets it";
    EXPECT_EQ(plugin->SeenReturnYB, rtl::Currency(5));

    const clintest::TSentCommand check = LastProc(QStringLiteral("Pro_Clin_Fee_ReturnCheck"));
    EXPECT_EQ(rtl::VarToStr(check.Value(QStringLiteral("OldFeeID"))), kInvoice);
    const clintest::TSentCommand refund = LastProc(QStringLiteral("Pro_Clin_Fee_Return"));
    EXPECT_EQ(rtl::VarToStr(refund.Value(QStringLiteral("OldFeeID"))), kInvoice);
    EXPECT_EQ(rtl::VarToStr(refund.Value(QStringLiteral("PayIDList"))), QStringLiteral("P2"));
    EXPECT_EQ(rtl::VarToCurr(refund.Value(QStringLiteral("ETCMoney2"))), rtl::Currency(30));
    EXPECT_EQ(rtl::VarToCurr(refund.Value(QStringLiteral("YBMoney"))), rtl::Currency(5));
    EXPECT_EQ(rtl::VarToCurr(refund.Value(QStringLiteral("CashMoney"))), rtl::Currency(55))
        << "100 - 10 discount - 30 WeChat - 5 insurance";
    EXPECT_EQ(rtl::VarToStr(
                  LastProc(QStringLiteral("Pro_Clin_Fee_Print_After")).Value(QStringLiteral("ClinFeeID"))),
              kRefundInvoice)
        << "the printed refund invoice is counted";
    EXPECT_EQ(view->NewFeeID(), kRefundInvoice);

    EXPECT_FALSE(view->Header()->Table()->Active()) << "the view is cleared for the next invoice";
    EXPECT_FALSE(view->Lines()->Table()->Active());
    EXPECT_TRUE(view->NumberEdit()->Text().isEmpty());
    EXPECT_EQ(view->ReturnDialog()->ReturnMaster()->RecordCount(), 0);
    EXPECT_EQ(Logged(QStringLiteral("门诊退费成功")), 1);
}

TEST_F(ClinFeeReturnViewTest, AnEmptyRefundNumberPrintsNothingButStillTellsEveryone)
{
    TFeeSignAudit audit(&events);
    OzyClinService->ZNSHClinAudit = &audit;
    // An empty refund number skips printing and its count, while the plug-ins, logs and audit
    // still run with the empty number.
    Answer(QStringLiteral("Pro_Clin_Fee_Return"), QStringLiteral("NewFeeID"), QString());
    OpenView(kLines);
    DriveDialog([](TClinFeeReturnDialog* d) { d->DialogOKClick(); });
    view->PrepareReturn();
    EXPECT_TRUE(raised.isEmpty()) << raised.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Only(QStringLiteral("print:")).isEmpty());
    EXPECT_EQ(ProcCount(QStringLiteral("Pro_Clin_Fee_Print_After")), 0);
    EXPECT_EQ(Only(QStringLiteral("plugin:")),
              (QStringList{"plugin:BeforeFeeReturn:" + kInvoice, "plugin:AfterFeeReturn:" + kInvoice + ">"}));
    EXPECT_EQ(Only(QStringLiteral("log")),
              (QStringList{"log10:门诊退费开始...", "log10:门诊退费成功, 新发票ID: ", "log10:门诊退费完成.",
                           "log11:门诊退费成功"}));
    EXPECT_EQ(Only(QStringLiteral("audit:")), QStringList{QStringLiteral("audit:,2")});
}

TEST_F(ClinFeeReturnViewTest, AFailureBeforeTheRefundKeepsTheDialogOpenAndOneAfterItClosesIt)
{
    struct Case
    {
        const char* Name;
        const char* PluginFails;
        const char* RefuseCommand;
        bool AuditRefuses;
        const char* PrintFails;
        bool Refunded; // the server made the refund invoice
        int RefundCalls;
        QString Shown; // the failure the clerk sees
    };
    // Before the invoice exists, a failure stays in the dialog and each OK retries, so a refused
    // refund is sent twice. After the server made it, the first OK closes the dialog, the failure
    // is shown in a message box and logged with the new number, and the second OK does nothing.
    const Case cases[] = {
        {"check refused", "", "Pro_Clin_Fee_ReturnCheck", false, "", false, 0, "测试: 拒绝"},
        {"plug-in before", "BeforeFeeReturn", "", false, "", false, 0, "插件失败: BeforeFeeReturn"},
        {"refund refused", "", "Pro_Clin_Fee_Return", false, "", false, 2, "测试: 拒绝"},
        {"plug-in after", "AfterFeeReturn", "", false, "", true, 1, "插件失败: AfterFeeReturn"},
        {"print", "", "", false, "打印机故障", true, 1, "打印机故障"},
        {"audit", "", "", true, "", true, 1, "医保智能审核：修改处方计费标记错误！"},
    };
    TFeeSignAudit audit(&events);
    OzyClinService->ZNSHClinAudit = &audit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Refusals are cleared both for adapters made later and for each existing one, since
        // adapters copy them when made.
        refusals.clear();
        for (auto& [name, a] : adapters)
            a->refusals.clear();
        if (*c.RefuseCommand)
            Refuse(QString::fromLatin1(c.RefuseCommand), QStringLiteral("测试: 拒绝"));
        plugin->FailOn = QString::fromLatin1(c.PluginFails);
        audit.Accept = !c.AuditRefuses;
        failPrint = QString::fromUtf8(c.PrintFails);
        OpenView(kLines);
        raised.clear();
        rtl::ModalSeam::ClearHistory();
        // OK, then OK again: after a failure the button works again, after a refund it is spent.
        QStringList open;
        DriveDialog([this, &open](TClinFeeReturnDialog* d) {
            for (int i = 0; i < 2; ++i) {
                try {
                    d->DialogOKClick();
                } catch (const std::exception& e) {
                    raised << rtl::ExceptionMessage(e);
                }
                // "1" means the dialog is still open with OK usable again: no modal result and no
                // OK in progress.
                open << QString::number(d->ModalResult() == mrNone && !d->OKInProgress());
            }
        });
        // `ExecuteReturn` is called with `DoReturn` as its OK action, running the dialog without
        // the preparation.
        const bool closed = view->ReturnDialog()->ExecuteReturn(
            kInvoice, view->Header(), [this](TClinFeeReturnDialog* d) { view->DoReturn(d); });
        EXPECT_EQ(closed, c.Refunded);
        EXPECT_EQ(ProcCount(QStringLiteral("Pro_Clin_Fee_Return")), c.RefundCalls);
        if (c.Refunded) {
            EXPECT_EQ(open, (QStringList{"0", "0"}));
            EXPECT_TRUE(raised.isEmpty()) << "nothing reaches the dialog once the invoice exists";
            EXPECT_EQ(Messages(), QStringList{QStringLiteral("错误:") + c.Shown});
            const QString logged =
                QStringLiteral("log30:门诊退费后续处理失败|新发票ID=%1|%2").arg(kRefundInvoice, c.Shown);
            EXPECT_EQ(Only(QStringLiteral("log30:")), QStringList{logged});
            EXPECT_FALSE(view->Lines()->Table()->Active()) << "cleared: the lines are spent";
            EXPECT_EQ(Only(QStringLiteral("audit:")),
                      QStringList{QStringLiteral("audit:") + kRefundInvoice + ",2"})
                << "the audit still hears of the refund";
        } else {
            EXPECT_EQ(open, (QStringList{"1", "1"})) << "open, with OK usable again";
            EXPECT_EQ(raised, (QStringList{c.Shown, c.Shown}));
            EXPECT_TRUE(view->Lines()->Table()->Active()) << "the marked lines stay for another try";
            EXPECT_EQ(view->Header()->ClinFeeID(), kInvoice);
            EXPECT_TRUE(Only(QStringLiteral("print:")).isEmpty());
            EXPECT_TRUE(Only(QStringLiteral("audit:")).isEmpty());
        }
        EXPECT_EQ(view->ReturnDialog()->ReturnMaster()->RecordCount(), 0) << "the working row is gone";
    }
    plugin->FailOn.clear();
}

TEST_F(ClinFeeReturnViewTest, OnlyTheRefundInvoicePrintedInsideTheViewIsCounted)
{
    struct Case
    {
        const char* Name;
        const char* PrintBill;
        const char* PrintFee;
        QStringList Printed;
    };
    const QString bill = QStringLiteral("print:门诊普通收据.fr3|ClinFeeID=") + kRefundInvoice;
    const QString fee = QStringLiteral("print:门诊普通发票.fr3|ClinFeeID=") + kRefundInvoice;
    // Each print of the refund invoice, whether the receipt or the invoice report, sends one
    // `Pro_Clin_Fee_Print_After`.
    const Case cases[] = {
        {"both", "1", "1", {bill, fee}},
        {"invoice only", "0", "1", {fee}},
        {"none", "0", "0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PutRows(QStringLiteral("Sys_Param"),
                {{QStringLiteral("Clin.PrintBill"), QString::fromLatin1(c.PrintBill)},
                 {QStringLiteral("Clin.PrintFee"), QString::fromLatin1(c.PrintFee)}});
        OpenView(kLines);
        DriveDialog([](TClinFeeReturnDialog* d) { d->DialogOKClick(); });
        view->PrepareReturn();
        EXPECT_EQ(Only(QStringLiteral("print:")), c.Printed);
        EXPECT_EQ(ProcCount(QStringLiteral("Pro_Clin_Fee_Print_After")), c.Printed.size())
            << "each print of the refund invoice, and nothing else";
    }
    // Prints of other documents: one outside every scope (a payment voucher, a hand-in sheet)
    // and one inside another view's scope count nothing here.
    Adapter().commands.clear();
    // A payment print and a bare printed-report notification lie outside any view's print scope.
    OzyClinService->PrintPayment(QStringLiteral("P1"), 2);
    NotifyReportPrinted(nullptr);
    PutRows(QStringLiteral("Clin_FeeMaster"), {InvoiceRow(kOtherInvoice, QStringLiteral("sf01"))});
    std::unique_ptr<TClinFeeQueryView> query(CreateView<TClinFeeQueryView>(nullptr));
    query->QueryByNumber(kOtherInvoice);
    {
        // A notification inside the query view's scope is counted for the query view's own
        // invoice.
        TPrintScope scope(query.get());
        NotifyReportPrinted(nullptr);
    }
    QStringList counted;
    for (const auto& command : Adapter().commands)
        if (command.Name == QLatin1String("Pro_Clin_Fee_Print_After"))
            counted << rtl::VarToStr(command.Value(QStringLiteral("ClinFeeID")));
    EXPECT_EQ(counted, QStringList{kOtherInvoice})
        << "the query view counts its own, the refund view nothing";
}

TEST_F(ClinFeeReturnViewTest, CancellingAPaymentAsksAndGoesThroughTheTerminalOnlyWithinTheLastDay)
{
    struct Case
    {
        const char* Name;
        const char* PayID;
        bool Terminal;
        TMisPosOutcome Refund;
        TMisPosOutcome Commit;
        int Answer; // 0: no question expected
        QString Question;
        QStringList TerminalCalls;
        bool DrawsNumber;
        QStringList Help;
    };
    const QString plain = QStringLiteral("询问:确认要取消交易吗？");
    const QString toCard =
        QStringLiteral("询问:交易取消后，交易金额将退回至原支付账户（尾号：6789），确认要取消吗？");
    const QString refund = QStringLiteral("ClinFeeRefund");
    const QString tranCancel = QStringLiteral("GetIsTranCancel");
    const QString commit = QStringLiteral("ClinFeeRefundCommit");
    const auto ok = TMisPosOutcome::Approve;
    const auto no = TMisPosOutcome::Decline;
    // Only payments with a terminal transaction made less than a day before the server time go
    // through the terminal, with the card-refund question. P5, exactly a day old, and P3 get the
    // plain question, as does P1 with TrID 0. Cancelled P4 asks nothing, and a No stops before any
    // number is drawn. A declined terminal refund draws no number, but a declined commit draws one
    // and shows the help message.
    const Case cases[] = {
        {"cancelled already", "P4", true, ok, ok, 0, {}, {}, false, {}},
        {"cash, no", "P1", true, ok, ok, QMessageBox::No, plain, {}, false, {}},
        {"cash, yes", "P1", true, ok, ok, QMessageBox::Yes, plain, {}, true, {}},
        {"earlier day", "P3", true, ok, ok, QMessageBox::Yes, plain, {}, true, {}},
        {"a whole day ago", "P5", true, ok, ok, QMessageBox::Yes, plain, {}, true, {}},
        {"today, no", "P2", true, ok, ok, QMessageBox::No, toCard, {}, false, {}},
        {"today, yes", "P2", true, ok, ok, QMessageBox::Yes, toCard, {refund, tranCancel, commit}, true, {}},
        {"just under a day",
         "P6",
         true,
         ok,
         ok,
         QMessageBox::Yes,
         toCard,
         {refund, tranCancel, commit},
         true,
         {}},
        {"terminal declines", "P2", true, no, ok, QMessageBox::Yes, toCard, {refund}, false, {}},
        {"commit declines",
         "P2",
         true,
         ok,
         no,
         QMessageBox::Yes,
         toCard,
         {refund, tranCancel, commit},
         true,
         {QStringLiteral("帮助:退费确认执行异常，请联系管理员！")}},
        {"no terminal", "P2", false, ok, ok, QMessageBox::Yes, toCard, {}, true, {}},
    };
    const QDateTime now = m_user_serverDate;
    // Times are relative to the server time: P5 is exactly one day old and P6 is one minute short
    // of a day.
    OpenView(kLines, {PaymentRow("P1", "1", "20", 0, now.addSecs(-3600)),
                      PaymentRow("P2", "11", "30", 20002, now.addSecs(-2 * 3600)),
                      PaymentRow("P3", "10", "15", 30003, now.addDays(-3)),
                      PaymentRow("P4", "11", "5", 40004, now.addSecs(-3600), 1),
                      PaymentRow("P5", "4", "7", 50005, now.addDays(-1)),
                      PaymentRow("P6", "4", "8", 60006, now.addSecs(-(24 * 3600 - 60)))});
    TMisPosSimulator pos;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OzyClinService->MisPosClinFee = c.Terminal ? &pos : nullptr;
        pos.ClearCalls();
        pos.SetOutcome(refund, c.Refund);
        pos.SetOutcome(commit, c.Commit);
        // A distinct new number per case shows which cancellation drew it.
        Answer(QStringLiteral("Pro_Clin_Payment_GetID"), QStringLiteral("PayID"),
               QString(QStringLiteral("N-") + QString::fromLatin1(c.PayID)));
        QString newPayID;
        QStringList shown;
        int drawn = 0;
        DriveDialog([&](TClinFeeReturnDialog* d) {
            ASSERT_TRUE(d->PayData()->Locate(QStringLiteral("PayID"), QString::fromLatin1(c.PayID)));
            // The history is cleared so only the messages from the double-click below are read
            // back.
            rtl::ModalSeam::ClearHistory();
            // Queues the answer to the confirmation question; cases with no question queue
            // nothing.
            if (c.Answer)
                rtl::ModalSeam::PushResult(c.Answer);
            // The commands are cleared so that only this cancellation's number draws are counted.
            Adapter().commands.clear();
            d->PayView()->OnDoubleClickView(d->PayView());
            shown = Messages();
            newPayID = d->NewPayID();
            drawn = ProcCount(QStringLiteral("Pro_Clin_Payment_GetID"));
            EXPECT_EQ(d->PayData()->AsString(QStringLiteral("PayID")), QString::fromLatin1(c.PayID));
        });
        // The result is not needed; the handler never presses OK.
        view->ReturnDialog()->ExecuteReturn(kInvoice, view->Header(), {});
        QStringList expected;
        if (c.Answer)
            expected << c.Question;
        expected << c.Help;
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(pos.CallNames(), c.TerminalCalls);
        EXPECT_EQ(drawn, c.DrawsNumber ? 1 : 0);
        if (c.DrawsNumber) {
            EXPECT_EQ(newPayID, QStringLiteral("N-") + QString::fromLatin1(c.PayID));
        }
        if (c.TerminalCalls.contains(commit)) {
            const TMisPosCall& last = pos.Calls().last();
            // The commit receives the new payment number and the transaction number that the
            // terminal's refund returned.
            EXPECT_EQ(last.PayID, newPayID) << "the number drawn goes to the terminal's commit";
            EXPECT_EQ(last.Number, pos.Calls().first().Number) << "with the terminal's refund number";
        }
    }
    EXPECT_TRUE(raised.isEmpty()) << raised.join(QLatin1Char('|')).toStdString();
}

#include "ClinFeeReturnViewTest.moc"
