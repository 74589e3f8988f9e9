#include "texteditorpart.h"
#include "documentprinter.h"
#include "scrollrestorer.h"
#include "themeicon.h"
#include "texteditorfind.h"
#include "texteditornavigation.h"
#include "texteditorview.h"
#include "textlineends.h"

#include <Lintra/documentuidelegate.h>
#include <Lintra/statusbarextension.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/filereader.h>
#include <LintraHost/guiitem.h>
#include <LintraHost/job.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/messagebox.h>
#include <LintraHost/standardguiitem.h>
#include <LintraHost/pluginfactory.h>
#include <LintraHost/safesavefile.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QIODevice>
#include <QtCore/QMimeDatabase>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QAction>
#include <QtGui/QFontDatabase>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextBlock>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const int minimumFontSize = 4;
const int maximumFontSize = 72;

// How the user last set up the view, for every editor after it.
ConfigGroup viewSettings()
{
    return ConfigGroup(SharedConfig::openConfig(QStringLiteral("lintratexteditorrc")), QStringLiteral("View"));
}

// A file that nobody may write counts as read-only even for a user (root)
// whom the system would let replace it.
bool isReadOnlyFile(const QString &path)
{
    // The mode bits from one stat and the user's right from one access():
    // QFileInfo::permissions() would ask access() for every right of the user.
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // A file that cannot be examined, such as one not created yet, does not count as read-only, so
    // a save may go on and try to write it.
    if (::stat(name.constData(), &st) != 0)
        return false;
    // With mode 0444, access() may still succeed for root, but none of the three write bits is
    // set, so the file counts as read-only.
    return ::access(name.constData(), W_OK) != 0 || !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
}

// A recovery copy is written unasked: as UTF-8 when the document's own
// encoding would lose some of the text.
QByteArray recoveryCopy(TextFileFormat format, const QString &text)
{
    // The format is passed by value, so the switch to UTF-8 holds for this copy only and the
    // document keeps its own encoding.
    if (format.lossy || !format.canEncode(text)) {
        format.encoding = TextFileFormat::Utf8;
        format.lossy = false;
    }
    return format.encode(text);
}

} // namespace

TextEditorPart::TextEditorPart(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                               const QVariantList &args)
    : Lintra::ReadWritePart(parent, metaData)
{
    Q_UNUSED(args)

    m_editor = new TextEditorView(parentWidget);
    m_editor->setObjectName(QStringLiteral("textEditor"));
    // What a screen reader says the view is.
    m_editor->setAccessibleName(LocalizedString::translate("lintra6", "Text Editor"));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font.pointSize() > 0)
        m_defaultFontSize = font.pointSize();
    font.setPointSize(qBound(minimumFontSize, viewSettings().readEntry(QStringLiteral("Font Size"), m_defaultFontSize),
                             maximumFontSize));
    m_editor->setFont(font);
    m_editor->setFocusPolicy(Qt::StrongFocus);
    m_editor->installEventFilter(this);
    setWidget(m_editor);
    m_lineEnds = new TextLineEnds(m_editor);
    m_restorer = new ScrollRestorer(m_editor);
    m_readWriteWanted = isReadWrite();

    m_navigation = new TextEditorNavigation(this, m_editor);

    m_position = new QLabel;
    m_position->setObjectName(QStringLiteral("cursorPosition"));
    m_statusBar = new Lintra::StatusBarExtension(this);
    m_statusBar->addStatusBarItem(m_position, 0, true);
    // Empty unless the file on disk may not be written.
    m_readOnlyMarker = new QLabel;
    m_readOnlyMarker->setObjectName(QStringLiteral("readOnlyMarker"));
    m_statusBar->addStatusBarItem(m_readOnlyMarker, 0, true);

    setupActions();
    setXMLFile(QStringLiteral(":/lintra/parts/texteditor/texteditorui.rc"));

    // Recovery copies take a copy of the text here; turning it into the
    // file's bytes and writing them happens in a worker thread, so that
    // typing goes on.
    setRecoverySnapshot([this]() -> RecoveryWriter {
        if (loadState() == LoadState::Loading || loadState() == LoadState::Failed)
            return {};
        return [text = m_lineEnds->snapshot(), format = m_format](QIODevice *device) {
            const QByteArray data = recoveryCopy(format, text.text());
            return device->write(data) == data.size();
        };
    });

    QTextDocument *document = m_editor->document();
    connect(document, &QTextDocument::modificationChanged, this, [this](bool changed) {
        if (!m_showingText)
            setModified(changed);
    });
    // Every later edit (typing, paste, undo, replace) is told as well: the
    // recovery copy and a running upload's outcome follow it.
    connect(document, &QTextDocument::contentsChange, this, [this] {
        if (!m_showingText && isReadWrite())
            reportEdit();
    });
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, &TextEditorPart::updateCursorPosition);
    // Once the cursor moves (typing, a search), the view follows it rather
    // than the offsets a reload brought back.
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, m_restorer, &ScrollRestorer::cancel);
    connect(m_editor, &QPlainTextEdit::selectionChanged, m_navigation, &TextEditorNavigation::updateActions);
    // Nothing is editable before the document is there.
    connect(this, &ReadOnlyPart::loadStateChanged, this, &TextEditorPart::applyReadWrite);
    connect(this, &ReadOnlyPart::completed, this, [this] { m_saveRunning = false; });
    connect(this, &ReadOnlyPart::canceled, this, [this] { m_saveRunning = false; });
    updateCursorPosition();
}

