// The demo plug-in of the reference server's data (server/services/System/demo/scripts.sql): its script
// compiles against the framework bindings, and a live data view announcing its plug-in bit gets its button in
// the tool-bar row; the button writes to the log, and the view's end reaches the script.
#include "framework/ScriptBindings/App_Class/IMPORT_App_Class.h"
#include "tests/framework/App_Common/CoreFixture.h"
#include "tests/support/DemoScripts.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_PaxCompiler/PaxCompiler.h"

#include "platform/pascal/Registry.h"
#include "platform/rtl/ObjectHandles.h"
#include "platform/widgets/controls/Button.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QMutexLocker>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

// A data view announcing the demo plug-in's bit, as a module's view would.
class TPluginHostDataView : public TTableGridDataView
{
    Q_OBJECT
public:
    using TTableGridDataView::TTableGridDataView;
    int GetPluginFlag() override { return 0x1000; }
};

namespace {

using testsupport::DemoScriptRow;

class PluginDemo : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        MakeCore();
        InitializeApp_DevExpress();
        InitializeApp_Class();
        // Script operations compile against the global table, as in the client.
        Register_App_Class(pascal::Registry::Global());
    }
    void TearDown() override
    {
        FinalizeApp_Class();
        FinalizeApp_DevExpress();
        CoreFixture::TearDown();
    }
    QStringList LogLines() const
    {
        QMutexLocker lock(&AppCore->Logger()->LogCriticalSection());
        return AppCore->Logger()->LogList().ToStringList();
    }
    bool Logged(const QString& text) const
    {
        for (const QString& line : LogLines())
            if (line.contains(text))
                return true;
        return false;
    }
};

TEST_F(PluginDemo, TheDemoButtonLandsInTheToolBarOfALiveDataViewAndWritesToTheLog)
{
    const QHash<QString, QString> row = DemoScriptRow(QStringLiteral("DEMO_PLUGIN_BUTTON"));
    ASSERT_FALSE(row.value(QStringLiteral("Content")).isEmpty()) << "the demo row is missing";
    EXPECT_EQ(row.value(QStringLiteral("Flag")).toInt(), 0x1000);

    auto* op = new TPaxOperation(QStringLiteral("DEMO_PLUGIN_BUTTON")); // in AppCore's operations
    op->SetCaption(row.value(QStringLiteral("ScriptName")));
    op->SetFlag(row.value(QStringLiteral("Flag")).toInt());
    op->CustomAttributes().SetText(row.value(QStringLiteral("CustomAttributes")));
    op->SetScript(row.value(QStringLiteral("Content")));

    // Command 4 against a live view hands back a widget (and compiles the script first).
    std::unique_ptr<TPluginHostDataView> probe(CreateView<TPluginHostDataView>(nullptr));
    const rtl::Variant answer =
        op->Execute(iOperationCommand_PluginControl, {rtl::ObjectHandles::ToVariant(probe.get())});
    auto* probeButton = rtl::ObjectHandles::FromVariant<TcxButton>(answer);
    ASSERT_NE(probeButton, nullptr);
    EXPECT_EQ(probeButton->text(), QStringLiteral("问候"));

    // The view takes its plug-ins when it gets its operation: the button goes into its tool-bar row.
    QPointer<TPluginHostDataView> view(CreateView<TPluginHostDataView>(nullptr));
    view->SetOperation(nullptr);
    TcxButton* button = nullptr;
    TdxLayoutGroup* toolBar = view->ToolBarGroup();
    ASSERT_NE(toolBar, nullptr);
    for (int i = 0; i < toolBar->Count() && !button; ++i)
        if (auto* item = qobject_cast<TdxLayoutItem*>(toolBar->Items(i)))
            if (auto* candidate = qobject_cast<TcxButton*>(item->Control());
                candidate && candidate->text() == QStringLiteral("问候"))
                button = candidate;
    ASSERT_NE(button, nullptr) << "no plug-in button in the tool bar";

    button->click();
    EXPECT_TRUE(Logged(QStringLiteral("插件按钮: 插件按钮")))
        << LogLines().join(QLatin1Char('\n')).toStdString();

    delete view.data(); // its plug-in manager tells the script (command 5)
    EXPECT_TRUE(Logged(QStringLiteral("插件按钮的宿主视图已关闭")));
}

} // namespace

#include "PluginDemoTest.moc"
