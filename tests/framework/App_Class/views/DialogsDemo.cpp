// Shows one of the framework's dialogs or a sample layout view, for screenshots:
// ozy-dialogs-demo base|select|text|checklist|checkbox|date|layout
// Pictures come from the build's image folder (<build>/image, beside bin).

#include "framework/App_Class/views/BaseLayoutView.h"
#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/views/AppCoreViews.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/ui/Application.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QLineEdit>
#include <QToolButton>

#include <cstdio>

namespace {

// A password change in the manner of the module dialogs: a picture and three edits.
class SampleDialog : public TBaseDialog
{
    Q_OBJECT
public:
    using TBaseDialog::TBaseDialog;

protected:
    // Runs the base build first, then adds three masked edits, each at least 220 wide, to the
    // dialog's group under its label.
    void BuildDialog() override
    {
        TBaseDialog::BuildDialog();
        SetCaption(QStringLiteral("设置新密码"));
        SetImageName(QStringLiteral("misc\\key.png"));
        // The labels are UTF-8 literals, hence the fromUtf8 conversion when each item is made.
        for (const char* caption : {"旧密码:", "新密码:", "确认密码:"}) {
            auto* edit = new QLineEdit(this);
            edit->setEchoMode(QLineEdit::Password);
            edit->setMinimumWidth(220);
            ViewLayout()->CreateItem(edit, QString::fromUtf8(caption), DialogGroup());
        }
    }
};

// A screen built in code: a tool row of picture buttons over a form.
class SampleLayoutView : public TBaseLayoutView
{
    Q_OBJECT
public:
    using TBaseLayoutView::TBaseLayoutView;

protected:
    void BuildView() override
    {
        SetCaption(QStringLiteral("药品字典"));
        // A borderless horizontal group holds the tool row; each entry pairs a caption with the
        // image name passed to BuildAction.
        TdxLayoutGroup* tools = ViewLayout()->CreateGroup();
        tools->SetLayoutDirection(ldHorizontal);
        tools->SetShowBorder(false);
        const std::pair<const char*, const char*> actions[] = {
            {"刷新", "query"}, {"新增", "add"},    {"编辑", "edit"},   {"删除", "del"},
            {"保存", "post"},  {"取消", "cancel"}, {"导出", "export"}, {"打印", "print"},
        };
        for (const auto& [caption, image] : actions) {
            // The three trailing braces default-construct the remaining arguments.
            TAction* action = BuildAction(QString::fromUtf8(caption), QString::fromUtf8(image), {}, {}, {});
            auto* button = new QToolButton(this);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            // The button takes its text and icon from the action and triggers it when clicked.
            button->setDefaultAction(action);
            button->setAutoRaise(true);
            tools->CreateItem(button);
        }
        // The captioned form group is added after the tool row and is stretched to the client
        // width once its edits are in.
        TdxLayoutGroup* form = ViewLayout()->CreateGroup(QStringLiteral("药品信息"));
        for (const char* caption : {"药品编码:", "药品名称:", "规格:", "生产厂家:"})
            ViewLayout()->CreateItem(new QLineEdit(this), QString::fromUtf8(caption), form);
        form->SetAlignHorz(ahClient);
    }
};

} // namespace

// The first argument picks what is shown and defaults to "base"; any name not matched below also
// shows the sample dialog.
int main(int argc, char** argv)
{
    rtl::TApplication app(argc, argv);
    // The modules start in this order and are finalized in reverse at the end.
    InitializeApp_Common();
    InitializeApp_Common_Views();
    InitializeApp_DevExpress();
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("base");
    int rc = 0;
    if (which == QLatin1String("layout")) {
        // A null parent makes the view a top-level window; it is deleted once the event loop
        // returns, and only this branch returns the loop's exit code.
        auto* view = CreateView<SampleLayoutView>(nullptr);
        view->show();
        rc = app.exec();
        delete view;
    } else {
        bool ok = false;
        if (which == QLatin1String("select")) {
            rtl::TStringList lines;
            lines.SetStringList({"门诊收费处", "住院收费处", "西药房", "中药房", "检验科"});
            // The index starts at 0 and is printed whether the choice was confirmed or cancelled.
            int index = 0;
            ok = DX_SelectQuery(QStringLiteral("请选择科室"), lines, index);
            std::printf("index %d\n", index);
        } else if (which == QLatin1String("text")) {
            QString value = QStringLiteral("10");
            // The pattern admits up to four digits, empty text included; the value starts as 10.
            ok = DX_InputQuery(QStringLiteral("修改数量"), QStringLiteral("数量:"),
                               QStringLiteral("[0-9]{0,4}"), value);
            std::printf("value %s\n", qPrintable(value));
        } else if (which == QLatin1String("checklist")) {
            TCheckListDialog dialog;
            dialog.InitView();
            dialog.SetCaption(QStringLiteral("选择收费项目"));
            // Each entry is written as text=value.
            dialog.CheckStrings().SetStringList({"挂号费=101", "诊查费=102", "注射费=205", "检验费=301"});
            ok = dialog.Execute();
            std::printf("checked %s\n", qPrintable(dialog.GetCheckedValue()));
        } else if (which == QLatin1String("checkbox")) {
            TCheckBoxDialog dialog;
            dialog.InitView();
            dialog.SetCaption(QStringLiteral("打印设置"));
            ok = dialog.Execute();
        } else if (which == QLatin1String("date")) {
            TDateEditDialog dialog;
            dialog.InitView();
            ok = dialog.Execute();
        } else {
            SampleDialog dialog;
            dialog.InitView();
            ok = dialog.Execute();
        }
        // Every dialog branch prints OK or Cancel, and the program still returns 0 either way.
        std::printf("%s\n", ok ? "OK" : "Cancel");
    }
    // The shared dialogs are freed before any module is finalized.
    FreeSharedDialogs();
    FinalizeApp_DevExpress();
    FinalizeApp_Common_Views();
    FinalizeApp_Common();
    return rc;
}

#include "DialogsDemo.moc"
