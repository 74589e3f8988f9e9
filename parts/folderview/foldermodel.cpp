/*
 * Lists a folder as a flat table and keeps it current. For a local folder, setFolder() reads a
 * first batch at once and leaves the rest to a worker thread, which posts further batches to the
 * model's thread, where the rows are changed. A generation number, raised whenever a listing
 * starts or stops, lets batches of an abandoned listing be recognised and dropped. Later changes
 * come from the directory watcher through refresh(), or singly through the apply methods. A remote
 * folder has no worker or watcher: its entries are handed in between setRemoteFolder() and
 * finishRemote().
 */
#include "foldermodel.h"
#include "naturalorder.h"

#include <LintraHost/localizedstring.h>

#include <QtCore/QDir>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QMimeDatabase>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QFileIconProvider>

#include <algorithm>
#include <type_traits>

namespace {

// Read before the part returns: small folders whole, large ones their first
// screens at once.
constexpr int firstBatch = 512;
// The smallest batch the worker asks for, and the step in which readAll() reads.
constexpr int workerBatch = 4096;
// Bounds the time that inserting one batch can hold up the model's thread, however long the
// listing has grown.
constexpr int largestBatch = 131072;

// std::vector moves its elements on reallocation only if the move cannot throw, and copies them
// otherwise.
static_assert(std::is_nothrow_move_constructible_v<FolderEntry>, "a growing listing would copy its entries");

QFileIconProvider *iconProvider()
{
    static QFileIconProvider provider;
    return &provider;
}

} // namespace

FolderModel::FolderModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

FolderModel::~FolderModel()
{
    // The worker's lambda uses this, so the thread has to end before the members go. Passing false
    // keeps listingEnded from being emitted during destruction.
    stopWorker(false);
}

QString FolderModel::folder() const
{
    return m_folder;
}

// True only while a worker for a local folder exists; a remote listing in progress does not count.
bool FolderModel::isListing() const
{
    return m_worker != nullptr;
}

// Returns false with the present listing untouched when the path is no readable folder or cannot
// be opened. A folder read whole by the first batch starts no worker and emits no listingStarted.
bool FolderModel::setFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || !info.isReadable())
        return false;
    // Opened before the old worker is stopped, so that a failure here costs nothing already shown.
    auto reader = std::make_shared<FolderReader>(info.absoluteFilePath(), m_showHidden);
    if (!reader->open())
        return false;
    stopWorker();
    beginResetModel();
    m_localNames.clear();
    m_folder = info.absoluteFilePath();
    m_entries.clear();
    const QList<FolderEntry> first = reader->read(firstBatch);
    m_entries.reserve(size_t(first.size()));
    for (const FolderEntry &entry : first)
        m_entries.push_back(entry);
    endResetModel();
    // Set up before the worker starts, so that changes made while it reads are noticed and lead to
    // a refresh after the listing.
    watch();
    if (!reader->atEnd()) {
        startWorker(reader);
        Q_EMIT listingStarted();
    }
    return true;
}

// The reader and the stop flag are shared pointers: the thread holds its own references, whatever
// the model does with m_stop. The reader belongs to the worker from here on.
void FolderModel::startWorker(std::shared_ptr<FolderReader> reader)
{
    const int generation = ++m_generation;
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_stop = stop;
    m_worker = QThread::create([this, reader, stop, generation] {
        // Each batch costs the model, its proxy and the view a pass over
        // the rows there already: batches grow with the listing, so that a
        // large folder takes few of them.
        qsizetype done = firstBatch;
        while (!reader->atEnd() && !*stop) {
            // A quarter of what has been read, within the bounds: after 512 entries 128 is raised
            // to 4096, after 40000 it is 10000, and from 524288 on it stays at 131072.
            const int size = int(std::clamp<qsizetype>(done / 4, workerBatch, largestBatch));
            QList<FolderEntry> batch = reader->read(size);
            done += batch.size();
            // Delivered in the model's thread; dropped when the model has
            // moved on to another folder or is gone.
            QMetaObject::invokeMethod(
                this,
                [this, batch = std::move(batch), generation]() mutable {
                    if (generation == m_generation)
                        append(std::move(batch));
                },
                Qt::QueuedConnection);
        }
        // Posted after the last batch to the same object, so it is handled once the batches are
        // in. A stopped worker posts it too, but the generation no longer fits then.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_generation)
                    finishListing();
            },
            Qt::QueuedConnection);
    });
    m_worker->start();
}

