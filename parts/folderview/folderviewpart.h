#ifndef FOLDERVIEWPART_H
#define FOLDERVIEWPART_H

#include <Lintra/readonlypart.h>
#include <LintraHost/fileitemlist.h>

#include <QtCore/QPointer>
#include <QtCore/QVariantList>

namespace Fetch {
class Job;
class ListJob;
}

class FolderEditor;
class FolderFilter;
class FolderIconView;
class FolderModel;
class FolderNavigation;
class QAbstractItemView;
class QLineEdit;
class FolderColumns;
class QListView;
class QTreeView;
class ScrollRestorer;

// Lists a local folder, or one on a WebDAV server. Opening an entry (double-click or Enter) asks the
// host to open its URL; the context menu asks for a menu for the selected
// entries. The listing can be filtered by name, and reports changes.
class FolderViewPart : public Lintra::ReadOnlyPart
{
    Q_OBJECT

public:
    FolderViewPart(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                   const QVariantList &args = {});
    ~FolderViewPart() override;

    bool openUrl(const QUrl &url) override;
    bool closeUrl() override;
    // Whether the listing of a folder on a server is still arriving.
    bool isListingRemote() const;
    // Copies local files into the folder on the server shown, never over an
    // entry that is there.
    void upload(const QList<QUrl> &localFiles);

    FolderModel *model() const;
    FolderFilter *filter() const;
    QTreeView *view() const;
    // The entries as icons with thumbnails, shown instead of the list
    // while View > Icons is on.
    QListView *iconView() const;
    QLineEdit *filterEdit() const;
    // Renames, new folders and deletions, with their undo history.
    FolderEditor *editor() const;

    // The entries as shown (filtered, in order) and the selected ones.
    FileItemList listedItems() const;
    FileItemList selectedItems() const;

    // The files on the clipboard, copied (or moved, after Cut) into the
    // folder shown; false when there are none or no folder is shown.
    bool pasteFiles();

Q_SIGNALS:
    // A paste has done all it could (its errors shown).
    void pasteFinished();

protected:
    bool openFile() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupActions();
    void fitTypeColumn();
    int firstSelectedRow() const;
    void selectRowAfterRemoval(int row);
    void openIndex(const QModelIndex &index);
    void requestContextMenu(const QPoint &pos);
    void goUp();
    // The properties of the selected entry, or of the folder.
    void showProperties();
    void setupEditActions();
    void updateUndoActions();
    void updateEntryActions();
    void startRename();
    void createFolder();
    void trashSelected();
    void deleteSelected();
    void setIconsShown(bool icons);
    // The list or the icons, whichever is shown.
    QAbstractItemView *currentView() const;
    void openRemote(const QUrl &url);
    void stopRemote();
    void renameRemote(const FileItem &item, const QString &name);
    void createRemoteFolder();
    void deleteRemote(const FileItemList &items);
    // Shows the job's error unless it succeeded; whether it did.
    bool reportFailure(Fetch::Job *job);

    QWidget *m_container = nullptr;
    QLineEdit *m_filterEdit = nullptr;
    QTreeView *m_view = nullptr;
    FolderColumns *m_columns = nullptr;
    FolderIconView *m_iconView = nullptr;
    FolderModel *m_model = nullptr;
    FolderFilter *m_filter = nullptr;
    FolderNavigation *m_navigation = nullptr;
    FolderEditor *m_editor = nullptr;
    ScrollRestorer *m_restorer = nullptr;
    QPointer<Fetch::ListJob> m_listJob;
    QPointer<QWidget> m_dropTarget;
    // started() told of the listing that goes on after openFile().
    bool m_listingAnnounced = false;
};

#endif
