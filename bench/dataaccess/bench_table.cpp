// The in-memory table against an in-memory SQLite table doing the same work on
// 100,000 records of 20 columns: append, sort by two fields, a like filter on two text
// fields, locate by a text field, and memory per record. Then the table alone: one field
// set in every record by visiting the records by bookmark, over a growing number of rows.
#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/HeapTuning.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdio>
#include <random>

using namespace da;

namespace {

// Each table and SQLite benchmark works on this many records, and the per-row counters divide by
// it; it is also the largest size in the bookmark update benchmark.
constexpr int kRows = 100000;

// Holds one column's name, its type in the in-memory table and its SQLite column type, so both
// sides are built with the same schema.
struct Column
{
    const char* name;
    TDADataType type;
    const char* sql;
};
// The order matters: Data() pushes values by position, AppendAll sets fields by index and
// SqliteFill binds indices 0 to 19, so a column added or moved here must be added or moved in
// Data() too.
const Column kColumns[20] = {
    {"ID", TDADataType::datInteger, "INTEGER"},      {"Name", TDADataType::datWideString, "TEXT"},
    {"PyCode", TDADataType::datString, "TEXT"},      {"Code", TDADataType::datString, "TEXT"},
    {"Dept", TDADataType::datString, "TEXT"},        {"Doctor", TDADataType::datWideString, "TEXT"},
    {"Addr", TDADataType::datWideString, "TEXT"},    {"Note", TDADataType::datWideString, "TEXT"},
    {"Item", TDADataType::datWideString, "TEXT"},    {"Age", TDADataType::datInteger, "INTEGER"},
    {"Qty", TDADataType::datInteger, "INTEGER"},     {"State", TDADataType::datSmallInt, "INTEGER"},
    {"Flag", TDADataType::datBoolean, "INTEGER"},    {"Price", TDADataType::datCurrency, "NUMERIC"},
    {"Amount", TDADataType::datCurrency, "NUMERIC"}, {"Paid", TDADataType::datCurrency, "NUMERIC"},
    {"Rate", TDADataType::datFloat, "REAL"},         {"Weight", TDADataType::datFloat, "REAL"},
    {"RegTime", TDADataType::datDateTime, "TEXT"},   {"Birth", TDADataType::datDateTime, "TEXT"},
};

// Deterministic typical records, made once.
const std::vector<QVector<Variant>>& Data()
{
    // This static is built on the first call only, and every later call returns the same vector;
    // the benchmarks call Data() before their timed loops so that building the records is never
    // timed.
    static const std::vector<QVector<Variant>> rows = [] {
        // The fixed seed gives the same records on every run, so the filter's match counts and the
        // located code stay the same from run to run.
        std::mt19937 rng(20240229);
        const QStringList surnames = {QStringLiteral("张"), QStringLiteral("王"), QStringLiteral("李"),
                                      QStringLiteral("赵"), QStringLiteral("刘"), QStringLiteral("陈"),
                                      QStringLiteral("杨"), QStringLiteral("黄")};
        // Returns n random uppercase ASCII letters (PyCode gets four), so the pattern '%AB%'
        // matches only some rows.
        auto letters = [&](int n) {
            QString s;
            for (int i = 0; i < n; ++i)
                s += QChar(u'A' + int(rng() % 26));
            return s;
        };
        std::vector<QVector<Variant>> out;
        out.reserve(kRows);
        // RegTime is this base plus up to 31,536,000 seconds, which is one year; Birth is a day up
        // to 30,000 days after the start of 1940.
        const QDateTime base(QDate(2023, 1, 1), QTime(8, 0));
        for (int i = 0; i < kRows; ++i) {
            QVector<Variant> r;
            // Code is "C" plus the row number padded to seven digits: for i = 99989 the number is
            // 99990, giving "C0099990", the value both locate benchmarks look for near the end.
            // Dept is "03" plus 00 to 39, so the sort's first key has 40 values.
            r << (i + 1) << QString(surnames[int(rng() % 8)] + QString::number(rng() % 1000)) << letters(4)
              << QStringLiteral("C%1").arg(i + 1, 7, 10, QLatin1Char('0'))
              << QStringLiteral("03%1").arg(rng() % 40, 2, 10, QLatin1Char('0'))
              << QString(surnames[int(rng() % 8)] + QStringLiteral("医生"))
              << QStringLiteral("湖北省武汉市%1号").arg(rng() % 5000)
              << QStringLiteral("note %1").arg(rng() % 100) << QStringLiteral("项目%1").arg(rng() % 300)
              << int(rng() % 100) << int(rng() % 20) << int(rng() % 10) << bool(rng() % 2)
              << QVariant::fromValue(rtl::Currency::FromRaw(qint64(rng() % 10000000)))
              << QVariant::fromValue(rtl::Currency::FromRaw(qint64(rng() % 100000000)))
              << QVariant::fromValue(rtl::Currency::FromRaw(qint64(rng() % 100000000)))
              << double(rng() % 1000) / 7.0 << double(rng() % 100000) / 13.0
              << base.addSecs(qint64(rng() % 31536000))
              << QDateTime(QDate(1940, 1, 1).addDays(qint64(rng() % 30000)), QTime(0, 0));
            out.push_back(r);
        }
        return out;
    }();
    return rows;
}

// Every field is added before Open with the same size of 40, and the table is returned open with
// no records.
std::unique_ptr<TDADataTable> EmptyTable()
{
    auto t = std::make_unique<TDADataTable>();
    for (const auto& c : kColumns)
        t->AddField(QString::fromLatin1(c.name), c.type, 40);
    t->Open();
    return t;
}

// The field pointers are looked up once, so the per-record loop only appends, sets the 20 values
// by index and posts. DisableControls and EnableControls bracket the whole fill.
void AppendAll(TDADataTable& t)
{
    std::vector<TDAField*> fields;
    for (int i = 0; i < t.FieldCount(); ++i)
        fields.push_back(t.Fields(i));
    t.DisableControls();
    for (const auto& r : Data()) {
        t.Append();
        for (std::size_t i = 0; i < fields.size(); ++i)
            fields[i]->SetValue(r[int(i)]);
        t.Post();
    }
    t.EnableControls();
}

// A single table, shared by the sort, filter, locate and memory benchmarks. Those benchmarks clear
// their index or filter outside the timed part, so each iteration starts from the plain table.
TDADataTable& Filled()
{
    static std::unique_ptr<TDADataTable> t = [] {
        auto x = EmptyTable();
        AppendAll(*x);
        return x;
    }();
    return *t;
}

// An existing connection with the same name is reused. The ":memory:" database lasts only as long
// as the connection stays open, and a failed open is only printed.
QSqlDatabase Sqlite(const QString& name)
{
    QSqlDatabase db = QSqlDatabase::contains(name)
                          ? QSqlDatabase::database(name)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.isOpen() && !db.open())
        std::fprintf(stderr, "sqlite: %s\n", qPrintable(db.lastError().text()));
    return db;
}

