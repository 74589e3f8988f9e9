#ifndef MIMETYPEPROBE_H
#define MIMETYPEPROBE_H

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

class QTemporaryFile;

namespace Fetch {
class Job;
}

// Finds the type of a remote document whose name does not tell it: starts
// the download and stops it as soon as the server has named the type. A
// WebDAV server is asked first, which tells folders and their types apart.
class MimeTypeProbe : public QObject
{
    Q_OBJECT

public:
    MimeTypeProbe(const QUrl &url, QWidget *window, QObject *parent = nullptr);
    ~MimeTypeProbe() override;

    QUrl url() const;
    void cancel();

Q_SIGNALS:
    // mimeType is empty when it could not be found; errorText then says why.
    void finished(MimeTypeProbe *probe, const QString &mimeType, const QString &errorText);

private:
    void download();
    void done(const QString &mimeType, const QString &errorText);

    QUrl m_url;
    QPointer<QWidget> m_window;
    QPointer<Fetch::Job> m_job;
    QTemporaryFile *m_target;
    bool m_done = false;
};

#endif
