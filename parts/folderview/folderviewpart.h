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
class FolderModel;
class FolderNavigation;
class QLineEdit;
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
    QLineEdit *filterEdit() const;
    // Renames, new folders and deletions, with their undo history.
    FolderEditor *editor() const;

    // The entries as shown (filtered, in order) and the selected ones.
    FileItemList listedItems() const;
    FileItemList selectedItems() const;

protected:
    bool openFile() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupActions();
    void openIndex(const QModelIndex &index);
    void requestContextMenu(const QPoint &pos);
    void goUp();
    void setupEditActions();
    void updateUndoActions();
    void updateEntryActions();
    void startRename();
    void createFolder();
    void trashSelected();
    void deleteSelected();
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
    FolderModel *m_model = nullptr;
    FolderFilter *m_filter = nullptr;
    FolderNavigation *m_navigation = nullptr;
    FolderEditor *m_editor = nullptr;
    ScrollRestorer *m_restorer = nullptr;
    QPointer<Fetch::ListJob> m_listJob;
    QPointer<QWidget> m_dropTarget;
};

#endif