// The table is dropped and made again, so repeated calls (as in BM_Append_SQLite) always start
// empty. All inserts go through one prepared statement inside one transaction.
void SqliteFill(QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("DROP TABLE IF EXISTS t"));
    QStringList cols, marks;
    for (const auto& c : kColumns) {
        cols << QStringLiteral("%1 %2").arg(QString::fromLatin1(c.name), QString::fromLatin1(c.sql));
        marks << QStringLiteral("?");
    }
    q.exec(QStringLiteral("CREATE TABLE t (%1)").arg(cols.join(QLatin1Char(','))));
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO t VALUES (%1)").arg(marks.join(QLatin1Char(','))));
    for (const auto& r : Data()) {
        for (int i = 0; i < 20; ++i) {
            const Variant& v = r[i];
            // Currency values are bound as their text, and every other value is bound as it is.
            q.bindValue(i, v.metaType().id() == qMetaTypeId<rtl::Currency>()
                               ? QVariant(v.value<rtl::Currency>().ToString())
                               : v);
        }
        q.exec();
    }
    db.commit();
}

QSqlDatabase& FilledSqlite()
{
    // The named connection "filled" holds the shared SQLite copy for the SQLite sort, filter,
    // locate and memory benchmarks.
    static QSqlDatabase db = [] {
        QSqlDatabase d = Sqlite(QStringLiteral("filled"));
        SqliteFill(d);
        return d;
    }();
    return db;
}

