#ifndef LINTRA_RECOVERYSTORE_P_H
#define LINTRA_RECOVERYSTORE_P_H

#include <QtCore/QFutureWatcher>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <memory>

namespace Lintra {

class ReadWritePart;
class ReadWritePartPrivate;
struct RecoveryFiles;

// Keeps a copy of a modified document in the user's recovery folder
// ($XDG_STATE_HOME/lintra/recovery), so that a crash loses at most a few
// seconds of work. The copy is written by the part's own saveToLocalFile()
// a few seconds after the first edit since the last copy (group "Recovery",
// key "SaveDelay" of "lintrarc", in seconds, default 5; 0 switches it off),
// and again after each edit the part reports (ReadWritePart::reportEdit());
// a part that reports only its first edit gets a new copy after each delay
// while the document stays modified.
// Beside each copy "<id>.data" lies "<id>.json" with the document's URL, the
// version it is based on (for a local file "size", "modifiedNs" and "inode",
// for a remote one the server's "etag", else "lastModified"), the part's
// plugin id, the time of the copy and the writing process (its id and start
// time, so that a later process with the same id is no owner; the id holds
// them too). Both are removed when the document is saved, discarded or
// closed, and when the part goes away; only a process that dies leaves them
// behind, with perhaps the "<id>.data.new" and "<id>.json.new" of a copy
// it was writing.
//
// A part that hands snapshots over (ReadWritePart::setRecoverySnapshot())
// has its copies written in a worker thread, one write at a time for the
// whole process; the application waits for a running write when it exits.
class RecoveryStore : public QObject
{
public:
    // The part's store in slot, made as a child of the part on first use.
    static RecoveryStore *of(ReadWritePart *part, ReadWritePartPrivate *d, RecoveryStore *&slot);
    static QString folder();
    // The delay from the user's settings, in milliseconds; 0 when switched off.
    static int delay();
    // When process pid started, in clock ticks since boot, or 0 when it does
    // not run: with the id it tells the writer of a copy from a later process
    // given the same id.
    static qint64 processStartTicks(qint64 pid);
    // The writing process as a store's file names tell it ("<pid>-<start>-<uuid>"):
    // false for the bare ids of older stores, whose record alone tells it.
    static bool writerOfId(const QString &id, qint64 *pid, qint64 *start);

    ~RecoveryStore() override;

    // The document has been edited: a copy follows after the delay.
    void documentEdited();
    // The document's edits are saved or gone: the copy is removed.
    void discard();
    // Writes the copy now, and waits for it; false when the part could not.
    bool write();
    // The edits are about to be dropped (a reload): their copy is written
    // now and stays, apart from later copies, until dropKept().
    void keepUntilSaved();
    // The document was saved, or the part goes away: kept copies are removed.
    void dropKept();

    // True while saveToLocalFile() writes a copy.
    bool isWriting() const { return m_writing; }
    QString copyPath() const;
    QString recordPath() const;

private:
    RecoveryStore(ReadWritePart *part, ReadWritePartPrivate *d);
    // A store's file name: the writing process and a random part.
    static QString newId();
    void arm();
    // Keeps copies coming for a part that does not report every edit.
    void followUnreportedEdits();
    // The delay is over: the copy is written, in the worker when it can be.
    void copyDue();
    void writeFinished();
    // Removes the copy and its record, and drops any write begun before.
    void removeCopy();
    // How many discards there were; a write begun now belongs to the last one.
    quint64 discards() const;
    bool writeThroughPart();
    QByteArray record() const;

    ReadWritePart *m_part;
    ReadWritePartPrivate *m_d;
    QTimer m_timer;
    QString m_id;
    // Kept copies, each the folder and id without the suffix.
    QStringList m_kept;
    // What this store's writes share with the worker.
    std::shared_ptr<RecoveryFiles> m_files;
    // The write running in the worker.
    QFutureWatcher<bool> m_running;
    // A copy fell due while the last one was still being written.
    bool m_again = false;
    bool m_writing = false;
};

} // namespace Lintra

#endif
