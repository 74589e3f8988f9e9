#ifndef PANEACCESSIBLE_H
#define PANEACCESSIBLE_H

#include <QtWidgets/QAccessibleWidget>

class DocumentPane;

// What a screen reader sees of a document pane: a pane named after its
// document that says whether it is the active one.
class PaneAccessible : public QAccessibleWidget
{
public:
    explicit PaneAccessible(DocumentPane *pane);

    QAccessible::State state() const override;

    // Makes the panes of this process use this interface; called once.
    static void install();
};

#endif