// Steps the query to its end, which makes SQLite produce every result row, and returns how many
// there were.
int CountRows(QSqlQuery& q)
{
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

void BM_Append_Table(benchmark::State& state)
{
    Data();
    for (auto _ : state) {
        auto t = EmptyTable();
        AppendAll(*t);
        benchmark::DoNotOptimize(t->RecordCount());
    }
}

// The same records as one bulk load (the path a fetch from the server or a file takes).
void BM_Load_Table(benchmark::State& state)
{
    QStringList names;
    for (const auto& c : kColumns)
        names << QString::fromLatin1(c.name);
    for (auto _ : state) {
        auto t = EmptyTable();
        t->LoadRecords(names, Data());
        benchmark::DoNotOptimize(t->RecordCount());
    }
}

void BM_Append_SQLite(benchmark::State& state)
{
    Data();
    // This uses its own connection name, so dropping t here leaves the shared "filled" table
    // alone.
    QSqlDatabase db = Sqlite(QStringLiteral("append"));
    for (auto _ : state)
        SqliteFill(db);
}

void BM_SortTwoFields_Table(benchmark::State& state)
{
    TDADataTable& t = Filled();
    for (auto _ : state) {
        // Only setting the two-field index is timed. Clearing it is paused, so the next iteration
        // sorts the unsorted table again.
        t.SetIndexFieldNames(QStringLiteral("Dept;Name"));
        state.PauseTiming();
        t.SetIndexFieldNames(QString());
        state.ResumeTiming();
    }
}

void BM_SortTwoFields_SQLite(benchmark::State& state)
{
    QSqlDatabase& db = FilledSqlite();
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Only rowid is selected, and CountRows walks every row, so the sort is done in full
        // without the cost of reading all columns.
        q.exec(QStringLiteral("SELECT rowid FROM t ORDER BY Dept, Name"));
        benchmark::DoNotOptimize(CountRows(q));
    }
}

void BM_LikeFilter_Table(benchmark::State& state)
{
    TDADataTable& t = Filled();
    int n = 0;
    for (auto _ : state) {
        t.SetFilter(QStringLiteral("Name like '%12%' or PyCode like '%AB%'"));
        t.SetFiltered(true);
        // RecordCount is read while the filter is on, so it gives the number of matching records.
        n = t.RecordCount();
        state.PauseTiming();
        t.SetFiltered(false);
        state.ResumeTiming();
    }
    // The value from the last iteration is kept, so it can be compared with the SQLite benchmark's
    // matches counter.
    state.counters["matches"] = n;
}

void BM_LikeFilter_SQLite(benchmark::State& state)
{
    QSqlDatabase& db = FilledSqlite();
    int n = 0;
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // SQLite's like ignores ASCII case; the table's filter is case-sensitive here, and the
        // Chinese names make the difference irrelevant to the row count of this pattern.
        q.exec(QStringLiteral("SELECT rowid FROM t WHERE Name LIKE '%12%' OR PyCode LIKE '%AB%'"));
        n = CountRows(q);
    }
    state.counters["matches"] = n;
}

void BM_LocateText_Table(benchmark::State& state)
{
    TDADataTable& t = Filled();
    for (auto _ : state) {
        // Going back to the first record on each pass makes every pass do the same work.
        t.First();
        if (!t.Locate(QStringLiteral("Code"), QStringLiteral("C0099990")))
            state.SkipWithError("not found");
    }
}

void BM_LocateText_SQLite(benchmark::State& state)
{
    QSqlDatabase& db = FilledSqlite();
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // The table is made with no index on Code, so SQLite scans rows until it finds the match.
        q.prepare(QStringLiteral("SELECT rowid FROM t WHERE Code = ? LIMIT 1"));
        q.addBindValue(QStringLiteral("C0099990"));
        q.exec();
        if (!q.next())
            state.SkipWithError("not found");
    }
}

