#ifndef CLIPBOARDTEXT_H
#define CLIPBOARDTEXT_H

#include <QtCore/QObject>

class QClipboard;

// Whether the clipboard holds text, asked of the clipboard once after each
// change for all editors: on X11 each question is a blocking round trip to
// the clipboard's owner, and every editor opened would ask it again.
class ClipboardText : public QObject
{
    Q_OBJECT

public:
    // The one watcher of the application's clipboard (a child of it).
    static ClipboardText *instance();

    bool hasText();

Q_SIGNALS:
    // The clipboard's content changed; hasText() asks again.
    void changed();

private:
    explicit ClipboardText(QClipboard *clipboard);

    QClipboard *const m_clipboard;
    enum class State { Unknown, Text, NoText } m_state = State::Unknown;
};

#endif
