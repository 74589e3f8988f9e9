#ifndef LINTRAHOST_CONFIGNOTIFIER_H
#define LINTRAHOST_CONFIGNOTIFIER_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QObject>
#include <QtCore/QString>

// Tells a program when its settings could not be saved, so that it can tell
// the user: SharedConfig::sync() only returns false, and many of its callers
// are far from any window.
class LINTRAHOST_EXPORT ConfigNotifier : public QObject
{
    Q_OBJECT
public:
    // The process's notifier.
    static ConfigNotifier *instance();

    // Emitted for every failed sync(); filePath names the settings file,
    // errorText says in the user's words what went wrong.
    Q_SIGNAL void writeFailed(const QString &filePath, const QString &errorText);

    // Emits writeFailed; for the settings store.
    void notifyWriteFailed(const QString &filePath, const QString &errorText);

private:
    ConfigNotifier();
};

#endif
