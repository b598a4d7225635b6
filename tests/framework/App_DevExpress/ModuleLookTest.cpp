/*
 * Tests for TDevExpressModule built on CoreFixture. Each test may write an INI first, then calls
 * MakeCore and constructs a module. The tests check how the module reads settings, supplies style
 * sheets, restyles registered listeners, chains build handlers and exports views. INI values are
 * checked only after the module's scope has closed, so they show what the module left behind.
 * Export tests script the file dialog through ModalSeam's queued results and recorded history.
 * Most tests end by putting qApp back on the native skin.
 */
#include "tests/framework/App_Common/CoreFixture.h"

#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "platform/widgets/look/Skins.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <stdexcept>

namespace {

using ModuleLook = CoreFixture;

// Returns the index of the last skin name, for example 2 when there are three names; it is the
// expected index whenever the stored SkinIndex is out of range.
int LastSkin()
{
    return int(TcxSkins::SkinNames().size()) - 1;
}

TEST_F(ModuleLook, SettingsAreReadAndWrittenAsTheTableSays)
{
    // Colours are stored as integers. FocusedColor 16711680 is 0xFF0000, yet it reads back as
    // QColor(0,0,255), so the low byte holds red. SkinIndex=1000 is past the end of the skin list.
    WriteIni("[DevExpress]\r\nOddRowColor=255\r\nEvenRowColor=65280\r\nGridStyle=1\r\nSkinIndex=1000\r\n"
             "FocusedColor=16711680\r\nDefaultIME=\r\n");
    MakeCore();
    {
        TDevExpressModule module;
        EXPECT_EQ(module.OddRowColor(), 255);
        EXPECT_EQ(module.EvenRowColor(), 65280);
        EXPECT_EQ(module.GridStyle(), 1);
        // GridStyle 1 selects the family whose sheets are named Rose.
        EXPECT_EQ(module.GetGridStyle()->Family(), QStringLiteral("Rose"));
        EXPECT_EQ(module.GetSkinIndex(), LastSkin()) << "past the end is the last skin, stored as its place";
        EXPECT_EQ(module.EditStyleController().FocusedColor, QColor(0, 0, 255));
        module.SetOddRowColor(1);
        module.SetEvenRowColor(2);
        module.EditStyleController().FocusedColor = QColor(1, 2, 3);
        // Only GridStyle, SkinIndex and DefaultIME are expected to change in the INI; the three
        // colours are expected to stay as written.
        module.SetStyle(3);
        module.SetSkinIndex(2);
        module.SetDefaultIME(QStringLiteral("fcitx"));
    }
    // The module has been destroyed here, so the INI shows only what it left behind.
    const rtl::TIniFile* ini = AppCore->IniFile();
    const QString section = QStringLiteral("DevExpress");
    EXPECT_EQ(ini->ReadInteger(section, QStringLiteral("GridStyle"), 0), 3);
    EXPECT_EQ(ini->ReadInteger(section, QStringLiteral("SkinIndex"), 0), 2);
    EXPECT_EQ(ini->ReadString(section, QStringLiteral("DefaultIME"), QString()), QStringLiteral("fcitx"));
    // Read only: left as they were.
    EXPECT_EQ(ini->ReadInteger(section, QStringLiteral("OddRowColor"), 0), 255);
    EXPECT_EQ(ini->ReadInteger(section, QStringLiteral("EvenRowColor"), 0), 65280);
    EXPECT_EQ(ini->ReadInteger(section, QStringLiteral("FocusedColor"), 0), 16711680);
    // Puts qApp back on the native skin so a skin chosen in this test does not carry into the next
    // one.
    TcxSkins::ApplySkin(qApp, TcxSkins::NativeIndex);
}

TEST_F(ModuleLook, DefaultsWithoutSettings)
{
    // No INI was written, so every value below is the module's built-in default.
    MakeCore();
    TDevExpressModule module;
    EXPECT_EQ(module.NumColumnWidth(), 60);
    EXPECT_EQ(module.TextColumnWidth(), 80);
    EXPECT_EQ(module.OddRowColor(), 11579647);
    EXPECT_EQ(module.EvenRowColor(), 16777215);
    // A GridStyle of -1 means no family, which is why all five sheet getters below return null.
    EXPECT_EQ(module.GridStyle(), -1);
    for (const gui::TcxStyleSheet* sheet :
         {module.GetGridStyle(), module.GetBandStyle(), module.GetCardStyle(), module.GetPivotStyle(),
          module.GetTreeStyle()})
        EXPECT_EQ(sheet, nullptr);
    EXPECT_EQ(module.GetSkinIndex(), LastSkin()) << "99 picks the last skin";
    // The named lookup still reaches the first grid sheet's ContentOdd style while no family is
    // chosen; an unknown name gives null.
    EXPECT_EQ(
        module.GetStyle(QStringLiteral("devexpresscontentodd")),
        module.StyleRepository().Sheet(0, gui::TcxViewKind::Grid)->Style(gui::TcxStyleElement::ContentOdd));
    EXPECT_EQ(module.GetStyle(QStringLiteral("nosuchstyle")), nullptr);
    rtl::TStringList names;
    module.FillSkinNames(names);
    // FillSkinNames copies the skin names into the list; the entry at index 4 is the native look's
    // caption.
    EXPECT_EQ(names.Strings(4), QStringLiteral("本机风格"));
    TcxSkins::ApplySkin(qApp, TcxSkins::NativeIndex);
}

TEST_F(ModuleLook, DefaultInputMethodFallsBackToTheFirstInstalled)
{
    // The variable is saved here and restored at the end so the forced value does not reach other
    // tests.
    const QByteArray saved = qgetenv("QT_IM_MODULE");
    qputenv("QT_IM_MODULE", "fcitx");
    // DefaultIME names an input method that is not installed.
    WriteIni("[DevExpress]\r\nDefaultIME=nosuch\r\n");
    MakeCore();
    {
        TDevExpressModule module;
        // With QT_IM_MODULE forced to fcitx, fcitx is the first installed method, so the unknown
        // setting falls back to it.
        EXPECT_EQ(TDevExpressModule::InstalledInputMethods().value(0), QStringLiteral("fcitx"));
        EXPECT_EQ(module.DefaultIME(), QStringLiteral("fcitx"));
    }
    qputenv("QT_IM_MODULE", saved);
}

// A view that records what it was told, and can be made to refuse.
class Recorder : public QObject, public gui::IcxStyleListener
{
    Q_OBJECT
public:
    Recorder(QString name, QStringList* log) : m_name(std::move(name)), m_log(log) {}
    QObject* StyleListenerObject() override { return this; }
    // Logging each clear lets the tests check that a clear comes before each apply.
    void ClearStyleAssignments() override { m_log->append(m_name + QStringLiteral(" clear")); }
    void ApplyStyleSheet(const gui::TcxStyleSheet* sheet) override
    {
        // Throwing lets the test show that the module drops a listener whose restyle fails.
        if (Fail)
            throw std::runtime_error("broken view");
        // A null sheet is logged as "none", which is what listeners receive while GridStyle is -1.
        m_log->append(m_name + u' ' + (sheet ? sheet->Name() : QStringLiteral("none")));
    }
    bool Fail = false;

private:
    QString m_name;
    QStringList* m_log;
};

TEST_F(ModuleLook, ChangingTheFamilyRestylesEveryListener)
{
    MakeCore();
    TDevExpressModule module;
    QStringList log;
    Recorder table(QStringLiteral("table"), &log), band(QStringLiteral("band"), &log),
        card(QStringLiteral("card"), &log), tree(QStringLiteral("tree"), &log),
        pivot(QStringLiteral("pivot"), &log), broken(QStringLiteral("broken"), &log);
    // Registering a listener applies the current sheet to it at once; with GridStyle -1 each
    // listener logs "none".
    module.RegisterGridStyleListener(&table);
    module.RegisterGridStyleListener(&band, gui::TcxViewKind::Band);
    module.RegisterGridStyleListener(&card, gui::TcxViewKind::Card);
    // broken is registered with no kind, like table, so it joins the grid list.
    module.RegisterGridStyleListener(&broken);
    module.RegisterTreeStyleListener(&tree);
    module.RegisterPivotStyleListener(&pivot);
    // Registering the same view a second time adds nothing and logs nothing.
    module.RegisterGridStyleListener(&table); // once only
    EXPECT_EQ(
        log, (QStringList{"table none", "band none", "card none", "broken none", "tree none", "pivot none"}));
    log.clear();

    broken.Fail = true;
    // Switching to family 1 restyles the grid listeners newest first: broken, card, band, then
    // table. broken throws after its clear and is dropped. tree receives its sheet without a
    // clear, while grid and pivot listeners are cleared first.
    module.SetStyle(1);
    EXPECT_EQ(log, (QStringList{"broken clear", "card clear", "card GridCardViewStyleSheetRose", "band clear",
                                "band GridBandedTableViewStyleSheetRose", "table clear",
                                "table GridTableViewStyleSheetRose", "tree TreeListStyleSheetRose",
                                "pivot clear", "pivot PivotGridStyleSheetRose"}));
    // The three left are table, band and card.
    EXPECT_EQ(module.GridListeners().Count(), 3) << "the failing view is dropped";
    log.clear();
    module.SetStyle(1);
    EXPECT_TRUE(log.isEmpty()) << "no change, no restyling";

    // Unregistering applies the current sheet to the view one last time, with no clear before it.
    module.UnRegisterGridStyleListener(&band);
    EXPECT_EQ(log, (QStringList{"band GridBandedTableViewStyleSheetRose"}));
    module.UnRegisterTreeStyleListener(&tree);
    module.UnRegisterPivotStyleListener(&pivot);
    log.clear();
    // Only card and table are still registered; each is cleared and given "none", newest first.
    module.SetStyle(-1);
    EXPECT_EQ(log, (QStringList{"card clear", "card none", "table clear", "table none"}));

    {
        // The module drops a listener from its tree list once the listener is destroyed, which the
        // count after this scope shows.
        Recorder shortLived(QStringLiteral("gone"), &log);
        module.RegisterTreeStyleListener(&shortLived);
        EXPECT_EQ(module.TreeListeners().Count(), 1);
    }
    EXPECT_EQ(module.TreeListeners().Count(), 0) << "a freed view leaves its list";
    TcxSkins::ApplySkin(qApp, TcxSkins::NativeIndex);
}

TEST_F(ModuleLook, HandlersChainToTheOnesSetBefore)
{
    MakeCore();
    TDevExpressModule module;
    QStringList calls;
    // The plain handler is set first. Each Chain call keeps the earlier handler and runs it before
    // the new one, giving first, second, third.
    module.OnGridViewBuilt = [&](QObject*) { calls << QStringLiteral("first"); };
    module.ChainOnGridViewBuilt([&](QObject*) { calls << QStringLiteral("second"); });
    module.ChainOnGridViewBuilt([&](QObject*) { calls << QStringLiteral("third"); });
    module.OnGridViewBuilt(nullptr);
    EXPECT_EQ(calls, (QStringList{"first", "second", "third"}));
    calls.clear();
    module.ChainOnTreeViewBuilt([&](QObject*) { calls << QStringLiteral("tree"); });
    // The properties hook receives the attribute lines passed to OnPropertiesBuilt.
    module.ChainOnPropertiesBuilt([&](QObject*, TcxCustomEditProperties*, da::TDAField*, da::TDADataSource*,
                                      const QStringList& a) { calls << a; });
    module.OnTreeViewBuilt(nullptr);
    module.OnPropertiesBuilt(nullptr, nullptr, nullptr, nullptr, {QStringLiteral("Properties=CurrencyEdit")});
    EXPECT_EQ(calls, (QStringList{"tree", "Properties=CurrencyEdit"}));
    TcxSkins::ApplySkin(qApp, TcxSkins::NativeIndex);
}

// Reads one member of a zip archive through the external unzip tool, whose -p option writes to
// standard output. It waits up to 30 seconds and returns whatever was printed.
QByteArray Unzip(const QString& archive, const QString& member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

TEST_F(ModuleLook, ExportGoesThroughTheDialogUnlessToldAFile)
{
    MakeCore();
    TDevExpressModule module;
    // One group row with one child row gives the Excel export an outline level to show or hide.
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("科室"), QStringLiteral("金额")});
    auto* group = new QStandardItem(QStringLiteral("内科"));
    group->appendRow({new QStandardItem(QStringLiteral("张三")), new QStandardItem(QStringLiteral("12.50"))});
    model.appendRow({group, new QStandardItem(QStringLiteral("12.50"))});
    QTreeView view;
    view.setModel(&model);
    view.setWindowTitle(QStringLiteral("收费"));
    QTemporaryDir dir;
    // History starts empty so the checks below count only this test's dialogs.
    rtl::ModalSeam::ClearHistory();

