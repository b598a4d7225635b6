// The where grammar on what a fetch carries: a typical module text (a fixed office, a search
// over two fields and a sub-select) parsed, printed, encoded, decoded and turned into SQL; and
// an in-list of 1,000 ids, the largest text the modules send.
#include "platform/dataaccess/DAWhereSql.h"
#include "platform/dataaccess/DAWhereText.h"

#include <benchmark/benchmark.h>

using namespace da;

namespace {

// Mixes an equality, a two-field like search in parentheses and an in sub-select with its own
// conditions, so every stage meets nesting.
const QString kTypical = QStringLiteral(
    "OfficeID = '0301' and (Name like '%阿莫%' or PyCode like '%AMXL%') and "
    "RecipeID in (select RecipeID from Clin_Recipe where State = 1 and RecDate between '2026-01-01' and "
    "'2026-12-31')");

QString InList()
{
    // Each id is quoted and zero-padded to eight digits (for example, 42 becomes '00000042'),
    // giving 1,000 items joined by ", ".
    QStringList ids;
    for (int i = 0; i < 1000; ++i)
        ids << QStringLiteral("'%1'").arg(i, 8, 10, QLatin1Char('0'));
    return QStringLiteral("DrugID in (") + ids.join(QStringLiteral(", ")) + u')';
}

class Catalog : public TDAWhereCatalog
{
public:
    // Every name resolves, typed integer only for State; FindTable returns this catalog for any
    // table, so the sub-select's columns resolve the same way, and no parameter is ever found.
    std::optional<TDAWhereColumnRef> FindColumn(const QString&, const QString& name) const override
    {
        return TDAWhereColumnRef{QStringLiteral("t.") + name,
                                 name == u"State" ? TDADataType::datInteger : TDADataType::datString};
    }
    const TDAWhereCatalog* FindTable(const QString&) const override { return this; }
    TDAWhereSource SqlSource() const override { return {QStringLiteral("Clin_Recipe t"), {}}; }
    std::optional<Variant> FindParam(const QString&) const override { return std::nullopt; }
};

void BM_Parse(benchmark::State& state, const QString& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseWhereText(text));
    // Counts UTF-16 bytes: two per QChar of the text, for each iteration.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_Print(benchmark::State& state, const QString& text)
{
    // Parsed once outside the loop, so only WhereToText is timed.
    const auto tree = ParseWhereText(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(WhereToText(tree));
}

void BM_EncodeDecode(benchmark::State& state, const QString& text)
{
    const auto tree = ParseWhereText(text);
    // The encoded size is recorded once; each iteration times an encode and a decode together.
    state.counters["bytes"] = double(EncodeWhere(tree).size());
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeWhere(EncodeWhere(tree)));
}

void BM_Sql(benchmark::State& state, const QString& text)
{
    const auto tree = ParseWhereText(text);
    const Catalog catalog;
    for (auto _ : state)
        benchmark::DoNotOptimize(GenerateWhereSql(tree, catalog, TDASqlDialect::sdPostgreSQL));
}

} // namespace

BENCHMARK_CAPTURE(BM_Parse, typical, kTypical);
// InList() is evaluated when the benchmark is registered at static initialisation, not inside the
// timing.
BENCHMARK_CAPTURE(BM_Parse, in_list_1000, InList());
BENCHMARK_CAPTURE(BM_Print, typical, kTypical);
BENCHMARK_CAPTURE(BM_EncodeDecode, typical, kTypical);
BENCHMARK_CAPTURE(BM_EncodeDecode, in_list_1000, InList());
BENCHMARK_CAPTURE(BM_Sql, typical, kTypical);
BENCHMARK_CAPTURE(BM_Sql, in_list_1000, InList());

BENCHMARK_MAIN();
