/*
 * Makes theme icons available where Qt finds none, taking "document-open" as the test: it adds the
 * installed icon folders to the search paths, then keeps the first of two themes that has this
 * icon.
 */
#include "icontheme.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>
#include <QtGui/QIcon>

void useInstalledIconTheme()
{
    if (QIcon::hasThemeIcon(QStringLiteral("document-open")))
        return;
    // Some platforms (offscreen) name no folders to look in.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList shared = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                         QStandardPaths::LocateDirectory);
    for (const QString &path : shared) {
        if (!paths.contains(path))
            paths.append(path);
    }
    // Set before the themes are tried, as their files are looked up along these paths.
    QIcon::setThemeSearchPaths(paths);
    for (const QString &theme : {QStringLiteral("breeze"), QStringLiteral("Tango")}) {
        QIcon::setThemeName(theme);
        if (QIcon::hasThemeIcon(QStringLiteral("document-open")))
            return;
        // Drops a theme that lacks the icon, so that none stays selected when both fail.
        QIcon::setThemeName(QString());
    }
}
