#ifndef FOLDERVIEWPART_H
#define FOLDERVIEWPART_H

#include <Lintra/readonlypart.h>
#include <LintraHost/fileitemlist.h>

#include <QtCore/QVariantList>

class FolderEditor;
class FolderFilter;
class FolderModel;
class FolderNavigation;
class QLineEdit;
class QTreeView;
class ScrollRestorer;

// Lists a local folder. Opening an entry (double-click or Enter) asks the
// host to open its URL; the context menu asks for a menu for the selected
// entries. The listing can be filtered by name, and reports changes.
class FolderViewPart : public Lintra::ReadOnlyPart
{
    Q_OBJECT

public:
    FolderViewPart(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                   const QVariantList &args = {});
    ~FolderViewPart() override;

    bool closeUrl() override;

    FolderModel *model() const;
    FolderFilter *filter() const;
    QTreeView *view() const;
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

private:
    void setupActions();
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

    QWidget *m_container = nullptr;
    QLineEdit *m_filterEdit = nullptr;
    QTreeView *m_view = nullptr;
    FolderModel *m_model = nullptr;
    FolderFilter *m_filter = nullptr;
    FolderNavigation *m_navigation = nullptr;
    FolderEditor *m_editor = nullptr;
    ScrollRestorer *m_restorer = nullptr;
    // started() told of the listing that goes on after openFile().
    bool m_listingAnnounced = false;
};

#endif
