#include "texteditorpart.h"
#include "texteditornavigation.h"

#include <Lintra/statusbarextension.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/pluginfactory.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QSaveFile>
#include <QtGui/QAction>
#include <QtGui/QFontDatabase>
#include <QtGui/QIcon>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

namespace {

const int minimumFontSize = 4;
const int maximumFontSize = 72;

// A file that nobody may write counts as read-only even for a user (root)
// whom the system would let replace it.
bool isReadOnlyFile(const QFileInfo &info)
{
    const QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return info.exists() && (!info.isWritable() || !(info.permissions() & anyWrite));
}

} // namespace

TextEditorPart::TextEditorPart(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                               const QVariantList &args)
    : Lintra::ReadWritePart(parent, metaData)
{
    Q_UNUSED(args)

    m_editor = new QPlainTextEdit(parentWidget);
    m_editor->setObjectName(QStringLiteral("textEditor"));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font.pointSize() > 0)
        m_defaultFontSize = font.pointSize();
    font.setPointSize(m_defaultFontSize);
    m_editor->setFont(font);
    m_editor->setFocusPolicy(Qt::StrongFocus);
    setWidget(m_editor);

    m_navigation = new TextEditorNavigation(this, m_editor);

    m_position = new QLabel;
    m_position->setObjectName(QStringLiteral("cursorPosition"));
    m_statusBar = new Lintra::StatusBarExtension(this);
    m_statusBar->addStatusBarItem(m_position, 0, true);

    setupActions();
    setXMLFile(QStringLiteral(":/lintra/parts/texteditor/texteditorui.rc"));

    QTextDocument *document = m_editor->document();
    connect(document, &QTextDocument::modificationChanged, this, [this](bool changed) {
        if (!m_showingText)
            setModified(changed);
    });
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, &TextEditorPart::updateCursorPosition);
    connect(m_editor, &QPlainTextEdit::selectionChanged, m_navigation, &TextEditorNavigation::updateActions);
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
    m_undo->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo")));
    m_undo->setShortcut(QKeySequence::Undo);
    m_undo->setEnabled(false);
    connect(m_undo, &QAction::triggered, m_editor, &QPlainTextEdit::undo);
    connect(document, &QTextDocument::undoAvailable, this, &TextEditorPart::updateEditActions);

    m_redo = actions->addAction(QStringLiteral("edit_redo"),
                                new QAction(LocalizedString::translate("lintra6", "Re&do"), this));
    m_redo->setIcon(QIcon::fromTheme(QStringLiteral("edit-redo")));
    m_redo->setShortcut(QKeySequence::Redo);
    m_redo->setEnabled(false);
    connect(m_redo, &QAction::triggered, m_editor, &QPlainTextEdit::redo);
    connect(document, &QTextDocument::redoAvailable, this, &TextEditorPart::updateEditActions);

    QAction *selectAll = actions->addAction(QStringLiteral("edit_select_all"),
                                            new QAction(LocalizedString::translate("lintra6", "Select &All"), this));
    selectAll->setShortcut(QKeySequence::SelectAll);
    connect(selectAll, &QAction::triggered, m_editor, &QPlainTextEdit::selectAll);

    m_wordWrap = actions->addAction(QStringLiteral("view_word_wrap"),
                                    new QAction(LocalizedString::translate("lintra6", "&Word Wrap"), this));
    m_wordWrap->setCheckable(true);
    m_wordWrap->setChecked(true);
    connect(m_wordWrap, &QAction::toggled, this, [this](bool wrap) {
        m_editor->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });

    QAction *larger = actions->addAction(QStringLiteral("view_font_larger"),
                                         new QAction(LocalizedString::translate("lintra6", "&Larger Font"), this));
    larger->setIcon(QIcon::fromTheme(QStringLiteral("zoom-in")));
    larger->setShortcut(QKeySequence::ZoomIn);
    connect(larger, &QAction::triggered, this, [this] { setFontSize(m_editor->font().pointSize() + 1); });

    QAction *smaller = actions->addAction(QStringLiteral("view_font_smaller"),
                                          new QAction(LocalizedString::translate("lintra6", "S&maller Font"), this));
    smaller->setIcon(QIcon::fromTheme(QStringLiteral("zoom-out")));
    smaller->setShortcut(QKeySequence::ZoomOut);
    connect(smaller, &QAction::triggered, this, [this] { setFontSize(m_editor->font().pointSize() - 1); });

    QAction *reset = actions->addAction(QStringLiteral("view_font_reset"),
                                        new QAction(LocalizedString::translate("lintra6", "&Normal Font Size"), this));
    reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(reset, &QAction::triggered, this, [this] { setFontSize(m_defaultFontSize); });
}