TextEditorPart::~TextEditorPart() = default;

void TextEditorPart::setupActions()
{
    ActionCollection *actions = actionCollection();
    QTextDocument *document = m_editor->document();

    m_undo = actions->addAction(QStringLiteral("edit_undo"),
                                new QAction(LocalizedString::translate("lintra6", "&Undo"), this));
    m_undo->setIcon(themeIcon(QStringLiteral("edit-undo")));
    m_undo->setShortcut(QKeySequence::Undo);
    m_undo->setEnabled(false);
    connect(m_undo, &QAction::triggered, m_editor, &QPlainTextEdit::undo);
    connect(document, &QTextDocument::undoAvailable, this, &TextEditorPart::updateEditActions);

    m_redo = actions->addAction(QStringLiteral("edit_redo"),
                                new QAction(LocalizedString::translate("lintra6", "Re&do"), this));
    m_redo->setIcon(themeIcon(QStringLiteral("edit-redo")));
    m_redo->setShortcut(QKeySequence::Redo);
    m_redo->setEnabled(false);
    connect(m_redo, &QAction::triggered, m_editor, &QPlainTextEdit::redo);
    connect(document, &QTextDocument::redoAvailable, this, &TextEditorPart::updateEditActions);

    QAction *selectAll = actions->addAction(QStringLiteral("edit_select_all"),
                                            new QAction(LocalizedString::translate("lintra6", "Select &All"), this));
    selectAll->setShortcut(QKeySequence::SelectAll);
    connect(selectAll, &QAction::triggered, m_editor, &QPlainTextEdit::selectAll);

    new TextEditorFind(this, m_editor, actions);
    new DocumentPrinter(this, m_editor, [this](QPagedPaintDevice *device) { m_editor->print(device); });

    m_wordWrap = actions->addAction(QStringLiteral("view_word_wrap"),
                                    new QAction(LocalizedString::translate("lintra6", "&Word Wrap"), this));
    m_wordWrap->setCheckable(true);
    m_wordWrap->setChecked(true);
    connect(m_wordWrap, &QAction::toggled, this, [this](bool wrap) {
        m_editor->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });
    m_wordWrap->setChecked(viewSettings().readEntry(QStringLiteral("Word Wrap"), true));
    connect(m_wordWrap, &QAction::triggered, this, [](bool wrap) {
        ConfigGroup settings = viewSettings();
        settings.writeEntry(QStringLiteral("Word Wrap"), wrap);
        settings.sync();
    });

    QAction *lineNumbers = actions->addAction(QStringLiteral("view_line_numbers"),
                                              new QAction(LocalizedString::translate("lintra6", "Line N&umbers"), this));
    lineNumbers->setCheckable(true);
    connect(lineNumbers, &QAction::toggled, m_editor, &TextEditorView::setLineNumbersShown);
    lineNumbers->setChecked(viewSettings().readEntry(QStringLiteral("Line Numbers"), false));
    connect(lineNumbers, &QAction::triggered, this, [](bool shown) {
        ConfigGroup settings = viewSettings();
        settings.writeEntry(QStringLiteral("Line Numbers"), shown);
        settings.sync();
    });

    QAction *larger = actions->addAction(QStringLiteral("view_font_larger"),
                                         new QAction(LocalizedString::translate("lintra6", "&Larger Font"), this));
    larger->setIcon(themeIcon(QStringLiteral("zoom-in")));
    // Ctrl+= too: the plus sign needs Shift on most keyboards.
    QList<QKeySequence> largerKeys = QKeySequence::keyBindings(QKeySequence::ZoomIn);
    if (!largerKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Equal)))
        largerKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    larger->setShortcuts(largerKeys);
    connect(larger, &QAction::triggered, this, [this] { setFontSize(m_editor->font().pointSize() + 1); });

    QAction *smaller = actions->addAction(QStringLiteral("view_font_smaller"),
                                          new QAction(LocalizedString::translate("lintra6", "S&maller Font"), this));
    smaller->setIcon(themeIcon(QStringLiteral("zoom-out")));
    smaller->setShortcut(QKeySequence::ZoomOut);
    connect(smaller, &QAction::triggered, this, [this] { setFontSize(m_editor->font().pointSize() - 1); });

    QAction *reset = actions->addAction(QStringLiteral("view_font_reset"),
                                        new QAction(LocalizedString::translate("lintra6", "&Normal Font Size"), this));
    reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(reset, &QAction::triggered, this, [this] { setFontSize(m_defaultFontSize); });
    connect(m_editor, &TextEditorView::zoomRequested, this,
            [this](int steps) { setFontSize(m_editor->font().pointSize() + steps); });
}

