#ifndef LINTRA_RECOVERYSTORE_P_H
#define LINTRA_RECOVERYSTORE_P_H

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

namespace Lintra {

class ReadWritePart;
class ReadWritePartPrivate;

// Keeps a copy of a modified document in the user's recovery folder
// ($XDG_STATE_HOME/lintra/recovery), so that a crash loses at most a few
// seconds of work. The copy is written by the part's own saveToLocalFile()
// a few seconds after the first edit since the last copy (group "Recovery",
// key "SaveDelay" of "lintrarc", in seconds, default 5; 0 switches it off).
// Beside each copy "<id>.data" lies "<id>.json" with the document's URL, for
// a remote one the server's version it is based on ("etag", else
// "lastModified"), the part's plugin id, the time of the copy and the
// writing process (its id and start time, so that a later process with the
// same id is no owner). Both are removed when the document is saved,
// discarded or closed, and when the part goes away; only a process that dies
// leaves them behind.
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

    ~RecoveryStore() override;

    // The document has been edited: a copy follows after the delay.
    void documentEdited();
    // The document's edits are saved or gone: the copy is removed.
    void discard();
    // Writes the copy now; false when the part could not.
    bool write();

    bool isWriting() const { return m_writing; }
    QString copyPath() const;
    QString recordPath() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RecoveryStore(ReadWritePart *part, ReadWritePartPrivate *d);
    void arm();
    bool writeRecord() const;

    ReadWritePart *m_part;
    ReadWritePartPrivate *m_d;
    QTimer m_timer;
    QString m_id;
    bool m_filtering = false;
    bool m_written = false;
    bool m_writing = false;
};

} // namespace Lintra

#endif
