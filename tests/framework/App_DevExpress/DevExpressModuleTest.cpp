/*
 * Tests TDevExpressModule in three areas. It reads its editor font and colours from the DevExpress
 * section of the settings file and writes the font size back when the module is destroyed. It
 * falls back to default looks when there are no settings. It has a bar manager that falls back to
 * its own manager when none is set or the set one is deleted. CreateBarManager and CreateBar reach
 * the module through the global DevExpress pointer, so the bar test points that pointer at its
 * local module and clears it afterwards.
 */
#include "tests/framework/App_DevExpress/BuildFixture.h"

#include "framework/App_DevExpress/views/BuildRoutines.h"

namespace {

using DevExpressModule = CoreFixture;

TEST_F(DevExpressModule, EditorFontComesFromTheSettingsAndGoesBackAtTheEnd)
{
    // The settings are written before MakeCore builds the core that reads them.
    WriteIni("[DevExpress]\r\nFontName=Noto Sans CJK SC\r\nFontSize=12\r\nFontColor=255\r\n");
    MakeCore();
    {
        TDevExpressModule module;
        EXPECT_EQ(module.EditFont().families().value(0), QStringLiteral("Noto Sans CJK SC"));
        EXPECT_EQ(module.EditFont().pointSize(), 12);
        EXPECT_EQ(module.EditStyleController().FontColor, QColor(255, 0, 0)) << "blue-green-red order";
        module.EditStyleController().Font.setPointSize(14);
    }
    EXPECT_EQ(AppCore->IniFile()->ReadInteger("DevExpress", "FontSize", 0), 14);
}

TEST_F(DevExpressModule, DefaultsWithoutSettings)
{
    MakeCore();
    TDevExpressModule module;
    EXPECT_EQ(module.EditFont().families().value(0), QStringLiteral("宋体"));
    EXPECT_EQ(module.EditFont().pointSize(), 10);
    EXPECT_EQ(module.EditStyleController().FocusedColor, QColor(204, 238, 255));
    // The looks the layout views and dialogs name.
    EXPECT_EQ(module.dxLayoutPage()->Name(), QStringLiteral("dxLayoutPage"));
    EXPECT_TRUE(module.dxLayoutPage()->GroupCaptionBold());
    EXPECT_EQ(module.dxLayoutPageEmbed()->RootOffset(), 0);
    EXPECT_LT(module.dxLayoutDialog()->GroupOffset(), module.dxLayoutPage()->GroupOffset());
    EXPECT_EQ(module.dxLayoutFeelToolbar()->GroupOffset(), 0);
    EXPECT_EQ(module.dxLayoutWebFeel()->Style(), lsWeb);
}

TEST_F(DevExpressModule, BarManagerIsGuardedWithAFallback)
{
    TDevExpressModule module;
    EXPECT_EQ(module.BarManager(), nullptr);
    EXPECT_EQ(module.ActiveBarManager(), module.FallbackBarManager());
    auto* main = new TdxBarManager;
    main->SetMenuAnimations(true);
    main->SetStyle(3);
    module.SetBarManager(main);
    EXPECT_EQ(module.ActiveBarManager(), main);

    DevExpress = &module;
    QWidget form;
    // The copy is parented to the form and takes the main manager's menu animations and style,
    // with StretchGlyphs turned off.
    TdxBarManager* copy = CreateBarManager(&form);
    EXPECT_EQ(copy->parent(), &form);
    EXPECT_TRUE(copy->MenuAnimations());
    EXPECT_EQ(copy->Style(), 3);
    EXPECT_FALSE(copy->StretchGlyphs());
    TdxBar* bar = CreateBar(copy, QStringLiteral("工具栏"));
    EXPECT_EQ(bar->Caption(), QStringLiteral("工具栏"));
    EXPECT_FALSE(bar->AllowCustomizing());
    DevExpress = nullptr;

    // Deleting the manager the module holds must reset BarManager to null, which sends
    // ActiveBarManager back to the fallback.
    delete main;
    EXPECT_EQ(module.BarManager(), nullptr) << "a freed manager is not used";
    EXPECT_EQ(module.ActiveBarManager(), module.FallbackBarManager());
}

} // namespace