void FolderModel::stopWorker(bool announce)
{
    // Waiting for the thread does not recall batches it has already posted; the new number makes
    // them void when they arrive.
    ++m_generation;
    if (!m_worker)
        return;
    *m_stop = true;
    // The flag is looked at between batches, so this lasts at most as long as the batch being
    // read. It cannot deadlock, because the worker posts its calls without waiting for them.
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    m_stop.reset();
    if (announce)
        Q_EMIT listingEnded();
}

void FolderModel::append(QList<FolderEntry> entries)
{
    // A file added or renamed by the apply methods during a listing may also turn up in the
    // worker's reading. The set is asked first, which spares a search through the rows for
    // ordinary names.
    if (!m_localNames.isEmpty()) {
        entries.removeIf([this](const FolderEntry &entry) {
            return m_localNames.contains(entry.item.name()) && rowOf(entry.item.name()) >= 0;
        });
    }
    // The last row below is first + size - 1, which would lie before first for an empty batch.
    if (entries.isEmpty())
        return;
    const int first = int(m_entries.size());
    beginInsertRows(QModelIndex(), first, first + int(entries.size()) - 1);
    // Grown geometrically: an exact reserve for every batch would move every
    // earlier entry again each time.
    const size_t needed = m_entries.size() + size_t(entries.size());
    // With room for 512 entries and 4608 needed, 4608 are reserved; when the next batch needs
    // 8704, doubling gives 9216.
    if (needed > m_entries.capacity())
        m_entries.reserve(std::max(needed, m_entries.capacity() * 2));
    for (FolderEntry &entry : entries)
        m_entries.push_back(std::move(entry));
    endInsertRows();
}

void FolderModel::finishListing()
{
    if (m_worker) {
        // This call was posted from the thread's last statement, so the thread may still be on its
        // way out, and a running QThread must not be deleted.
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
        m_stop.reset();
    }
    m_localNames.clear();
    Q_EMIT listingEnded();
    // Comes last, when isListing() is false and the rows are complete enough to be compared with
    // the folder.
    if (m_refreshAfterListing) {
        m_refreshAfterListing = false;
        refresh();
    }
}

// Empties the model and announces a listing; the entries follow through appendRemote(), and
// finishRemote() announces the end.
void FolderModel::setRemoteFolder(const QUrl &url)
{
    stopWorker();
    beginResetModel();
    m_folder.clear();
    m_remote = url;
    m_entries.clear();
    endResetModel();
    delete m_watcher;
    m_watcher = nullptr;
    Q_EMIT listingStarted();
}

QUrl FolderModel::remoteFolder() const
{
    return m_remote;
}

void FolderModel::appendRemote(const FileItemList &items)
{
    // Items that still arrive after clear() find no remote folder and are dropped.
    if (m_remote.isEmpty())
        return;
    static const QCollator collator = naturalOrderCollator();
    QList<FolderEntry> entries;
    entries.reserve(items.size());
    for (const FileItem &item : items) {
        if (!m_showHidden && item.name().startsWith(QLatin1Char('.')))
            continue;
        entries.append(FolderEntry{item, collator.sortKey(item.name()), true});
    }
    append(std::move(entries));
}

void FolderModel::finishRemote()
{
    if (!m_remote.isEmpty())
        Q_EMIT listingEnded();
}

int FolderModel::rowOf(const QUrl &url) const
{
    // Both sides lose a trailing slash, so that docs/ and docs count as the same entry.
    const QUrl wanted = url.adjusted(QUrl::StripTrailingSlash);
    for (size_t row = 0; row < m_entries.size(); ++row) {
        if (m_entries[row].item.url().adjusted(QUrl::StripTrailingSlash) == wanted)
            return int(row);
    }
    return -1;
}

// Replaces the entry in its row, so the view sees a change and not a removal, while listeners are
// told of one entry gone and one added. An entry not listed yet is treated as new.
void FolderModel::applyRemoteRenamed(const QUrl &from, const FileItem &to)
{
    const int row = rowOf(from);
    if (row < 0) {
        applyRemoteAdded(to);
        return;
    }
    static const QCollator collator = naturalOrderCollator();
    // Copied before the row is overwritten, since itemsDeleted has to carry the old entry.
    const FileItem old = m_entries[size_t(row)].item;
    m_entries[size_t(row)] = FolderEntry{to, collator.sortKey(to.name()), true};
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    Q_EMIT itemsDeleted({old});
    Q_EMIT itemsAdded({to});
}

void FolderModel::applyRemoteAdded(const FileItem &item)
{
    // An address already listed is ignored, so reporting the same entry twice adds one row.
    if (m_remote.isEmpty() || rowOf(item.url()) >= 0)
        return;
    static const QCollator collator = naturalOrderCollator();
    const int row = int(m_entries.size());
    beginInsertRows(QModelIndex(), row, row);
    m_entries.push_back(FolderEntry{item, collator.sortKey(item.name()), true});
    endInsertRows();
    Q_EMIT itemsAdded({item});
}

