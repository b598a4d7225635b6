#pragma once
// How a layout view shows a plug-in operation, read from the operation's attributes:
// "PluginControl" (default false) makes it a control plug-in, whose control is put in a
// pop-up edit unless "PluginPopup" (default true) is false; any other plug-in becomes a
// drop-down operation button.

#include "framework/App_Common/BaseOperation.h"

enum class TPluginPlacement {
    ppDropDownButton, // a button running the operation, its menu listing the operation's actions
    ppPopupEdit,      // the plug-in's control in a pop-up edit captioned with the operation
    ppControl,        // the plug-in's control itself; the group is aligned left and top
};

TPluginPlacement PluginPlacementOf(TBaseOperation& AOperation);
