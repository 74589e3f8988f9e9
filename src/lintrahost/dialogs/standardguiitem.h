#ifndef LINTRAHOST_STANDARDGUIITEM_H
#define LINTRAHOST_STANDARDGUIITEM_H

#include <LintraHost/guiitem.h>
#include <LintraHost/lintrahost_export.h>

// The descriptions of the common dialog buttons, translated through the
// catalog "lintra6", with the desktop theme's standard icons.
namespace StandardGuiItem {

// The OK button.
LINTRAHOST_EXPORT GuiItem ok();
// The Cancel button.
LINTRAHOST_EXPORT GuiItem cancel();
// The Save button.
LINTRAHOST_EXPORT GuiItem save();
// The Discard button.
LINTRAHOST_EXPORT GuiItem discard();

} // namespace StandardGuiItem

#endif
