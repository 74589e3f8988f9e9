#ifndef TEXTEDITORFIND_H
#define TEXTEDITORFIND_H

#include <QtCore/QObject>
#include <QtCore/QString>

class ActionCollection;
class QPlainTextEdit;

namespace Lintra {
class Part;
}

// Find, Find Next, Find Previous, Replace and Go to Line of the text editor. A search
// that reaches the end of the text goes on from the other end; what was not
// found is said in the status bar.
class TextEditorFind : public QObject
{
public:
    TextEditorFind(Lintra::Part *part, QPlainTextEdit *editor, ActionCollection *actions);

    void find();
    bool findNext(bool backward = false);
    void goToLine();
    // Replaces every match at once.
    void replace();

private:
    Lintra::Part *const m_part;
    QPlainTextEdit *const m_editor;
    QString m_text;
};

#endif