// Every record visited by its bookmark and one field written, as a caller does when a post
// may move the record in the sort order or out of the filter. Time per record should not
// grow with the number of records.
void BM_UpdateByBookmark_Table(benchmark::State& state)
{
    // The row count comes from the registered Args: 5,000, 20,000 or kRows.
    const int rows = int(state.range(0));
    QStringList names;
    for (const auto& c : kColumns)
        names << QString::fromLatin1(c.name);
    const std::vector<QVector<Variant>> records(Data().begin(), Data().begin() + rows);
    auto t = EmptyTable();
    t->LoadRecords(names, records);
    TDAField* qty = t->FieldByName(QStringLiteral("Qty"));
    int value = 0;
    for (auto _ : state) {
        // The value changes on each pass, so every Post writes a value that differs from the
        // stored one.
        ++value;
        // All bookmarks are taken in view order before any edit, so a post that moves a record in
        // the view does not change which records get visited.
        std::vector<TBookmark> marks;
        marks.reserve(std::size_t(t->ViewCount()));
        for (int p = 0; p < t->ViewCount(); ++p)
            marks.push_back(t->ViewBookmark(p));
        t->DisableControls();
        for (const TBookmark& b : marks) {
            // A bookmark that no longer resolves is skipped, not visited.
            if (!t->BookmarkValid(b))
                continue;
            t->GotoBookmark(b);
            t->Edit();
            qty->SetValue(value);
            t->Post();
        }
        t->EnableControls();
    }
    // Items are iterations times rows, so the per-item rate can be compared directly across the
    // three sizes.
    state.SetItemsProcessed(state.iterations() * rows);
}

// Resident set size in bytes.
double Rss()
{
    // This reads a Linux proc file; if the file cannot be opened, the function returns 0.
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second statm field counts resident pages and is multiplied by a 4096-byte page: "900 250
    // ..." gives 250 × 4096 = 1,024,000 bytes.
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 : 0.0;
}

void BM_MemoryPerRow(benchmark::State& state)
{
    const double before = Rss();
    auto fresh = EmptyTable();
    AppendAll(*fresh);
    // The growth in resident memory while one fresh table is filled, spread over kRows records.
    state.counters["table_rss_bytes_per_row"] = (Rss() - before) / kRows;
    TDADataTable& t = Filled();
    QSqlDatabase& db = FilledSqlite();
    for (auto _ : state)
        benchmark::DoNotOptimize(t.MemoryBytes());
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA page_count"));
    q.next();
    const double pages = q.value(0).toDouble();
    q.exec(QStringLiteral("PRAGMA page_size"));
    q.next();
    // After the re-exec, q.value(0) is page_size, so the SQLite figure below is page_count times
    // page_size over kRows: 5,000 pages of 4,096 bytes give 204.8 bytes per row.
    state.counters["table_bytes_per_row"] = double(t.MemoryBytes()) / kRows;
    state.counters["table_MB"] = double(t.MemoryBytes()) / 1e6;
    state.counters["sqlite_bytes_per_row"] = pages * q.value(0).toDouble() / kRows;
}

} // namespace

// Each benchmark runs a fixed number of iterations, not a count chosen by the library, because the
// record counts make each iteration long.
BENCHMARK(BM_Append_Table)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Load_Table)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Append_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortTwoFields_Table)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortTwoFields_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LikeFilter_Table)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LikeFilter_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LocateText_Table)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LocateText_SQLite)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MemoryPerRow)->Iterations(1);
// The same update at three table sizes; time per record should stay flat as the size grows.
BENCHMARK(BM_UpdateByBookmark_Table)
    ->Unit(benchmark::kMillisecond)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(kRows)
    ->Iterations(2);

// The heap and time zone are set up as the client program does, then the benchmark library parses
// its flags and runs the registered benchmarks.
int main(int argc, char** argv)
{
    // As the client program runs.
    rtl::KeepLargeBlocksOnHeap();
    rtl::PinLocalTimeZone(); // no zone-file check on every local-time conversion
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
