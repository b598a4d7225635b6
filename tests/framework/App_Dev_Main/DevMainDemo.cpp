// Shows the client's main window with a few registered operations, two views in tabs and a
// form docked in the left panel, for screenshots. The installation is a temporary folder, or
// the folder OZY_DEMO_FOLDER names (its settings then last from session to session);
// OZY_QUIT_AFTER_MS ends the program after that many milliseconds.

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/AppCoreViews.h"
#include "framework/App_Common/views/LogView.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Dev_Main/views/DevMain.h"

#include "platform/gui/FontSubstitutions.h"
#include "platform/rtl/ui/Application.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A view with a caption label above a fixed 4 by 4 table of sample rows; several operations below
// open it.
class DemoListView : public TBaseView
{
    Q_OBJECT
public:
    using TBaseView::TBaseView;

protected:
    void DoInitView() override
    {
        TBaseView::DoInitView();
        // Passing this as the parent makes it the view's layout, which then holds the label and
        // table added to it.
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("挂号日期: 2023-02-07    科室: 内科门诊")));
        auto* table = new QTableWidget(4, 4);
        table->setHorizontalHeaderLabels({"门诊号", "姓名", "性别", "挂号费"});
        const char* rows[4][4] = {{"M0001", "张三", "男", "12.00"},
                                  {"M0002", "李四", "女", "12.00"},
                                  {"M0003", "王五", "男", "25.00"},
                                  {"M0004", "赵六", "女", "12.00"}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                table->setItem(r, c, new QTableWidgetItem(QString::fromUtf8(rows[r][c])));
        // The last column stretches to fill the table's width.
        table->horizontalHeader()->setStretchLastSection(true);
        layout->addWidget(table);
    }
};

// Builds a view operation from its id, caption and category; callers drop the returned pointer,
// and the later SearchOperation calls find these operations by id.
TViewOperation* AddView(const char* id, const char* caption, const char* category, const TBaseViewClass& cls)
{
    auto* op = new TViewOperation(QString::fromUtf8(id), cls);
    op->SetCaption(QString::fromUtf8(caption));
    op->SetCategory(QString::fromUtf8(category));
    return op;
}

} // namespace

int main(int argc, char** argv)
{
    rtl::TApplication app(argc, argv);
    gui::InstallFontSubstitutions();
    // The temporary folder is created even when OZY_DEMO_FOLDER is set; QTemporaryDir removes it
    // when main returns, so settings kept there last for one run only.
    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("OZY_DEMO_FOLDER");
    const QString root = kept.isEmpty() ? temporary.path() : kept;
    // Creates the bin, log and image folders under the root; mkpath also creates the root if
    // needed.
    for (const char* sub : {"bin", "log", "image"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    {
        QFile config(root + QStringLiteral("/bin/ozy.config.ini"));
        // The config is rewritten at every start; if it cannot be opened, the demo goes on without
        // writing it.
        if (config.open(QIODevice::WriteOnly))
            config.write("[Application]\nAppID=OZY\nAppVer=2023.02.07\n");
    }
    // The core is created with new and deleted at the end of main; its path is bin/ozy under the
    // root.
    new TAppCore(root + QStringLiteral("/bin/ozy"));
    InitializeApp_Common_Views();
    InitializeApp_DevExpress();
    app.SetTitle(QStringLiteral("晨曦诊务(OZY)"));

    AddView("sys_log", "运行记录", "系统", ViewClassOf<TLogView>());
    AddView("clin_reg", "门诊挂号", "门诊,挂号", ViewClassOf<DemoListView>());
    AddView("clin_reg_query", "挂号查询", "门诊,挂号", ViewClassOf<DemoListView>());
    AddView("clin_fee", "门诊收费", "门诊,收费", ViewClassOf<DemoListView>());
    NewSeparator("clin_sep", "门诊", "B90");
    AddView("clin_doctor", "医生工作站", "门诊", ViewClassOf<DemoListView>());
    AddView("hosp_reg", "入院登记", "住院", ViewClassOf<DemoListView>());
    AddView("med_stock", "药库库存", "药库", ViewClassOf<DemoListView>());

    TDevMain* form = ShowDevMain();
    // A stand-in for the operation tree: any form docks the same way.
    auto* tree = new QTreeWidget;
    tree->setWindowTitle(QStringLiteral("功能列表"));
    tree->setHeaderHidden(true);
    for (const char* group : {"系统", "门诊", "住院", "药库"})
        new QTreeWidgetItem(tree, {QString::fromUtf8(group)});
    tree->expandAll();
    // Docks the tree in the left panel of the main form.
    form->AddSideForm(msLeft, tree);
    AppCore->Operations()->SearchOperation("clin_reg")->Execute(0);
    AppCore->Operations()->SearchOperation("clin_fee")->Execute(0);
    AppCore->Operations()->SearchOperation("sys_log")->Execute(0);
    AppCore->Operations()->SearchOperation("clin_fee")->Execute(0);

    // Only a positive value starts the timer; unset or non-numeric values give 0, and the window
    // then stays open until the user closes it.
    if (const int ms = qEnvironmentVariableIntValue("OZY_QUIT_AFTER_MS"); ms > 0)
        QTimer::singleShot(ms, form, [form] { form->close(); });
    const int rc = app.Run();
    // The tree is taken back from the form before either is deleted, then the builder, the common
    // views and the core are shut down in the reverse order of their start.
    form->RemoveSideForm(tree);
    delete tree;
    delete form;
    FinalizeApp_DevExpress();
    FinalizeApp_Common_Views();
    delete AppCore;
    return rc;
}

#include "DevMainDemo.moc"
