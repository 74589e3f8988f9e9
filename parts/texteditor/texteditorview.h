#ifndef TEXTEDITORVIEW_H
#define TEXTEDITORVIEW_H

#include <QtCore/QRegularExpression>
#include <QtGui/QTextCursor>
#include <QtWidgets/QPlainTextEdit>

// The editor's widget. Wrapping at word boundaries looks for the next break
// opportunity from every screen line on, which takes quadratic time in a long
// run without one (minified code, base64): a document with such a run wraps
// anywhere instead, decided before the text is laid out where that can be
// known (opening, pasting, dropping) and right after other edits.
//
// It also shows line numbers in a margin (when asked), the line of the
// cursor, and every match of a search in the lines in view; Ctrl with the
// wheel asks for a larger or smaller font; a new line starts with the
// indentation of the line it was made from.
class TextEditorView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TextEditorView(QWidget *parent = nullptr);

    // Shows text with the wrap mode that suits it.
    void showText(const QString &text);

    void setLineNumbersShown(bool shown);
    bool lineNumbersShown() const { return m_lineNumbers != nullptr; }
    // Marks every match of expression in the lines in view; an invalid or
    // empty one marks none.
    void setHighlightedMatches(const QRegularExpression &expression);

    // For the margin of line numbers.
    int lineNumberWidth() const;
    void paintLineNumbers(QPaintEvent *event);

Q_SIGNALS:
    // Ctrl with the wheel: steps up (positive) or down.
    void zoomRequested(int steps);

protected:
    void insertFromMimeData(const QMimeData *source) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void checkEdit(int position, int added);
    void updateLineNumberMargin();
    void updateExtraSelections();

    bool m_showing = false;
    QWidget *m_lineNumbers = nullptr;
    QRegularExpression m_matches;
    QList<QTextCursor> m_shownMatches;
    int m_wheelSteps = 0;
    bool m_updatingSelections = false;
    QMetaObject::Connection m_scrollWatch;
};

#endif
