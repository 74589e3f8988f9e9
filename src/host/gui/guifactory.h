#ifndef LINTRAHOST_GUIFACTORY_H
#define LINTRAHOST_GUIFACTORY_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QObject>

#include <memory>

class QWidget;
class GuiClient;
class GuiFactoryPrivate;

// Merges GUI clients into one window's menus and tool bars.
class LINTRAHOST_EXPORT GuiFactory : public QObject
{
    Q_OBJECT
public:
    explicit GuiFactory(QObject *parent = nullptr);
    ~GuiFactory() override;

    void addClient(GuiClient *client);
    void removeClient(GuiClient *client);
    QList<GuiClient *> clients() const;

    // The container named containerName that was built for client, or null.
    QWidget *container(const QString &containerName, GuiClient *client, bool useTagName = false);

    // Called by a client that is destroyed while it is still merged.
    void forgetClient(GuiClient *client);

Q_SIGNALS:
    void clientAdded(GuiClient *client);
    void clientRemoved(GuiClient *client);

private:
    std::unique_ptr<GuiFactoryPrivate> d;
};

#endif
