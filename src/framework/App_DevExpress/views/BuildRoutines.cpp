/*
 * Builders for actions, buttons, check boxes, bar managers, pop-up menus and layout tool bars,
 * most of them driven by actions. Heights come from the application's tool bar image list, or 16
 * pixels when there is none, and widths from caption text with mnemonic marks removed. Action Tag
 * bits decide where an action appears (BTN_NOPOPUPMENU, BTN_NOTOOLBAR) and how its layout button
 * looks. The drop-down builders give the first action to the button and put the rest in a menu.
 * Missing required arguments throw EAssertionFailed.
 */
#include "framework/App_DevExpress/views/BuildRoutines.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_Function/views/FunctionControls.h"

#include "platform/rtl/Exceptions.h"
#include "platform/widgets/layout/LayoutWrap.h"

#include <QMenu>
#include <cmath>

namespace {

TFileImageList* ToolBarImages()
{
    // Null when there is no AppCore.
    return AppCore ? AppCore->ToolBarImage() : nullptr;
}

int ToolBarImageHeight()
{
    TFileImageList* images = ToolBarImages();
    return images ? images->ImageList().Height() : 16;
}

// The main window whose font measures captions, or nullptr.
QWidget* MainWindow()
{
    return AppCore ? static_cast<QWidget*>(AppCore->MainView()) : nullptr;
}

// What a caption shows: the mnemonic marks are not drawn.
QString ShownText(const QString& caption)
{
    QString text = caption;
    // "&&" is parked as \x01 so that it survives the removal of single marks and comes back as one
    // "&"; for example "Save && &Exit" → "Save & Exit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QList<TAction*> ListedActions(TActionList* list)
{
    // Only entries that are TAction are kept, and a null list gives an empty result.
    QList<TAction*> out;
    if (!list)
        return out;
    for (QAction* a : list->ToList())
        if (auto* t = qobject_cast<TAction*>(a))
            out.append(t);
    return out;
}

void Require(bool condition, const char* what)
{
    if (!condition)
        throw rtl::EAssertionFailed(QString::fromLatin1(what));
}

} // namespace

TAction* BuildAction(TActionList* AOwner, const QString& ACaption, const QString& AImageName,
                     const QString& AHint, TNotifyEvent AOnUpdate, TNotifyEvent AOnExecute,
                     const QKeySequence& AShortCut, int ATag, bool AVisible)
{
    auto* action = new TAction(AOwner);
    action->setText(ACaption);
    // An empty hint falls back to the caption.
    action->SetHint(AHint.isEmpty() ? ACaption : AHint);
    action->SetImageName(AImageName, ToolBarImages());
    action->OnUpdate = std::move(AOnUpdate);
    action->OnExecute = std::move(AOnExecute);
    action->setShortcut(AShortCut);
    action->SetTag(ATag);
    action->setVisible(AVisible);
    // The action is added to the owner list only when there is one.
    if (AOwner)
        AOwner->Add(action);
    return action;
}

TcxButton* BuildDXButton(QObject* AOwner, const QString& ACaption, TNotifyEvent AOnClick)
{
    auto* parentWidget = qobject_cast<QWidget*>(AOwner);
    auto* button = new TcxButton(parentWidget);
    // An owner that is not a widget cannot be the parent, so the button is deleted later when that
    // owner is destroyed.
    if (!parentWidget && AOwner)
        QObject::connect(AOwner, &QObject::destroyed, button, &QObject::deleteLater);
    button->setText(ACaption);
    button->OnClick = std::move(AOnClick);
    if (QWidget* main = MainWindow())
        button->setMinimumWidth(int(std::lround(1.3 * GetTextWidth(ShownText(ACaption), main->font()))));
    // With the default 16-pixel images the height is 24.
    button->setFixedHeight(ToolBarImageHeight() + 8);
    return button;
}

TcxCheckBox* BuildDXCheckBox(QObject* AOwner, const QString& ACaption, TNotifyEvent AOnClick, bool AChecked,
                             const QColor& AColor)
{
    auto* parentWidget = qobject_cast<QWidget*>(AOwner);
    auto* box = new TcxCheckBox(parentWidget);
    if (!parentWidget && AOwner)
        QObject::connect(AOwner, &QObject::destroyed, box, &QObject::deleteLater);
    box->SetTransparent(true);
    box->setText(ACaption);
    box->setChecked(AChecked);
    box->OnClick = std::move(AOnClick);
    // An invalid colour leaves the palette as it was.
    if (AColor.isValid()) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::WindowText, AColor);
        box->setPalette(palette);
    }
    // A width is set only for a box with a parent widget: 1.5 times the caption width, or 50
    // without a main window.
    if (parentWidget) {
        QWidget* main = MainWindow();
        box->setMinimumWidth(main ? int(std::lround(1.5 * GetTextWidth(ShownText(ACaption), main->font())))
                                  : 50);
    }
    return box;
}

