#include "guifactory.h"
#include "guifactory_p.h"

#include "guiclient.h"

GuiFactory::GuiFactory(QObject *parent)
    : QObject(parent)
    , d(new GuiFactoryPrivate)
{
}

GuiFactory::~GuiFactory()
{
    // Clients are not owned and may outlive the factory. With the pointer left set, their
    // destructors would call forgetClient() on a factory that is gone.
    for (GuiClient *client : std::as_const(d->clients))
        client->setFactory(nullptr);
}

void GuiFactory::addClient(GuiClient *client)
{
    if (!client || client->factory() == this)
        return;
    if (client->factory())
        client->factory()->removeClient(client);
    client->setFactory(this);
    d->clients.append(client);
    const auto children = client->childClients();
    for (GuiClient *child : children)
        addClient(child);
    Q_EMIT clientAdded(client);
}

void GuiFactory::removeClient(GuiClient *client)
{
    if (!client || client->factory() != this)
        return;
    const auto children = client->childClients();
    for (GuiClient *child : children)
        removeClient(child);
    d->clients.removeOne(client);
    client->setFactory(nullptr);
    Q_EMIT clientRemoved(client);
}

QList<GuiClient *> GuiFactory::clients() const
{
    return d->clients;
}

QWidget *GuiFactory::container(const QString &containerName, GuiClient *client, bool useTagName)
{
    Q_UNUSED(containerName);
    Q_UNUSED(client);
    Q_UNUSED(useTagName);
    return nullptr;
}

void GuiFactory::forgetClient(GuiClient *client)
{
    d->clients.removeOne(client);
}
