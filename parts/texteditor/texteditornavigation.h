#ifndef TEXTEDITORNAVIGATION_H
#define TEXTEDITORNAVIGATION_H

#include <Lintra/navigationextension.h>

class QPlainTextEdit;

// Cut, copy and paste of the editor for the shell's Edit menu, enabled as the
// selection, the clipboard and the read-write mode allow.
class TextEditorNavigation : public Lintra::NavigationExtension
{
    Q_OBJECT

public:
    TextEditorNavigation(Lintra::ReadOnlyPart *part, QPlainTextEdit *editor);

    int xOffset() override;
    int yOffset() override;

    void updateActions();

public Q_SLOTS:
    void cut();
    void copy();
    void paste();

private:
    QPlainTextEdit *const m_editor;
};

#endif
