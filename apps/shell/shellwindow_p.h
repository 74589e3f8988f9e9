/*
 * Turns URLs into text fit to show, builds the action names of the clipboard commands and asks an
 * object's meta-object whether it has a given slot.
 */
#ifndef SHELLWINDOW_P_H
#define SHELLWINDOW_P_H

// Helpers shared by the files of ShellWindow.

#include <QtCore/QByteArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>
#include <QtCore/QUrl>

Q_DECLARE_LOGGING_CATEGORY(SHELL_LOG)

namespace ShellWindowHelpers {

inline QString displayUrl(const QUrl &url)
{
    return url.toDisplayString(QUrl::PreferLocalFile | QUrl::RemovePassword);
}

inline const char *const editActions[] = {"cut", "copy", "paste"};

inline QString editActionName(const char *name)
{
    return QStringLiteral("edit_") + QLatin1String(name);
}

inline bool hasSlot(const QObject *object, const char *name)
{
    // Only a slot without parameters matches: "copy" is looked up as "copy()".
    const QByteArray signature = QByteArray(name) + "()";
    return object && object->metaObject()->indexOfSlot(signature.constData()) >= 0;
}

} // namespace ShellWindowHelpers

#endif
