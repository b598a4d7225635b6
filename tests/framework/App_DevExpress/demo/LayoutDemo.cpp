// A sample page for looking at the layout control and the building routines on screen:
// captioned groups of editors, a tool bar generated from actions and a dialog button row.
// Not part of the client.

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/controls/PopupEdit.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Plain coloured pictures for the tool bar.
void WriteIcons(const QString& dir)
{
    // The names double as file names (name.png) and match the image names passed to BuildAction in
    // main, such as "new" and "save".
    const QList<QPair<const char*, QColor>> icons = {{"new", QColor(46, 139, 87)},
                                                     {"save", QColor(30, 100, 200)},
                                                     {"delete", QColor(200, 50, 50)},
                                                     {"print", QColor(90, 90, 90)},
                                                     {"refresh", QColor(220, 140, 20)}};
    for (const auto& [name, color] : icons) {
        // 16 by 16 matches the size given to TFileImageList, and the transparent fill leaves only
        // the rounded square visible.
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(color);
        p.setPen(color.darker(130));
        // The half-pixel origin puts the one-pixel outline on pixel centres, and 1.5 + 13 = 14.5
        // keeps the square inside the 16-pixel image with a margin on each side.
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        // Painting is ended before the image is written out.
        p.end();
        // The parts are joined without a separator, so dir must end in a slash, as imageDir in
        // main does.
        image.save(dir + QLatin1String(name) + QStringLiteral(".png"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QTemporaryDir deletes its directory, and with it the written icons, when main returns.
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + QStringLiteral("/bin"));
    QDir().mkpath(tmp.path() + QStringLiteral("/image"));
    auto* core = new TAppCore(tmp.path() + QStringLiteral("/bin/demo"));
    const QString imageDir = tmp.path() + QStringLiteral("/image/");
    WriteIcons(imageDir);
    // The image list is pointed at imageDir, where the icons were just written, with 16-by-16
    // images and core as its parent.
    core->SetToolBarImage(new TFileImageList(core, imageDir, QString(), QString(), 16, 16));
    InitializeApp_DevExpress();

    QWidget page;
    page.setWindowTitle(QStringLiteral("患者登记"));
    page.setFont(DevExpress->EditFont());
    auto* layout = new TdxLayoutControl(&page);
    auto* pageLayout = new QVBoxLayout(&page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(layout);
    auto* actions = new TActionList(&page);
    actions->SetImages(AppCore->ToolBarImage());

    // Every group and item on the page is created between this BeginUpdate and the EndUpdate after
    // the button row.
    layout->BeginUpdate();
    // --web shows the page in the web look.
    const bool web = app.arguments().contains(QStringLiteral("--web"));
    layout->SetLookAndFeel(web ? DevExpress->dxLayoutWebFeel() : DevExpress->dxLayoutPage());
    TdxLayoutGroup* toolBar = layout->CreateGroup();
    toolBar->SetLayoutDirection(ldHorizontal);
    toolBar->SetShowBorder(false);
    // The actions with the images "new" and "save" pass BTN_SHOWCAPTION, while the "delete" and
    // "refresh" ones take the default flags.
    BuildAction(actions, QStringLiteral("新增"), QStringLiteral("new"), QString(), nullptr, nullptr, {},
                BTN_SHOWCAPTION);
    BuildAction(actions, QStringLiteral("保存"), QStringLiteral("save"), QString(), nullptr, nullptr, {},
                BTN_SHOWCAPTION);
    BuildAction(actions, QStringLiteral("删除"), QStringLiteral("delete"), QString(), nullptr, nullptr);
    BuildAction(actions, QStringLiteral("刷新"), QStringLiteral("refresh"), QString(), nullptr, nullptr);
    // Only the four actions built so far exist when the tool bar is generated. The print, preview,
    // design and Exit actions built afterwards are placed by hand as a drop-down and a button.
    BuildLayoutToolBar(toolBar, actions);
    // The print action carries BTN_NOTOOLBAR as well as BTN_SHOWCAPTION, and it heads the
    // drop-down list built below.
    TAction* print = BuildAction(actions, QStringLiteral("打印"), QStringLiteral("print"), QString(), nullptr,
                                 nullptr, {}, BTN_SHOWCAPTION | BTN_NOTOOLBAR);
    TAction* preview =
        BuildAction(actions, QStringLiteral("打印预览"), QString(), QString(), nullptr, nullptr);
    TAction* design =
        BuildAction(actions, QStringLiteral("设计报表"), QString(), QString(), nullptr, nullptr);
    BuildLayoutDropDownButton(toolBar->CreateItem(), {print, preview, design});
    BuildLayoutButton(toolBar->CreateItem(),
                      BuildAction(actions, QStringLiteral("Exit"), QString(), QString(), nullptr, nullptr))
        ->setObjectName(QStringLiteral("exit"));
    // The last item in the group is the one holding the Exit button created just above, so Count()
    // - 1 aligns that button to the right.
    toolBar->Items(toolBar->Count() - 1)->SetAlignHorz(ahRight);

    // avClient lets this middle row take the height left between the tool bar and the bottom row,
    // and both groups in it use ahClient to share its width.
    TdxLayoutGroup* columns = layout->CreateGroup();
    columns->SetLayoutDirection(ldHorizontal);
    columns->SetShowBorder(false);
    columns->SetAlignVert(avClient);
    TdxLayoutGroup* basic = columns->CreateGroup(QStringLiteral("基本信息"));
    basic->SetAlignHorz(ahClient);
    basic->SetAlignVert(avClient);
    auto* name = new TcxMaskEdit;
    name->setText(QStringLiteral("张伟"));
    basic->CreateItem(name, QStringLiteral("姓名:"));
    auto* sex = new QComboBox;
    sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    basic->CreateItem(sex, QStringLiteral("性别:"));
    basic->CreateItem(new TcxDateEdit, QStringLiteral("出生日期:"));
    auto* id = new TcxMaskEdit;
    // The mask takes 17 digits followed by a digit or X, which the 18-character sample text
    // matches.
    id->SetEditMask(QStringLiteral("\\d{17}[\\dX]"));
    id->setText(QStringLiteral("11010519800101001X"));
    basic->CreateItem(id, QStringLiteral("身份证号:"));
    basic->CreateItem(BuildDXCheckBox(nullptr, QStringLiteral("急诊"), nullptr, true),
                      QStringLiteral("Emergency:"));

    TdxLayoutGroup* contact = columns->CreateGroup(QStringLiteral("联系方式"));
    contact->SetAlignHorz(ahClient);
    contact->SetAlignVert(avClient);
    contact->CreateItem(new TcxMaskEdit, QStringLiteral("电话:"));
    contact->CreateItem(new TcxMaskEdit, QStringLiteral("Address:"));
    // The pop-up edit drops down the check list below. Its text is the same as the one item added
    // as checked.
    auto* insurance = new TcxPopupEdit;
    insurance->SetText(QStringLiteral("城镇职工医保"));
    auto* kinds = new TcxCheckListBox;
    kinds->AddItem(QStringLiteral("城镇职工医保"), true);
    kinds->AddItem(QStringLiteral("城乡居民医保"));
    kinds->AddItem(QStringLiteral("自费"));
    kinds->SetItemHeight(22);
    insurance->SetPopupControl(kinds);
    contact->CreateItem(insurance, QStringLiteral("医保类型:"));
    auto* offices = new TcxListBox;
    offices->SetItems(
        {QStringLiteral("内科"), QStringLiteral("外科"), QStringLiteral("儿科"), QStringLiteral("急诊科")});
    offices->SetItemHeight(22);
    // Four items at 22 pixels need 88 pixels, so a minimum of 96 leaves room for all of them.
    offices->setMinimumHeight(96);
    TdxLayoutItem* officeItem = contact->CreateItem(offices, QStringLiteral("科室:"));
    // The caption goes above the list so the list gets the full width, and avClient lets it take
    // the group's remaining height.
    officeItem->SetCaptionLayout(clTop);
    officeItem->SetAlignVert(avClient);

    TdxLayoutGroup* bottom = layout->CreateGroup();
    bottom->SetLayoutDirection(ldHorizontal);
    bottom->SetShowBorder(false);
    // avBottom keeps the dialog buttons at the foot of the page, and ahRight on the inner group
    // pushes them to the right edge.
    bottom->SetAlignVert(avBottom);
    TdxLayoutGroup* buttons = bottom->CreateGroup();
    buttons->SetLayoutDirection(ldHorizontal);
    buttons->SetShowBorder(false);
    buttons->SetAlignHorz(ahRight);
    buttons->CreateItem(BuildDXButton(nullptr, QStringLiteral("确定(&Q)"), nullptr));
    buttons->CreateItem(BuildDXButton(nullptr, QStringLiteral("取消(&X)"), nullptr));
    layout->EndUpdate();

    // --small gives the page less room than its content needs: the layout scrolls.
    page.resize(app.arguments().contains(QStringLiteral("--small")) ? QSize(460, 260) : QSize(760, 420));
    page.show();
    // --popup shows the pop-up edit dropped down, for a look at it.
    if (app.arguments().contains(QStringLiteral("--popup")))
        QTimer::singleShot(300, insurance, &TcxPopupEdit::DropDown);
    if (app.arguments().contains(QStringLiteral("--quit")))
        QTimer::singleShot(500, &app, &QApplication::quit);
    const int result = app.exec();
    // The module is finalised before core is deleted, the reverse of the order in which they were
    // set up.
    FinalizeApp_DevExpress();
    delete core;
    return result;
}
