#ifndef LINTRATEST_PARTTESTER_H
#define LINTRATEST_PARTTESTER_H

#include <LintraTest/checkresult.h>
#include <LintraTest/lintratest_export.h>
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <memory>

namespace LintraTest {

class PartTesterPrivate;

/**
 * @brief Checks that an installed part keeps the contracts shells rely on.
 *
 * The tester loads a part plugin through the public API only, as a shell
 * would, and runs each check on a fresh instance of the part inside a
 * Lintra::MainWindow with a Lintra::PartManager:
 *
 * - the plugin loads and creates a part with a widget;
 * - its metadata has a name and MIME types that include each sample
 *   document's, and declares no capability the part lacks;
 * - every action the part's XML GUI file names exists;
 * - merging the part's GUI puts its actions into the window, and taking it
 *   out leaves the menus and tool bars exactly as they were;
 * - a click into the part's widget, and keyboard focus moving into it,
 *   make it the active part;
 * - a missing file is reported as a failure;
 * - each sample document opens from a local file and over HTTP;
 * - the navigation extension's saved state, when the part has one, opens
 *   the same document again;
 * - for read-write parts: the close question on a modified document (Cancel
 *   keeps it open, Discard writes nothing), save and save-as to local and
 *   remote URLs leaving an unedited document's bytes alone, a failed upload
 *   keeping the document modified;
 * - nothing is left in the temporary folder.
 *
 * Remote documents are served by a private nginx on 127.0.0.1 (see
 * nginxfixture.h). A QApplication must exist; the offscreen platform is
 * enough. Each check runs its own event loops and returns when it is done.
 *
 *     LintraTest::PartTester tester(QStringLiteral("hexviewer"));
 *     tester.setDocuments({QStringLiteral("sample.bin")});
 *     for (const LintraTest::CheckResult &result : tester.runAll())
 *         ...
 */
class LINTRATEST_EXPORT PartTester : public QObject
{
    Q_OBJECT

public:
    /**
     * Prepares the checks of the part with that plugin id (looked up in the
     * plugin namespace "zel6/parts") or in that plugin file (a path to a
     * ".so"). isValid() tells whether it was found.
     */
    explicit PartTester(const QString &pluginIdOrFile, QObject *parent = nullptr);
    /// Stops the nginx server and removes the tester's working folder.
    ~PartTester() override;

    /// True when the plugin was found.
    bool isValid() const;
    /// Why the plugin was not found; empty when it was.
    QString errorString() const;
    /// The plugin's metadata (invalid when the plugin was not found).
    PluginMetaData metaData() const;

    /// The sample documents (local paths) that the document checks open.
    void setDocuments(const QStringList &paths);
    /// The sample documents, as absolute paths.
    QStringList documents() const;

    /// How long one load, save or activation may take, in milliseconds (default 15000).
    void setTimeout(int msecs);
    /// How long one load, save or activation may take, in milliseconds.
    int timeout() const;

    /// Whether the checks over HTTP run (default true); when false they are skipped.
    void setRemoteEnabled(bool enabled);
    /// Whether the checks over HTTP run.
    bool isRemoteEnabled() const;

    /**
     * Runs every check, emitting checkFinished() after each, and returns the
     * results in order. After a failed checkLoad() the other checks are
     * skipped; checkTemporaryFiles() comes last.
     */
    QList<CheckResult> runAll();

    /// The plugin loads and its factory creates a Lintra::Part with a widget.
    CheckResult checkLoad();
    /**
     * The metadata names the part and its MIME types, which include the type of
     * each sample document, and it declares "ReadWrite" only for a
     * Lintra::ReadWritePart. Run after checkLoad().
     */
    CheckResult checkMetaData();
    /// Every \<Action\> that the part's XML GUI description names is in its action collection.
    CheckResult checkXmlGuiActions();
    /**
     * The part's menu and tool bar actions appear in the window when its GUI
     * is merged, and the window's menus and tool bars are exactly as before
     * when it is taken out again, also after a second merge.
     */
    CheckResult checkGuiMerge();
    /// A left click into the part's widget makes it the active part.
    CheckResult checkActivationByClick();
    /// Keyboard focus moving into the part's widget makes it the active part.
    CheckResult checkActivationByFocus();
    /// Opening a file that does not exist fails and never reports completed().
    CheckResult checkOpenMissing();
    /// The document opens from its local file: completed(), and url() is the file's URL.
    CheckResult checkOpenLocal(const QString &document);
    /// The document opens over HTTP: started() with the download job, then completed().
    CheckResult checkOpenRemote(const QString &document);
    /// The navigation extension's saveState() record, restored into a new instance, opens the same document.
    CheckResult checkNavigationState(const QString &document);
    /**
     * Closing the modified document asks the user; Cancel keeps it open and
     * modified, Discard closes it without writing the file.
     */
    CheckResult checkCloseQuestion(const QString &document);
    /// save() of the unedited, modified-marked document completes and leaves its bytes unchanged.
    CheckResult checkSaveLocal(const QString &document);
    /// saveAs() to a new local file writes the same bytes and makes that file the part's URL.
    CheckResult checkSaveAsLocal(const QString &document);
    /// save() of a document opened over WebDAV uploads it to its URL.
    CheckResult checkSaveRemote(const QString &document);
    /// saveAs() to a new WebDAV URL uploads it there and makes that the part's URL.
    CheckResult checkSaveAsRemote(const QString &document);
    /// An upload the server refuses reports failure and keeps the document modified.
    CheckResult checkFailedUpload(const QString &document);
    /// Nothing that the parts created is left in the temporary folder since the tester was made.
    CheckResult checkTemporaryFiles();

Q_SIGNALS:
    /// Emitted by runAll() after each check.
    void checkFinished(const LintraTest::CheckResult &result);

private:
    Q_DISABLE_COPY(PartTester)
    std::unique_ptr<PartTesterPrivate> const d;
};

} // namespace LintraTest

#endif
