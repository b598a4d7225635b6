/*
 * Maps an operation's PluginControl and PluginPopup attributes to a placement: PluginControl not
 * read as true gives a drop-down button, otherwise PluginPopup (true by default) chooses pop-up
 * edit over the bare control.
 */
#include "framework/App_Class/PluginPlacement.h"

#include "platform/rtl/SysUtils.h"

TPluginPlacement PluginPlacementOf(TBaseOperation& AOperation)
{
    const rtl::TStringList& attrs = AOperation.CustomAttributes();
    if (!rtl::StrToBoolDef(attrs.Values(QStringLiteral("PluginControl")), false))
        return TPluginPlacement::ppDropDownButton;
    return rtl::StrToBoolDef(attrs.Values(QStringLiteral("PluginPopup")), true)
               ? TPluginPlacement::ppPopupEdit
               : TPluginPlacement::ppControl;
}
