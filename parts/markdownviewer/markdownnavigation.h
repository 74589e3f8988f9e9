#ifndef MARKDOWNNAVIGATION_H
#define MARKDOWNNAVIGATION_H

#include <Lintra/navigationextension.h>

class MarkdownView;

// The page's scroll position as navigation state, and Edit > Copy.
class MarkdownNavigation : public Lintra::NavigationExtension
{
    Q_OBJECT

public:
    MarkdownNavigation(Lintra::ReadOnlyPart *part, MarkdownView *view);

    int xOffset() override;
    int yOffset() override;

public Q_SLOTS:
    void copy();

private:
    MarkdownView *const m_view;
};

#endif