TdxBarManager* CreateBarManager(QWidget* AOwner)
{
    auto* manager = new TdxBarManager(AOwner);
    // When DevExpress is set, style, animations, images and image size are copied from its active
    // bar manager; glyph stretching is always turned off.
    if (DevExpress) {
        const TdxBarManager* shared = DevExpress->ActiveBarManager();
        manager->SetStyle(shared->Style());
        manager->SetMenuAnimations(shared->MenuAnimations());
        manager->SetImages(shared->Images());
        manager->SetImageSize(shared->ImageSize());
    }
    manager->SetStretchGlyphs(false);
    return manager;
}

TdxBar* CreateBar(TdxBarManager* ABarManager, const QString& ACaption)
{
    Require(ABarManager, "CreateBar needs a bar manager");
    return ABarManager->AddBar(ACaption);
}

void CreateBarPopupMenuSeparator(QObject* AOwner, TdxBarItemLinks& ALinks, const QString& ACaption)
{
    // An empty link list gets no separator, so a menu never starts with one.
    if (ALinks.Count() == 0)
        return;
    auto* separator = new TdxBarSeparator(nullptr, AOwner);
    separator->SetCaption(ACaption);
    ALinks.Add(separator);
}

void BuildBarPopupMenu(QObject* AOwner, TdxBarPopupMenu* APopupMenu, TActionList* AActionList,
                       const QString& ACaption)
{
    QList<TAction*> actions;
    for (TAction* action : ListedActions(AActionList))
        if (!(action->Tag() & BTN_NOPOPUPMENU))
            actions.append(action);
    BuildBarPopupMenu(AOwner, APopupMenu, actions, ACaption);
}

void BuildBarPopupMenu(QObject* AOwner, TdxBarPopupMenu* APopupMenu, const QList<TAction*>& AActions,
                       const QString& ACaption)
{
    Require(APopupMenu && APopupMenu->BarManager(),
            "BuildBarPopupMenu needs a pop-up menu with a bar manager");
    TdxBarManager* manager = APopupMenu->BarManager();
    TdxBarItemLinks* links = &APopupMenu->ItemLinks();
    // With a caption the actions go into a new sub-item; without one a separator comes first
    // unless the menu is still empty. Each action gets its own new bar button.
    if (!ACaption.isEmpty()) {
        TdxBarSubItem* sub = manager->AddSubItem(AOwner);
        sub->SetCaption(ACaption);
        links->Add(sub);
        links = &sub->ItemLinks();
    } else {
        CreateBarPopupMenuSeparator(AOwner, *links, QString());
    }
    for (TAction* action : AActions) {
        TdxBarButton* button = manager->AddButton(AOwner);
        button->SetAction(action);
        links->Add(button);
    }
}

void BuildLayoutToolBar(TdxLayoutGroup* AGroup, TActionList* AActionList)
{
    BuildLayoutToolBar(AGroup, ListedActions(AActionList));
}

void BuildLayoutToolBar(TdxLayoutGroup* AGroup, const QList<TAction*>& AActions)
{
    Require(AGroup, "BuildLayoutToolBar needs a layout group");
    // More buttons than the width holds go on in further rows, never past the screen's edge.
    SetLayoutGroupWrapsItems(AGroup, true);
    // Actions tagged BTN_NOTOOLBAR are skipped; each of the others gets a new layout item.
    for (TAction* action : AActions)
        if (!(action->Tag() & BTN_NOTOOLBAR))
            BuildLayoutButton(AGroup->CreateItem(), action);
}

