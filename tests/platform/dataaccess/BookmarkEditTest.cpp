// Bookmarks stay on their records through inserts, deletes, sorting and filtering; an edited
// record is held apart from the stored one until it is posted.
#include "tests/platform/dataaccess/TableFixture.h"

#include <map>

using namespace dafix;

namespace {

// Reads the ID of the record under the cursor, so each check can confirm which record a bookmark
// or move landed on.
int CurrentId(const TDADataTable& t)
{
    return t.FieldByName(QStringLiteral("ID"))->AsInteger();
}

} // namespace

TEST(TableBookmarks, FollowTheirRecordsThroughEveryChangeOfTheView)
{
    auto t = MakeTable();
    // IDs 1 to 6 get names N6 down to N1, because 7 - id reverses them, so sorting by Name
    // reverses the ID order; id % 2 gives odd IDs Code C1 and even IDs C0 (ID 3 gets N4 and C1).
    for (int id = 1; id <= 6; ++id)
        AddRow(*t, id, QStringLiteral("N%1").arg(7 - id), QStringLiteral("C%1").arg(id % 2));
    // Maps each record's ID to the bookmark taken while walking the whole view from First to Eof.
    std::map<int, TBookmark> marks;
    for (t->First(); !t->Eof(); t->Next())
        marks[CurrentId(*t)] = t->GetBookmark();
    ASSERT_TRUE(t->BookmarkValid(marks[1])); // the first look-up indexes the view

    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::vector<int> gone; // records that have no visible bookmark afterwards
    };
    const std::vector<Step> steps = {
        {"insert in the middle",
         [&] {
             // Puts the cursor on the third record so the insert lands in the middle of the view;
             // the new record 7 gets no Code, which is why the filter step later hides it.
             t->SetRecNo(3);
             t->Insert();
             t->FieldByName(QStringLiteral("ID"))->SetAsInteger(7);
             t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("N0"));
             t->Post();
             marks[7] = t->GetBookmark();
         },
         {}},
        {"cancelled insert",
         [&] {
             // An insert that is started and cancelled must neither shift nor invalidate any
             // existing bookmark.
             t->SetRecNo(2);
             t->Insert();
             t->Cancel();
         },
         {}},
        {"delete at the front",
         [&] {
             // The first record is still ID 1 because record 7 went in at position 3; from here on
             // ID 1 is gone in every step.
             t->First();
             t->Delete();
         },
         {1}},
        {"sort by name", [&] { t->SetIndexFieldNames(QStringLiteral("Name")); }, {1}},
        {"post moves a record in the sort order",
         [&] {
             // Renaming record 2 from N5 to N9 moves it to the end of the Name order, and its
             // bookmark must move with it.
             t->GotoBookmark(marks[2]);
             t->Edit();
             t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("N9"));
             t->Post();
         },
         {1}},
        {"filter",
         [&] {
             // Only Code C1 passes: 3 and 5 stay, 2, 4 and 6 have C0, 7 has no Code and 1 is
             // deleted.
             t->SetFilter(QStringLiteral("Code = 'C1'"));
             t->SetFiltered(true);
         },
         {1, 2, 4, 6, 7}},
        {"no filter", [&] { t->SetFiltered(false); }, {1}},
    };
    // After each change, every bookmark must be valid exactly when its record is visible, must
    // lead back to the same ID, and must equal the bookmark read back from the cursor's view
    // position.
    for (const Step& s : steps) {
        s.change();
        for (const auto& [id, mark] : marks) {
            const bool gone = std::find(s.gone.begin(), s.gone.end(), id) != s.gone.end();
            // ASSERT ends the test at the first mismatch, so GotoBookmark is never tried with a
            // bookmark the table reports as invalid.
            ASSERT_EQ(t->BookmarkValid(mark), !gone) << s.what << ", record " << id;
            if (gone)
                continue;
            t->GotoBookmark(mark);
            EXPECT_EQ(CurrentId(*t), id) << s.what;
            EXPECT_EQ(t->ViewBookmark(t->CurrentPosition()), mark) << s.what;
        }
    }
    // A default-constructed bookmark and TBookmark{1000} both get false back instead of an
    // exception.
    EXPECT_FALSE(t->BookmarkValid(TBookmark{}));
    EXPECT_FALSE(t->BookmarkValid(TBookmark{1000}));
}

TEST(TableEditBuffer, AnEditStaysApartFromTheRecordUntilPosted)
{
    auto t = MakeTable();
    // Only record 1 gets an Amount (1.50), so the later check can see that a field left out of the
    // edit keeps its value.
    AddRow(*t, 1, QStringLiteral("A"), QStringLiteral("CA"), "1.50");
    AddRow(*t, 2, QStringLiteral("B"), QStringLiteral("CB"));
    // Committing first makes both rows count as unchanged stored records, so later status and
    // delta checks see only the edits below.
    t->CommitChanges();
    TDAField* name = t->FieldByName(QStringLiteral("Name"));
    const int nameIndex = name->Index();
    t->First();
    t->Edit();
    name->SetAsString(QStringLiteral("A2"));
    EXPECT_EQ(name->AsString(), QStringLiteral("A2"));
    // While editing, OldValue keeps the stored value and the field shows the buffered one.
    EXPECT_EQ(name->OldValue().toString(), QStringLiteral("A"));
    EXPECT_EQ(t->ViewValue(0, nameIndex).toString(), QStringLiteral("A2")) << "views show the edit";
    EXPECT_EQ(t->Lookup(QStringLiteral("ID"), 1, QStringLiteral("Name")).toString(), QStringLiteral("A"))
        << "the stored record is unchanged";
    // Editing a record adds none: the count stays 2.
    EXPECT_EQ(t->RecordCount(), 2);

    // Values merged into another record while editing leave the edit alone.
    t->MergeValues(t->ViewBookmark(1), {QStringLiteral("Code")}, {QStringLiteral("CB2")});
    // View row 1 is record 2, and it shows the merged Code while record 1 is still being edited.
    EXPECT_EQ(t->ViewValue(1, t->FieldByName(QStringLiteral("Code"))->Index()).toString(),
              QStringLiteral("CB2"));
    EXPECT_EQ(name->AsString(), QStringLiteral("A2"));

    // Cancel drops the buffer, so the field shows the stored "A" again.
    t->Cancel();
    EXPECT_EQ(name->AsString(), QStringLiteral("A"));
    EXPECT_FALSE(t->HasChanges()) << "a cancelled edit logs nothing";

    t->Edit();
    name->SetAsString(QStringLiteral("A3"));
    t->Post();
    EXPECT_EQ(name->AsString(), QStringLiteral("A3"));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Amount"))->AsCurrency(),
              rtl::Currency::Parse(QStringLiteral("1.5")))
        << "fields not edited keep their values";
    // Posting an edit to a committed record marks it usModified.
    EXPECT_EQ(t->UpdateStatus(), TUpdateStatus::usModified);
    // After the post, OldValue is still the committed "A", not the cancelled "A2".
    EXPECT_EQ(name->OldValue().toString(), QStringLiteral("A"));
    const TDADelta delta = t->GetDelta();
    ASSERT_EQ(delta.Changes.size(), 1u);
    // Only Name is listed, because Amount and the other fields were not touched.
    EXPECT_EQ(delta.Changes[0].ChangedFields, QStringList{QStringLiteral("Name")});

    // An edit that changes nothing logs nothing.
    t->Last();
    t->Edit();
    name->SetAsString(QStringLiteral("B"));
    t->Post();
    EXPECT_EQ(t->UpdateStatus(), TUpdateStatus::usUnmodified);
}
