// A table bound to an adapter: with apply on post each post and delete goes out at once and a
// refusal leaves the table as it was before it; in batch mode changes wait for ApplyUpdates.

#include "tests/platform/dataaccess/TableFixture.h"

#include "platform/dataaccess/DADataAdapter.h"

using namespace dafix;

namespace {

// Stands for the server: keeps what it accepted by key, refuses on demand, and hands out
// a key for a record inserted without one.
class FakeAdapter : public TDADataAdapter
{
public:
    TDASchema schema;
    bool refuse = false;
    int calls = 0;
    std::vector<TDADelta> sent;
    std::map<int, QString> server; // ID -> Name

    const TDASchema& Schema() override { return schema; }
    void ClearSchema() override {}
    void FillSchema(TDADataTable&) override {}
    void Fill(TDADataTable&) override {}
    void ApplyUpdates(TDADataTable& table) override
    {
        // The call is counted and its delta kept before any refusal, so tests see the attempt even
        // when it fails.
        ++calls;
        const TDADelta d = table.GetDelta();
        sent.push_back(d);
        // Refusing before the server map or the table is touched leaves both as they were; the
        // tests expect the error as rtl::EDatabaseError.
        if (refuse)
            DatabaseError(QStringLiteral("服务器拒绝"));
        const int id = d.IndexOfField(QStringLiteral("ID"));
        const int name = d.IndexOfField(QStringLiteral("Name"));
        for (const auto& c : d.Changes) {
            if (c.ChangeType == TDAChangeType::ctDelete) {
                server.erase(c.OldValues[id].toInt());
                continue;
            }
            // An update first drops the old key, so a record whose ID changed ends up under its
            // new key only.
            if (c.ChangeType == TDAChangeType::ctUpdate)
                server.erase(c.OldValues[id].toInt());
            int key = c.NewValues[id].toInt();
            // A negative ID marks a record inserted without a key: it gets 1000 plus the current
            // server size, e.g. 1002 with two rows stored, and the key is merged back into the
            // table by RecID.
            if (key < 0) {
                key = 1000 + int(server.size());
                table.MergeValues(c.RecID, {QStringLiteral("ID")}, {Variant(key)});
            }
            server[key] = c.NewValues[name].toString();
        }
        // Committing clears the table's change log, so after an accepted apply HasChanges is
        // false.
        table.CommitChanges();
    }
    int ExecuteCommand(const QString&, const TDADataParameterArray&, TDADataParameterArray&) override
    {
        return 0;
    }
};

// Two rows, 1 and 2, are committed so they are not pending changes, and the server map mirrors
// them; onPost selects apply on post, otherwise changes wait for a batch apply.
struct Bound
{
    std::unique_ptr<TDADataTable> table = MakeTable();
    FakeAdapter adapter;
    explicit Bound(bool onPost)
    {
        AddRow(*table, 1, QStringLiteral("甲"), QStringLiteral("A"));
        AddRow(*table, 2, QStringLiteral("乙"), QStringLiteral("B"));
        table->CommitChanges();
        adapter.server = {{1, QStringLiteral("甲")}, {2, QStringLiteral("乙")}};
        table->SetDataAdapter(&adapter);
        if (onPost)
            table->SetRemoteUpdateOptions(TDARemoteUpdateOption::ruoOnPost);
    }
    void SetName(const QString& n) { table->FieldByName(QStringLiteral("Name"))->SetAsString(n); }
    QString Name() const { return table->FieldByName(QStringLiteral("Name"))->AsString(); }
};

} // namespace

// An edit of row 1, an append with ID -1 and a delete of row 2 must make three separate
// ApplyUpdates calls, each delta holding one change of the matching type.
TEST(ApplyOnPost, EachPostAndDeleteIsSentAloneAndSettled)
{
    Bound b(true);
    b.table->First();
    b.table->Edit();
    b.SetName(QStringLiteral("甲改"));
    b.table->Post();
    b.table->Append();
    b.table->FieldByName(QStringLiteral("ID"))->SetAsInteger(-1);
    b.SetName(QStringLiteral("丙"));
    b.table->Post();
    // The key the server made is merged into the record without logging.
    EXPECT_EQ(b.table->FieldByName(QStringLiteral("ID"))->AsInteger(), 1002);
    b.table->First();
    b.table->Next();
    b.table->Delete();
    ASSERT_EQ(b.adapter.calls, 3);
    for (const auto& d : b.adapter.sent)
        EXPECT_EQ(d.Count(), 1);
    EXPECT_EQ(b.adapter.sent[0].Changes[0].ChangeType, TDAChangeType::ctUpdate);
    EXPECT_EQ(b.adapter.sent[1].Changes[0].ChangeType, TDAChangeType::ctInsert);
    EXPECT_EQ(b.adapter.sent[2].Changes[0].ChangeType, TDAChangeType::ctDelete);
    EXPECT_FALSE(b.table->HasChanges());
    EXPECT_EQ(Ids(*b.table), (std::vector<int>{1, 1002}));
    EXPECT_EQ(b.adapter.server,
              (std::map<int, QString>{{1, QStringLiteral("甲改")}, {1002, QStringLiteral("丙")}}));
}

