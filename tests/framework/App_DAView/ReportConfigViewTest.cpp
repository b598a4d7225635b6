// The report configuration view over the report tables of the reference server: both data
// must be registered, the parameter list follows the current template, the parameter
// arrays pair names and values by position, F8 and F2 belong to the parameter list, and a
// print saves pending edits first and needs a current template.

#include "tests/framework/App_DAView/DemoServerFixture.h"

#include "framework/App_DAView/views/ReportConfigView.h"

#include "platform/dataaccess/DADataTable.h"

using ozyserver::DatabaseKind;

namespace {

// Records what the system module's view would print.
class TRecordingReportConfigView : public TReportConfigView
{
    Q_OBJECT
public:
    explicit TRecordingReportConfigView(QObject* AOwner = nullptr) : TReportConfigView(AOwner) {}
    // Replaces the printing hook so nothing is printed. It records the sender and a line
    // "name:A=x,B=y" built from the parameter arrays. For a template with no parameters the line
    // is just "name:".
    void DoPrintReport(QObject* Sender) override
    {
        Senders << Sender;
        QStringList pairs;
        const rtl::VariantArray names = GetParamNameArray();
        const rtl::VariantArray values = GetParamValueArray();
        // The names array drives the loop and each value is taken at the same index, so names and
        // values pair by position.
        for (int i = 0; i < names.size(); ++i)
            pairs << names[i].toString() + QLatin1Char('=') + values.value(i).toString();
        Printed << ReportName() + QLatin1Char(':') + pairs.join(QLatin1Char(','));
    }
    QStringList Printed;
    QList<QObject*> Senders;
};

// Turns each variant into text so the arrays can be compared with QStringList expectations.
QStringList Texts(const rtl::VariantArray& values)
{
    QStringList out;
    for (const QVariant& v : values)
        out << v.toString();
    return out;
}

class ReportConfigViewServer : public DemoServerFixture
{
protected:
    void SetUp() override
    {
        DemoServerFixture::SetUp();
        // Returns before registering or inserting anything when the base setup was skipped or
        // failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The grid data view where it is registered, else a plain list view in its place.
        if (!FindDataViewClass(TDataViewType::dvGrid)) {
            // The flag records that this fixture filled the grid slot, so TearDown removes only
            // its own registration.
            RegisterDataViewClass(TDataViewType::dvGrid, DataViewClassOf<TTestDataView>());
            m_registeredList = true;
        }
        // Two templates: dept_visits with three parameters and empty_form with none. The
        // drug_prices template used later is not inserted here, so it comes from the reference
        // server's own rows.
        Sql(QStringLiteral("INSERT INTO Misc_Report (ReportName, Caption, Category, Remark) VALUES "
                           "('dept_visits', '科室就诊', '门诊', ''), ('empty_form', '空白单', '通用', '')"));
        // The parameters are inserted out of name order, EndDate first, so the test can see the
        // list sorting them by name.
        Sql(QStringLiteral("INSERT INTO Misc_ReportParam (ReportName, ParamName, ParamValue, Remark) VALUES "
                           "('dept_visits', 'EndDate', '2026-12-31', ''), "
                           "('dept_visits', 'BeginDate', '2026-01-01', ''), "
                           "('dept_visits', 'DeptName', '内科', '')"));
    }
    void TearDown() override
    {
        // The grid slot is reset to an empty class only when SetUp filled it. A grid class
        // registered elsewhere is left in place.
        if (m_registeredList)
            RegisterDataViewClass(TDataViewType::dvGrid, {});
        DemoServerFixture::TearDown();
    }
    // Registers both tables before creating the view, because creation fails when either one is
    // missing. The view has no owner and belongs to the returned pointer.
    std::unique_ptr<TRecordingReportConfigView> ConfigView()
    {
        Register(QStringLiteral("Misc_Report"));
        Register(QStringLiteral("Misc_ReportParam"));
        return std::unique_ptr<TRecordingReportConfigView>(CreateView<TRecordingReportConfigView>(nullptr));
    }

private:
    bool m_registeredList = false;
};

TEST_P(ReportConfigViewServer, BothTablesMustBeRegistered)
{
    struct Case
    {
        QStringList registered;
        const char* message;
    };
    // Registrations build up across the cases. The first case registers nothing and must name
    // Misc_Report. The second registers only Misc_Report and must name Misc_ReportParam.
    const Case cases[] = {{{}, "没有找到公共数据:Misc_Report"},
                          {{"Misc_Report"}, "没有找到公共数据:Misc_ReportParam"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (const QString& name : c.registered)
            Register(name);
        QObject owner; // frees what was built before the failure
        try {
            // If the view is built anyway, it belongs to owner and is freed when the loop body
            // ends.
            CreateView<TReportConfigView>(&owner);
            ADD_FAILURE() << "built without the table";
        } catch (const rtl::Exception& e) {
            // The exception text must match exactly, which shows Misc_Report is checked before
            // Misc_ReportParam.
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

TEST_P(ReportConfigViewServer, ParametersFollowTheTemplateAndPairByPosition)
{
    auto view = ConfigView();
    TCustomData* reports = view->ReportData();
    TCustomData* params = view->ParamData();
    // Pointer equality: the view works on the registered data object itself, not on a copy.
    EXPECT_EQ(reports, DataContainer->Items(QStringLiteral("Misc_Report"))) << "shared, not copied";
    EXPECT_EQ(view->ReportView()->ViewData(), reports);
    EXPECT_EQ(view->ParamView()->ViewData(), params);
    ASSERT_TRUE(reports->Table()->Active());
    EXPECT_EQ(view->ReportName(), QStringLiteral("dept_visits")) << "the first template";
    // Three rows right after creation, so the view loads the parameters of the current template
    // without any scroll.
    EXPECT_EQ(params->RecordCount(), 3) << "its parameters show from the start";

    struct Case
    {
        const char* report;
        QStringList names;
        QStringList values;
    };
    // The parameter list is ordered by name, so are the arrays.
    const Case cases[] = {
        {"dept_visits", {"BeginDate", "DeptName", "EndDate"}, {"2026-01-01", "内科", "2026-12-31"}},
        {"empty_form", {}, {}},
        {"drug_prices", {"Category", "Name"}, {"西药", "%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        ASSERT_TRUE(reports->Locate(QStringLiteral("ReportName"), QString::fromLatin1(c.report)));
        // Locate only moves the cursor. The scroll notification is what makes the view reload
        // parameters; without it ReportName and the parameter rows would still belong to the
        // previous template.
        reports->TriggerScroll(); // what the list's focused-record handler does
        EXPECT_EQ(view->ReportName(), QString::fromLatin1(c.report));
        ASSERT_TRUE(params->Table()->Active());
        EXPECT_EQ(params->RecordCount(), c.names.size()) << "only this template's parameters";
        // Every parameter row must carry the selected ReportName, so the list is filtered to one
        // template.
        for (params->First(); !params->Eof(); params->Next())
            EXPECT_EQ(params->AsString(QStringLiteral("ReportName")), QString::fromLatin1(c.report));
        // Rewinds before the arrays are read. The check below shows that building them walks the
        // list and leaves the cursor on the last row.
        params->First();
        EXPECT_EQ(Texts(view->GetParamNameArray()), c.names);
        EXPECT_EQ(Texts(view->GetParamValueArray()), c.values);
        // Skipped for empty_form, which has no row to be left on.
        if (!c.names.isEmpty()) {
            EXPECT_EQ(params->AsString(QStringLiteral("ParamName")), c.names.last())
                << "left on the last row";
        }
    }
}

TEST_P(ReportConfigViewServer, LayoutActionsAndShortcuts)
{
    auto view = ConfigView();
    TCustomDataView* reports = view->ReportView();
    TCustomDataView* params = view->ParamView();
    for (TCustomDataView* list : {reports, params}) {
        // Both lists are children of the layout's widget rather than separate windows.
        EXPECT_EQ(list->parentWidget(), view->ViewLayout()->Items()->Widget()) << "embedded in the layout";
        EXPECT_FALSE(list->isWindow());
        EXPECT_TRUE(list->IsEmbedded());
        EXPECT_TRUE(list->ViewGroup()->ShowBorder());
        EXPECT_TRUE(list->InsertAction()->isVisible() && list->EditAction()->isVisible() &&
                    list->DeleteAction()->isVisible() && list->SaveAction()->isVisible());
    }
    EXPECT_EQ(reports->ViewGroup()->Caption(), QStringLiteral("打印列表"));
    EXPECT_EQ(params->ViewGroup()->Caption(), QStringLiteral("打印参数"));
    // The template list has a fixed width of 350 and sits beside the parameter list in a
    // horizontal layout.
    EXPECT_EQ(reports->width(), 350);
    EXPECT_EQ(view->ViewLayout()->Items()->LayoutDirection(), ldHorizontal);
    EXPECT_TRUE(reports->Printing());
    EXPECT_TRUE(reports->PrintAction()->isVisible());
    // Only the template list offers printing.
    EXPECT_FALSE(params->PrintAction()->isVisible());

    // F8 and F2 do nothing in the template list and insert and edit in the parameter list.
    reports->ViewActions()->UpdateActions();
    params->ViewActions()->UpdateActions();
    // Insert and edit are enabled in the template list but carry no shortcut, so F8 and F2 do
    // nothing there and its table stays in browse.
    ASSERT_TRUE(reports->InsertAction()->isEnabled() && reports->EditAction()->isEnabled());
    EXPECT_TRUE(reports->InsertAction()->shortcut().isEmpty());
    EXPECT_TRUE(reports->EditAction()->shortcut().isEmpty());
    EXPECT_FALSE(reports->IsShortCut(QKeySequence(Qt::Key_F8)));
    EXPECT_FALSE(reports->IsShortCut(QKeySequence(Qt::Key_F2)));
    EXPECT_EQ(view->ReportData()->Table()->State(), da::TDatasetState::dsBrowse);
    // Moving to drug_prices gives the parameter list rows, so F2 has a row to edit.
    ASSERT_TRUE(view->ReportData()->Locate(QStringLiteral("ReportName"), QStringLiteral("drug_prices")));
    view->ReportData()->TriggerScroll();
    params->ViewActions()->UpdateActions();
    // F8 is consumed by the parameter list and puts its table in insert. Cancel returns it to
    // browse before F2 is tried.
    EXPECT_TRUE(params->IsShortCut(QKeySequence(Qt::Key_F8)));
    EXPECT_EQ(view->ParamData()->Table()->State(), da::TDatasetState::dsInsert);
    view->ParamData()->Cancel();
    params->ViewActions()->UpdateActions();
    EXPECT_TRUE(params->IsShortCut(QKeySequence(Qt::Key_F2)));
    EXPECT_EQ(view->ParamData()->Table()->State(), da::TDatasetState::dsEdit);
    // Cancelled so the F2 edit never reaches the server.
    view->ParamData()->Cancel();
}

TEST_P(ReportConfigViewServer, PrintSavesPendingEditsAndNeedsATemplate)
{
    auto view = ConfigView();
    TCustomData* reports = view->ReportData();
    TCustomData* params = view->ParamData();
    TAction* print = view->ReportView()->PrintAction();
    ASSERT_TRUE(reports->Locate(QStringLiteral("ReportName"), QStringLiteral("drug_prices")));
    reports->TriggerScroll();

    // A pending parameter edit reaches the server before the template prints.
    ASSERT_TRUE(params->Locate(QStringLiteral("ParamName"), QStringLiteral("Category")));
    // The edit is left pending with no post, so the print itself must save it.
    params->Edit();
    params->SetAsString(QStringLiteral("ParamValue"), QStringLiteral("中成药"));
    view->ReportView()->ViewActions()->UpdateActions();
    EXPECT_TRUE(print->isEnabled()) << "printing stays enabled while editing";
    // The recorded line shows the new value, and the count query confirms the row was written to
    // the server before DoPrintReport ran.
    EXPECT_TRUE(print->Execute());
    EXPECT_EQ(view->Printed, QStringList({"drug_prices:Category=中成药,Name=%"}));
    ASSERT_EQ(view->Senders.size(), 1);
    // The hook receives the print action itself as its sender.
    EXPECT_EQ(view->Senders[0], print);
    EXPECT_EQ(
        SqlCount(QStringLiteral("SELECT COUNT(*) FROM Misc_ReportParam WHERE ReportName = 'drug_prices' "
                                "AND ParamName = 'Category' AND ParamValue = '中成药'")),
        1);

    // A refused save stops the print with its message.
    ASSERT_TRUE(params->Locate(QStringLiteral("ParamName"), QStringLiteral("Name")));
    params->Edit();
    // Renaming Name to Category gives drug_prices two parameters with the same name. The save is
    // refused and Execute throws before the hook runs, so Printed keeps its one entry.
    params->SetAsString(QStringLiteral("ParamName"), QStringLiteral("Category"));
    EXPECT_ANY_THROW(print->Execute());
    EXPECT_EQ(view->Printed.size(), 1);
    // Discards the refused edit so the parameter table leaves edit state.
    params->Cancel();

    // Without a current template nothing prints, though the action stays enabled.
    reports->DoLocalFilter(QStringLiteral("no such report"));
    ASSERT_TRUE(reports->Eof());
    view->ReportView()->ViewActions()->UpdateActions();
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(view->ReportName().isEmpty());
    EXPECT_NO_THROW(print->Execute());
    EXPECT_EQ(view->Printed.size(), 1);
}

// Runs each report configuration test once for SQLite and once for PostgreSQL, named by backend.
INSTANTIATE_TEST_SUITE_P(Db, ReportConfigViewServer,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         testsupport::BackendName);

} // namespace

#include "ReportConfigViewTest.moc"