void TextEditorPart::setFontSize(int pointSize)
{
    QFont font = m_editor->font();
    // The bounded size is the one that gets stored: at 72 points, Larger Font asks for 73 and the
    // entry stays 72.
    font.setPointSize(qBound(minimumFontSize, pointSize, maximumFontSize));
    m_editor->setFont(font);
    ConfigGroup settings = viewSettings();
    // The normal size follows the system's.
    if (font.pointSize() == m_defaultFontSize)
        settings.deleteEntry(QStringLiteral("Font Size"));
    else
        settings.writeEntry(QStringLiteral("Font Size"), font.pointSize());
    settings.sync();
}

void TextEditorPart::updateEditActions()
{
    const bool writable = isReadWrite();
    m_undo->setEnabled(writable && m_editor->document()->isUndoAvailable());
    m_redo->setEnabled(writable && m_editor->document()->isRedoAvailable());
}

void TextEditorPart::updateCursorPosition()
{
    // Both numbers start at 0 in the cursor. The column counts characters of the paragraph, not
    // places on screen: a tab counts as one, and a wrapped line goes on counting.
    const QTextCursor cursor = m_editor->textCursor();
    m_position->setText(LocalizedString("lintra6", "Line %1, Column %2")
                            .subs(cursor.blockNumber() + 1)
                            .subs(cursor.positionInBlock() + 1)
                            .toString());
}

void TextEditorPart::setReadWrite(bool readWrite)
{
    // The wish is recorded even while a load forbids editing; setLoad() applies it again on each
    // change of state.
    m_readWriteWanted = readWrite;
    applyReadWrite();
}

void TextEditorPart::applyReadWrite()
{
    // A document closed for the next one is not there yet either.
    const LoadState state = loadState();
    const bool writable =
        m_readWriteWanted && (state == LoadState::Loaded || (state == LoadState::None && !m_opening));
    Lintra::ReadWritePart::setReadWrite(writable);
    m_editor->setReadOnly(!writable);
    updateEditActions();
    m_navigation->updateActions();
}

bool TextEditorPart::openUrl(const QUrl &url)
{
    // Makes a close that happens during this call leave the state at Loading instead of None. Both
    // rollbacks restore the old values on return, whether opening succeeded or not.
    const QScopedValueRollback<bool> opening(m_opening, true);
    // Closing clears the text: a reload of this document remembers where
    // the cursor was first.
    const QScopedValueRollback<int> reloadCursor(
        m_reloadCursor, arguments().reload() && url == this->url() ? m_editor->textCursor().position() : -1);
    return Lintra::ReadWritePart::openUrl(url);
}