    // No dialog: Excel with groups expanded, ".xls" written as ".xlsx".
    const QString direct = module.ExportGrid(&view, false, dir.filePath(QStringLiteral("a.xls")));
    EXPECT_EQ(direct, dir.filePath(QStringLiteral("a.xlsx")));
    EXPECT_TRUE(rtl::ModalSeam::History().isEmpty());
    // An .xlsx file is a zip archive; sheet1.xml carries the row outline and hidden attributes
    // checked here.
    QByteArray sheet = Unzip(direct, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains("outlineLevel=\"1\"")) << sheet.toStdString();
    EXPECT_FALSE(sheet.contains("hidden=\"1\""));

    // The dialog: its name starts as the view's caption; Excel collapses the groups.
    rtl::ModalSeam::PushResult(QDialog::Accepted, dir.filePath(QStringLiteral("b.xlsx")));
    // PushResult queues the answer the next dialog returns; History records the name each dialog
    // opened with.
    EXPECT_EQ(module.ExportGrid(&view), dir.filePath(QStringLiteral("b.xlsx")));
    ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
    EXPECT_EQ(rtl::ModalSeam::History()[0].value, QStringLiteral("收费"));
    sheet = Unzip(dir.filePath(QStringLiteral("b.xlsx")), QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains("hidden=\"1\"")) << sheet.toStdString();

