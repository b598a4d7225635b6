/*
 * Tests the application-wide look: skin names and applying a skin by index, the style applied to
 * every editor, the export dialog's filter and file naming, and style sheets applied to item
 * views. Skins are checked by comparing the application's style name and window colour with what
 * TcxSkins reports for each index. The export dialog is driven through rtl::ModalSeam, which
 * supplies the modal's result and records what the dialog asked for, so no real file dialog opens.
 * The skin test restores index 4 at the end.
 */
#include "platform/gui/Styles.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "platform/widgets/controls/ExportDialog.h"
#include "platform/widgets/look/Skins.h"
#include "platform/widgets/look/ViewStyles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

TEST(Skins, IndexesMapToPlainKindsNativeAndSkins)
{
    rtl::TStringList names;
    // A leftover entry whose absence from index 0 onward shows that FillSkinNames replaces the
    // list rather than appending to it.
    names.Add(QStringLiteral("left over"));
    TcxSkins::FillSkinNames(names);
    ASSERT_GT(names.Count(), TcxSkins::FirstSkinIndex);
    const QStringList first = {QStringLiteral("Flat"), QStringLiteral("Standard"),
                               QStringLiteral("UltraFlat"), QStringLiteral("Office11"),
                               QStringLiteral("本机风格")};
    for (int i = 0; i < first.size(); ++i)
        EXPECT_EQ(names.Strings(i), first[i]);

    // The native style is recorded before any skin is applied, to compare with index 4 later.
    const QString native = qApp->style()->name();
    const int last = names.Count() - 1;
    struct Case
    {
        int asked, stored;
    };
    // Out-of-range requests are clamped: -3 is stored as 0, and 1000 and 99 as the last index;
    // in-range indexes are kept as asked.
    for (const Case c : {Case{-3, 0}, Case{2, 2}, Case{4, 4}, Case{1000, last}, Case{99, last}, Case{5, 5}}) {
        // ApplySkin returns the index it actually used, which is what the style and palette checks
        // use.
        EXPECT_EQ(TcxSkins::ApplySkin(qApp, c.asked), c.stored) << c.asked;
        EXPECT_EQ(qApp->style()->name().toLower(), TcxSkins::StyleNameOf(c.stored).toLower()) << c.asked;
        EXPECT_EQ(QApplication::palette().color(QPalette::Window),
                  TcxSkins::PaletteOf(c.stored).color(QPalette::Window))
            << c.asked;
    }
    // Index 4 maps to the style the application had before.
    EXPECT_EQ(TcxSkins::StyleNameOf(4).toLower(), native.toLower())
        << "4 gives back the look the program had";
    // The skins differ from each other and from the plain kinds.
    EXPECT_NE(TcxSkins::PaletteOf(last).color(QPalette::Window),
              TcxSkins::PaletteOf(5).color(QPalette::Window));
    EXPECT_NE(TcxSkins::PaletteOf(3).color(QPalette::Window), TcxSkins::PaletteOf(0).color(QPalette::Window));
    // Puts the application back on index 4 so later tests run under the same style.
    TcxSkins::ApplySkin(qApp, 4);
}

TEST(EditStyle, EveryEditorTakesTheFontAndTheFocusedColour)
{
    TcxEditStyleApplier applier;
    QFont font(QStringLiteral("Noto Sans CJK SC"), 13);
    applier.SetFont(font);
    applier.SetFontColor(QColor(10, 20, 30));
    applier.SetFocusedColor(QColor(204, 238, 255));
    // Installed before the widgets below are created; the checks then hold for editors made
    // afterwards.
    applier.Install();

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* edit = new QLineEdit;
    auto* spin = new QDoubleSpinBox;
    auto* own = new QLineEdit;
    // A font set on the widget itself keeps its size 20 instead of taking the applier's 13.
    own->setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 20)); // a schema's own font wins
    auto* button = new QPushButton(QStringLiteral("确定"));
    for (QWidget* w : std::initializer_list<QWidget*>{edit, spin, own, button})
        layout->addWidget(w);
    form.show();
    // The form must be the active window for the setFocus calls below to take effect.
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();

    EXPECT_EQ(edit->font().pointSize(), 13);
    EXPECT_EQ(spin->font().pointSize(), 13);
    EXPECT_EQ(own->font().pointSize(), 20);
    EXPECT_NE(button->font().pointSize(), 13) << "only editors";
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(10, 20, 30));

    // Focus goes to the button first, so plainBase is the editor's unfocused background.
    button->setFocus();
    QApplication::processEvents();
    const QColor plainBase = edit->palette().color(QPalette::Base);
    EXPECT_NE(plainBase, QColor(204, 238, 255));
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(204, 238, 255));
    spin->setFocus();
    QApplication::processEvents();
    // Moving focus to the spin box gives the edit its plain background back and gives the spin box
    // the focused colour.
    EXPECT_EQ(edit->palette().color(QPalette::Base), plainBase) << "focus leaves, the colour goes";
    EXPECT_EQ(spin->palette().color(QPalette::Base), QColor(204, 238, 255));
    EXPECT_TRUE(TcxEditStyleApplier::IsEditor(spin));
    EXPECT_FALSE(TcxEditStyleApplier::IsEditor(button));
}

