// The change log and the delta built from it.
#include "tests/platform/dataaccess/TableFixture.h"

using namespace dafix;

namespace {

// Turns a delta into text such as "D3 I4 U1(Code)": one letter per change (any type other than
// insert or update prints D), then the change's old ID, then its changed fields in parentheses if
// there are any, with the changes in delta order and separated by spaces.
std::string Describe(const TDADelta& d)
{
    std::string s;
    for (const auto& c : d.Changes) {
        const char* kind = c.ChangeType == TDAChangeType::ctInsert   ? "I"
                           : c.ChangeType == TDAChangeType::ctUpdate ? "U"
                                                                     : "D";
        s += std::string(s.empty() ? "" : " ") + kind +
             d.OldKeyValue(int(&c - d.Changes.data()), QStringLiteral("ID")).toString().toStdString();
        if (!c.ChangedFields.isEmpty())
            s += "(" + c.ChangedFields.join(QLatin1Char(',')).toStdString() + ")";
    }
    return s;
}

// Sets a field by a Latin-1 name through SetValue, so the value goes through the field's own
// conversion.
void SetField(TDADataTable& t, const char* name, const QVariant& v)
{
    t.FieldByName(QString::fromLatin1(name))->SetValue(v);
}

// Builds three records (1 A a, 2 B b, 3 C c) with LoadRecords; the first case shows that loading
// logs nothing.
std::unique_ptr<TDADataTable> LoadedTable()
{
    auto t = MakeTable();
    t->LoadRecords({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Code")},
                   {{1, QStringLiteral("A"), QStringLiteral("a")},
                    {2, QStringLiteral("B"), QStringLiteral("b")},
                    {3, QStringLiteral("C"), QStringLiteral("c")}});
    return t;
}

} // namespace

TEST(TableChangeLog, SequencesOfChangesGiveTheirDelta)
{
    struct Case
    {
        const char* what;
        std::function<void(TDADataTable&)> run;
        // The expected Describe text; an empty string means the delta holds no change.
        std::string delta;
    };
    const std::vector<Case> cases = {
        {"loaded records are not changes", [](TDADataTable&) {}, ""},
        {"edit keeps the original key and names changed fields",
         [](TDADataTable& t) {
             // Changing the key from 2 to 20 still reports the update under the original ID 2, and
             // both ID and Name appear as changed.
             t.Locate(QStringLiteral("ID"), 2);
             t.Edit();
             SetField(t, "ID", 20);
             SetField(t, "Name", QStringLiteral("BB"));
             t.Post();
         },
         "U2(ID,Name)"},
        {"edit cancelled is no change",
         [](TDADataTable& t) {
             t.Edit();
             SetField(t, "Name", QStringLiteral("X"));
             t.Cancel();
         },
         ""},
        {"two edits of one record are one update against the first original",
         [](TDADataTable& t) {
             // Three posts on one record (Name to X, then Y, then Code to z) fold into one update
             // on record 1. Its field list gives Name and Code in the order they first changed.
             for (const char* n : {"X", "Y"}) {
                 t.Edit();
                 SetField(t, "Name", QString::fromLatin1(n));
                 t.Post();
             }
             t.Edit();
             SetField(t, "Code", QStringLiteral("z"));
             t.Post();
         },
         "U1(Name,Code)"},
        {"insert then edit stays an insert",
         [](TDADataTable& t) {
             // Editing a record that is itself pending insertion keeps it a single insert; the
             // expected "I9" shows that an insert lists no changed fields.
             AddRow(t, 9, QStringLiteral("N"), QString());
             t.Edit();
             SetField(t, "Name", QStringLiteral("M"));
             t.Post();
         },
         "I9"},
        {"insert then delete leaves nothing",
         [](TDADataTable& t) {
             AddRow(t, 9, QStringLiteral("N"), QString());
             // Delete acts on the just-added record, so the insert and the delete cancel each
             // other out.
             t.Delete();
         },
         ""},
        {"edit then delete is a delete with the original key",
         [](TDADataTable& t) {
             t.Locate(QStringLiteral("ID"), 3);
             t.Edit();
             // The key goes from 3 to 30 and the record is then deleted; the delete carries key 3,
             // as the record was stored.
             SetField(t, "ID", 30);
             t.Post();
             t.Delete();
         },
         "D3"},
        {"changes keep their order",
         [](TDADataTable& t) {
             // Last is record 3: deleting it, inserting 4 and then updating 1 gives a delta in
             // that same order.
             t.Last();
             t.Delete();
             AddRow(t, 4, QStringLiteral("D"), QString());
             t.First();
             t.Edit();
             SetField(t, "Code", QStringLiteral("q"));
             t.Post();
         },
         "D3 I4 U1(Code)"},
        {"table log switched off",
         [](TDADataTable& t) {
             // With the table's log switched off, no edit, insert or delete reaches the delta.
             t.SetLogChanges(false);
             t.Edit();
             SetField(t, "Name", QStringLiteral("X"));
             t.Post();
             AddRow(t, 5, QStringLiteral("E"), QString());
             t.First();
             t.Delete();
         },
         ""},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh table, so no case sees another case's changes.
        auto t = LoadedTable();
        c.run(*t);
        const TDADelta d = t->GetDelta();
        EXPECT_EQ(Describe(d), c.delta) << c.what;
        // ChangeCount must agree with the number of changes in the built delta.
        EXPECT_EQ(t->ChangeCount(), d.Count()) << c.what;
    }
}

TEST(TableChangeLog, DeltaValuesFieldLogSwitchAndMerge)
{
    auto t = LoadedTable();
    // Logging is switched off for Code alone, so an edit that only touches Code leaves no change
    // behind.
    t->FieldByName(QStringLiteral("Code"))->SetLogChanges(false);
    t->Edit();
    SetField(*t, "Code", QStringLiteral("only an unlogged field"));
    t->Post();
    EXPECT_FALSE(t->HasChanges());
    t->Edit();
    SetField(*t, "Name", QStringLiteral("A2"));
    t->Post();
    TDADelta d = t->GetDelta();
    ASSERT_EQ(d.Count(), 1);
    // The delta's field list leaves out Code, whose logging is off, while ID, Name, Amount and Qty
    // remain.
    EXPECT_EQ(d.FieldNames, (QStringList{QStringLiteral("ID"), QStringLiteral("Name"),
                                         QStringLiteral("Amount"), QStringLiteral("Qty")}));
    EXPECT_EQ(d.KeyFieldNames, QStringList{QStringLiteral("ID")});
    // OldValues and NewValues are indexed like FieldNames, so index 1 is Name.
    EXPECT_EQ(d.Changes[0].OldValues[1].toString(), QStringLiteral("A"));
    EXPECT_EQ(d.Changes[0].NewValues[1].toString(), QStringLiteral("A2"));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->OldValue().toString(), QStringLiteral("A"));