TEST(ApplyOnPost, RefusedPostKeepsTheEditAndItsValues)
{
    // Both the edit path and the insert path must survive a refusal the same way.
    for (const bool inserting : {false, true}) {
        SCOPED_TRACE(inserting ? "insert" : "edit");
        Bound b(true);
        b.adapter.refuse = true;
        b.table->First();
        if (inserting) {
            b.table->Append();
            b.table->FieldByName(QStringLiteral("ID"))->SetAsInteger(9);
        } else {
            b.table->Edit();
        }
        b.SetName(QStringLiteral("新名"));
        // Hooked after the values are set, so only events from Post are logged; just BeforePost
        // shows the refusal stopped it before AfterPost.
        EventLog log;
        log.Hook(*b.table);
        EXPECT_THROW(b.table->Post(), rtl::EDatabaseError);
        EXPECT_EQ(log.Take(), "BeforePost");
        EXPECT_EQ(b.table->State(), inserting ? TDatasetState::dsInsert : TDatasetState::dsEdit);
        EXPECT_EQ(b.Name(), QStringLiteral("新名"));
        // The refused change is not left in the change log; the values live only in the still-open
        // edit or insert.
        EXPECT_FALSE(b.table->HasChanges());
        // The next try, accepted, posts the same values.
        b.adapter.refuse = false;
        b.table->Post();
        EXPECT_EQ(b.table->State(), TDatasetState::dsBrowse);
        EXPECT_FALSE(b.table->HasChanges());
        EXPECT_EQ(b.adapter.server.at(inserting ? 9 : 1), QStringLiteral("新名"));
        // An accepted insert adds a third record; an accepted edit leaves the count at two.
        EXPECT_EQ(b.table->RecordCount(), inserting ? 3 : 2);
    }
}

TEST(ApplyOnPost, RefusedPostThenCancelLeavesStoredRecordsAndLogUntouched)
{
    for (const bool inserting : {false, true}) {
        SCOPED_TRACE(inserting ? "insert" : "edit");
        Bound b(true);
        b.table->First();
        inserting ? b.table->Append() : b.table->Edit();
        b.table->FieldByName(QStringLiteral("ID"))->SetAsInteger(inserting ? 9 : 1);
        b.SetName(QStringLiteral("新名"));
        b.adapter.refuse = true;
        EXPECT_THROW(b.table->Post(), rtl::EDatabaseError);
        // Cancel after a refusal drops the appended row or restores the old name, with no logged
        // change and an unmodified status.
        b.table->Cancel();
        EXPECT_EQ(Ids(*b.table), (std::vector<int>{1, 2}));
        b.table->First();
        EXPECT_EQ(b.Name(), QStringLiteral("甲"));
        EXPECT_FALSE(b.table->HasChanges());
        EXPECT_EQ(b.table->UpdateStatus(), TUpdateStatus::usUnmodified);
    }
}

TEST(ApplyOnPost, RefusedDeleteBringsTheRecordBack)
{
    Bound b(true);
    b.table->First();
    b.table->Next();
    b.adapter.refuse = true;
    // The refused delete brings record 2 back with the cursor on it and the table browsing.
    EXPECT_THROW(b.table->Delete(), rtl::EDatabaseError);
    EXPECT_EQ(Ids(*b.table), (std::vector<int>{1, 2}));
    EXPECT_EQ(b.table->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_EQ(b.table->State(), TDatasetState::dsBrowse);
    EXPECT_FALSE(b.table->HasChanges());
    // The log is consistent: a later accepted edit of the same record is an update, not a delete.
    b.adapter.refuse = false;
    // With the record restored, an accepted edit of it must go out as an update.
    b.table->Edit();
    b.SetName(QStringLiteral("乙改"));
    b.table->Post();
    EXPECT_EQ(b.adapter.sent.back().Changes[0].ChangeType, TDAChangeType::ctUpdate);
    EXPECT_EQ(b.adapter.server.at(2), QStringLiteral("乙改"));
}

TEST(ApplyOnPost, RefusedDeleteOfAnEditedRecordKeepsTheStoredValues)
{
    Bound b(true);
    b.table->First();
    b.table->Edit();
    b.SetName(QStringLiteral("未保存"));
    b.adapter.refuse = true;
    // The unsaved name is dropped along with the refused delete, so the record shows its stored
    // value and both rows remain.
    EXPECT_THROW(b.table->Delete(), rtl::EDatabaseError);
    EXPECT_EQ(b.table->State(), TDatasetState::dsBrowse);
    EXPECT_EQ(b.Name(), QStringLiteral("甲"));
    EXPECT_EQ(b.table->RecordCount(), 2);
    EXPECT_FALSE(b.table->HasChanges());
}

TEST(ApplyOnPost, BatchKeepsChangesUntilOneApplyAndAFailureKeepsThemAll)
{
    // Batch mode: the update of row 1, the delete of row 2 and the insert of row 3 wait in the log
    // while the adapter is not called.
    Bound b(false);
    b.table->First();
    b.table->Edit();
    b.SetName(QStringLiteral("甲改"));
    b.table->Post();
    b.table->Last();
    b.table->Delete();
    AddRow(*b.table, 3, QStringLiteral("丙"), QStringLiteral("C"));
    EXPECT_EQ(b.adapter.calls, 0);
    EXPECT_EQ(b.table->ChangeCount(), 3);
    b.adapter.refuse = true;
    // A refused batch apply keeps all three changes; the next accepted apply sends them in one
    // delta and leaves the server with rows 1 and 3.
    EXPECT_THROW(b.adapter.ApplyUpdates(*b.table), rtl::EDatabaseError);
    EXPECT_EQ(b.table->ChangeCount(), 3);
    b.adapter.refuse = false;
    b.adapter.ApplyUpdates(*b.table);
    EXPECT_EQ(b.adapter.sent.back().Count(), 3);
    EXPECT_FALSE(b.table->HasChanges());
    EXPECT_EQ(b.adapter.server,
              (std::map<int, QString>{{1, QStringLiteral("甲改")}, {3, QStringLiteral("丙")}}));
}
