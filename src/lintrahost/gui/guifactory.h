#ifndef LINTRAHOST_GUIFACTORY_H
#define LINTRAHOST_GUIFACTORY_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QObject>

#include <memory>

class QWidget;
class GuiBuilder;
class GuiClient;
class GuiFactoryPrivate;

// Merges the XML GUI descriptions of clients into one window's menu bar,
// menus and tool bars, which a GuiBuilder creates. Each addition is recorded
// per client, so that removeClient() takes out exactly what that client put
// in. See docs/xmlgui.md for where a client's items go.
class LINTRAHOST_EXPORT GuiFactory : public QObject
{
    Q_OBJECT
public:
    // A factory that fills the containers builder makes.
    explicit GuiFactory(GuiBuilder *builder, QObject *parent = nullptr);
    // Forgets the merged clients without touching the widgets; destroy the
    // factory together with its window.
    ~GuiFactory() override;

    // The builder that makes the containers.
    GuiBuilder *builder() const;

    // Merges client and then its child clients before returning. A client
    // that is merged into another factory is taken out of that one first.
    void addClient(GuiClient *client);
    // Takes the child clients out (last first), then client itself.
    void removeClient(GuiClient *client);
    // The merged clients, in merge order.
    QList<GuiClient *> clients() const;

    // The container named containerName (its tag when useTagName is true)
    // that client created or put items into; any client's when client is null.
    QWidget *container(const QString &containerName, GuiClient *client, bool useTagName = false);
    // All containers with that tag, in the order they were created.
    QList<QWidget *> containers(const QString &tagName) const;

    // Called by a client that is destroyed while it is still merged.
    void forgetClient(GuiClient *client);

Q_SIGNALS:
    // client was merged.
    void clientAdded(GuiClient *client);
    // client was taken out.
    void clientRemoved(GuiClient *client);

private:
    std::unique_ptr<GuiFactoryPrivate> const d;
};

#endif
