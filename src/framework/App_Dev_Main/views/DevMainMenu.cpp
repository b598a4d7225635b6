// The menu bar of TDevMain: one button per visible menu operation, in submenus named by the
// operation's category path.

#include "framework/App_Dev_Main/views/DevMain.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/Operations.h"

#include <QAction>
#include <QMenuBar>

namespace {

QIcon ToolBarIcon(const QString& imageName)
{
    // Empty icon when there is no AppCore, no toolbar image list or no image of that name.
    TFileImageList* images = AppCore ? AppCore->ToolBarImage() : nullptr;
    if (!images)
        return {};
    const int index = images->IndexOf(imageName);
    return index >= 0 ? images->Icon(index) : QIcon();
}

} // namespace

void TDevMain::BuildOperationMenu()
{
    m_buttons.clear();
    // Deleting through the QPointer's data is a no-op for submenus already gone.
    for (const QPointer<TdxBarSubItem>& sub : m_subMenus)
        delete sub.data(); // their links leave the menu bar with them
    m_subMenus.clear();
    m_menuBarLinks->Clear();
    // Deleting the old owner destroys every button and separator built last time; a fresh owner is
    // made even without AppCore, so AddOperationButton keeps working later.
    delete m_menuItems.data();
    m_menuItems = new QObject(this);
    m_menuItems->setObjectName(QStringLiteral("OperationMenu"));
    if (!AppCore)
        return;
    TOperations* operations = AppCore->Operations();
    // Operations are added in list order, which becomes the order in each menu.
    for (int i = 0; i < operations->Count(); ++i)
        AddOperationButton(operations->Items(i));
}

TdxBarItemLinks* TDevMain::FindOrCreateSubMenu(TdxBarItemLinks* ALinks, const QString& ACaption)
{
    for (int i = 0; i < ALinks->Count(); ++i) {
        auto* sub = qobject_cast<TdxBarSubItem*>(ALinks->Items(i).Item.data());
        // Submenu captions match case-insensitively, so "File" and "file" share one submenu.
        if (sub && sub->Caption().compare(ACaption, Qt::CaseInsensitive) == 0)
            return &sub->ItemLinks();
    }
    // A plain button of that caption is no submenu: a new one goes beside it.
    TdxBarSubItem* sub = m_barManager->AddSubItem(m_menuItems);
    // The new submenu belongs to m_menuItems and goes at the end of this level.
    sub->SetCaption(ACaption);
    ALinks->Add(sub);
    m_subMenus.append(sub);
    return &sub->ItemLinks();
}

void TDevMain::UpdateButton(TdxBarButton* AButton, TBaseOperation* Operation)
{
    QAction* action = AButton->LinkAction();
    if (Operation->Checked())
        action->setCheckable(true);
    action->setChecked(Operation->Checked());
    AButton->SetCaption(Operation->Caption());
    action->setIcon(ToolBarIcon(Operation->ImageName()));
}

void TDevMain::AddOperationButton(TBaseOperation* Operation)
{
    if (!IsMenuOperation(Operation) || !m_menuItems)
        return;
    TdxBarItem* item = nullptr;
    if (Operation->Caption() == QLatin1String("-")) {
        // Separators are not entered in m_buttons, so OperationChanged cannot update or remove
        // them.
        item = m_barManager->AddSeparator(m_menuItems);
    } else {
        TdxBarButton* button = m_barManager->AddButton(m_menuItems);
        QAction* action = button->LinkAction();
        action->setData(QVariant::fromValue<QObject*>(Operation));
        UpdateButton(button, Operation);
        action->setShortcut(Operation->ShortKey());
        action->setEnabled(Operation->Enabled());
        // Held weakly so a trigger after the operation is deleted does nothing.
        QPointer<TBaseOperation> op = Operation;
        connect(action, &QAction::triggered, this, [op, action] {
            if (!op)
                return;
            op->Execute(iOperationCommand_Default);
            if (op) // a button shows the operation's state, not its own toggling
                action->setChecked(op->Checked());
        });
        // Keyed by operation so osUpdating and osRemoving find the button.
        m_buttons.insert(Operation, button);
        item = button;
    }
    TdxBarItemLinks* links = m_menuBarLinks.get();
    // The button goes into the submenu at the end of the operation's menu path, each level made as
    // needed: a path of {"A", "B"} puts it in B inside A, and an empty path puts it on the menu
    // bar itself.
    for (const QString& element : MenuPath(Operation))
        links = FindOrCreateSubMenu(links, element);
    links->Add(item);
}

void TDevMain::OperationChanged(TBaseOperation* Operation)
{
    if (!Operation)
        return;
    switch (Operation->State()) {
    case osCreating:
        AddOperationButton(Operation);
        break;
    case osUpdating:
        if (TdxBarButton* button = m_buttons.value(Operation)) {
            QAction* action = button->LinkAction();
            // A hidden operation is also disabled, so its shortcut cannot fire.
            action->setEnabled(Operation->Enabled() && Operation->Visible());
            UpdateButton(button, Operation);
            action->setVisible(Operation->Visible());
        }
        break;
    case osRemoving:
        // take removes the entry; for an operation without a button the pointer is null and the
        // delete does nothing, and its submenus stay.
        delete m_buttons.take(Operation).data();
        break;
    }
}

TdxBarButton* TDevMain::ButtonOf(TBaseOperation* Operation) const
{
    // Null for an operation without a button or one whose button was deleted.
    return m_buttons.value(Operation);
}

QList<TdxBarSubItem*> TDevMain::SubMenus() const
{
    QList<TdxBarSubItem*> out;
    for (const QPointer<TdxBarSubItem>& sub : m_subMenus)
        if (sub)
            out.append(sub);
    return out;
}
