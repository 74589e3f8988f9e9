#ifndef TEXTEDITORVIEW_H
#define TEXTEDITORVIEW_H

#include <QtWidgets/QPlainTextEdit>

// The editor's widget. Wrapping at word boundaries looks for the next break
// opportunity from every screen line on, which takes quadratic time in a long
// run without one (minified code, base64): a document with such a run wraps
// anywhere instead, decided before the text is laid out where that can be
// known (opening, pasting, dropping) and right after other edits.
class TextEditorView : public QPlainTextEdit
{
public:
    explicit TextEditorView(QWidget *parent = nullptr);

    // Shows text with the wrap mode that suits it.
    void showText(const QString &text);

protected:
    void insertFromMimeData(const QMimeData *source) override;

private:
    void checkEdit(int position, int added);

    bool m_showing = false;
};

#endif
