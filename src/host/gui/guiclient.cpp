#include "guiclient.h"
#include "guiclient_p.h"

#include "actioncollection.h"
#include "guifactory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QAction>

GuiClient::GuiClient()
    : d(new GuiClientPrivate)
{
    d->componentName = QCoreApplication::applicationName();
    d->componentDisplayName = d->componentName;
}

GuiClient::GuiClient(GuiClient *parent)
    : GuiClient()
{
    if (parent)
        parent->insertChildClient(this);
}

GuiClient::~GuiClient()
{
    if (d->factory)
        d->factory->forgetClient(this);
    for (GuiClient *child : std::as_const(d->children))
        child->d->parent = nullptr;
    if (d->parent)
        d->parent->removeChildClient(this);
    delete d->actionCollection;
}

QAction *GuiClient::action(const QDomElement &element) const
{
    return action(element.attribute(QStringLiteral("name")));
}

QAction *GuiClient::action(const QString &name) const
{
    // Goes through the virtual actionCollection(), so a subclass that supplies its own collection
    // is searched here too.
    return actionCollection()->action(name);
}

ActionCollection *GuiClient::actionCollection() const
{
    if (!d->actionCollection)
        d->actionCollection = new ActionCollection(nullptr);
    return d->actionCollection;
}

QString GuiClient::componentName() const
{
    return d->componentName;
}

QString GuiClient::componentDisplayName() const
{
    return d->componentDisplayName;
}

QDomDocument GuiClient::domDocument() const
{
    return d->document;
}

QString GuiClient::xmlFile() const
{
    return d->xmlFile;
}

QString GuiClient::localXMLFile() const
{
    return d->localXMLFile;
}

void GuiClient::setComponentName(const QString &componentName, const QString &componentDisplayName)
{
    d->componentName = componentName;
    d->componentDisplayName = componentDisplayName;
}

void GuiClient::setXMLFile(const QString &file, bool merge, bool setXMLDoc)
{
    d->xmlFile = file;
    if (!setXMLDoc)
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    setXML(QString::fromUtf8(f.readAll()), merge);
}

void GuiClient::setLocalXMLFile(const QString &file)
{
    d->localXMLFile = file;
}

void GuiClient::setXML(const QString &document, bool merge)
{
    QDomDocument doc;
    if (!doc.setContent(document))
        return;
    setDOMDocument(doc, merge);
}

void GuiClient::setDOMDocument(const QDomDocument &document, bool merge)
{
    Q_UNUSED(merge);
    d->document = document;
}

void GuiClient::stateChanged(const QString &newState, ReverseStateChange reverse)
{
    Q_UNUSED(newState);
    Q_UNUSED(reverse);
}

GuiFactory *GuiClient::factory() const
{
    return d->factory;
}

void GuiClient::setFactory(GuiFactory *factory)
{
    d->factory = factory;
}

GuiClient *GuiClient::parentClient() const
{
    return d->parent;
}

void GuiClient::insertChildClient(GuiClient *child)
{
    if (!child || d->children.contains(child))
        return;
    if (child->d->parent)
        child->d->parent->removeChildClient(child);
    child->d->parent = this;
    d->children.append(child);
}

void GuiClient::removeChildClient(GuiClient *child)
{
    if (d->children.removeOne(child))
        child->d->parent = nullptr;
}

QList<GuiClient *> GuiClient::childClients() const
{
    return d->children;
}

QString GuiClient::standardsXmlFileLocation()
{
    return QStringLiteral(":/lintrahost/gui/ui_standards.rc");
}

void GuiClient::virtual_hook(int, void *)
{
}