    // The server echoes the saved value back: merged without a log entry, the update settles.
    t->MergeValues(t->GetBookmark(), {QStringLiteral("Name")}, {QStringLiteral("A2")});
    // Merging a value equal to the current one keeps the one pending update.
    EXPECT_EQ(t->ChangeCount(), 1) << "merging the current value changes nothing";
    // Logging is off while Name goes back to "A", so the revert itself is not recorded as a
    // change.
    t->SetLogChanges(false);
    t->Edit();
    SetField(*t, "Name", QStringLiteral("A"));
    t->Post();
    t->SetLogChanges(true);
    EXPECT_EQ(t->ChangeCount(), 0) << "the record is back to its original: no pending change";

    // A server-assigned value on an inserted record is merged, the insert stays pending.
    AddRow(*t, 7, QStringLiteral("G"), QString());
    // Index 3 in the delta's field list is Qty; the merged 5 shows up in the pending insert's new
    // values.
    t->MergeValues(t->GetBookmark(), {QStringLiteral("Qty")}, {5});
    d = t->GetDelta();
    ASSERT_EQ(d.Count(), 1);
    EXPECT_EQ(d.Changes[0].NewValues[3].toInt(), 5);
}

TEST(TableChangeLog, CommitClearsTheLogAndLaterChangesStartAfresh)
{
    auto t = LoadedTable();
    t->First();
    t->Delete();
    AddRow(*t, 8, QStringLiteral("H"), QString());
    ASSERT_EQ(Describe(t->GetDelta()), "D1 I8");
    // The commit empties the log, resets the record's status and drops the deleted record 1 for
    // good, as the ID list shows.
    t->CommitChanges();
    EXPECT_FALSE(t->HasChanges());
    EXPECT_EQ(t->UpdateStatus(), TUpdateStatus::usUnmodified);
    EXPECT_EQ(Ids(*t), (std::vector<int>{2, 3, 8}));
    t->Edit();
    SetField(*t, "Name", QStringLiteral("H2"));
    t->Post();
    // After the commit, record 8 is an ordinary stored record, so editing it gives an update and
    // not an insert.
    EXPECT_EQ(Describe(t->GetDelta()), "U8(Name)");
}
