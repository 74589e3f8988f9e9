#ifndef FOLDERPASTE_H
#define FOLDERPASTE_H

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

class QMimeData;
class QWidget;

namespace Fetch {
class Job;
}

// Files on the clipboard as desktop file managers put them there: a list of
// URLs (text/uri-list), their paths as text, and "copy" or "cut" before the
// URLs in x-special/gnome-copied-files.
namespace FolderClipboard {

QMimeData *mimeData(const QList<QUrl> &urls, bool cut);

struct Content
{
    QList<QUrl> urls;
    bool cut = false;
};
// What the clipboard's data offers to paste; no URLs when it holds no files.
Content content(const QMimeData *data);

} // namespace FolderClipboard

// Copies (or moves) files and folders into a local folder with transfer jobs,
// one after the other, with their progress in the window. An entry of that
// name there already is replaced only when the user says so; a copy into the
// folder it comes from gets a free name instead. Deletes itself when done.
class FolderPaste : public QObject
{
    Q_OBJECT

public:
    FolderPaste(const QList<QUrl> &sources, const QString &folder, bool move, QWidget *dialogParent);

    void start();

Q_SIGNALS:
    // Everything was done or given up; one line for each entry that failed.
    void finished(const QStringList &errors);

private:
    struct Step
    {
        QUrl source;
        QString target;
        // Asked about already (part of a folder being copied, or replaced).
        bool decided = false;
    };

    void next();
    // The answer about an entry that is there already: true to go on with it.
    bool confirmReplace(Step &step);
    void expandFolder(const Step &step);
    void jobDone(Fetch::Job *job, const Step &step);

    QList<Step> m_steps;
    QString m_folder;
    bool m_move;
    QPointer<QWidget> m_dialogParent;
    QStringList m_errors;
    bool m_cancelled = false;
};

#endif
