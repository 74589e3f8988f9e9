/*
 * Keeps one client's actions, XML description and place in the client tree, and tells the factory
 * when that place changes. setXMLFile(), reloadXML() and setXML() all feed setDOMDocument(), which
 * stores the parsed document or merges it into the current one. A factory later reads that
 * document and asks action() for the actions it names. setComponentName() has to come before
 * setXMLFile(), because the component name takes part in the file lookup.
 */
#include "guiclient.h"
#include "guiclient_p.h"

#include "actioncollection.h"
#include "guifactory.h"
#include "guixml_p.h"
#include "hostlog_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QAction>

// The standard description is compiled into this library; a static build
// or an early caller must not find the resource missing.
static void initResources()
{
    // The static local runs its initialiser on the first call only. The function stands outside
    // any namespace because Q_INIT_RESOURCE cannot be used inside one.
    static const bool done = [] {
        Q_INIT_RESOURCE(lintrahost_gui);
        return true;
    }();
    Q_UNUSED(done);
}

bool GuiClientPrivate::firstReport(const QString &key)
{
    if (reported.contains(key))
        return false;
    reported.insert(key);
    return true;
}

GuiClient::GuiClient()
    : d(new GuiClientPrivate)
{
    d->componentName = QCoreApplication::applicationName();
    d->componentDisplayName = d->componentName;
}

GuiClient::GuiClient(GuiClient *parent)
    : GuiClient()
{
    // Not merged from here, before the subclass has set its description.
    if (parent) {
        d->parent = parent;
        parent->d->children.append(this);
    }
}

// The factory goes first, while the child list and the actions still exist: forgetClient() walks
// the list and takes the actions out of the widgets. Children are not deleted, only left without a
// parent, so that their own destructors do not reach back into this object.
GuiClient::~GuiClient()
{
    if (d->factory)
        d->factory->forgetClient(this);
    for (GuiClient *child : std::as_const(d->children))
        child->d->parent = nullptr;
    if (d->parent)
        d->parent->d->children.removeOne(this);
    delete d->actionCollection;
}

QAction *GuiClient::action(const QDomElement &element) const
{
    return action(element.attribute(GuiXml::attrName));
}

QAction *GuiClient::action(const QString &name) const
{
    return actionCollection()->action(name);
}