// Needs the new text in the editor already. A cursor of -1 means that this is no reload and the
// cursor stays where it is.
void TextEditorPart::restoreView()
{
    if (m_reloadCursor >= 0) {
        // The reloaded text may be shorter.
        QTextCursor cursor(m_editor->document());
        // characterCount() includes the final paragraph separator: "abc" counts 4, so its last
        // position is 3, and a remembered position of 10 becomes 3.
        cursor.setPosition(qMin(m_reloadCursor, m_editor->document()->characterCount() - 1));
        m_editor->setTextCursor(cursor);
    }
    // The offsets come after the cursor, because a cursor move cancels the restorer.
    const Lintra::OpenUrlArguments args = arguments();
    if (args.reload() || args.xOffset() != 0 || args.yOffset() != 0)
        m_restorer->restore(QPoint(args.xOffset(), args.yOffset()));
}

bool TextEditorPart::eventFilter(QObject *watched, QEvent *event)
{
    // Shift+Return would put a line separator inside the line, which the
    // file would get as a character rather than as a line end.
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::InsertLineSeparator)) {
            // The copy without Shift passes through this filter again, no longer matches and
            // reaches the editor as a plain Return. Returning true then swallows the original key
            // press.
            QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ShiftModifier, key->text(),
                            key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(m_editor, &plain);
            return true;
        }
    }
    return Lintra::ReadWritePart::eventFilter(watched, event);
}

bool TextEditorPart::closeUrl()
{
    return closed(Lintra::ReadWritePart::closeUrl());
}

bool TextEditorPart::closeUrl(bool askUser)
{
    return closed(Lintra::ReadWritePart::closeUrl(askUser));
}

bool TextEditorPart::closed(bool ok)
{
    if (ok) {
        m_streaming = false;
        m_stream.clear();
        showText(QByteArray());
        m_readOnlyMarker->clear();
        m_restorer->cancel();
        m_saveRunning = false;
        applyReadWrite();
    }
    return ok;
}

// Brings the base class and the document to the same flag, whichever of them changed first. If the
// save was taken at revision 12 and the document is at 13 when the upload ends, the request to
// clear the flag is turned into setting it.
void TextEditorPart::setModified(bool modified)
{
    // The end of an upload clears the flag, but an edit made while the copy
    // was on its way is not in that copy.
    if (!modified && m_saveRunning && m_editor->document()->revision() != m_savedRevision)
        modified = true;
    const bool wasModified = isModified();
    Lintra::ReadWritePart::setModified(modified);
    // What the base class settled on is passed to the document, not the argument.
    const bool showModified = isModified();
    if (m_editor->document()->isModified() != showModified) {
        m_showingText = true;
        m_editor->document()->setModified(showModified);
        m_showingText = false;
    }
    // Compared with the state before the call, so that repeated calls with the same value send no
    // signal.
    if (showModified != wasModified)
        Q_EMIT modifiedChanged(showModified);
}

void TextEditorPart::showText(const QByteArray &data)
{
    // Replacing the text can change the document's modified flag; this keeps that from reaching
    // the part as if the user had typed. The part's own flag is cleared explicitly below.
    m_showingText = true;
    // Decoding comes first, as it fills m_format, which the line ends need next and a later save
    // starts from.
    const QString text = TextFileFormat::decode(data, &m_format);
    m_lineEnds->setText(text, m_format);
    m_editor->document()->setModified(false);
    m_showingText = false;
    setModified(false);
    updateEditActions();
    updateCursorPosition();
}

// Reports the error and returns false, so that callers can leave with a single return statement.
bool TextEditorPart::fail(const QString &message)
{
    Q_EMIT canceled(message);
    return false;
}

bool TextEditorPart::openFile()
{
    const QString path = localFilePath();
    const QFileInfo info(path);
    if (info.isDir())
        return fail(LocalizedString("lintra6", "%1 is a folder, not a text file.").subs(path).toString());
    // A read that stops part-way fails the load: shown, the cut text would
    // be saved over the whole file.
    FileReader reader(path);
    if (!reader.read())
        return fail(LocalizedString("lintra6", "Could not read %1: %2").subs(path).subs(reader.errorString()).toString());
    showText(reader.takeData());
    restoreView();
    // A downloaded copy is the part's own; only a local file tells.
    if (url().isLocalFile() && isReadOnlyFile(path))
        m_readOnlyMarker->setText(LocalizedString::translate("lintra6", "Read-only"));
    return true;
}