void FolderModel::applyRemoteRemoved(const QList<QUrl> &urls)
{
    QSet<QUrl> gone;
    for (const QUrl &url : urls)
        gone.insert(url.adjusted(QUrl::StripTrailingSlash));
    std::vector<bool> drop(m_entries.size(), false);
    for (size_t row = 0; row < m_entries.size(); ++row)
        drop[row] = gone.contains(m_entries[row].item.url().adjusted(QUrl::StripTrailingSlash));
    const FileItemList deleted = removeRows(drop);
    if (!deleted.isEmpty())
        Q_EMIT itemsDeleted(deleted);
}

void FolderModel::clear()
{
    stopWorker();
    beginResetModel();
    m_folder.clear();
    m_remote.clear();
    m_entries.clear();
    endResetModel();
    delete m_watcher;
    m_watcher = nullptr;
}

void FolderModel::setShowHidden(bool show)
{
    if (show == m_showHidden)
        return;
    m_showHidden = show;
    // A folder on a server is listed again by the part.
    if (!m_folder.isEmpty())
        setFolder(m_folder);
}

bool FolderModel::showHidden() const
{
    return m_showHidden;
}

void FolderModel::watch()
{
    // Deleting the old watcher also ends its connection, so changes in the folder left behind no
    // longer cause a refresh.
    delete m_watcher;
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(m_folder);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // Several changes in a row are read in one go.
        if (m_refreshQueued)
            return;
        m_refreshQueued = true;
        QTimer::singleShot(0, this, [this] {
            // Reset before reading, so that a change reported from now on queues another refresh.
            m_refreshQueued = false;
            // A refresh during a listing would add entries the worker has yet to deliver, and they
            // would then appear twice.
            if (isListing())
                m_refreshAfterListing = true;
            else
                refresh();
        });
    });
}

std::vector<FolderEntry> FolderModel::readAll() const
{
    // Reads in the calling thread. If the folder cannot be opened the result is empty, and
    // refresh() then takes out the rows it has.
    std::vector<FolderEntry> all;
    FolderReader reader(m_folder, m_showHidden);
    if (!reader.open())
        return all;
    while (!reader.atEnd()) {
        const QList<FolderEntry> batch = reader.read(workerBatch);
        for (const FolderEntry &entry : batch)
            all.push_back(entry);
    }
    return all;
}

// Compares the rows with a fresh reading by name: rows that are gone leave, changed ones are
// replaced in place, and new ones go to the end. The signals for deleted and added entries wait
// until the rows are final; a changed entry is in neither of them.
void FolderModel::refresh()
{
    if (m_folder.isEmpty())
        return;
    if (!QFileInfo(m_folder).isDir()) {
        // The folder itself went away.
        const FileItemList gone = items();
        beginResetModel();
        m_entries.clear();
        endResetModel();
        if (!gone.isEmpty())
            Q_EMIT itemsDeleted(gone);
        return;
    }

    // Rows are taken out, changed and added one by one, so that the view
    // keeps its selection, its scroll position and a name being edited.
    std::vector<FolderEntry> fresh = readAll();
    QHash<QString, size_t> after;
    after.reserve(qsizetype(fresh.size()));
    for (size_t i = 0; i < fresh.size(); ++i)
        after.insert(fresh[i].item.name(), i);

    std::vector<bool> drop(m_entries.size(), false);
    QSet<QString> kept;
    for (size_t row = 0; row < m_entries.size(); ++row) {
        const QString name = m_entries[row].item.name();
        // The second test drops a repeated row for the same name, so that one row per name is
        // left.
        drop[row] = !after.contains(name) || kept.contains(name);
        if (!drop[row])
            kept.insert(name);
    }
    const FileItemList deleted = removeRows(drop);

    int firstChanged = -1;
    int lastChanged = -1;
    for (size_t row = 0; row < m_entries.size(); ++row) {
        // The lookup always succeeds, because the rows without a fresh entry were removed above.
        const FolderEntry &now = fresh[after.value(m_entries[row].item.name())];
        const FileItem &was = m_entries[row].item;
        if (now.item.size() == was.size() && now.item.modificationTime() == was.modificationTime()
            && now.item.mode() == was.mode())
            continue; // the type looked up from its content still holds
        m_entries[row] = now;
        if (firstChanged < 0)
            firstChanged = int(row);
        lastChanged = int(row);
    }
    // One signal spans the changes: with rows 3 and 7 changed it covers 3 to 7, unchanged rows
    // included.
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(firstChanged, 0), index(lastChanged, ColumnCount - 1));

    QList<FolderEntry> fresher;
    for (FolderEntry &entry : fresh) {
        if (!kept.contains(entry.item.name()))
            fresher.append(std::move(entry));
    }
    // Collected first, as append() takes the entries over.
    FileItemList added;
    for (const FolderEntry &entry : std::as_const(fresher))
        added.append(entry.item);
    append(std::move(fresher));
    if (!deleted.isEmpty())
        Q_EMIT itemsDeleted(deleted);
    if (!added.isEmpty())
        Q_EMIT itemsAdded(added);
}

