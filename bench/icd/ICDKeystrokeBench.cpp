// Three letters typed into the ICD-10 look-up (TcdBaseICD10 in a table grid view) over 20,000
// diagnoses that the bench writes into "D_ICD10", against the reference server over loopback
// supertcp, on SQLite and on a throwaway PostgreSQL cluster. Each keystroke is timed from the key
// event to the grid repainted with the server's answer (at most 200 rows); the figures are the
// median and the slowest keystroke, and each position's median. Target: every keystroke under
// 150 ms. Keystrokes after which nothing matches (the server reads every row) are reported apart.
// Runs offscreen unless a platform is given.
// Options: --words N (40 three-letter words, each typed after clearing the edit)  --sqlite-only

#include "bench/support/ServerBench.h"

#include "client/OzyClient_Base/core/BaseICD.h"

#include "core/OzyServer.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/DataViewControls.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/widgets/tableview/GridDataController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kRows = 20000;
constexpr int kLetters = 3;
const QString kUser = QStringLiteral("admin");
const QString kPassword = QStringLiteral("bench-Pass-1");

// Parts of the diagnoses' names with their pinyin initials.
const std::pair<const char*, const char*> kModifiers[] = {
    {"", ""}, {"急性", "JX"}, {"慢性", "MX"}, {"复发性", "FFX"}, {"先天性", "XTX"}, {"继发性", "JFX"}};
const std::pair<const char*, const char*> kSites[] = {
    {"胃", "W"},       {"肝", "G"},    {"肺", "F"},       {"肾", "S"},       {"胆囊", "DN"}, {"结肠", "JC"},
    {"支气管", "ZQG"}, {"心肌", "XJ"}, {"膀胱", "PG"},    {"甲状腺", "JZX"}, {"关节", "GJ"}, {"皮肤", "PF"},
    {"脑", "N"},       {"角膜", "JM"}, {"前列腺", "QLX"}, {"卵巢", "LC"},    {"胰腺", "YX"}, {"食管", "SG"}};
const std::pair<const char*, const char*> kLesions[] = {
    {"炎", "Y"},    {"溃疡", "KY"},       {"出血", "CX"},       {"损伤", "SS"},
    {"囊肿", "NZ"}, {"良性肿瘤", "LXZL"}, {"恶性肿瘤", "EXZL"}, {"结石", "JS"},
    {"梗阻", "GZ"}, {"狭窄", "XZ"},       {"功能障碍", "GNZA"}};

struct Diagnosis
{
    QString Code, Name, Pinyin;
};

// Codes "A00.0" to "Y79.9"; names and pinyin drawn from the parts.
std::vector<Diagnosis> MakeDiagnoses(std::mt19937& rng)
{
    std::vector<Diagnosis> out;
    out.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const int j = i % 800;
        const auto& m = kModifiers[rng() % std::size(kModifiers)];
        const auto& s = kSites[rng() % std::size(kSites)];
        const auto& l = kLesions[rng() % std::size(kLesions)];
        out.push_back({QStringLiteral("%1%2.%3")
                           .arg(QChar(u'A' + i / 800))
                           .arg(j / 10, 2, 10, QLatin1Char('0'))
                           .arg(j % 10),
                       QString::fromUtf8(m.first) + QString::fromUtf8(s.first) + QString::fromUtf8(l.first),
                       QString::fromLatin1(m.second) + QLatin1String(s.second) + QLatin1String(l.second)});
    }
    return out;
}

