#ifndef LINTRAHOST_UILANGUAGES_H
#define LINTRAHOST_UILANGUAGES_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QStringList>

// The languages the user interface is shown in, and Qt's own catalogs for
// them. The order is the one gettext follows for the "lintra6" catalog:
// LANGUAGE (a colon-separated list) unless the messages locale is "C" or
// "POSIX", else the messages locale itself.
//
// Qt's catalogs are installed when the application object is created and
// again whenever installQtCatalogs() is called, for example after the
// language chosen in the Help menu was applied. A right-to-left language
// first in the list mirrors the layout, as Qt's catalog for it says.
class LINTRAHOST_EXPORT UiLanguages
{
public:
    // The user's languages, most wanted first, as locale names without
    // codeset or modifier ("de_DE", "de", "ar"). Empty for the C locale.
    static QStringList languages();

    // Replaces the Qt catalogs this class installed by those for
    // languages(), in the same order. Returns the languages for which a
    // catalog was found. Needs the application object.
    static QStringList installQtCatalogs();

    // Where Qt's catalogs are looked for: $LINTRA_QT_TRANSLATIONS, else Qt's
    // own translations folder.
    static QString qtCatalogFolder();

    // The name of the metadata key that holds field's translation for
    // language, as in "Name[de]".
    static QString localizedKey(const QString &field, const QString &language);

private:
    UiLanguages() = delete;
};

#endif
