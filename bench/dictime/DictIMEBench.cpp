// A letter typed into a wrapped form editor, to the dictionary pop-up shown, filtered by the
// letter and painted, over a local dictionary of 20,000 drugs. The first lookup also makes the
// dialog and its table view; the steady state reuses them. Runs offscreen unless a platform
// is given.

#include "framework/App_Class/views/PopupEditors.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "platform/widgets/dbeditors/DBTextEdits.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <random>

namespace {

// The dictionary size. It is also reported as the "rows" counter.
constexpr int kRows = 20000;
// There are 20 single letters, matching the rng() % 20 that picks them.
const char* const kSyllables[] = {"A", "B", "C", "D", "F", "G", "H", "J", "K", "L",
                                  "M", "N", "P", "Q", "S", "T", "W", "X", "Y", "Z"};

// Dict_Drug: Code, Name, PyCode, Spec, Price; pinyin codes of three to six letters.
void MakeDictionary()
{
    // The name is registered first so that Items can return its TCustomData. The lines that follow
    // use that object without a null check.
    DataContainer->RegisterData(nullptr, QString(), QStringLiteral("Dict_Drug"), 0, QString());
    TCustomData* dict = DataContainer->Items(QStringLiteral("Dict_Drug"));
    // The four lists are parallel, one entry per field in the same order: names, types, sizes and
    // empty extras.
    dict->CreateLocalTableFields(
        QStringLiteral("KeyFieldNames=Code;Description=药品字典"),
        {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("PyCode"), QStringLiteral("Spec"),
         QStringLiteral("Price")},
        {da::TDADataType::datString, da::TDADataType::datWideString, da::TDADataType::datString,
         da::TDADataType::datString, da::TDADataType::datFloat},
        {20, 100, 20, 20, 0}, {QString(), QString(), QString(), QString(), QString()});
    // Attributes are applied and the table opened before any rows are loaded.
    dict->ApplyTableAttributes();
    dict->Open();
    da::TDADataTable* t = dict->Table();
    // The fixed seed gives the same dictionary every run, so "shown" can be compared across runs.
    std::mt19937 rng(20261215);
    // Row r is written at index first + r, where first is the index LoadColumns passes in.
    t->LoadColumns(std::size_t(kRows), [&](std::uint32_t first) {
        for (int r = 0; r < kRows; ++r) {
            const std::uint32_t row = first + std::uint32_t(r);
            QString pinyin;
            // The length is 3 + rng() % 4, so codes run from three to six letters; for example, a
            // remainder of 2 gives five letters.
            for (int n = 3 + int(rng() % 4); n > 0; --n)
                pinyin += QLatin1String(kSyllables[rng() % 20]);
            // Codes are zero-padded to six digits: r = 0 gives "YP000001" and r = 19999 gives
            // "YP020000".
            t->BulkColumn(0).Set(row, QStringLiteral("YP%1").arg(r + 1, 6, 10, QLatin1Char('0')));
            t->BulkColumn(1).Set(row, QStringLiteral("药品%1").arg(rng() % 5000));
            t->BulkColumn(2).Set(row, pinyin);
            t->BulkColumn(3).Set(row, QStringLiteral("%1mg").arg(rng() % 500));
            // Prices run from 0.00 to 999.99.
            t->BulkColumn(4).Set(row, double(rng() % 100000) / 100.0);
        }
    });
    t->First();
}

// The editor is declared after its data, so it is destroyed first and never outlives the source it
// is bound to.
struct Edited
{
    std::unique_ptr<TCustomData> data;
    std::unique_ptr<TcxDBTextEdit> edit;
};

// MakeEditor builds a one-field Orders table and inserts a record so the editor has a row. The
// field's IME attributes name Dict_Drug and its Code field. The editor is then wrapped, shown,
// activated and focused.
Edited MakeEditor()
{
    Edited e;
    e.data = std::make_unique<TCustomData>(nullptr, nullptr, QString(), QStringLiteral("Orders"));
    e.data->CreateLocalTableFields(QString(), {QStringLiteral("DrugCode")}, {da::TDADataType::datString},
                                   {20}, {QString()});
    e.data->ApplyTableAttributes();
    e.data->Open();
    e.data->Insert();
    e.data->FieldCustomAttributes(QStringLiteral("DrugCode"))
        .SetLines({QStringLiteral("IME.DictName=Dict_Drug"), QStringLiteral("IME.GetValueField=Code")});
    e.edit = std::make_unique<TcxDBTextEdit>();
    e.edit->SetDataSource(e.data->Source());
    e.edit->SetDataField(QStringLiteral("DrugCode"));
    PopupEditorWrapper->WrapDataControl(e.edit.get(), e.edit->Properties(),
                                        e.data->FieldByName(QStringLiteral("DrugCode")), e.data->Source());
    e.edit->show();
    QApplication::setActiveWindow(e.edit.get());
    e.edit->InnerControl()->setFocus();
    // Pending show and focus events are delivered here, so the key press later goes to a focused
    // editor.
    QCoreApplication::processEvents();
    return e;
}

// One lookup: the key press to the shown, filtered and painted dictionary (manual time);
// the dialog is then cancelled outside the measured span.
double TypeLetter(QWidget* editor, char letter, int* shownRows)
{
    QElapsedTimer timer;
    double seconds = 0;
    // The seam takes over the dialog's modal run. It queues a zero-delay timer on the dialog
    // window and then enters the modal loop with r.run(). The timer fires inside that loop once
    // the dialog is up: it repaints, reads the clock, records the row count and cancels.
    // Cancelling ends the loop, so closing falls outside the measured span.
    rtl::ModalSeam::Push([&](rtl::ModalRequest& r) {
        QWidget* window = r.window;
        QTimer::singleShot(0, window, [&, window] {
            TDictIMEDialog* dialog = DictIME();
            // repaint() paints synchronously, so painting is counted before the clock is read.
            window->repaint();
            seconds = double(timer.nsecsElapsed()) / 1e9;
            // If the data view is not a table grid view, shownRows keeps its previous value.
            if (auto* view = qobject_cast<TTableGridDataView*>(dialog->DataView()))
                *shownRows = view->DataController()->RowCount();
            dialog->DialogCancelClick();
        });
        return rtl::ModalAnswer{r.run(), {}};
    });
    const QString text(QChar::fromLatin1(letter));
    // The key code is derived from the letter, so letter must be 'a' to 'z'; for example, 'm'
    // gives Qt::Key_A + 12, which is Qt::Key_M.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter - 'a'), Qt::NoModifier, text);
    timer.start();
    // sendEvent returns only after the modal loop ends, so the by-reference captures above are
    // still alive when the timer fires. If no dialog opens, seconds stays 0.
    QApplication::sendEvent(editor, &press);
    return seconds;
}

// Only the time from TypeLetter is reported, because the benchmark uses manual time. Rebuilding
// the wrapper and editor happens while timing is paused.
void BM_DictIMEFirstLetterColdDialog(benchmark::State& state)
{
    Edited e = MakeEditor();
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new wrapper makes a new dialog: the first lookup of a session.
        delete PopupEditorWrapper;
        PopupEditorWrapper = new TPopupEditorWrapper;
        InitializeApp_DAView();
        // Assigning a new Edited destroys the previous editor and its Orders data.
        e = MakeEditor();
        state.ResumeTiming();
        state.SetIterationTime(TypeLetter(e.edit->InnerControl(), 'a', &shown));
    }
    state.counters["rows"] = kRows;
    state.counters["shown"] = shown;
}
// The run is fixed at ten iterations, because each one rebuilds the wrapper and the editor.
BENCHMARK(BM_DictIMEFirstLetterColdDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DictIMEFirstLetter(benchmark::State& state)
{
    Edited e = MakeEditor();
    int shown = 0;
    // This warm-up lookup is outside the loop. Every measured lookup after it reuses the dialog
    // and view.
    TypeLetter(e.edit->InnerControl(), 'b', &shown); // the dialog and its view exist
    const char keys[] = {'a', 'm', 'x', 'z'};
    int n = 0;
    for (auto _ : state)
        state.SetIterationTime(TypeLetter(e.edit->InnerControl(), keys[n++ % 4], &shown));
    state.counters["rows"] = kRows;
    state.counters["shown"] = shown;
}
BENCHMARK(BM_DictIMEFirstLetter)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // An explicitly set platform is kept; otherwise the run is offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The bin directory is created before TAppCore is given a path inside it. core lives until
    // main returns.
    QDir().mkpath(dir.path() + QStringLiteral("/bin"));
    auto core = std::make_unique<TAppCore>(dir.path() + QStringLiteral("/bin/bench"));
    InitializeApp_DevExpress();
    TDataContainer container;
    // container is local to main, and the global pointer is cleared before the container is
    // destroyed.
    DataContainer = &container;
    PopupEditorWrapper = new TPopupEditorWrapper;
    InitializeApp_DAView();
    // The dictionary is built once, before any benchmark, and all of them share it.
    MakeDictionary();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Teardown runs in reverse order of setup.
    FinalizeApp_DAView();
    delete PopupEditorWrapper;
    PopupEditorWrapper = nullptr;
    DataContainer = nullptr;
    FinalizeApp_DevExpress();
    return 0;
}
