// The table helper routines.
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataTableUtils.h"
#include "platform/dataaccess/DADataSource.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace da;

namespace {

// Builds the six-column Fee table every test here uses. Columns 0 to 5 are RecID, FeeID
// (auto-increment key), Item, Amount, Price and Sel, and calls such as ViewValue(p, 2) rely on
// that order. Open comes last, after all fields are defined.
void DefineFields(TDADataTable* t)
{
    t->SetLogicalName(QStringLiteral("Fee"));
    t->CustomAttributes().Add(QStringLiteral("Description=费用"));
    t->AddField(QStringLiteral("RecID"), TDADataType::datInteger);
    t->AddField(QStringLiteral("FeeID"), TDADataType::datAutoInc)->SetInPrimaryKey(true);
    t->AddField(QStringLiteral("Item"), TDADataType::datWideString, 20);
    t->AddField(QStringLiteral("Amount"), TDADataType::datCurrency);
    t->AddField(QStringLiteral("Price"), TDADataType::datFloat);
    t->AddField(QStringLiteral("Sel"), TDADataType::datBoolean);
    t->Open();
}

std::unique_ptr<TDADataTable> MakeTable()
{
    auto t = std::make_unique<TDADataTable>();
    DefineFields(t.get());
    return t;
}

// Row i gets FeeID i*10, Item itemi, Amount i*1111 ten-thousandths, Price 0.1 and Sel true for odd
// i. With n = 5 the ticked rows are 1, 3 and 5, with FeeIDs 10, 30 and 50.
void Load(TDADataTable& t, int n)
{
    std::vector<QVector<Variant>> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({i, i * 10, QStringLiteral("item%1").arg(i),
                        QVariant::fromValue(rtl::Currency::FromRaw(i * 1111)), 0.1, i % 2 == 1});
    t.LoadRecords({QStringLiteral("RecID"), QStringLiteral("FeeID"), QStringLiteral("Item"),
                   QStringLiteral("Amount"), QStringLiteral("Price"), QStringLiteral("Sel")},
                  rows);
}

int FeeID(const TDADataTable& t)
{
    return t.FieldByName(QStringLiteral("FeeID"))->AsInteger();
}

// A local data object (no service) over the same fields.
struct Data
{
    // table is declared after data, so data already exists when Table() is called; the data object
    // gets no owner or service and the logical name Fee.
    TCustomData data{nullptr, nullptr, QString(), QStringLiteral("Fee")};
    TDADataTable* table = data.Table();
    Data() { DefineFields(table); }
};

} // namespace

TEST(TableRoutines, EnumDataTableVisitsAllAndReturnsEvenOnFailure)
{
    auto t = MakeTable();
    Load(*t, 4);
    // Starting on record 3 shows that the walk puts the cursor back.
    t->SetRecNo(3);
    std::vector<int> seen;
    EnumDataTable(
        t.get(), [&](TDADataTable* d, const Variant& p) { seen.push_back(FeeID(*d) + p.toInt()); }, 1);
    // Each visit adds the passed parameter 1 to FeeID, in record order: 10+1 through 40+1.
    EXPECT_EQ(seen, (std::vector<int>{11, 21, 31, 41}));
    EXPECT_EQ(t->RecNo(), 3);
    EXPECT_FALSE(t->ControlsDisabled());

    // The throw at record 2 leaves EnumDataTable, yet record 3 is restored and controls are
    // re-enabled.
    EXPECT_THROW(EnumDataTable(
                     t.get(),
                     [](TDADataTable* d, const Variant&) {
                         if (d->RecNo() == 2)
                             throw rtl::EAbort(QStringLiteral("stop"));
                     },
                     Variant()),
                 rtl::EAbort);
    EXPECT_EQ(t->RecNo(), 3);
    EXPECT_FALSE(t->ControlsDisabled());

    // The walk ends past the last record: standing on it before, the cursor is back on it, not at Eof.
    t->SetRecNo(4);
    EnumDataTable(
        t.get(), [](TDADataTable*, const Variant&) {}, Variant());
    EXPECT_EQ(t->RecNo(), 4);
    EXPECT_FALSE(t->Eof());

    // A null table, a null callback and a closed table each fail the precondition check with
    // EAssertionFailed.
    EXPECT_THROW(EnumDataTable(
                     nullptr, [](TDADataTable*, const Variant&) {}, Variant()),
                 rtl::EAssertionFailed);
    EXPECT_THROW(EnumDataTable(t.get(), nullptr, Variant()), rtl::EAssertionFailed);
    t->Close();
    EXPECT_THROW(EnumDataTable(
                     t.get(), [](TDADataTable*, const Variant&) {}, Variant()),
                 rtl::EAssertionFailed);

    QStringList names;
    // This works on the closed table because it walks field definitions rather than records, in
    // definition order, passing the same parameter to each.
    EnumDataTableField(
        t.get(), [&](TDAField* f, const Variant& p) { names << p.toString() + f->Name(); },
        QStringLiteral("."));
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral(".RecID,.FeeID,.Item,.Amount,.Price,.Sel"));
}

