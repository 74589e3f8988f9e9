#include "standardguiitem.h"

#include "localizedstring.h"

namespace StandardGuiItem {

GuiItem ok()
{
    return GuiItem(LocalizedString::translate("lintra6", "&OK"), QStringLiteral("dialog-ok"));
}

GuiItem cancel()
{
    return GuiItem(LocalizedString::translate("lintra6", "&Cancel"), QStringLiteral("dialog-cancel"),
                   LocalizedString::translate("lintra6", "Cancel operation"));
}

GuiItem save()
{
    return GuiItem(LocalizedString::translate("lintra6", "&Save"), QStringLiteral("document-save"),
                   LocalizedString::translate("lintra6", "Save data"));
}

GuiItem discard()
{
    return GuiItem(LocalizedString::translate("lintra6", "&Discard"), QStringLiteral("edit-delete"),
                   LocalizedString::translate("lintra6", "Discard changes"),
                   LocalizedString::translate("lintra6", "Closes without keeping the changes."));
}

} // namespace StandardGuiItem