void TextEditorPart::setFontSize(int pointSize)
{
    QFont font = m_editor->font();
    font.setPointSize(qBound(minimumFontSize, pointSize, maximumFontSize));
    m_editor->setFont(font);
}

void TextEditorPart::updateEditActions()
{
    const bool writable = isReadWrite();
    m_undo->setEnabled(writable && m_editor->document()->isUndoAvailable());
    m_redo->setEnabled(writable && m_editor->document()->isRedoAvailable());
}

void TextEditorPart::updateCursorPosition()
{
    const QTextCursor cursor = m_editor->textCursor();
    m_position->setText(LocalizedString("lintra6", "Line %1, Column %2")
                            .subs(cursor.blockNumber() + 1)
                            .subs(cursor.positionInBlock() + 1)
                            .toString());
}

void TextEditorPart::setReadWrite(bool readWrite)
{
    Lintra::ReadWritePart::setReadWrite(readWrite);
    m_editor->setReadOnly(!readWrite);
    updateEditActions();
    m_navigation->updateActions();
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
    }
    return ok;
}

void TextEditorPart::setModified(bool modified)
{
    // The end of an upload clears the flag, but an edit made while the copy
    // was on its way is not in that copy.
    if (!modified && m_saveRunning && m_editor->document()->revision() != m_savedRevision)
        modified = true;
    Lintra::ReadWritePart::setModified(modified);
    const bool showModified = isModified();
    if (m_editor->document()->isModified() != showModified) {
        m_showingText = true;
        m_editor->document()->setModified(showModified);
        m_showingText = false;
    }
}

void TextEditorPart::showText(const QByteArray &data)
{
    m_showingText = true;
    m_editor->setPlainText(TextFileFormat::decode(data, &m_format));
    m_editor->document()->setModified(false);
    m_showingText = false;
    setModified(false);
    updateEditActions();
    updateCursorPosition();
}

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(LocalizedString("lintra6", "Could not read %1: %2").subs(path).subs(file.errorString()).toString());
    }
    showText(file.readAll());
    return true;
}

bool TextEditorPart::saveToLocalFile()
{
    const QString path = localFilePath();
    const QFileInfo info(path);
    if (isReadOnlyFile(info))
        return fail(LocalizedString("lintra6", "Could not save %1: the file is read-only.").subs(path).toString());

    // QSaveFile writes beside the target of a symbolic link and renames over
    // it, and gives the new file the old one's permissions.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(LocalizedString("lintra6", "Could not save %1: %2").subs(path).subs(file.errorString()).toString());
    }
    const QByteArray data = m_format.encode(m_editor->toPlainText());
    if (file.write(data) != data.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(LocalizedString("lintra6", "Could not save %1: %2").subs(path).subs(reason).toString());
    }
    // A recovery copy is no save of the document.
    if (!isWritingRecoveryCopy()) {
        m_savedRevision = m_editor->document()->revision();
        m_saveRunning = true;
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

LINTRA_PLUGIN_FACTORY_WITH_JSON(TextEditorFactory, "texteditor.json", TextEditorPart)

#include "texteditorpart.moc"