TEST(TableRoutines, UpdateFieldValueReachesEveryRecordOnceEvenWhenSortedByIt)
{
    auto t = MakeTable();
    Load(*t, 5);
    // Sorting by Item and then writing Item on every row reorders rows during the walk.
    t->SetIndexFieldNames(QStringLiteral("Item"));
    t->SetRecNo(2);
    const int current = FeeID(*t);
    int posts = 0;
    t->AfterPost = [&](TDADataTable*) { ++posts; };
    DataTable_UpdateFieldValue(t.get(), QStringLiteral("Item"), QStringLiteral("same"));
    // Five posts for five rows: no row was skipped or posted twice even though the sort order
    // shifted.
    EXPECT_EQ(posts, 5);
    for (int p = 0; p < t->ViewCount(); ++p)
        EXPECT_EQ(t->ViewValue(p, 2).toString(), QStringLiteral("same"));
    // The cursor is back on the same record (same FeeID), not merely the same position.
    EXPECT_EQ(FeeID(*t), current);
    EXPECT_FALSE(t->ControlsDisabled());
}

TEST(TableRoutines, IntoEditState)
{
    auto t = MakeTable();
    // On an empty table this appends a record, giving dsInsert; a second call while inserting adds
    // nothing.
    DataTable_IntoEditState(t.get());
    EXPECT_EQ(t->State(), TDatasetState::dsInsert);
    DataTable_IntoEditState(t.get());
    EXPECT_EQ(t->State(), TDatasetState::dsInsert);
    EXPECT_EQ(t->ViewCount(), 1) << "no second record";
    // Cancel drops the pending insert before the rows are loaded.
    t->Cancel();
    Load(*t, 2);
    t->First();
    // With records present and the cursor on the first, it edits that record instead.
    DataTable_IntoEditState(t.get());
    EXPECT_EQ(t->State(), TDatasetState::dsEdit);
}

TEST(TableRoutines, XmlTextPostsLocalEditsButNeverSendsRemoteOnesBySurprise)
{
    auto t = MakeTable();
    // An empty table still yields the XMLData wrapper with no rows.
    EXPECT_TRUE(DataTable_GetXmlText(t.get(), TXmlPendingEdit::xpePostLocalOnly)
                    .startsWith(QStringLiteral("<XMLData></XMLData>")));
    Load(*t, 1);
    t->Edit();
    t->FieldByName(QStringLiteral("Item"))->SetAsString(QStringLiteral("edited"));
    // With no remote update option, a pending edit is posted first, so the text holds the edited
    // value and the table is back in browse.
    const QString text = DataTable_GetXmlText(t.get(), TXmlPendingEdit::xpePostLocalOnly);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<XMLData><Row>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Item>edited</Item>")));
    EXPECT_EQ(t->State(), TDatasetState::dsBrowse);

    // With ruoOnPost a post would go remote, so xpePostLocalOnly refuses with EDatabaseError,
    // leaves the edit pending and never fires BeforePost; only xpePost posts it.
    t->SetRemoteUpdateOptions(TDARemoteUpdateOption::ruoOnPost);
    int posts = 0;
    t->BeforePost = [&](TDADataTable*) { ++posts; };
    t->Edit();
    t->FieldByName(QStringLiteral("Item"))->SetAsString(QStringLiteral("again"));
    EXPECT_THROW(DataTable_GetXmlText(t.get(), TXmlPendingEdit::xpePostLocalOnly), rtl::EDatabaseError);
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(t->State(), TDatasetState::dsEdit);
    EXPECT_TRUE(DataTable_GetXmlText(t.get(), TXmlPendingEdit::xpePost)
                    .contains(QStringLiteral("<Item>again</Item>")));
    EXPECT_EQ(posts, 1);
}