TEST(ExportDialog, FilterAndNamesFollowTheChoice)
{
    TExportDialog dialog;
    // Filter() returns name and pattern pairs separated by '|'; what reaches the file dialog is
    // the "name (*.ext)" form checked at the end.
    EXPECT_EQ(dialog.Filter(),
              QStringLiteral("Excel文件|*.xlsx|文本文件|*.txt|Html文件|*.html|Xml文件|*.xml"));
    struct Case
    {
        const char* chosen;
        const char* written;
        gui::TExportFormat format;
        bool renamed;
    };
    // An .xls choice becomes .xlsx and is flagged as renamed; a name without an extension also
    // gets .xlsx but is not flagged; other extensions are kept and pick their format.
    const Case cases[] = {
        {"/tmp/a.xls", "/tmp/a.xlsx", gui::TExportFormat::Excel, true},
        {"/tmp/a.xlsx", "/tmp/a.xlsx", gui::TExportFormat::Excel, false},
        {"/tmp/a", "/tmp/a.xlsx", gui::TExportFormat::Excel, false},
        {"/tmp/a.txt", "/tmp/a.txt", gui::TExportFormat::Text, false},
        {"/tmp/a.html", "/tmp/a.html", gui::TExportFormat::Html, false},
        {"/tmp/a.xml", "/tmp/a.xml", gui::TExportFormat::Xml, false},
    };
    for (const Case& c : cases) {
        // Supplies the answer the next modal returns, so Execute finishes without user input.
        rtl::ModalSeam::PushResult(QDialog::Accepted, QString::fromUtf8(c.chosen));
        // The starting name is reset before each run; the history below shows it is what the
        // dialog offers.
        dialog.SetFileName(QStringLiteral("收费明细"));
        ASSERT_TRUE(dialog.Execute()) << c.chosen;
        EXPECT_EQ(dialog.FileName(), QString::fromUtf8(c.written));
        EXPECT_EQ(dialog.Format(), c.format) << c.chosen;
        EXPECT_EQ(dialog.XlsRenamed(), c.renamed) << c.chosen;
    }
    // Cleared so the history holds only the rejected run.
    rtl::ModalSeam::ClearHistory();
    rtl::ModalSeam::PushResult(QDialog::Rejected, QString());
    dialog.SetFileName(QStringLiteral("收费明细"));
    // A rejected modal makes Execute return false.
    EXPECT_FALSE(dialog.Execute());
    ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
    EXPECT_EQ(rtl::ModalSeam::History()[0].kind, rtl::ModalKind::FileSave);
    EXPECT_EQ(rtl::ModalSeam::History()[0].value, QStringLiteral("收费明细"));
    EXPECT_TRUE(rtl::ModalSeam::History()[0].filter.contains(QStringLiteral("Excel文件 (*.xlsx)")));
}

TEST(ViewStyles, ASheetBecomesTheViewsLookAndClearingGivesItBack)
{
    gui::TcxStyleRepository repository;
    QStandardItemModel model(3, 2);
    QTableView view;
    view.setModel(&model);
    // The view's base colour is captured before any sheet is applied, to check that clearing gives
    // it back.
    const QColor base = view.palette().color(QPalette::Base);
    auto* listener = new TItemViewStyleListener(&view);
    const gui::TcxStyleSheet* sheet = repository.Sheet(0, gui::TcxViewKind::Grid);
    listener->ApplyStyleSheet(sheet);
    using E = gui::TcxStyleElement;
    // Each sheet element maps to a palette role: content to Base, odd content to AlternateBase,
    // selection to active Highlight, inactive to inactive Highlight, header to the header's Button
    // colour.
    EXPECT_EQ(view.palette().color(QPalette::Active, QPalette::Base), sheet->Style(E::Content)->Color);
    EXPECT_EQ(view.palette().color(QPalette::Active, QPalette::AlternateBase),
              sheet->Style(E::ContentOdd)->Color);
    EXPECT_EQ(view.palette().color(QPalette::Active, QPalette::Highlight), sheet->Style(E::Selection)->Color);
    EXPECT_EQ(view.palette().color(QPalette::Inactive, QPalette::Highlight),
              sheet->Style(E::Inactive)->Color);
    EXPECT_EQ(view.horizontalHeader()->palette().color(QPalette::Button), sheet->Style(E::Header)->Color);
    EXPECT_EQ(view.verticalHeader()->font().family(), QStringLiteral("Tahoma"));
    EXPECT_TRUE(view.alternatingRowColors());
    // Clearing restores the original base colour and turns alternating rows off again.
    listener->ClearStyleAssignments();
    EXPECT_EQ(view.palette().color(QPalette::Base), base);
    EXPECT_FALSE(view.alternatingRowColors());

    // The listener goes with the view: a list that follows it is told.
    gui::TcxStyleListenerList list;
    auto* doomed = new QTableView;
    list.Register(new TItemViewStyleListener(doomed), sheet);
    EXPECT_EQ(list.Count(), 1);
    // Destroying the view takes its listener away, and the list it was registered with drops it.
    delete doomed;
    EXPECT_EQ(list.Count(), 0);
}