// Takes out the marked rows and returns their items in row order; drop needs one flag per row.
// Neighbours go in one step: with rows 1, 2 and 4 of five marked, 4 is removed first, then 1 to 2
// together.
FileItemList FolderModel::removeRows(const std::vector<bool> &drop)
{
    FileItemList deleted;
    // From the end, so that the rows still to look at keep their numbers.
    for (int row = int(m_entries.size()) - 1; row >= 0; --row) {
        if (!drop[size_t(row)])
            continue;
        int first = row;
        while (first > 0 && drop[size_t(first - 1)])
            --first;
        beginRemoveRows(QModelIndex(), first, row);
        for (int i = row; i >= first; --i)
            deleted.prepend(m_entries[size_t(i)].item);
        m_entries.erase(m_entries.begin() + first, m_entries.begin() + row + 1);
        endRemoveRows();
        // The run is done down to first, and the loop goes on with the row before it.
        row = first;
    }
    return deleted;
}

int FolderModel::rowOf(const QString &name) const
{
    for (size_t row = 0; row < m_entries.size(); ++row) {
        if (m_entries[row].item.name() == name)
            return int(row);
    }
    return -1;
}

// Keeps the row when the old name is listed and the new one can be read, so that selection and
// scroll position survive the rename.
void FolderModel::applyRenamed(const QString &from, const QString &to)
{
    const int row = rowOf(from);
    const std::optional<FolderEntry> entry = row < 0 ? std::nullopt : FolderReader::readOne(m_folder, to, m_showHidden);
    if (!entry) {
        // Not listed yet, or now hidden: as if it came and went.
        if (row >= 0)
            applyRemoved({from});
        applyAdded(to);
        return;
    }
    const FileItem old = m_entries[size_t(row)].item;
    m_entries[size_t(row)] = *entry;
    // The worker may still come across the new name; append() then skips it.
    if (isListing())
        m_localNames.insert(to);
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    Q_EMIT itemsDeleted({old});
    Q_EMIT itemsAdded({entry->item});
}

void FolderModel::applyAdded(const QString &name)
{
    // A name already listed is left alone, so it does not matter whether this call or the
    // watcher's refresh comes first.
    if (m_folder.isEmpty() || rowOf(name) >= 0)
        return;
    const std::optional<FolderEntry> entry = FolderReader::readOne(m_folder, name, m_showHidden);
    if (!entry)
        return;
    if (isListing())
        m_localNames.insert(name);
    const int row = int(m_entries.size());
    beginInsertRows(QModelIndex(), row, row);
    m_entries.push_back(*entry);
    endInsertRows();
    Q_EMIT itemsAdded({entry->item});
}

void FolderModel::applyRemoved(const QStringList &names)
{
    const QSet<QString> gone(names.cbegin(), names.cend());
    std::vector<bool> drop(m_entries.size(), false);
    for (size_t row = 0; row < m_entries.size(); ++row)
        drop[row] = gone.contains(m_entries[row].item.name());
    const FileItemList deleted = removeRows(drop);
    if (!deleted.isEmpty())
        Q_EMIT itemsDeleted(deleted);
}

Qt::ItemFlags FolderModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == NameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Asks for the rename through a signal and returns false, since the entry is not changed here. The
// row gets its new name later, through one of the apply methods or a refresh.
bool FolderModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != NameColumn || role != Qt::EditRole
        || index.row() >= int(m_entries.size()))
        return false;
    const FileItem &item = m_entries[size_t(index.row())].item;
    if (isRemote())
        Q_EMIT remoteRenameRequested(item, value.toString());
    else
        Q_EMIT renameRequested(item.localPath(), value.toString());
    return false;
}

