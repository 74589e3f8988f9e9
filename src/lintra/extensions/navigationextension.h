#ifndef LINTRA_NAVIGATIONEXTENSION_H
#define LINTRA_NAVIGATIONEXTENSION_H

#include <Lintra/lintra_export.h>
#include <Lintra/openurlarguments.h>
#include <LintraHost/fileitem.h>
#include <LintraHost/fileitemlist.h>

#include <QtCore/QByteArray>
#include <QtCore/QFlags>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QUrl>
#include <QtGui/QAction>

#include <sys/types.h>

#include <memory>

class QDataStream;

namespace Lintra {

class NavigationExtensionPrivate;
class ReadOnlyPart;

// A read-only part's browser-like conversation with its host. The part
// creates one as its child (usually a subclass with the part's edit slots and
// scroll offsets) and emits its signals; hosts find it with
// ReadOnlyPart::navigationExtension() or childObject().
//
// Standard edit actions: the process-wide table maps "copy", "cut", "paste"
// and "print" to the slots ("1copy()", ...) that a subclass may declare. The
// part reports their state through enableAction() and setActionText(); the
// extension records it before any receiver connected by the host runs, so
// that isActionEnabled() and actionText() are current inside those receivers.
//
// Every openUrlRequest() is delivered again, later and from the event loop, as
// openUrlRequestDelayed(): one delivery per request, in the order of the
// requests. Requests still queued when the extension is destroyed are dropped.
class LINTRA_EXPORT NavigationExtension : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool urlDropHandling READ isURLDropHandlingEnabled WRITE setURLDropHandlingEnabled)

public:
    // Creates the extension as a child of parent.
    explicit NavigationExtension(ReadOnlyPart *parent);
    ~NavigationExtension() override;

    // What a context-menu request asks the host to offer besides the part's
    // own action groups. The library passes the flags on without reading them.
    enum PopupFlag {
        NoPopupFlags = 0x00,
        NavigationItems = 0x01, // back, forward, up
        ReloadItem = 0x02,
        SelectionItems = 0x04, // copy the selected text, search for it
        LinkItems = 0x08, // the items are links in a page, not files of a folder
        NoDeleteItems = 0x10, // the items cannot be deleted or moved to the trash
        PropertiesItem = 0x20,
    };
    Q_DECLARE_FLAGS(PopupFlags, PopupFlag)

    // Named groups of the part's own actions, handed over with a context menu.
    using ActionGroupMap = QMap<QString, QList<QAction *>>;
    // Action name -> slot signature as string-based connect takes it.
    using ActionSlotTable = QMap<QByteArray, QByteArray>;

    // The process-wide table of standard edit actions and their slots.
    static ActionSlotTable *actionSlotMap();

    // The first direct child of obj that is a navigation extension, or null.
    static NavigationExtension *childObject(QObject *obj);

    // Whether the part has enabled the action; false for names outside the table.
    bool isActionEnabled(const char *name) const;
    // The text the part last set for the action; a null string when none.
    QString actionText(const char *name) const;

    // Scroll offsets of the part's view; 0 here.
    virtual int xOffset();
    // The vertical scroll offset; 0 here.
    virtual int yOffset();
    // Writes the part's URL and the offsets (QUrl, qint32, qint32; nothing else).
    virtual void saveState(QDataStream &stream);
    // Reads such a record and reopens the part at it, with default arguments
    // apart from the offsets.
    virtual void restoreState(QDataStream &stream);

    // Whether the part handles URLs dropped onto it itself (default false).
    bool isURLDropHandlingEnabled() const;
    // Sets whether the part handles dropped URLs itself.
    void setURLDropHandlingEnabled(bool enable);

    // Opens the text of the selection clipboard (a middle-click paste): a URL
    // or path at once, other text after asking whether to search the web for it.
    void pasteRequest();

Q_SIGNALS:
    // The part enables or disables the standard edit action name.
    void enableAction(const char *name, bool enabled);
    // The part gives the standard edit action name a new text.
    void setActionText(const char *name, const QString &text);
    // The part asks the host to open url (a followed link, say).
    void openUrlRequest(const QUrl &url, const Lintra::OpenUrlArguments &arguments = Lintra::OpenUrlArguments());
    // openUrlRequest() delivered again from the event loop; hosts connect to this one.
    void openUrlRequestDelayed(const QUrl &url, const Lintra::OpenUrlArguments &arguments);
    // The part opened a URL by itself, so that the host can record it in its history.
    void openUrlNotify();
    // The host is to show url in its location bar.
    void setLocationBarUrl(const QString &url);
    // The host is to show the icon at url for the document.
    void setIconUrl(const QUrl &url);
    // The part asks the host to open url in a new window.
    void createNewWindow(const QUrl &url);
    // How far the part is with loading, in percent.
    void loadingProgress(int percent);
    // How fast the part loads, in bytes per second.
    void speedProgress(int bytesPerSecond);
    // A short text for the host to show, e.g. in its status bar.
    void infoMessage(const QString &);
    // The part asks for a context menu at global for items, with its own action groups.
    void popupMenu(const QPoint &global, const FileItemList &items,
                   const Lintra::OpenUrlArguments &arguments = Lintra::OpenUrlArguments(),
                   Lintra::NavigationExtension::PopupFlags flags = Lintra::NavigationExtension::PopupFlags(),
                   const Lintra::NavigationExtension::ActionGroupMap &actionGroups =
                       Lintra::NavigationExtension::ActionGroupMap());
    // The part asks for a context menu at global for the single url of that mode.
    void popupMenu(const QPoint &global, const QUrl &url, mode_t mode = static_cast<mode_t>(-1),
                   const Lintra::OpenUrlArguments &arguments = Lintra::OpenUrlArguments(),
                   Lintra::NavigationExtension::PopupFlags flags = Lintra::NavigationExtension::PopupFlags(),
                   const Lintra::NavigationExtension::ActionGroupMap &actionGroups =
                       Lintra::NavigationExtension::ActionGroupMap());
    // The user selected items.
    void selectionInfo(const FileItemList &items);
    // The mouse is over item.
    void mouseOverInfo(const FileItem &item);
    // The part asks the host to show url, titled name, in a side bar.
    void addWebSideBar(const QUrl &url, const QString &name);
    // The part asks the host to move its window to (x, y).
    void moveTopLevelWidget(int x, int y);
    // The part asks the host to resize its window to w by h.
    void resizeTopLevelWidget(int w, int h);
    // The part asks the host to give part the focus.
    void requestFocus(Lintra::ReadOnlyPart *part);
    // The security state of the document shown, for the host's indicator.
    void setPageSecurity(int);
    // items left the part's view (deleted or moved away).
    void itemsRemoved(const FileItemList &items);

private Q_SLOTS:
    void slotOpenUrlRequest(const QUrl &url, const Lintra::OpenUrlArguments &arguments = Lintra::OpenUrlArguments());
    void slotEmitOpenUrlRequestDelayed();
    void slotEnableAction(const char *, bool);
    void slotSetActionText(const char *, const QString &);

private:
    Q_DISABLE_COPY(NavigationExtension)
    std::unique_ptr<NavigationExtensionPrivate> const d;
};

} // namespace Lintra

Q_DECLARE_OPERATORS_FOR_FLAGS(Lintra::NavigationExtension::PopupFlags)
Q_DECLARE_METATYPE(Lintra::NavigationExtension::PopupFlags)

#endif
