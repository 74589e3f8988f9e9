/*
 * Relays failed settings writes as a signal from one object shared by the whole process.
 */
#include "confignotifier.h"

#include <QtCore/QCoreApplication>

ConfigNotifier::ConfigNotifier() = default;

ConfigNotifier *ConfigNotifier::instance()
{
    // Runs once, even if several threads call first together. Without an application object the
    // notifier stays in the calling thread.
    static ConfigNotifier *notifier = [] {
        auto *created = new ConfigNotifier;
        // Its receivers are the program's windows.
        if (QCoreApplication *app = QCoreApplication::instance())
            created->moveToThread(app->thread());
        return created;
    }();
    return notifier;
}

void ConfigNotifier::notifyWriteFailed(const QString &filePath, const QString &errorText)
{
    Q_EMIT writeFailed(filePath, errorText);
}
