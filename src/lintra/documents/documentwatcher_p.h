#ifndef LINTRA_DOCUMENTWATCHER_P_H
#define LINTRA_DOCUMENTWATCHER_P_H

#include <LintraHost/filestamp.h>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>


namespace Lintra {

class ReadOnlyPart;

// Watches the local file of a part's document for changes that others make:
// rewritten, replaced by a rename, or deleted. The file as the part last
// loaded or saved it is the document's own version; anything else found on
// disk is announced once through the part's signals and, unless the part's
// reaction is disabled, handled (reload, or a question to the user).
class DocumentWatcher : public QObject
{
public:
    ~DocumentWatcher() override;
    enum Change { Unchanged, Changed, Deleted };

    // The part's watcher in slot, made as a child of the part on first use.
    static DocumentWatcher *of(ReadOnlyPart *part, DocumentWatcher *&slot);
    // After a successful save: follows the document to its (new) local file,
    // which is now its own version, or stops for a remote one.
    // written is the version the save left, from the file it wrote; when
    // missing, the file as it is now.
    static void documentSaved(ReadOnlyPart *part, DocumentWatcher *&slot, const QUrl &url,
                              const FileStamp &written = FileStamp());

    // Watches path from now on; the file as it is now (or version, when
    // given) is the document's version.
    void watch(const QString &path, const FileStamp &version = FileStamp());
    // The file watched, empty when none.
    QString path() const { return m_path; }
    // Watches path from now on, with version (as it was before a crash) as
    // the document's version: a change made since is asked about at the
    // next save. Its device is taken from the file now, since device numbers
    // may differ after a restart.
    void watchSince(const QString &path, FileStamp version);
    // The version of the file a save may replace without a question.
    FileStamp version() const { return m_known; }
    void stop();
    // Takes the file as it is now as the document's version.
    void acceptCurrent();
    Change change() const;

    // Before a save onto path: when the watched file changed since it was
    // loaded or last saved, asks whether to overwrite it. True when the save
    // may go ahead.
    bool confirmOverwrite(const QString &path);

private:
    explicit DocumentWatcher(ReadOnlyPart *part);
    void scheduleCheck();
    void rearm();
    void check();
    // Reacts to the change on disk once the user pauses typing.
    void reactWhenQuiet();
    void react(Change change);
    void reload();
    QString documentName() const;

    ReadOnlyPart *m_part;
    QTimer m_delay;
    QTimer m_quiet;
    QString m_path;
    QString m_folder;
    // m_path and m_folder are counted as used in the shared watcher.
    bool m_using = false;
    FileStamp m_known;
    // The last outside version announced, so that it is announced only once.
    FileStamp m_reported;
    // A question is being shown: checks wait until it is answered.
    bool m_asking = false;
};

} // namespace Lintra

#endif
