/*
 * Builds the ready-made descriptions of common buttons: each function makes a fresh GuiItem from
 * text translated through tr() and an icon theme name that stays untranslated, adding a tool tip
 * and help text where useful.
 */
#include "standardguiitem.h"

#include "localizedstring.h"

namespace {

QString tr(const char *text)
{
    return LocalizedString::translate("lintra6", text);
}

} // namespace

namespace StandardGuiItem {

GuiItem ok()
{
    return GuiItem(tr("&OK"), QStringLiteral("dialog-ok"));
}

GuiItem cancel()
{
    return GuiItem(tr("&Cancel"), QStringLiteral("dialog-cancel"), tr("Cancel operation"));
}

GuiItem save()
{
    return GuiItem(tr("&Save"), QStringLiteral("document-save"), tr("Save data"));
}

GuiItem discard()
{
    return GuiItem(tr("&Discard"), QStringLiteral("edit-delete"), tr("Discard changes"), tr("Closes without keeping the changes."));
}

} // namespace StandardGuiItem
