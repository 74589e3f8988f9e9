/*
 * Caches whether the clipboard holds text, in one object shared by its callers.
 */
#include "clipboardtext.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

ClipboardText *ClipboardText::instance()
{
    // Goes with the clipboard, that is with the application.
    static QPointer<ClipboardText> watcher;
    // The pointer turns null when the clipboard deletes its child.
    if (!watcher)
        watcher = new ClipboardText(QGuiApplication::clipboard());
    return watcher;
}

ClipboardText::ClipboardText(QClipboard *clipboard)
    : QObject(clipboard)
    , m_clipboard(clipboard)
{
    connect(clipboard, &QClipboard::dataChanged, this, [this] {
        // Reset before the signal, so a slot calling hasText() gets a fresh answer.
        m_state = State::Unknown;
        Q_EMIT changed();
    });
}

bool ClipboardText::hasText()
{
    if (m_state == State::Unknown) {
        const QMimeData *data = m_clipboard->mimeData();
        // Missing data counts as no text.
        m_state = data && data->hasText() ? State::Text : State::NoText;
    }
    return m_state == State::Text;
}
