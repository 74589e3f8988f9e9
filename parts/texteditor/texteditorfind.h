#ifndef TEXTEDITORFIND_H
#define TEXTEDITORFIND_H

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QtCore/QRegularExpression>

class ActionCollection;
class QAction;
class TextEditorView;

namespace Lintra {
class Part;
}

// Find, Find Next, Find Previous, Replace and Go to Line of the text editor. A search
// that reaches the end of the text goes on from the other end; what was not
// found is said in the status bar. Searches match case, whole words or a
// regular expression as the Edit menu's options say (remembered), and every
// match in view is marked until Escape.
class TextEditorFind : public QObject
{
public:
    TextEditorFind(Lintra::Part *part, TextEditorView *editor, ActionCollection *actions);

    void find();
    bool findNext(bool backward = false);
    void goToLine();
    // Replaces every match at once.
    void replace();

    // What the text and the options search for; invalid for a bad regular expression.
    QRegularExpression expression() const;

private:
    QAction *addOption(ActionCollection *actions, const char *name, const QString &text, const QString &key);

    Lintra::Part *const m_part;
    TextEditorView *const m_editor;
    QString m_text;
    QAction *m_matchCase = nullptr;
    QAction *m_wholeWords = nullptr;
    QAction *m_regularExpression = nullptr;
};

#endif
