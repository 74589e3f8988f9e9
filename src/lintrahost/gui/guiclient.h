#ifndef LINTRAHOST_GUICLIENT_H
#define LINTRAHOST_GUICLIENT_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtXml/QDomDocument>

#include <memory>

class QAction;
class ActionCollection;
class GuiFactory;
class GuiClientPrivate;

// An object that contributes actions and an XML GUI description (see
// docs/xmlgui.md) to a window. A client may have child clients; a factory
// merges a client together with its children into the window's menus and
// tool bars.
//
// A new description takes effect in a window the next time the client is
// merged into it.
//
// Relative XML file names are looked up in the client's data folders:
// `<data>/lintra/<component>/`, `<app data>/<component>/` and
// `<data>/<component>/` for every data folder of QStandardPaths, then
// `<data>/<file>` itself. The user's edited copy (localXMLFile()) is taken
// before the installed file unless the installed file has a higher version.
class LINTRAHOST_EXPORT GuiClient
{
public:
    // Whether stateChanged() applies a state as written or the other way round.
    enum ReverseStateChange { StateNoReverse, StateReverse };

    GuiClient();
    // A child of parent; merged with it from parent's next merge on.
    explicit GuiClient(GuiClient *parent);
    virtual ~GuiClient();

    // The action that the `<Action>` element names, or null.
    virtual QAction *action(const QDomElement &element) const;
    // The client's actions, by name.
    virtual ActionCollection *actionCollection() const;
    // The component the client belongs to; relative XML files are looked up by it.
    virtual QString componentName() const;
    // The current XML GUI description.
    virtual QDomDocument domDocument() const;
    // The XML file set last, as given.
    virtual QString xmlFile() const;
    // Where the user's edited copy of the description is kept.
    virtual QString localXMLFile() const;
    // Sets the component's name and the name shown to users.
    virtual void setComponentName(const QString &componentName, const QString &componentDisplayName);
    // Loads file as the description (merge false) or merges it into the
    // current one (merge true); with setXMLDoc false only the name is kept.
    virtual void setXMLFile(const QString &file, bool merge = false, bool setXMLDoc = true);
    // Sets where the user's edited copy is kept.
    virtual void setLocalXMLFile(const QString &file);
    // Takes document (XML text) as the description, or merges it into the current one.
    virtual void setXML(const QString &document, bool merge = false);
    // Takes document as the description, or merges it into the current one.
    virtual void setDOMDocument(const QDomDocument &document, bool merge = false);
    // Applies the `<State>` of that name: enables and disables its actions
    // (the other way round with StateReverse).
    virtual void stateChanged(const QString &newState, ReverseStateChange reverse = StateNoReverse);

    // The action of that name in actionCollection(), or null.
    QAction *action(const QString &name) const;
    // The component's name shown to users.
    QString componentDisplayName() const;

    // Full path of the file the description was last read from.
    QString xmlFilePath() const;
    // Reads xmlFile() again, e.g. after the user edited the local copy.
    void reloadXML();

    // The factory the client is merged into, or null.
    GuiFactory *factory() const;
    // Called by the factory when it merges or takes out the client.
    void setFactory(GuiFactory *factory);

    // The client this one is a child of, or null.
    GuiClient *parentClient() const;
    // A child inserted or removed while this client is merged is merged or
    // taken out at once.
    void insertChildClient(GuiClient *child);
    // Takes child out of this client's children.
    void removeChildClient(GuiClient *child);
    // The child clients, in insertion order.
    QList<GuiClient *> childClients() const;

    // Path of the standard description that shell windows are merged over.
    static QString standardsXmlFileLocation();
    // Where the user's edited copy of file for component is kept.
    static QString localXMLFileFor(const QString &componentName, const QString &file);

protected:
    // Reserved for extensions without breaking the binary interface.
    virtual void virtual_hook(int id, void *data);

private:
    friend class GuiClientPrivate;
    Q_DISABLE_COPY(GuiClient)
    std::unique_ptr<GuiClientPrivate> d;
};

#endif
