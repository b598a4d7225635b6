// Cursor states and the order of dataset events.
#include "tests/platform/dataaccess/TableFixture.h"

using namespace dafix;

TEST(TableEvents, OrderOfEventsFollowsTheDatasetRules)
{
    auto t = MakeTable();
    EventLog log;
    log.Hook(*t);
    auto name = [&] { return t->FieldByName(QStringLiteral("Name")); };
    auto id = [&] { return t->FieldByName(QStringLiteral("ID")); };

    struct Step
    {
        const char* what;
        std::function<void()> run;
        std::string expected;
        TDatasetState state;
    };
    // Each step is checked for exactly the events logged since the previous Take, and for the
    // state it leaves. The single posted record is deleted later, so the table ends empty.
    const std::vector<Step> steps = {
        {"edit on an empty table inserts", [&] { t->Edit(); },
         "BeforeInsert,BeforeScroll,OnNewRecord,AfterInsert,AfterScroll", TDatasetState::dsInsert},
        {"post",
         [&] {
             id()->SetAsInteger(1);
             name()->SetAsString(QStringLiteral("A"));
             t->Post();
         },
         "BeforePost,AfterPost", TDatasetState::dsBrowse},
        {"append", [&] { t->Append(); }, "BeforeInsert,BeforeScroll,OnNewRecord,AfterInsert,AfterScroll",
         TDatasetState::dsInsert},
        {"moving an unmodified insert cancels it", [&] { t->First(); },
         "BeforeCancel,AfterCancel,BeforeScroll,AfterScroll", TDatasetState::dsBrowse},
        {"edit", [&] { t->Edit(); }, "BeforeEdit,AfterEdit", TDatasetState::dsEdit},
        {"cancel", [&] { t->Cancel(); }, "BeforeCancel,AfterCancel", TDatasetState::dsBrowse},
        {"moving a modified edit posts it",
         [&] {
             t->Edit();
             name()->SetAsString(QStringLiteral("B"));
             t->Next();
         },
         "BeforeEdit,AfterEdit,BeforePost,AfterPost,BeforeScroll,AfterScroll", TDatasetState::dsBrowse},
        {"locate that fails scrolls nowhere", [&] { t->Locate(QStringLiteral("ID"), 99); }, "BeforeScroll",
         TDatasetState::dsBrowse},
        {"delete", [&] { t->Delete(); }, "BeforeDelete,BeforeScroll,AfterDelete,AfterScroll",
         TDatasetState::dsBrowse},
        {"post and cancel outside edit do nothing",
         [&] {
             t->Post();
             t->Cancel();
         },
         "", TDatasetState::dsBrowse},
        {"delete while inserting cancels",
         [&] {
             t->Append();
             // Discards the Append's events so that only those of Delete are compared.
             log.Take();
             t->Delete();
         },
         "BeforeCancel,AfterCancel", TDatasetState::dsBrowse},
    };
    for (const auto& s : steps) {
        s.run();
        EXPECT_EQ(log.Take(), s.expected) << s.what;
        EXPECT_EQ(t->State(), s.state) << s.what;
    }
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_TRUE(t->Eof());
    // On an empty table Bof and Eof are both true.
    EXPECT_TRUE(t->Bof());
}