TEST(TableRoutines, SaveToStreamLimitStartsAtTheCurrentRecord)
{
    auto t = MakeTable();
    Load(*t, 5);
    t->SetRecNo(2);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    // The limit 2 counts from the current record 2, so rows 2 and 3 (FeeIDs 20 and 30) are written
    // and the cursor returns to 2.
    DataTable_SaveToStream(t.get(), &buf, 2, TXmlPendingEdit::xpePostLocalOnly);
    const QString text = QString::fromUtf8(buf.data());
    EXPECT_EQ(text.count(QStringLiteral("<Row>")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("<FeeID>20</FeeID>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<FeeID>30</FeeID>")));
    EXPECT_EQ(t->RecNo(), 2);
}

TEST(TableRoutines, XmlFilesRoundTripAndBadFilesRaise)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fee.xml"));
    auto src = MakeTable();
    Load(*src, 3);
    DataTable_SaveToXmlFile(src.get(), file, TXmlPendingEdit::xpePostLocalOnly);
    auto dst = MakeTable();
    // The destination is closed but keeps its field definitions; loading fills it with the three
    // rows.
    dst->Close();
    DataTable_LoadFromXmlFile(dst.get(), file);
    ASSERT_EQ(dst->RecordCount(), 3);
    // CompareValues by each source field's type returns 0 for every cell, so currency and float
    // values survive the round trip.
    for (int p = 0; p < 3; ++p)
        for (int f = 0; f < src->FieldCount(); ++f)
            EXPECT_EQ(CompareValues(src->Fields(f)->DataType(), src->ViewValue(p, f), dst->ViewValue(p, f)),
                      0);
    EXPECT_THROW(DataTable_LoadFromXmlFile(dst.get(), dir.filePath(QStringLiteral("missing.xml"))),
                 rtl::EFOpenError);
    QFile bad(dir.filePath(QStringLiteral("bad.xml")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // 12.3.4 is not a number, so reading Amount fails with EReadError and the three rows already
    // loaded stay.
    bad.write("<XMLData><Row><Amount>12.3.4</Amount></Row></XMLData>");
    bad.close();
    EXPECT_THROW(DataTable_LoadFromXmlFile(dst.get(), bad.fileName()), rtl::EReadError);
    EXPECT_EQ(dst->RecordCount(), 3);
    // A path inside a nonexistent directory raises EFCreateError on save.
    EXPECT_THROW(DataTable_SaveToXmlFile(src.get(), dir.filePath(QStringLiteral("no/such/dir/x.xml")),
                                         TXmlPendingEdit::xpePostLocalOnly),
                 rtl::EFCreateError);
}

TEST(TableRoutines, CopyDefinitionAndRecords)
{
    auto src = MakeTable();
    Load(*src, 2);
    TDADataTable plain;
    // With true the copy drops RecID, turns the auto-increment FeeID into a plain integer that
    // keeps its key flag, and carries the table's custom attributes: 6 fields become 5.
    DataTable_CopyFieldsDefinition(src.get(), &plain, true);
    EXPECT_EQ(plain.CustomAttributes().Values(QStringLiteral("Description")), QStringLiteral("费用"));
    EXPECT_EQ(plain.FindField(QStringLiteral("RecID")), nullptr);
    ASSERT_EQ(plain.FieldCount(), 5);
    EXPECT_EQ(plain.FieldByName(QStringLiteral("FeeID"))->DataType(), TDADataType::datInteger);
    EXPECT_TRUE(plain.FieldByName(QStringLiteral("FeeID"))->InPrimaryKey());
    plain.Open();
    plain.Append();
    // FeeID keeps its value 10 because here it is an ordinary integer.
    DataTable_CopyRecord(src.get(), &plain);
    plain.Post();
    EXPECT_EQ(plain.FieldByName(QStringLiteral("FeeID"))->AsInteger(), 10) << "the key value is kept";

    TDADataTable keepAuto;
    // With false FeeID keeps its auto-increment type.
    DataTable_CopyFieldsDefinition(src.get(), &keepAuto, false);
    EXPECT_EQ(keepAuto.FieldByName(QStringLiteral("FeeID"))->DataType(), TDADataType::datAutoInc);

    // RecID and auto-increment fields of the destination stay as they were; fields the source
    // lacks are ignored.
    auto dst = MakeTable();
    auto other = std::make_unique<TDADataTable>();
    other->AddField(QStringLiteral("Extra"), TDADataType::datInteger);
    other->AddField(QStringLiteral("Item"), TDADataType::datWideString, 20);
    other->Open();
    other->Append();
    // dst is open but neither inserting nor editing, so the copy raises EDatabaseError.
    EXPECT_THROW(DataTable_CopyRecord(src.get(), dst.get()), rtl::EDatabaseError);
    dst->Append();
    dst->FieldByName(QStringLiteral("RecID"))->SetAsInteger(77);
    // RecID 77, set beforehand, stays; auto-increment FeeID stays Null; Item comes from src's
    // current record, row 1.
    DataTable_CopyRecord(src.get(), dst.get());
    EXPECT_EQ(dst->FieldByName(QStringLiteral("RecID"))->AsInteger(), 77);
    EXPECT_TRUE(dst->FieldByName(QStringLiteral("FeeID"))->IsNull());
    EXPECT_EQ(dst->FieldByName(QStringLiteral("Item"))->AsString(), QStringLiteral("item1"));
    // Fields are matched by name: Item is copied, and Extra, absent from dst, stays Null.
    DataTable_CopyRecord(dst.get(), other.get());
    EXPECT_EQ(other->FieldByName(QStringLiteral("Item"))->AsString(), QStringLiteral("item1"));
    EXPECT_TRUE(other->FieldByName(QStringLiteral("Extra"))->IsNull());
}

TEST(TableRoutines, CopyAllAndSelectedData)
{
    Data a, b, c, d;
    Load(*a.table, 5);
    a.table->SetRecNo(4);
    // The pending edit on record 4 is posted before copying, so b's fourth row (view index 3)
    // holds the edited Item.
    a.table->Edit();
    a.table->FieldByName(QStringLiteral("Item"))->SetAsString(QStringLiteral("saved first"));
    DataTable_CopyAllData(&a.data, &b.data);
    EXPECT_EQ(b.table->RecordCount(), 5);
    EXPECT_EQ(b.table->ViewValue(3, 2).toString(), QStringLiteral("saved first"));
    EXPECT_EQ(a.table->RecNo(), 4);
    EXPECT_FALSE(a.table->ControlsDisabled());
    EXPECT_FALSE(b.table->ControlsDisabled());

    // Copying rows with Sel true takes rows 1, 3 and 5 and leaves the destination browsing, not
    // inserting.
    DataTable_CopySelectedData(&a.data, &c.data, QStringLiteral("Sel"));
    EXPECT_EQ(c.table->RecordCount(), 3);
    EXPECT_EQ(c.table->State(), TDatasetState::dsBrowse);
    // The predicate gets the source table on each row; only item5 qualifies.
    DataTable_CopySelectedData(&a.data, &d.data, std::function<bool(TDADataTable*)>([](TDADataTable* t) {
        return t->FieldByName(QStringLiteral("Item"))->AsString().endsWith(QLatin1Char('5'));
    }));
    ASSERT_EQ(d.table->RecordCount(), 1);
    EXPECT_EQ(d.table->ViewValue(0, 2).toString(), QStringLiteral("item5"));
}

TEST(TableRoutines, SelectedListCommaTextAndExactSum)
{
    auto t = MakeTable();
    Load(*t, 5);
    rtl::TStringList list;
    list.Add(QStringLiteral("kept"));
    // Appends FeeIDs of rows with Sel true after the list's existing entry without clearing it:
    // kept, then 10, 30, 50.
    DataTable_GetSelectedList(t.get(), &list, QStringLiteral("FeeID"), QStringLiteral("Sel"), true);
    EXPECT_EQ(list.CommaText(), QStringLiteral("kept,10,30,50"));
    // With false it picks the rows whose Sel is false, rows 2 and 4.
    EXPECT_EQ(DataTable_GetSelectedCommaText(t.get(), QStringLiteral("Item"), QStringLiteral("Sel"), false),
              QStringLiteral("item2,item4"));
    // 0.1111 + 0.3333 + 0.5555 as currency; 0.1 three times as float: both exact.
    EXPECT_EQ(DataTable_GetSelectedSum(t.get(), QStringLiteral("Amount"), QStringLiteral("Sel"), true),
              0.9999);
    EXPECT_EQ(DataTable_GetSelectedSum(t.get(), QStringLiteral("Price"), QStringLiteral("Sel"), true), 0.3);
    // Any field and value can select: no Item equals none, so the sum is 0.
    EXPECT_EQ(DataTable_GetSelectedSum(t.get(), QStringLiteral("Amount"), QStringLiteral("Item"),
                                       QStringLiteral("none")),
              0.0);
}

// The money twin: amounts a double sum cannot hold to the ten-thousandth add up exactly, floats
// are taken at four decimals, Null counts nothing, and the cursor stays where it was.
TEST(TableRoutines, SelectedCurrencySumIsExactToTheTenThousandth)
{
    struct Case
    {
        const char* Name;
        std::vector<std::pair<std::int64_t, double>> Rows; // Amount (raw ten-thousandths), Price
        const char* Field;
        std::int64_t ExpectedRaw;
    };
    // 90,071,992,547.4099 is 900719925474099 ten-thousandths: three of them exceed what a double
    // keeps to four decimals.
    const std::int64_t big = 900719925474099;
    // Floats are rounded to four decimals per row before adding: 0.00004 gives 0, 1.23456 gives
    // 12346 and 2.00006 gives 20001 raw. The integers case sums FeeIDs 10 and 20 of the ticked
    // rows, 30 whole units.
    const Case cases[] = {
        {"currency", {{1111, 0}, {3333, 0}, {5555, 0}}, "Amount", 9999},
        {"large currency", {{big, 0}, {big, 0}, {big, 0}}, "Amount", 3 * big},
        {"negative lines", {{1000000, 0}, {-250001, 0}}, "Amount", 749999},
        {"float at four decimals", {{0, 0.1}, {0, 0.2}, {0, 0.7}}, "Price", 10000},
        {"float rounded at four decimals",
         {{0, 0.00004}, {0, 1.23456}, {0, 2.00006}},
         "Price",
         0 + 12346 + 20001},
        {"integers", {{0, 0}, {0, 0}}, "FeeID", 30 * 10000},
        {"no rows", {}, "Amount", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto t = MakeTable();
        std::vector<QVector<Variant>> rows;
        int n = 0;
        for (const auto& [raw, price] : c.Rows) {
            ++n;
            rows.push_back({n, n * 10, QStringLiteral("item%1").arg(n),
                            QVariant::fromValue(rtl::Currency::FromRaw(raw)), price, true});
            // An unticked row beside each ticked one must not count.
            rows.push_back({100 + n, 1000 + n, QStringLiteral("off"), QVariant::fromValue(rtl::Currency(7)),
                            7.0, false});
        }
        t->LoadRecords({QStringLiteral("RecID"), QStringLiteral("FeeID"), QStringLiteral("Item"),
                        QStringLiteral("Amount"), QStringLiteral("Price"), QStringLiteral("Sel")},
                       rows);
        // The last record is an unticked one, and the cursor is put there to show the sum leaves
        // it in place; with no rows RecNo is read as it is.
        if (t->RecordCount() > 0)
            t->SetRecNo(t->RecordCount());
        const int at = t->RecNo();
        const rtl::Currency sum = DataTable_GetSelectedCurrencySum(t.get(), QString::fromLatin1(c.Field),
                                                                   QStringLiteral("Sel"), true);
        EXPECT_EQ(sum.Raw(), c.ExpectedRaw);
        EXPECT_EQ(t->RecNo(), at);
        EXPECT_FALSE(t->ControlsDisabled());
    }
}

TEST(TableRoutines, SelectedCurrencySumSkipsNullAmounts)
{
    auto t = MakeTable();
    // Only three columns are loaded, and the other fields of each row stay unset.
    t->LoadRecords({QStringLiteral("RecID"), QStringLiteral("Amount"), QStringLiteral("Sel")},
                   {{1, QVariant::fromValue(rtl::Currency::FromRaw(12345)), true},
                    {2, rtl::Null(), true},
                    {3, QVariant::fromValue(rtl::Currency::FromRaw(-345)), true}});
    // 12345 + (-345) = 12000; the Null row adds nothing rather than making the sum Null.
    EXPECT_EQ(DataTable_GetSelectedCurrencySum(t.get(), QStringLiteral("Amount"), QStringLiteral("Sel"), true)
                  .Raw(),
              12000);
    // No row has Sel false, so the sum is zero.
    EXPECT_EQ(
        DataTable_GetSelectedCurrencySum(t.get(), QStringLiteral("Amount"), QStringLiteral("Sel"), false)
            .Raw(),
        0);
    // An unknown field raises, and any std::exception is accepted here.
    EXPECT_THROW(
        DataTable_GetSelectedCurrencySum(t.get(), QStringLiteral("NoSuchField"), QStringLiteral("Sel"), true),
        std::exception);
}