    // A file name with ShowDialog still asks, starting on that name; text by the chosen filter.
    rtl::ModalSeam::PushResult(QDialog::Accepted, dir.filePath(QStringLiteral("c.txt")));
    module.ExportGrid(&view, true, QStringLiteral("默认"));
    EXPECT_EQ(rtl::ModalSeam::History().last().value, QStringLiteral("默认"));
    QFile text(dir.filePath(QStringLiteral("c.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // Text export separates cells with tabs.
    EXPECT_TRUE(QString::fromUtf8(text.readAll()).contains(QStringLiteral("张三\t12.50")));

    // Cancelled: nothing written.
    rtl::ModalSeam::PushResult(QDialog::Rejected);
    // A rejected dialog makes ExportGrid return an empty path.
    EXPECT_EQ(module.ExportGrid(&view), QString());

    // Pivot and tree-list export take a source over the same model; each writes the file named in
    // its queued dialog result.
    gui::TItemModelExportSource source(&model, QStringLiteral("透视"));
    rtl::ModalSeam::PushResult(QDialog::Accepted, dir.filePath(QStringLiteral("p.xml")));
    EXPECT_EQ(module.ExportPivot(source), dir.filePath(QStringLiteral("p.xml")));
    rtl::ModalSeam::PushResult(QDialog::Accepted, dir.filePath(QStringLiteral("t.html")));
    EXPECT_EQ(module.ExportTreeList(source), dir.filePath(QStringLiteral("t.html")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("p.xml"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("t.html"))));
    TcxSkins::ApplySkin(qApp, TcxSkins::NativeIndex);
}

} // namespace

#include "ModuleLookTest.moc"
