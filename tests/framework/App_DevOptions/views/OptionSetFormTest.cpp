/*
 * Tests the style options form against the DevExpress builder and the main window's font. Each
 * test writes an ini with a DevExpress section, then creates a core, the builder, a main view with
 * a set font, and finally the form. DoViewShow fills the skin, style, size, font name and colour
 * choices from the builder and the main window. DoViewHide, or the save button, writes the choices
 * back to the builder, its edit style controller and the main window font. Finalizing the builder
 * stores them in the ini, and initializing it reads them back. Hiding before any show changes
 * nothing.
 */
#include "tests/framework/App_Dev_OperationTree/views/ShellFixture.h"

#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_DevOptions/views/OptionSetForm.h"

#include "platform/gui/Colors.h"
#include "platform/widgets/controls/Button.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QRegularExpression>

namespace {

class OptionSetFormTest : public ShellFixture
{
protected:
    // The ini is written before MakeCore so that the core and the builder read it, with GridStyle
    // 2 and SkinIndex 1; the main window font is then set to size 12 in darkBlue.
    void SetUp() override
    {
        ShellFixture::SetUp();
        WriteIni("[DevExpress]\nGridStyle=2\nSkinIndex=1\nFontSize=11\nFontName=宋体\n");
        MakeCore();
        InitializeApp_DevExpress();
        TShellTestMainView* mainView = MakeMainView();
        ApplyMainWindowFont(mainView, {QStringLiteral("宋体"), 12, QColor(Qt::darkBlue)});
        m_form.reset(CreateView<TOptionSetForm>(nullptr));
    }
    void TearDown() override
    {
        // The form is destroyed before the builder is finalized.
        m_form.reset();
        FinalizeApp_DevExpress();
        ShellFixture::TearDown();
    }

    std::unique_ptr<TOptionSetForm> m_form;
};

} // namespace

TEST_F(OptionSetFormTest, ShowingFillsTheChoicesFromTheBuilderAndTheMainWindow)
{
    // Before DoViewShow, the caption, the layout look and feel, and the fixed style and size lists
    // already exist.
    EXPECT_EQ(m_form->Caption(), QStringLiteral("风格设置"));
    EXPECT_EQ(m_form->LayoutControl()->LookAndFeel(), DevExpress->dxLayoutPage());
    const QStringList styles{"无", "普通", "玫瑰", "南瓜", "云杉"};
    QStringList offered;
    for (int i = 0; i < m_form->StyleCombo()->count(); ++i)
        offered << m_form->StyleCombo()->itemText(i);
    EXPECT_EQ(offered, styles);
    // Sizes run from 8 to 20 in steps of one point, which gives 13 entries, so index i holds 8+i;
    // index 4 is 12, index 6 is 14 and index 0 is 8.
    EXPECT_EQ(m_form->SizeCombo()->count(), 13);
    EXPECT_EQ(m_form->SizeCombo()->itemText(0), QStringLiteral("8"));
    EXPECT_EQ(m_form->SizeCombo()->itemText(12), QStringLiteral("20"));

    m_form->DoViewShow();
    rtl::TStringList skins;
    DevExpress->FillSkinNames(skins);
    EXPECT_EQ(m_form->SkinCombo()->count(), skins.Count());
    // The skin index comes from the ini's SkinIndex=1.
    EXPECT_EQ(m_form->SkinCombo()->currentIndex(), 1);
    // GridStyle=2 from the ini shows the fourth entry; the first entry stands for style -1 (see
    // the hide test), so entry i maps to style i-1.
    EXPECT_EQ(m_form->StyleCombo()->currentText(), QStringLiteral("南瓜"));
    // The size comes from the main window's font (12), not from the ini's FontSize=11.
    EXPECT_EQ(m_form->SizeCombo()->currentText(), QStringLiteral("12"));
    EXPECT_EQ(m_form->FontNameCombo()->currentText(), QStringLiteral("宋体"));
    EXPECT_EQ(m_form->SelectedColor(), QColor(Qt::darkBlue));
    // darkBlue is shown by its Chinese name rather than by its value.
    EXPECT_EQ(m_form->ColorCombo()->currentText(), QStringLiteral("藏青色"));

    // Sizes the list cannot show are shown as the nearest it can; so are odd grid styles.
    struct Case
    {
        int size;
        const char* shown;
    };
    // 6 is below the smallest listed size and shows 8; 25 is above the largest and shows 20; 8 is
    // in the list and shows itself.
    for (const Case& c : {Case{6, "8"}, Case{25, "20"}, Case{8, "8"}}) {
        ApplyMainWindowFont(m_mainView.get(), {QStringLiteral("宋体"), c.size, QColor(Qt::black)});
        m_form->DoViewShow();
        EXPECT_EQ(m_form->SizeCombo()->currentText(), QString::fromUtf8(c.shown)) << c.size;
    }
    // Style 7 has no entry, since the entries cover -1 to 3, so the first entry is shown.
    DevExpress->SetStyle(7);
    m_form->DoViewShow();
    EXPECT_EQ(m_form->StyleCombo()->currentText(), QStringLiteral("无"));

    // A colour without a name gets an entry of its own, once.
    m_form->SelectColor(QColor(1, 2, 3));
    // After two unnamed colours the second one is selected and the first has no entry left, so the
    // custom entry is replaced rather than added to.
    m_form->SelectColor(QColor(1, 2, 4));
    EXPECT_EQ(m_form->SelectedColor(), QColor(1, 2, 4));
    EXPECT_EQ(m_form->ColorCombo()->findText("#010203"), -1);
}

