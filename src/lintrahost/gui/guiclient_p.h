#ifndef LINTRAHOST_GUICLIENT_P_H
#define LINTRAHOST_GUICLIENT_P_H

#include "guiclient.h"

#include <QtCore/QSet>

class GuiClientPrivate
{
public:
    static GuiClientPrivate *get(GuiClient *client) { return client->d.get(); }

    // True the first time a problem with this key is reported for the
    // current description, so that repeated merges warn once.
    bool firstReport(const QString &key);
    static void warnTooDeep(const QString &component);

    QString componentName;
    QString componentDisplayName;
    QString xmlFile;
    QString xmlFilePath;
    QString localXMLFile;
    QDomDocument document;
    mutable ActionCollection *actionCollection = nullptr;
    GuiFactory *factory = nullptr;
    GuiClient *parent = nullptr;
    QList<GuiClient *> children;
    QSet<QString> reported;
    // Kept across descriptions: a missing file is reported once per client.
    QSet<QString> reportedFiles;
};

#endif
