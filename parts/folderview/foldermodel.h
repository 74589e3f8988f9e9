#ifndef FOLDERMODEL_H
#define FOLDERMODEL_H

#include "folderreader.h"

#include <LintraHost/fileitemlist.h>

#include <QtCore/QAbstractTableModel>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtGui/QIcon>

#include <atomic>
#include <memory>
#include <vector>

class QFileSystemWatcher;
class QThread;

// The entries of one local folder, in the order they were read (a sorting
// proxy orders them), kept up to date while the folder changes on disk. A
// large folder is read on in a worker thread after its first entries.
class FolderModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, SizeColumn, TypeColumn, ModifiedColumn, ColumnCount };
    enum Role { FileItemRole = Qt::UserRole + 1 };

    explicit FolderModel(QObject *parent = nullptr);
    ~FolderModel() override;

    // Lists path; false when it is not a readable folder.
    bool setFolder(const QString &path);
    // Starts an empty listing of a folder on a server; its entries come
    // through appendRemote() and its end through finishRemote().
    void setRemoteFolder(const QUrl &url);
    void appendRemote(const FileItemList &items);
    void finishRemote();
    // The folder on a server being shown; empty for a local one.
    QUrl remoteFolder() const;
    bool isRemote() const { return !m_remote.isEmpty(); }
    // Changes made on the server through the view.
    void applyRemoteRenamed(const QUrl &from, const FileItem &to);
    void applyRemoteAdded(const FileItem &item);
    void applyRemoteRemoved(const QList<QUrl> &urls);
    int rowOf(const QUrl &url) const;
    void clear();
    QString folder() const;
    // True while the rest of a large folder is still being read.
    bool isListing() const;

    void setShowHidden(bool show);
    bool showHidden() const;

    // The item of a row, its type looked up from the content first where
    // the name does not tell it.
    FileItem item(int row) const;
    FileItemList items() const;
    // For sorting and filtering: what was read, without looking further.
    const FolderEntry &entry(int row) const { return m_entries[size_t(row)]; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Reads the folder again and reports what came and went.
    void refresh();

    // Changes made through the view, taken in without reading the folder
    // again; each reports what came and went.
    void applyRenamed(const QString &from, const QString &to);
    void applyAdded(const QString &name);
    void applyRemoved(const QStringList &names);
    // The row of the entry of that name, or -1.
    int rowOf(const QString &name) const;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A name edited in place asks for the rename (renameRequested); the
    // row changes once the disk has.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Sizes as people read them: "1 byte", "12 bytes", "3.4 KiB".
    static QString sizeText(qint64 size);

Q_SIGNALS:
    void itemsAdded(const FileItemList &items);
    void itemsDeleted(const FileItemList &items);
    // The user gave the entry of path a new name.
    void renameRequested(const QString &path, const QString &name);
    // The same for an entry on a server.
    void remoteRenameRequested(const FileItem &item, const QString &name);
    // The rest of a large folder is read in the background from now on.
    void listingStarted();
    // The background reading ended: the whole folder is read, or the
    // model moved on.
    void listingEnded();

private:
    std::vector<FolderEntry> readAll() const;
    void append(QList<FolderEntry> entries);
    void startWorker(std::shared_ptr<FolderReader> reader);
    void stopWorker(bool announce = true);
    void finishListing();
    // Takes out the rows marked in drop; what they held.
    FileItemList removeRows(const std::vector<bool> &drop);
    void sniff(int row) const;
    QIcon iconFor(int row) const;
    void watch();

    QString m_folder;
    QUrl m_remote;
    // Names the view created while the rest was being read: the reader may
    // come across them again.
    QSet<QString> m_localNames;
    // Mutable: the type of an entry is looked up from its content on demand.
    mutable std::vector<FolderEntry> m_entries;
    mutable QHash<QString, QIcon> m_icons;
    bool m_showHidden = false;
    bool m_refreshQueued = false;
    bool m_refreshAfterListing = false;
    QFileSystemWatcher *m_watcher = nullptr;
    QThread *m_worker = nullptr;
    std::shared_ptr<std::atomic_bool> m_stop;
    int m_generation = 0;
};

#endif
