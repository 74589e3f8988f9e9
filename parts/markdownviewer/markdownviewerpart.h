#ifndef MARKDOWNVIEWERPART_H
#define MARKDOWNVIEWERPART_H

#include <Lintra/readonlypart.h>

#include <QtCore/QVariantList>

class MarkdownNavigation;
class MarkdownView;

// Shows Markdown and HTML pages as a browser view: a clicked link becomes an
// open-URL request to the host, the hovered link an info message, and the
// scroll position is part of the navigation state.
class MarkdownViewerPart : public Lintra::ReadOnlyPart
{
    Q_OBJECT

public:
    MarkdownViewerPart(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                       const QVariantList &args = {});
    ~MarkdownViewerPart() override;

    bool closeUrl() override;

protected:
    bool openFile() override;

private:
    void setupActions();
    void linkClicked(const QUrl &link);
    void linkHovered(const QUrl &link);
    void clearHoveredLink();
    bool scrollToFragment(const QUrl &target);
    // A link to another site, or to something other than a page (mail).
    bool isExternal(const QUrl &target) const;

    MarkdownView *m_view = nullptr;
    MarkdownNavigation *m_navigation = nullptr;
    // A hovered link's address is in the status bar.
    bool m_linkShown = false;
};

#endif
