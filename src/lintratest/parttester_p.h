#ifndef LINTRATEST_PARTTESTER_P_H
#define LINTRATEST_PARTTESTER_P_H

#include "checkresult.h"

#include <Lintra/documentuidelegate.h>
#include <Lintra/mainwindow.h>
#include <Lintra/part.h>
#include <Lintra/partmanager.h>
#include <Lintra/readwritepart.h>
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

class NginxFixture;

namespace LintraTest {

// Drops the platform's size-hint warning from the log while a tester lives,
// passing every other message on to the handler installed before.
struct SizeHintsWarningFilter {
    SizeHintsWarningFilter();
    ~SizeHintsWarningFilter();
    SizeHintsWarningFilter(const SizeHintsWarningFilter &) = delete;
    SizeHintsWarningFilter &operator=(const SizeHintsWarningFilter &) = delete;
};

// The shell the checks run in: a main window whose GUI merging the tester
// drives itself.
class KitWindow : public Lintra::MainWindow
{
public:
    KitWindow();
    void merge(Lintra::Part *part) { createGUI(part); }
};

// A fresh window with the part under test and a second, plain part beside it
// that activation can move away to.
struct Scene {
    ~Scene();
    std::unique_ptr<KitWindow> window;
    Lintra::PartManager *manager = nullptr;
    QPointer<Lintra::Part> other;
    QPointer<Lintra::Part> part;
    QString error;

    Lintra::ReadOnlyPart *readOnly() const { return qobject_cast<Lintra::ReadOnlyPart *>(part.data()); }
    Lintra::ReadWritePart *readWrite() const { return qobject_cast<Lintra::ReadWritePart *>(part.data()); }
};

// What a part reported while it loaded or saved a document.
struct Outcome {
    bool started = false;
    bool jobGiven = false;
    int completed = 0;
    int canceled = 0;
    QString error;
    bool finished() const { return completed > 0 || canceled > 0; }
};

// Answers a part's questions about its document the harmless way (keep the
// edits, overwrite nothing, no new name) and notes each as unexpected: no
// check of the kit makes a part ask one.
class KitUiDelegate : public Lintra::DocumentUiDelegate
{
public:
    explicit KitUiDelegate(QStringList *asked)
        : m_asked(asked)
    {
    }
    OutsideChange askOutsideChange(Lintra::ReadOnlyPart *, const QString &name) override
    {
        note(QStringLiteral("File Changed on Disk: ") + name);
        return OutsideChange::KeepMine;
    }
    Deletion askDeletion(Lintra::ReadOnlyPart *, const QString &name) override
    {
        note(QStringLiteral("File Deleted on Disk: ") + name);
        return Deletion::Undecided;
    }
    bool askOverwrite(Lintra::ReadOnlyPart *, const QString &name, bool deleted) override
    {
        note((deleted ? QStringLiteral("Save deleted file: ") : QStringLiteral("Overwrite changed file: ")) + name);
        return false;
    }
    Conflict askSaveConflict(Lintra::ReadOnlyPart *, const QUrl &url, bool) override
    {
        note(QStringLiteral("Save Conflict: ") + url.toDisplayString(QUrl::RemoveUserInfo));
        return Conflict::Cancel;
    }
    bool askEncodingLoss(Lintra::ReadOnlyPart *, const QString &text, const QString &) override
    {
        note(QStringLiteral("Save Document: ") + text);
        return false;
    }
    QUrl askSaveAsTarget(Lintra::ReadOnlyPart *) override
    {
        note(QStringLiteral("Save As"));
        return QUrl();
    }

private:
    void note(const QString &question) { m_asked->append(QLatin1Char('"') + question + QLatin1Char('"')); }
    QStringList *m_asked;
};

class PartTesterPrivate
{
public:
    enum PartKind { Unknown, NotCreatable, PlainPart, ReadOnly, ReadWrite };

    // First, so that it outlives every window of the checks.
    SizeHintsWarningFilter sizeHintsWarningFilter;

    // activate false leaves the part inactive, its GUI not merged.
    std::unique_ptr<Scene> makeScene(bool activate = true);
    std::shared_ptr<Outcome> watch(Lintra::ReadOnlyPart *part);
    bool waitFor(const std::function<bool()> &condition);
    // Opens url and waits for its outcome; an empty string on success, else what went wrong.
    QString open(Scene *scene, const QUrl &url, const QString &what);
    // A copy of document in the working folder, with its suffix kept.
    QString workCopy(const QString &document, const QString &tag);
    QString remotePath(const QString &document, const QString &tag);
    // Starts nginx on first use; an empty string or why it could not.
    QString ensureServer();
    // Runs action while handler answers the modal dialogs that come up.
    void withDialogs(const std::function<void(QWidget *)> &handler, const std::function<void()> &action);
    QString unexpectedDialogNote();
    // A result with a name when the check does not apply (skipped) or its
    // server cannot start (failed); an unnamed one otherwise.
    CheckResult precondition(const QString &name, bool needsReadWrite, bool needsRemote);
    // A fresh scene with url opened; error says what went wrong, else is empty.
    std::unique_ptr<Scene> openScene(const QUrl &url, const QString &what, QString *error);
    static QString fileName(const QString &path);

    PluginMetaData metaData;
    QString error;
    QStringList documents;
    int timeout = 15000;
    bool remoteEnabled = true;
    PartKind kind = Unknown;

    std::unique_ptr<QTemporaryDir> workDir;
    QStringList tempBefore;
    QSet<QString> ownFiles;
    int counter = 0;

    std::unique_ptr<NginxFixture> nginx;
    QString serverDir;
    QString serverError;

    QTimer dialogTimer;
    std::function<void(QWidget *)> dialogHandler;
    QStringList unexpectedDialogs;
    std::unique_ptr<KitUiDelegate> delegate = std::make_unique<KitUiDelegate>(&unexpectedDialogs);
};

} // namespace LintraTest

#endif