ActionCollection *GuiClient::actionCollection() const
{
    // Created on first use, even from a const call, and deleted by the destructor. A subclass that
    // overrides this method supplies its own collection, and action(name) then searches that one.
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

QString GuiClient::xmlFilePath() const
{
    return d->xmlFilePath;
}

// An explicitly set path wins. Otherwise the path is derived from the component name and
// xmlFile(), and it is empty while no file has been set.
QString GuiClient::localXMLFile() const
{
    if (!d->localXMLFile.isEmpty())
        return d->localXMLFile;
    if (d->xmlFile.isEmpty())
        return {};
    return localXMLFileFor(componentName(), d->xmlFile);
}

// Only the last part of file counts: component "editor" with "ui/main.rc" gives
// "<data>/lintra/editor/main.rc". A name ending in a slash has no last part and yields an empty
// string.
QString GuiClient::localXMLFileFor(const QString &componentName, const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    if (name.isEmpty())
        return {};
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/lintra");
    if (!componentName.isEmpty())
        dir += QLatin1Char('/') + componentName;
    return dir + QLatin1Char('/') + name;
}

void GuiClient::setComponentName(const QString &componentName, const QString &componentDisplayName)
{
    d->componentName = componentName;
    d->componentDisplayName = componentDisplayName.isEmpty() ? componentName : componentDisplayName;
}

// When the file is not found or cannot be read, the method returns before setDOMDocument(), so the
// former description stays in force. Each such failure is logged once per client.
void GuiClient::setXMLFile(const QString &file, bool merge, bool setXMLDoc)
{
    // Stored before the lookup below, because localXMLFile() derives the path of the user's copy
    // from it.
    d->xmlFile = file;
    if (!setXMLDoc)
        return;
    if (file.startsWith(QLatin1Char(':')))
        initResources();
    const QString path = GuiXml::locateFile(componentName(), file, localXMLFile());
    d->xmlFilePath = path;
    if (path.isEmpty()) {
        if (!d->reportedFiles.contains(file)) {
            d->reportedFiles.insert(file);
            qCWarning(LINTRAHOST_LOG) << "No XML GUI file" << file << "found for component" << componentName();
        }
        return;
    }
    QString error;
    bool cut = false;
    const QDomDocument doc = GuiXml::readFile(path, &error, &cut);
    if (doc.isNull()) {
        if (!d->reportedFiles.contains(path)) {
            d->reportedFiles.insert(path);
            qCWarning(LINTRAHOST_LOG) << "Cannot read XML GUI file" << path << ":" << error;
        }
        return;
    }
    if (cut)
        d->warnTooDeep(componentName());
    setDOMDocument(doc, merge);
}

// Replaces the whole description, so anything merged into it since the file was loaded is dropped.
// Does nothing while no file name is set.
void GuiClient::reloadXML()
{
    if (!d->xmlFile.isEmpty())
        setXMLFile(d->xmlFile, false, true);
}

void GuiClient::setLocalXMLFile(const QString &file)
{
    d->localXMLFile = file;
}

void GuiClient::setXML(const QString &document, bool merge)
{
    QDomDocument doc;
    GuiXml::ParseError error;
    bool cut = false;
    if (!GuiXml::parse(&doc, document, &error, &cut)) {
        qCWarning(LINTRAHOST_LOG).nospace() << "Malformed XML GUI description of component " << componentName()
                                            << ": " << error.message << " at line " << error.line << ", column "
                                            << error.column;
        return;
    }
    if (cut)
        d->warnTooDeep(componentName());
    setDOMDocument(doc, merge);
}

// Logs on each call; unlike the problems that go through firstReport(), it is not limited to once
// per description.
void GuiClientPrivate::warnTooDeep(const QString &component)
{
    qCWarning(LINTRAHOST_LOG).noquote()
        << QStringLiteral("XML GUI of %1: elements nested deeper than %2 levels ignored").arg(component).arg(GuiXml::maxDepth);
}

void GuiClient::setDOMDocument(const QDomDocument &document, bool merge)
{
    bool cut = false;
    const QDomDocument limited = GuiXml::limitDepth(document, &cut);
    if (cut)
        d->warnTooDeep(componentName());
    // Merging needs a root element to merge into; a first description is therefore stored as it
    // is, even with merge set.
    if (merge && !d->document.documentElement().isNull())
        d->document = GuiXml::merge(d->document, limited);
    else
        d->document = limited;
    // A changed description may have new problems, so the keys that silence repeated warnings
    // start afresh.
    d->reported.clear();
}

// Applies only the first State element with a matching name among the root's children. Its lists
// are handled in document order, so an action named in both an enabling and a disabling list ends
// up as the later one says.
void GuiClient::stateChanged(const QString &newState, ReverseStateChange reverse)
{
    const QDomElement root = d->document.documentElement();
    for (QDomElement state = root.firstChildElement(GuiXml::tagState); !state.isNull();
         state = state.nextSiblingElement(GuiXml::tagState)) {
        if (state.attribute(GuiXml::attrName) != newState)
            continue;
        for (QDomElement list = state.firstChildElement(); !list.isNull(); list = list.nextSiblingElement()) {
            bool enable;
            if (list.tagName() == GuiXml::tagEnable)
                enable = true;
            else if (list.tagName() == GuiXml::tagDisable)
                enable = false;
            else
                continue;
            // With StateReverse, an action in the Enable list is disabled and one in the Disable
            // list is enabled.
            if (reverse == StateReverse)
                enable = !enable;
            for (QDomElement a = list.firstChildElement(GuiXml::tagAction); !a.isNull();
                 a = a.nextSiblingElement(GuiXml::tagAction)) {
                if (QAction *act = action(a))
                    act->setEnabled(enable);
                else if (d->firstReport(QLatin1String("state:") + a.attribute(GuiXml::attrName)))
                    qCWarning(LINTRAHOST_LOG) << "State" << newState << "of component" << componentName()
                                              << "names an unknown action" << a.attribute(GuiXml::attrName);
            }
        }
        return;
    }
    qCDebug(LINTRAHOST_LOG) << "Component" << componentName() << "declares no state" << newState;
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

// Null, the client itself and a child already in the list are ignored.
void GuiClient::insertChildClient(GuiClient *child)
{
    if (!child || child == this || d->children.contains(child))
        return;
    // A child has one parent at a time. Leaving the old one also takes the child out of that
    // parent's factory, before it is merged here.
    if (child->d->parent)
        child->d->parent->removeChildClient(child);
    child->d->parent = this;
    d->children.append(child);
    if (d->factory)
        d->factory->addClient(child);
}

void GuiClient::removeChildClient(GuiClient *child)
{
    if (!child || !d->children.contains(child))
        return;
    // The child is unmerged only if it sits in the same factory as this client; a child merged
    // elsewhere stays there and merely loses its parent.
    if (d->factory && child->factory() == d->factory)
        d->factory->removeClient(child);
    d->children.removeOne(child);
    child->d->parent = nullptr;
}

QList<GuiClient *> GuiClient::childClients() const
{
    return d->children;
}

QString GuiClient::standardsXmlFileLocation()
{
    // The resource has to be registered before a caller opens the returned path.
    initResources();
    return QStringLiteral(":/lintrahost/gui/ui_standards.rc");
}

void GuiClient::virtual_hook(int, void *)
{
}