TcxButton* BuildLayoutButton(TdxLayoutItem* AItem, TAction* AAction)
{
    Require(AItem, "BuildLayoutButton needs a layout item");
    Require(AAction, "BuildLayoutButton needs an action");
    auto* button = new TcxButton;
    // The item, not the button, shows and hides with the action.
    button->SetFollowActionVisible(false);
    AItem->SetControl(button);
    AItem->SetVisible(AAction->isVisible());
    // The QPointer makes the handler do nothing once the item is gone, and the connection ends
    // with the button.
    QPointer<TdxLayoutItem> item = AItem;
    QObject::connect(AAction, &QAction::changed, button, [item, AAction] {
        if (item)
            item->SetVisible(AAction->isVisible());
    });

    // This writes the hint into the action itself.
    if (AAction->Hint().isEmpty())
        AAction->SetHint(AAction->text());
    button->SetAction(AAction);

    TFileImageList* images = AAction->Images() ? AAction->Images() : ToolBarImages();
    // The height is set only for an action in a list, using the list's images first, then the
    // action's or the tool bar's images, then 16 pixels.
    if (TActionList* list = AAction->ActionList()) {
        TFileImageList* listImages = list->Images() ? list->Images() : images;
        button->setFixedHeight((listImages ? listImages->ImageList().Height() : 16) + 8);
    }

    // The button is flat unless BTN_NOTFLAT is set, focusable only with BTN_CANBEFOCUSED, and
    // transparent unless BTN_NOTTRANSPARENT is set.
    const int tag = AAction->Tag();
    button->setFlat(!(tag & BTN_NOTFLAT));
    button->SetCanBeFocused(tag & BTN_CANBEFOCUSED);
    button->SetTransparent(!(tag & BTN_NOTTRANSPARENT));

    // An action with an image shows only the image unless BTN_SHOWCAPTION is set.
    if (!(tag & BTN_SHOWCAPTION) && AAction->ImageIndex() >= 0)
        button->SetShowCaption(false);
    button->setFixedWidth(LayoutButtonWidth(button, AAction));
    return button;
}

int LayoutButtonWidth(const TcxButton* AButton, const TAction* AAction)
{
    TFileImageList* images = AAction->Images() ? AAction->Images() : ToolBarImages();
    const bool hasImage = AAction->ImageIndex() >= 0;
    const int imageWidth = images ? images->ImageList().Width() : 16;
    // With 16-pixel images, a 40-pixel caption shown next to its image gives 40+6+16+4 = 66, while
    // an image alone gives 16+12 = 28.
    if ((AAction->Tag() & BTN_SHOWCAPTION) || !hasImage) {
        QWidget* parent = AButton->parentWidget();
        int width = GetTextWidth(ShownText(AAction->text()), parent ? parent->font() : AButton->font()) + 6;
        if (hasImage)
            width += imageWidth + 4;
        return width;
    }
    return imageWidth + 12;
}

TcxButton* BuildLayoutDropDownButton(TdxLayoutItem* AItem, const QList<TAction*>& AActions, int AFlag)
{
    Require(!AActions.isEmpty() && AActions.first(), "BuildLayoutDropDownButton needs at least one action");
    TcxButton* button = BuildLayoutButton(AItem, AActions.first());
    // Only with more than one action does the button widen for the arrow and get a menu.
    if (AActions.size() > 1) {
        button->setFixedWidth(button->width() + TcxButton::kDropDownWidth);
        BuildDropDownButton(button, AActions);
    }
    return button;
}

void BuildDropDownButton(TcxButton* AButton, const QList<TAction*>& AActions)
{
    Require(AButton, "BuildDropDownButton needs a button");
    Require(!AActions.isEmpty() && AActions.first(), "BuildDropDownButton needs at least one action");
    auto* menu = new QMenu(AButton);
    // An action already on the button is kept. The first action is never put in the menu, and null
    // entries are skipped.
    if (!AButton->Action())
        AButton->SetAction(AActions.first());
    for (int i = 1; i < AActions.size(); ++i)
        if (AActions[i])
            menu->addAction(AActions[i]);
    AButton->SetDropDownMenu(menu);
}

TOperationAction* BuildLayoutDropDownOperation(TdxLayoutItem* AItem, TBaseOperation* AOperation,
                                               TBaseView* AOwner)
{
    Require(AOperation, "BuildLayoutDropDownOperation needs an operation");
    TOperationAction* action = AOperation->GetOperationAction(AOwner);
    // The operation's own action comes first, so it drives the button, and its listed actions fill
    // the menu.
    QList<TAction*> actions{action};
    actions.append(ListedActions(AOperation->Actions()));
    BuildLayoutDropDownButton(AItem, actions, 0);
    return action;
}
