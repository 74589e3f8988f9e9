#ifndef TEXTLINEENDS_H
#define TEXTLINEENDS_H

#include "textfileformat.h"

#include <QtCore/QObject>
#include <QtCore/QString>

class TextEditorView;

// A text document keeps lines as blocks and forgets what ended them. This
// remembers each line end that differs from the file's common one (a CRLF
// line in an LF file, a lone CR, a paragraph separator) as the state of its
// block, so that the text can be written back with the same line ends.
//
// Edits keep the marks of the lines they leave alone; a line end the user
// types gets the common one. A line end that was deleted and comes back by
// undo gets the common one too.
class TextLineEnds : public QObject
{
public:
    explicit TextLineEnds(TextEditorView *editor);

    // The document's text as it is now, taken cheaply; text() turns it into
    // the file's text in any thread.
    struct Snapshot {
        // The blocks, each ended by a paragraph separator but the last.
        QString raw;
        // Each block's own line end plus one, or 0 for the common one; empty
        // when all lines end in the common one.
        QByteArray marks;
        TextFileFormat::LineEnd lineEnd = TextFileFormat::Lf;

        QString text() const;
    };

    // Shows text, decoded in format, whose lines end as its lineEnd says
    // unless marked otherwise.
    void setText(const QString &text, const TextFileFormat &format);
    Snapshot snapshot() const;
    // The text with each line's own end.
    QString text() const { return snapshot().text(); }

private:
    void contentsChanged(int position, int removed, int added);

    TextEditorView *const m_editor;
    TextFileFormat::LineEnd m_lineEnd = TextFileFormat::Lf;
    bool m_mixed = false;
    bool m_loading = false;
};

#endif
