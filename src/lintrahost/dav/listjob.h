#ifndef LINTRAHOST_LISTJOB_H
#define LINTRAHOST_LISTJOB_H

#include <LintraHost/fileitemlist.h>
#include <LintraHost/job.h>

#include <QtCore/QUrl>

namespace Fetch {

class ListJobPrivate;

// Lists a folder on a WebDAV server (PROPFIND, Depth 1). Entries arrive
// through entries() while the answer is still coming, in the server's order;
// the folder itself is not among them (folderItem()). A server that cannot
// list folders (no PROPFIND) ends with ErrorUnsupportedAction.
class LINTRAHOST_EXPORT ListJob : public Job
{
    Q_OBJECT
public:
    ~ListJob() override;

    // The folder being listed.
    QUrl url() const;
    // The folder as the server describes it (after davStat(), the resource
    // itself, folder or file); null until its entry came.
    FileItem folderItem() const;
    // Entries handed out so far.
    qint64 entryCount() const;

Q_SIGNALS:
    // More entries of the folder.
    void entries(Fetch::ListJob *job, const FileItemList &items);

protected:
    void start() override;
    bool doKill() override;

private:
    ListJob(const QUrl &url, int depth, JobFlags flags);
    friend LINTRAHOST_EXPORT ListJob *listFolder(const QUrl &, JobFlags);
    friend LINTRAHOST_EXPORT ListJob *davStat(const QUrl &, JobFlags);
    Q_DECLARE_PRIVATE(ListJob)
};

// Lists the folder at url (http, https, webdav, webdavs).
LINTRAHOST_EXPORT ListJob *listFolder(const QUrl &url, JobFlags flags = DefaultFlags);
// What the server says of url alone (PROPFIND, Depth 0): folderItem() tells
// whether it is a folder. Emits no entries().
LINTRAHOST_EXPORT ListJob *davStat(const QUrl &url, JobFlags flags = HideProgressInfo);

} // namespace Fetch

#endif