bool TextEditorPart::saveToLocalFile()
{
    const QString path = localFilePath();
    if (loadState() == LoadState::Loading)
        return fail(LocalizedString("lintra6", "Could not save %1: the document is still loading.").subs(path).toString());
    if (loadState() == LoadState::Failed)
        return fail(LocalizedString("lintra6", "Could not save %1: the document was not loaded.").subs(path).toString());
    if (isReadOnlyFile(path))
        return fail(LocalizedString("lintra6", "Could not save %1: the file is read-only.").subs(path).toString());

    const QString text = m_lineEnds->text();
    TextFileFormat format = m_format;
    // The user said no: nothing failed that needs telling.
    if (!confirmEncoding(text, &format))
        return false;
    const QByteArray data = format.encode(text);

    // The old file stays whole until the new content is on disk; a link's
    // target is written, and the file keeps its owner, mode and attributes.
    SafeSaveFile file(path);
    // A remote document's local copy may be linked to an upload in flight.
    file.setWriteThroughHardLinks(url().isLocalFile() || url().isEmpty());
    if (!file.open() || !file.write(data) || !file.commit()) {
        const QString shown = isWritingCopy() || url().isLocalFile() || url().isEmpty()
            ? path
            : url().toDisplayString(QUrl::RemovePassword | QUrl::PreferLocalFile);
        return fail(LocalizedString("lintra6", "Could not save %1: %2").subs(shown).subs(file.errorString()).toString());
    }
    // A copy is no save of the document.
    if (!isWritingCopy()) {
        m_format = format;
        m_savedRevision = m_editor->document()->revision();
        m_saveRunning = true;
    }
    return true;
}

bool TextEditorPart::confirmEncoding(const QString &text, TextFileFormat *format)
{
    QString name = url().fileName();
    if (name.isEmpty())
        name = QFileInfo(localFilePath()).fileName();
    // Asked through the document's delegate, whose default box makes the
    // harmless answer the default one.
    auto ask = [&](const LocalizedString &question, const QString &answer) {
        return Lintra::DocumentUiDelegate::of(this)->askEncodingLoss(
            this, question.subs(name).subs(format->encodingName()).toString(), answer);
    };
    if (format->lossy) {
        if (!ask(LocalizedString("lintra6", "%1 contains bytes that are not valid %2. They are shown as replacement "
                                            "characters, and saving writes those in place of the original bytes.\n"
                                            "Save it anyway?"),
                 LocalizedString::translate("lintra6", "&Save Anyway")))
            return false;
        format->lossy = false;
    }
    if (!format->canEncode(text)) {
        if (!ask(LocalizedString("lintra6", "%1 is written as %2, which cannot hold some of the characters it now "
                                            "contains.\nSave it as UTF-8? Its other characters outside ASCII are "
                                            "then written differently as well."),
                 LocalizedString::translate("lintra6", "Save as &UTF-8")))
            return false;
        format->encoding = TextFileFormat::Utf8;
    }
    return true;
}

bool TextEditorPart::handleOpenStream(const QString &mimeType)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    if (!type.isValid() || !type.inherits(QStringLiteral("text/plain")))
        return false;
    m_stream.clear();
    m_streaming = true;
    Q_EMIT started(nullptr);
    return true;
}

bool TextEditorPart::handleWriteStream(const QByteArray &data)
{
    if (!m_streaming)
        return false;
    // Data is only collected here. Decoding waits for the end of the stream, since a piece may
    // stop in the middle of a multi-byte character.
    m_stream.append(data);
    return true;
}

bool TextEditorPart::handleCloseStream()
{
    if (!m_streaming)
        return false;
    m_streaming = false;
    showText(m_stream);
    m_stream.clear();
    Q_EMIT completed();
    return true;
}

// The metadata's name and description, for the catalog that its
// "TranslationDomain" names.
[[maybe_unused]] static const char *const metaDataTexts[] = {LINTRA_I18N_NOOP("Text Editor"),
                                                             LINTRA_I18N_NOOP("Edits plain text files")};

LINTRA_PLUGIN_FACTORY_WITH_JSON(TextEditorFactory, "texteditor.json", TextEditorPart)

#include "texteditorpart.moc"