// The colour list speaks Chinese: every named colour, one name each, no English name left.
TEST_F(OptionSetFormTest, ColoursAreNamedInChinese)
{
    // Entries starting with '#' are skipped; every other entry must contain no Latin letter and
    // must not repeat.
    QStringList names;
    for (int i = 0; i < m_form->ColorCombo()->count(); ++i) {
        const QString name = m_form->ColorCombo()->itemText(i);
        if (name.startsWith(QLatin1Char('#')))
            continue; // a colour of the user's own, shown by its value
        EXPECT_FALSE(name.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << name.toStdString();
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names << name;
    }
    EXPECT_GE(names.size(), 17); // sixteen colours and "自定义..."
    // Each of these colours, including (0,128,0) given by value, must select a named entry, not a
    // '#' entry.
    for (const QColor& c : {QColor(Qt::black), QColor(Qt::red), QColor(0, 128, 0), QColor(Qt::white)}) {
        m_form->SelectColor(c);
        EXPECT_FALSE(m_form->ColorCombo()->currentText().startsWith(QLatin1Char('#')))
            << c.name().toStdString();
    }
}

TEST_F(OptionSetFormTest, LeavingTheViewAppliesTheChoices)
{
    m_form->DoViewShow();
    // The widgets are changed directly; nothing reaches the builder until the view hides.
    m_form->SkinCombo()->setCurrentIndex(3);
    m_form->StyleCombo()->setCurrentIndex(0); // "无"
    m_form->SizeCombo()->setCurrentIndex(6);  // 14
    m_form->FontNameCombo()->setEditText(QStringLiteral("Noto Sans"));
    m_form->SelectColor(QColor(Qt::red));

    m_form->DoViewHide();
    EXPECT_EQ(DevExpress->GetSkinIndex(), 3);
    // Style index 0 maps to GridStyle -1.
    EXPECT_EQ(DevExpress->GridStyle(), -1);
    const TcxEditStyleController& edit = DevExpress->EditStyleController();
    EXPECT_EQ(edit.Font.pointSize(), 14);
    EXPECT_EQ(edit.Font.families().value(0), QStringLiteral("Noto Sans"));
    EXPECT_EQ(edit.FontColor, QColor(Qt::red));
    // The main window font takes the same size, name and colour as the edit style controller.
    const TMainWindowFont main = ReadMainWindowFont(m_mainView.get());
    EXPECT_EQ(main.Size, 14);
    EXPECT_EQ(main.Name, QStringLiteral("Noto Sans"));
    EXPECT_EQ(main.Color, QColor(Qt::red));

    // "保存" applies the same way.
    m_form->StyleCombo()->setCurrentIndex(4); // "云杉"
    m_form->SizeCombo()->setCurrentIndex(0);
    // The click applies without hiding the view: style index 4 gives GridStyle 3, and size index 0
    // gives 8.
    m_form->SaveButton()->click();
    EXPECT_EQ(DevExpress->GridStyle(), 3);
    EXPECT_EQ(ReadMainWindowFont(m_mainView.get()).Size, 8);
}

TEST_F(OptionSetFormTest, TheBuilderKeepsTheAppliedChoicesInTheSettings)
{
    m_form->DoViewShow();
    m_form->SkinCombo()->setCurrentIndex(2);
    m_form->StyleCombo()->setCurrentIndex(2); // "玫瑰"
    m_form->SizeCombo()->setCurrentIndex(4);  // 12
    m_form->SelectColor(QColor(0, 128, 0));
    m_form->DoViewHide();
    m_form.reset();

    FinalizeApp_DevExpress(); // the builder writes its section when it goes
    const rtl::TIniFile* ini = AppCore->IniFile();
    // The default of -9 keeps a missing key from passing as a stored value.
    EXPECT_EQ(ini->ReadInteger("DevExpress", "SkinIndex", -9), 2);
    EXPECT_EQ(ini->ReadInteger("DevExpress", "GridStyle", -9), 1);
    EXPECT_EQ(ini->ReadInteger("DevExpress", "FontSize", -9), 12);
    // The colour is stored as the integer that TColorFromColor gives.
    EXPECT_EQ(ini->ReadInteger("DevExpress", "FontColor", -9), gui::TColorFromColor(QColor(0, 128, 0)));

    InitializeApp_DevExpress(); // and reads it back at the next start
    EXPECT_EQ(DevExpress->GetSkinIndex(), 2);
    EXPECT_EQ(DevExpress->GridStyle(), 1);
    EXPECT_EQ(DevExpress->EditStyleController().Font.pointSize(), 12);
    EXPECT_EQ(DevExpress->EditStyleController().FontColor, QColor(0, 128, 0));
}

TEST_F(OptionSetFormTest, NothingIsAppliedBeforeTheChoicesWereShown)
{
    // The skin is compared with its own value from before the hide, not with a constant.
    const int skin = DevExpress->GetSkinIndex();
    m_form->DoViewHide();
    EXPECT_EQ(DevExpress->GetSkinIndex(), skin);
    // The ini's GridStyle 2 still stands.
    EXPECT_EQ(DevExpress->GridStyle(), 2);
}