QIcon FolderModel::iconFor(int row) const
{
    // Only rows shown ask: their content may tell the type.
    sniff(row);
    const FileItem &item = m_entries[size_t(row)].item;
    const QString mimeType = item.isDir() ? QStringLiteral("inode/directory") : item.mimeType();
    // One icon per MIME type is kept, so the theme is searched once for a type however many rows
    // have it. Folders share the key inode/directory.
    const auto cached = m_icons.constFind(mimeType);
    if (cached != m_icons.cend())
        return cached.value();
    if (item.isDir()) {
        const QIcon folder = QIcon::fromTheme(QStringLiteral("folder"), iconProvider()->icon(QFileIconProvider::Folder));
        m_icons.insert(mimeType, folder);
        return folder;
    }
    // The theme's icon for the type, else for its kind, else the style's.
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    QIcon icon = iconProvider()->icon(QFileIconProvider::File);
    if (type.isValid())
        icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), icon));
    m_icons.insert(mimeType, icon);
    return icon;
}

// Replaces the type with one found by looking at the file itself, at most once per entry. The row
// must be valid; the callers see to that. It is const because data() needs it while painting.
void FolderModel::sniff(int row) const
{
    FolderEntry &entry = m_entries[size_t(row)];
    if (entry.typeFromName)
        return;
    // Set whatever the lookup yields, so that a file of unknown type is not opened again at each
    // repaint.
    entry.typeFromName = true;
    entry.item.setMimeType(QMimeDatabase().mimeTypeForFile(entry.item.localPath()).name());
}

// A row out of range gives a null item. A valid one is sniffed first, so the call may read from
// the file.
FileItem FolderModel::item(int row) const
{
    if (row < 0 || row >= int(m_entries.size()))
        return FileItem();
    sniff(row);
    return m_entries[size_t(row)].item;
}

// Goes through item(), so entries whose type is still open are looked at one after the other,
// which takes time in a large folder.
FileItemList FolderModel::items() const
{
    FileItemList list;
    list.reserve(qsizetype(m_entries.size()));
    for (int row = 0; row < int(m_entries.size()); ++row)
        list.append(item(row));
    return list;
}

int FolderModel::rowCount(const QModelIndex &parent) const
{
    // The entries have no children; a valid parent therefore has no rows.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int FolderModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Exact up to 1023, as in 0 bytes, 1 byte and 1023 bytes; from 1024 on the locale rounds to a
// larger unit.
QString FolderModel::sizeText(qint64 size)
{
    if (size == 1)
        return LocalizedString::translate("lintra6", "1 byte");
    if (size >= 0 && size < 1024)
        return LocalizedString("lintra6", "%1 bytes").subs(qlonglong(size)).toString();
    return QLocale().formattedDataSize(size);
}

QVariant FolderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_entries.size()))
        return QVariant();
    if (role == FileItemRole)
        return QVariant::fromValue(item(index.row()));
    // Taken directly and not through item(), so that names, sizes and dates are shown without
    // looking into the file.
    const FileItem &item = m_entries[size_t(index.row())].item;
    switch (index.column()) {
    case NameColumn:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return item.name();
        if (role == Qt::DecorationRole)
            return iconFor(index.row());
        if (role == Qt::ToolTipRole) {
            if (item.isLocalFile())
                return item.localPath();
            // The server's title of the entry is shown, never used as its name.
            const QString address = item.url().toDisplayString(QUrl::RemoveUserInfo);
            return item.displayName().isEmpty() || item.displayName() == item.name()
                ? address : item.displayName() + QLatin1Char('\n') + address;
        }
        break;
    case SizeColumn:
        if (role == Qt::DisplayRole)
            return item.isDir() ? QString() : sizeText(item.size());
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case TypeColumn:
        if (role == Qt::DisplayRole) {
            // Only the rows shown get their content looked at.
            sniff(index.row());
            // Read again after sniff(), which may have changed the type. A type the database does
            // not know is shown by its bare name.
            const QMimeType type = QMimeDatabase().mimeTypeForName(m_entries[size_t(index.row())].item.mimeType());
            return type.isValid() ? type.comment() : m_entries[size_t(index.row())].item.mimeType();
        }
        break;
    case ModifiedColumn:
        if (role == Qt::DisplayRole)
            return QLocale().toString(item.modificationTime().toLocalTime(), QLocale::ShortFormat);
        break;
    default:
        break;
    }
    return QVariant();
}

// Only horizontal display text is supplied; other requests get an invalid QVariant, which leaves
// the choice to the view.
QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn:
        return LocalizedString::translate("lintra6", "Name");
    case SizeColumn:
        return LocalizedString::translate("lintra6", "Size");
    case TypeColumn:
        return LocalizedString::translate("lintra6", "Type");
    case ModifiedColumn:
        return LocalizedString::translate("lintra6", "Modified");
    default:
        return QVariant();
    }
}
