#ifndef FOLDERMODEL_H
#define FOLDERMODEL_H

#include <LintraHost/fileitemlist.h>

#include <QtCore/QAbstractTableModel>
#include <QtCore/QStringList>

class QFileSystemWatcher;

// The entries of one local folder, folders first and then by name, kept up
// to date while the folder changes on disk.
class FolderModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, SizeColumn, ModifiedColumn, ColumnCount };
    enum Role { FileItemRole = Qt::UserRole + 1 };

    explicit FolderModel(QObject *parent = nullptr);
    ~FolderModel() override;

    // Lists path; false when it is not a readable folder.
    bool setFolder(const QString &path);
    void clear();
    QString folder() const;

    void setShowHidden(bool show);
    bool showHidden() const;

    FileItem item(int row) const;
    FileItemList items() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Reads the folder again and reports what came and went.
    void refresh();

Q_SIGNALS:
    void itemsAdded(const FileItemList &items);
    void itemsDeleted(const FileItemList &items);

private:
    FileItemList readFolder() const;
    void watch();

    QString m_folder;
    FileItemList m_items;
    bool m_showHidden = false;
    bool m_refreshQueued = false;
    QFileSystemWatcher *m_watcher = nullptr;
};

#endif
