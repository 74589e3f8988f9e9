#ifndef LINTRA_READWRITEPART_P_H
#define LINTRA_READWRITEPART_P_H

#include "readonlypart_p.h"
#include "readwritepart.h"

class QEventLoop;

namespace Lintra {

class RecoveryStore;

class ReadWritePartPrivate : public ReadOnlyPartPrivate
{
public:
    explicit ReadWritePartPrivate(const PluginMetaData &data);
    ~ReadWritePartPrivate() override;

    void prepareSaving();
    void slotUploadFinished(Fetch::Job *job);
    // Puts the URL and the local file of before the save-as back and removes
    // the temporary file the save-as made; announce emits urlChanged().
    void restoreBeforeSaveAs(bool announce);
    // The save-as is over: forgets what it kept, and after a success removes
    // the temporary file that the document used before.
    void endSaveAs(bool succeeded);
    void wakeWaiter();
    void documentClosed() override;

    bool modified = false;
    bool readWrite = true;
    // The loop that waitSaveComplete() runs, while it runs. It lives on that
    // call's stack, so that the part may be destroyed while it waits.
    QEventLoop *saveEventLoop = nullptr;
    // localFileIsTemporary as it was when the save-as began.
    bool localFileIsTemporaryBeforeSaveAs = false;
    // The crash-recovery copy of the modified document; a child of the part.
    RecoveryStore *recovery = nullptr;

    ReadWritePart *q_func() { return static_cast<ReadWritePart *>(owner); }
    const ReadWritePart *q_func() const { return static_cast<const ReadWritePart *>(owner); }
};

} // namespace Lintra

#endif
