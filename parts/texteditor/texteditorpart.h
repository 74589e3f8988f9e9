#ifndef TEXTEDITORPART_H
#define TEXTEDITORPART_H

#include "textfileformat.h"

#include <Lintra/readwritepart.h>

#include <QtCore/QVariantList>

class QAction;
class QLabel;
class ScrollRestorer;
class TextEditorNavigation;
class TextEditorView;
class TextLineEnds;

namespace Lintra {
class StatusBarExtension;
}

// A plain-text editor. Saves are atomic: the new text goes to a temporary
// file beside the document, which replaces the document only once it is
// complete, so a failed save leaves the old file as it was. A save writes the
// file in the encoding and with the line ends it had, so that only what the
// user changed differs.
//
// While a document loads, and after its load failed, there is nothing to
// edit or save: the part is read-only until a document is shown.
class TextEditorPart : public Lintra::ReadWritePart
{
    Q_OBJECT

public:
    TextEditorPart(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                   const QVariantList &args = {});
    ~TextEditorPart() override;

    // Once the document is closed, nothing of it is left to save.
    bool closeUrl() override;
    bool closeUrl(bool askUser) override;
    bool openUrl(const QUrl &url) override;

    void setReadWrite(bool readWrite) override;
    void setModified(bool modified) override;
    using Lintra::ReadWritePart::setModified;

Q_SIGNALS:
    // The document became modified or unmodified (an edit, an undo back to
    // the saved text, a save, a reload), for the host's modified markers.
    void modifiedChanged(bool modified);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool openFile() override;
    bool saveToLocalFile() override;

    bool handleOpenStream(const QString &mimeType) override;
    bool handleWriteStream(const QByteArray &data) override;
    bool handleCloseStream() override;

private:
    void setupActions();
    void applyReadWrite();
    bool confirmEncoding(const QString &text, TextFileFormat *format);
    void showText(const QByteArray &data);
    bool closed(bool ok);
    void updateEditActions();
    void updateCursorPosition();
    void setFontSize(int pointSize);
    bool fail(const QString &message);
    // After a load: the cursor kept by a reload, and the arguments' offsets.
    void restoreView();

    TextEditorView *m_editor = nullptr;
    QLabel *m_position = nullptr;
    QLabel *m_readOnlyMarker = nullptr;
    TextEditorNavigation *m_navigation = nullptr;
    TextLineEnds *m_lineEnds = nullptr;
    ScrollRestorer *m_restorer = nullptr;
    Lintra::StatusBarExtension *m_statusBar = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QAction *m_wordWrap = nullptr;
    int m_defaultFontSize = 10;

    TextFileFormat m_format;
    QByteArray m_stream;
    bool m_streaming = false;
    bool m_showingText = false;
    bool m_opening = false;
    // Where the cursor was before a reload of the same document; -1 otherwise.
    int m_reloadCursor = -1;
    // What the caller asked for; the part is read-only while nothing is loaded.
    bool m_readWriteWanted = true;

    // The document revision that the last save wrote, while that save may
    // still end later (an upload): edits made meanwhile keep it modified.
    int m_savedRevision = -1;
    bool m_saveRunning = false;
};

#endif
