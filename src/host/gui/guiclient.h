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

// An object that contributes actions and an XML GUI description to a window.
// A client may have child clients; a factory merges a client together with its
// children into the window's menus and tool bars.
class LINTRAHOST_EXPORT GuiClient
{
public:
    enum ReverseStateChange { StateNoReverse, StateReverse };

    GuiClient();
    explicit GuiClient(GuiClient *parent);
    virtual ~GuiClient();

    virtual QAction *action(const QDomElement &element) const;
    virtual ActionCollection *actionCollection() const;
    virtual QString componentName() const;
    virtual QDomDocument domDocument() const;
    virtual QString xmlFile() const;
    virtual QString localXMLFile() const;
    virtual void setComponentName(const QString &componentName, const QString &componentDisplayName);
    virtual void setXMLFile(const QString &file, bool merge = false, bool setXMLDoc = true);
    virtual void setLocalXMLFile(const QString &file);
    virtual void setXML(const QString &document, bool merge = false);
    virtual void setDOMDocument(const QDomDocument &document, bool merge = false);
    virtual void stateChanged(const QString &newState, ReverseStateChange reverse = StateNoReverse);

    QAction *action(const QString &name) const;
    QString componentDisplayName() const;

    GuiFactory *factory() const;
    void setFactory(GuiFactory *factory);

    GuiClient *parentClient() const;
    void insertChildClient(GuiClient *child);
    void removeChildClient(GuiClient *child);
    QList<GuiClient *> childClients() const;

    // Path of the standard description that shell windows are merged over.
    static QString standardsXmlFileLocation();

protected:
    virtual void virtual_hook(int id, void *data);

private:
    Q_DISABLE_COPY(GuiClient)
    std::unique_ptr<GuiClientPrivate> d;
};

#endif