TEST(TableEvents, BofEofAndMovingFollowTheClassLibrary)
{
    auto t = MakeTable();
    for (int i = 1; i <= 3; ++i)
        AddRow(*t, i, QStringLiteral("N%1").arg(i), QString());
    t->First();
    EXPECT_TRUE(t->Bof());
    EXPECT_FALSE(t->Eof());
    t->Next();
    EXPECT_FALSE(t->Bof());
    EXPECT_EQ(t->RecNo(), 2);
    t->Last();
    EXPECT_TRUE(t->Eof());
    // From record 3, only two moves back are possible, so MoveBy returns -2 and sets Bof.
    EXPECT_EQ(t->MoveBy(-5), -2);
    EXPECT_TRUE(t->Bof());
    EXPECT_EQ(t->RecNo(), 1);
    int visited = 0;
    for (t->First(); !t->Eof(); t->Next())
        ++visited;
    EXPECT_EQ(visited, 3);
    // After the loop the cursor is on the last record, ID 3, so the bookmark leads back to it.
    const TBookmark b = t->GetBookmark();
    t->First();
    t->GotoBookmark(b);
    EXPECT_EQ(t->FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
}

TEST(TableEvents, CalculatedFieldsFollowReadsAndChanges)
{
    TDADataTable t;
    t.AddField(QStringLiteral("Price"), TDADataType::datCurrency);
    t.AddField(QStringLiteral("Qty"), TDADataType::datInteger);
    t.AddField(QStringLiteral("Total"), TDADataType::datCurrency, 0, TFieldKind::fkCalculated);
    int calls = 0;
    t.OnCalcFields = [&](TDADataTable* d) {
        ++calls;
        d->FieldByName(QStringLiteral("Total"))
            ->SetAsCurrency(d->FieldByName(QStringLiteral("Price"))->AsCurrency() *
                            std::int64_t(d->FieldByName(QStringLiteral("Qty"))->AsInteger()));
    };
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("Price"))->SetAsCurrency(rtl::Currency::Parse(QStringLiteral("2.5")));
    t.FieldByName(QStringLiteral("Qty"))->SetAsInteger(3);
    // OnCalcFields runs while inputs change in the appended record, so Total is 2.5 × 3 = 7.5
    // before the post.
    EXPECT_EQ(t.FieldByName(QStringLiteral("Total"))->AsCurrency(),
              rtl::Currency::Parse(QStringLiteral("7.5")));
    t.Post();
    // The calculated value is also seen through ViewValue once posted.
    EXPECT_EQ(t.ViewValue(0, 2).value<rtl::Currency>(), rtl::Currency::Parse(QStringLiteral("7.5")));
    EXPECT_GT(calls, 0);
    // Once the record is posted, assigning Total raises EDatabaseError.
    EXPECT_THROW(t.FieldByName(QStringLiteral("Total"))->SetAsInteger(1), rtl::EDatabaseError);
}

TEST(TableEvents, FieldChangeFollowsEveryAssignmentAndMayReenter)
{
    auto t = MakeTable();
    TDAField* amount = t->FieldByName(QStringLiteral("Amount"));
    TDAField* qty = t->FieldByName(QStringLiteral("Qty"));
    std::vector<std::string> seen;
    // A handler that writes another field while the first one's change is still running.
    amount->OnChange = [&](TDAField* f) {
        seen.push_back("Amount=" + f->AsString().toStdString());
        qty->SetAsInteger(qty->AsInteger() + 1);
    };
    qty->OnChange = [&](TDAField* f) { seen.push_back("Qty=" + f->AsString().toStdString()); };

    // Qty's default of 1 is stored by Append without raising OnChange.
    t->Append(); // the schema's defaults are stored, not assigned
    EXPECT_TRUE(seen.empty());
    t->DisableControls();
    amount->SetAsCurrency(rtl::Currency::Parse(QStringLiteral("2")));
    amount->SetAsCurrency(rtl::Currency::Parse(QStringLiteral("2"))); // the same value again
    t->EnableControls();
    // Both assignments of the same value fire OnChange. Each time the Amount handler raises Qty,
    // first 1 to 2 and then 2 to 3, inside its own change. DisableControls holds none of these
    // back.
    EXPECT_EQ(seen, (std::vector<std::string>{"Amount=2", "Qty=2", "Amount=2", "Qty=3"}));
    t->FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
    t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("A"));
    t->Post();
    seen.clear();
    // Browsing: the refused write changes nothing and tells nobody.
    EXPECT_THROW(amount->SetAsCurrency(rtl::Currency::Parse(QStringLiteral("5"))), rtl::EDatabaseError);
    EXPECT_TRUE(seen.empty());
}

TEST(TableEvents, DisabledControlsHoldNotificationsUntilTheLastEnable)
{
    auto t = MakeTable();
    struct Link : TDADataLink
    {
        std::vector<TDataEvent> events;
        void DataEvent(TDataEvent e, int) override { events.push_back(e); }
    } link;
    t->AddLink(&link);
    t->DisableControls();
    t->DisableControls();
    AddRow(*t, 1, QStringLiteral("A"), QString());
    t->EnableControls();
    EXPECT_TRUE(link.events.empty());
    // Two DisableControls calls need two EnableControls calls. Only the last one delivers the held
    // notifications, and the first of these is deBeforeReset.
    t->EnableControls();
    ASSERT_FALSE(link.events.empty());
    EXPECT_EQ(link.events.front(), TDataEvent::deBeforeReset);
    EXPECT_FALSE(t->ControlsDisabled());
    t->RemoveLink(&link);
}
