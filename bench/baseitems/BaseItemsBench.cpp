// The drug catalogue (banded grid) opened over 2,000 drugs: the view made, the active drugs read
// from the data service, the grid built and its first page painted. The data service answers
// from memory, so the figure is the client's own share of opening the view.

#include "client/OzyClient_Base/views/BaseItemViews.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "tests/framework/App_DAModel/FakeDataAdapter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {

// Number of drug rows given to the fake adapter; the "drugs" counter reports how many the view
// actually lists, so a smaller figure there shows rows lost between the service and the grid.
constexpr int kDrugs = 2000;

// The drug table as the server describes it: three bands, currency prices, every 97th drug stopped.
da::TDASchema DrugSchema(std::vector<QVector<rtl::Variant>>& ARows)
{
    using da::TDADataType;
    using fake::Field;
    // A band starts at the first field that names it, as the server's definitions do.
    auto band = [](const char* name, TDADataType type, int size, const char* caption) {
        // The flag after the size is true only for FeeID, and each band field carries a
        // BandCaption attribute with its caption.
        return Field(QString::fromLatin1(name), type, size, QLatin1String(name) == QLatin1String("FeeID"),
                     {QStringLiteral("BandCaption=") + QString::fromUtf8(caption)});
    };
    // The order of these fields is the order of the values in each row below: 8 here, 6 prices,
    // then StopSign, 15 in all.
    std::vector<da::TDASchemaField> fields = {
        band("FeeID", TDADataType::datInteger, 0, "基本信息"),
        Field(QStringLiteral("FeeSign"), TDADataType::datInteger),
        Field(QStringLiteral("FeeName"), TDADataType::datString, 100),
        Field(QStringLiteral("PyCode"), TDADataType::datString, 40),
        Field(QStringLiteral("Spec"), TDADataType::datString, 40),
        Field(QStringLiteral("Unit"), TDADataType::datString, 10),
        Field(QStringLiteral("StatTypeID"), TDADataType::datString, 6),
        band("InPrice", TDADataType::datCurrency, 0, "价格"),
    };
    // These six carry no caption, so they stay in the 价格 band that InPrice opened.
    for (const char* name : {"AddRatio", "Price", "CRatio", "CPrice", "HRatio", "HPrice"})
        fields.push_back(Field(QString::fromLatin1(name), TDADataType::datCurrency));
    fields.push_back(band("StopSign", TDADataType::datString, 1, "状态"));
    da::TDASchema schema;
    schema.Tables = {
        fake::Table(QStringLiteral("Base_ItemMedicine"), fields, {QStringLiteral("DefaultViewType=dvBand")})};
    for (int i = 1; i <= kDrugs; ++i) {
        // The raw amount cycles through 500 prices: i = 1 gives 10000 + 137 = 10137, and i = 500
        // gives 10000 again.
        const rtl::Currency in = rtl::Currency::FromRaw(10000 + (i % 500) * 137);
        // StatTypeID is "0101" followed by two digits of i % 9 + 1, so i = 10 gives "010102".
        // StopSign is "7" for each multiple of 97, which is 20 of the 2000 drugs.
        ARows.push_back(
            {i, 1, QStringLiteral("药品%1").arg(i), QStringLiteral("YP%1").arg(i), QStringLiteral("0.25g*24"),
             QStringLiteral("盒"), QStringLiteral("0101%1").arg(i % 9 + 1, 2, 10, QLatin1Char('0')),
             QVariant::fromValue(in), QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("1.15"))),
             QVariant::fromValue(in), QVariant::fromValue(rtl::Currency(1)), QVariant::fromValue(in),
             QVariant::fromValue(rtl::Currency(1)), QVariant::fromValue(in),
             i % 97 == 0 ? QStringLiteral("7") : QStringLiteral("0")});
    }
    return schema;
}

void BM_DrugViewOpened(benchmark::State& state)
{
    std::vector<QVector<rtl::Variant>> rows;
    // Schema and rows are built once, outside the timing. The factory captures them by reference
    // and copies them into every adapter it makes, so both must outlive the connection.
    const da::TDASchema schema = DrugSchema(rows);
    TDataConnection connection(nullptr, QString());
    connection.AdapterFactory = [&](TCustomDataService&) {
        auto adapter = std::make_unique<fake::TFakeDataAdapter>();
        adapter->schema = schema;
        adapter->rows[QStringLiteral("Base_ItemMedicine")] = rows;
        return adapter;
    };
    // The global connection points at the fake one only for this benchmark and is put back after
    // the loop.
    TDataConnection* saved = OzyConnection;
    OzyConnection = &connection;
    int listed = 0;
    for (auto _ : state) {
        // The timed part is the view made, shown and resized, one event pass, a forced repaint and
        // the record count read.
        std::unique_ptr<TBaseItemMedicineView> view(CreateView<TBaseItemMedicineView>(nullptr));
        view->resize(1200, 800);
        view->show();
        QCoreApplication::processEvents();
        view->repaint();
        listed = view->ItemData()->RecordCount();
        // Destroying the view and handling the events it leaves are kept out of the timing, so
        // each iteration counts only the opening.
        state.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    OzyConnection = saved;
    // Holds the count from the last iteration.
    state.counters["drugs"] = listed;
}
BENCHMARK(BM_DrugViewOpened)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless the caller has chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/bin"));
    // The core is kept alive until the end of main, after all benchmarks have run.
    auto core = std::make_unique<TAppCore>(dir.path() + QStringLiteral("/bin/bench"));
    InitializeApp_DevExpress();
    TDataContainer container;
    // The global points at a stack object and is cleared before that object is destroyed at the
    // end of main.
    DataContainer = &container;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DataContainer = nullptr;
    FinalizeApp_DevExpress();
    return 0;
}
