/*
 * Thin adapters between the layout view, the dialogs and the widget layer. Looks and the edit font
 * come from the DevExpress module object when it exists; otherwise fallback looks are made once
 * per name as direct children of the application instance and reused. The pop-up helpers accept
 * any widget and answer null or empty text for one that is not a TcxPopupEdit.
 */
#include "framework/App_Class/views/WidgetParts.h"

#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/widgets/controls/PopupEdit.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QApplication>

namespace {

// Looks of our own for programs and tests that run without the view builder module.
TdxLayoutLookAndFeel* FallbackLook(const char* name, int rootOffset, int itemSpacing)
{
    // Found by object name among the application's direct children, so each name yields one shared
    // look; the offsets apply only when it is first made.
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
    TcxButton* button = BuildDXButton(AOwner, ACaption, std::move(AOnClick));
    // Not auto-default, so Enter in the dialog does not fall on this button.
    button->setAutoDefault(false);
    return button;
}

QWidget* BuildPluginPopupEdit(TBaseView* AHost, const QString& ACaption, QWidget* AControl)
{
    auto* edit = new TcxPopupEdit(AHost);
    edit->SetText(ACaption);
    edit->SetPopupSizeable(true);
    edit->SetPopupControl(AControl);
    return edit;
}

QWidget* PluginPopupControl(QWidget* APopupEdit)
{
    // Widgets of another class give nullptr here and empty text below.
    auto* edit = qobject_cast<TcxPopupEdit*>(APopupEdit);
    return edit ? edit->PopupControl() : nullptr;
}

QString PluginPopupText(QWidget* APopupEdit)
{
    auto* edit = qobject_cast<TcxPopupEdit*>(APopupEdit);
    return edit ? edit->Text() : QString();
}

void BuildPluginOperationButton(TdxLayoutItem* AItem, TBaseOperation* AOperation, TBaseView* AHost)
{
    BuildLayoutDropDownOperation(AItem, AOperation, AHost);
}

void ApplyPageLook(TdxLayoutControl* ALayout, bool AEmbedded)
{
    // Example without the module: an embedded page gets "dxLayoutPageEmbed" with root offset 0 and
    // item spacing 4, a plain page "dxLayoutPage" with 8 and 6.
    if (DevExpress)
        ALayout->SetLookAndFeel(AEmbedded ? DevExpress->dxLayoutPageEmbed() : DevExpress->dxLayoutPage());
    else
        ALayout->SetLookAndFeel(AEmbedded ? FallbackLook("dxLayoutPageEmbed", 0, 4)
                                          : FallbackLook("dxLayoutPage", 8, 6));
}

void ApplyDialogLook(TdxLayoutControl* ALayout)
{
    ALayout->SetLookAndFeel(DevExpress ? DevExpress->dxLayoutDialog()
                                       : FallbackLook("dxLayoutDialog", 10, 8));
}

QFont EditStyleFont()
{
    return DevExpress ? DevExpress->EditFont() : QApplication::font();
}
