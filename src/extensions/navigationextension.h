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

    static ActionSlotTable *actionSlotMap();

    // The first direct child of obj that is a navigation extension, or null.
    static NavigationExtension *childObject(QObject *obj);

    // Whether the part has enabled the action; false for names outside the table.
    bool isActionEnabled(const char *name) const;
    // The text the part last set for the action; a null string when none.
    QString actionText(const char *name) const;

    // Scroll offsets of the part's view; 0 here.
    virtual int xOffset();
    virtual int yOffset();
    // Writes the part's URL and the offsets (QUrl, qint32, qint32; nothing else).
    virtual void saveState(QDataStream &stream);
    // Reads such a record and reopens the part at it, with default arguments
    // apart from the offsets.
    virtual void restoreState(QDataStream &stream);

    bool isURLDropHandlingEnabled() const;
    void setURLDropHandlingEnabled(bool enable);

    // Opens the text of the selection clipboard (a middle-click paste): a URL
    // or path at once, other text after asking whether to search the web for it.
    void pasteRequest();

Q_SIGNALS:
    void enableAction(const char *name, bool enabled);
    void setActionText(const char *name, const QString &text);
    void openUrlRequest(const QUrl &url, const Lintra::OpenUrlArguments &arguments = Lintra::OpenUrlArguments());
    void openUrlRequestDelayed(const QUrl &url, const Lintra::OpenUrlArguments &arguments);
    void openUrlNotify();
    void setLocationBarUrl(const QString &url);
    void setIconUrl(const QUrl &url);
    void createNewWindow(const QUrl &url);
    void loadingProgress(int percent);
    void speedProgress(int bytesPerSecond);
    void infoMessage(const QString &);
    void popupMenu(const QPoint &global, const FileItemList &items,
                   const Lintra::OpenUrlArguments &arguments = Lintra::OpenUrlArguments(),
                   Lintra::NavigationExtension::PopupFlags flags = Lintra::NavigationExtension::PopupFlags(),
                   const Lintra::NavigationExtension::ActionGroupMap &actionGroups =
                       Lintra::NavigationExtension::ActionGroupMap());
    void popupMenu(const QPoint &global, const QUrl &url, mode_t mode = static_cast<mode_t>(-1),
                   const Lintra::OpenUrlArguments &arguments = Lintra::OpenUrlArguments(),
                   Lintra::NavigationExtension::PopupFlags flags = Lintra::NavigationExtension::PopupFlags(),
                   const Lintra::NavigationExtension::ActionGroupMap &actionGroups =
                       Lintra::NavigationExtension::ActionGroupMap());
    void selectionInfo(const FileItemList &items);
    void mouseOverInfo(const FileItem &item);
    void addWebSideBar(const QUrl &url, const QString &name);
    void moveTopLevelWidget(int x, int y);
    void resizeTopLevelWidget(int w, int h);
    void requestFocus(Lintra::ReadOnlyPart *part);
    void setPageSecurity(int);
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
