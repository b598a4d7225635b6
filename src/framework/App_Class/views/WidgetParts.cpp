#include "framework/App_Class/views/WidgetParts.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/OperationAction.h"
#include "framework/App_Common/views/BaseView.h"

#include "platform/widgets/LayoutControl.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QWidgetAction>

namespace {

const char* const kPopupControl = "ozyPopupControl";

TdxLayoutLookAndFeel* SharedLook(const char* name, int rootOffset, int itemSpacing)
{
    QObject* owner = QCoreApplication::instance();
    auto* look = owner->findChild<TdxLayoutLookAndFeel*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (!look) {
        look = new TdxLayoutLookAndFeel(owner, QLatin1String(name));
        look->SetRootOffset(rootOffset);
        look->SetItemSpacing(itemSpacing);
    }
    return look;
}

} // namespace

QPushButton* BuildDialogButton(QObject* AOwner, const QString& ACaption, TNotifyEvent AOnClick)
{
    auto* button = new QPushButton(ACaption, qobject_cast<QWidget*>(AOwner));
    button->setAutoDefault(false);
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(ACaption) * 13 / 10 + 16);
    QObject::connect(button, &QPushButton::clicked, button, [button, AOnClick] {
        if (AOnClick)
            AOnClick(button);
    });
    return button;
}

QWidget* BuildPluginPopupEdit(TBaseView* AHost, const QString& ACaption, QWidget* AControl)
{
    auto* edit = new QToolButton(AHost);
    edit->setText(ACaption);
    edit->setPopupMode(QToolButton::InstantPopup);
    edit->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(edit);
    auto* holder = new QWidgetAction(menu);
    holder->setDefaultWidget(AControl);
    menu->addAction(holder);
    edit->setMenu(menu);
    edit->setProperty(kPopupControl, QVariant::fromValue<QObject*>(AControl));
    return edit;
}

QWidget* PluginPopupControl(QWidget* APopupEdit)
{
    return APopupEdit ? qobject_cast<QWidget*>(APopupEdit->property(kPopupControl).value<QObject*>())
                      : nullptr;
}

QString PluginPopupText(QWidget* APopupEdit)
{
    auto* button = qobject_cast<QToolButton*>(APopupEdit);
    return button ? button->text() : QString();
}

void BuildPluginOperationButton(TdxLayoutItem* AItem, TBaseOperation* AOperation, TBaseView* AHost)
{
    auto* button = new QToolButton(AHost);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setDefaultAction(AOperation->GetOperationAction(AHost));
    const QList<QAction*> actions = AOperation->Actions()->ToList();
    if (!actions.isEmpty()) {
        auto* menu = new QMenu(button);
        menu->addActions(actions);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    AItem->SetControl(button);
}

void ApplyPageLook(TdxLayoutControl* ALayout, bool AEmbedded)
{
    ALayout->SetLookAndFeel(AEmbedded ? SharedLook("dxLayoutPageEmbed", 0, 4)
                                      : SharedLook("dxLayoutPage", 8, 6));
}

void ApplyDialogLook(TdxLayoutControl* ALayout)
{
    ALayout->SetLookAndFeel(SharedLook("dxLayoutDialog", 10, 8));
}

QFont EditStyleFont()
{
    return QApplication::font();
}
