/*
 * Links an ImageView to its host: scroll offsets go out for navigation, and updateActions() tells
 * whether there is anything to copy.
 */
#ifndef IMAGEVIEWERNAVIGATION_H
#define IMAGEVIEWERNAVIGATION_H

#include <Lintra/navigationextension.h>

class ImageView;

// Edit > Copy of the shell copies the image.
class ImageViewerNavigation : public Lintra::NavigationExtension
{
    Q_OBJECT

public:
    ImageViewerNavigation(Lintra::ReadOnlyPart *part, ImageView *view);

    int xOffset() override;
    int yOffset() override;

    void updateActions();

public Q_SLOTS:
    void copy();

private:
    ImageView *const m_view;
};

#endif
