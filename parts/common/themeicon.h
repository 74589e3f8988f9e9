#ifndef THEMEICON_H
#define THEMEICON_H

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtGui/QIcon>

// The icon theme's icon of that name. A part makes the same few icons for
// each document it opens; each name is looked up once and its icon shared
// (it still follows a change of the icon theme). GUI thread only.
inline QIcon themeIcon(const QString &name)
{
    // Never destroyed: icons must not outlive the application object.
    static auto *const icons = new QHash<QString, QIcon>;
    auto it = icons->constFind(name);
    if (it == icons->cend())
        it = icons->insert(name, QIcon::fromTheme(name));
    return *it;
}

#endif