void WriteDiagnoses(ozyserver::Database& db, const std::vector<Diagnosis>& rows)
{
    db.Exec(QStringLiteral("DELETE FROM D_ICD10"));
    db.InTransaction([&](QSqlDatabase& connection) {
        for (std::size_t start = 0; start < rows.size(); start += 500) {
            QString sql = QStringLiteral("INSERT INTO D_ICD10 (ICD10, SickName, IME_PY) VALUES ");
            QVariantList values;
            for (std::size_t i = start; i < std::min(rows.size(), start + 500); ++i) {
                sql += i == start ? QStringLiteral("(?, ?, ?)") : QStringLiteral(", (?, ?, ?)");
                values << rows[i].Code << rows[i].Name << rows[i].Pinyin;
            }
            QSqlQuery q(connection);
            q.prepare(sql);
            for (const QVariant& v : values)
                q.addBindValue(v);
            if (!q.exec())
                throw std::runtime_error("cannot write the diagnoses");
        }
    });
    // As a catalogue loaded long ago would be: with its statistics.
    db.Exec(QStringLiteral("ANALYZE D_ICD10"));
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void Run(const char* label, ozyserver::ServerSettings settings, int words)
{
    settings.DemoUser = kUser;
    settings.DemoPassword = kPassword;
    settings.ServerName = QStringLiteral("bench");
    ozyserver::OzyServer server(settings, std::make_shared<benchsupport::PlainHasher>());
    server.Open();
    server.Listen();
    std::mt19937 rng(20261216);
    const std::vector<Diagnosis> rows = MakeDiagnoses(rng);
    WriteDiagnoses(server.GetDatabase(), rows);

    TDataConnection connection(nullptr, QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server.Port()));
    connection.SetLoginServiceName(QStringLiteral("OzyService_Login"));
    connection.Login(QStringLiteral("UserID=%1\r\nPassword=%2\r\nAppID=OZY\r\nAppVer=1\r\nResVer=1")
                         .arg(kUser, kPassword));
    TcdBaseICD10 data(nullptr, &connection, QStringLiteral("OzyService_Dict"), QStringLiteral("D_ICD10"));
    data.Open();
    std::unique_ptr<TTableGridDataView> view(CreateView<TTableGridDataView>(nullptr));
    view->SetViewData(&data);
    view->resize(900, 600);
    view->show();
    QCoreApplication::processEvents();
    QLineEdit* line = view->FilterEdit()->LineEdit();
    line->setFocus();
    auto press = [&](int key, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(line, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(line, &up);
    };

    std::vector<double> all, byPosition[kLetters], misses;
    double shown[kLetters] = {};
    // Words from the catalogue's pinyin codes, then as many that stop matching after their first
    // letter ("zz" begins no code, pinyin code or name): the server reads every row for those.
    for (int w = 0; w < 2 * words; ++w) {
        const bool miss = w >= words;
        const QString word =
            miss ? QStringLiteral("zzz") : rows[rng() % rows.size()].Pinyin.left(kLetters).toLower();
        press(Qt::Key_Delete, QString()); // the clear key: not measured
        QCoreApplication::processEvents();
        for (int k = 0; k < word.size(); ++k) {
            QElapsedTimer timer;
            timer.start();
            press(Qt::Key_A + (word[k].unicode() - u'a'), word.mid(k, 1));
            view->repaint();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (miss) {
                if (k > 0)
                    misses.push_back(ms);
            } else {
                all.push_back(ms);
                byPosition[k].push_back(ms);
                shown[k] += view->DataController()->RowCount();
            }
            QCoreApplication::processEvents();
        }
    }
    std::printf("%s %d rows, %d keystrokes: median %.1f ms, slowest %.1f ms (target < 150 ms)\n", label,
                kRows, int(all.size()), Median(all),
                all.empty() ? 0.0 : *std::max_element(all.begin(), all.end()));
    for (int k = 0; k < kLetters; ++k)
        std::printf("%s   letter %d: median %.1f ms, slowest %.1f ms, rows shown %.0f on average\n", label,
                    k + 1, Median(byPosition[k]),
                    byPosition[k].empty() ? 0.0
                                          : *std::max_element(byPosition[k].begin(), byPosition[k].end()),
                    byPosition[k].empty() ? 0.0 : shown[k] / double(byPosition[k].size()));
    std::printf("%s   no match (all rows read): median %.1f ms, slowest %.1f ms over %d keystrokes\n", label,
                Median(misses), misses.empty() ? 0.0 : *std::max_element(misses.begin(), misses.end()),
                int(misses.size()));
    view.reset();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/bin"));
    auto core = std::make_unique<TAppCore>(dir.path() + QStringLiteral("/bin/bench"));
    InitializeApp_DevExpress();
    TActionUpdater::Instance().SetIdleUpdates(false);
    const int words = benchsupport::IntArg(args, QStringLiteral("--words"), 40);
    try {
        benchsupport::ForEachDatabase(
            args, [&](const char* label, const ozyserver::ServerSettings& s) { Run(label, s, words); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_icd_keystroke: %s\n", e.what());
        FinalizeApp_DevExpress();
        return 1;
    }
    FinalizeApp_DevExpress();
    return 0;
}
