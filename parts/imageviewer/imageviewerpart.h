#ifndef IMAGEVIEWERPART_H
#define IMAGEVIEWERPART_H

#include <Lintra/readonlypart.h>

#include <QtCore/QSize>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>

class FullScreenSwitch;
class ImageView;
class QLabel;
class QMovie;
class QTimer;

namespace Lintra {
class StatusBarExtension;
}

// Shows the images that Qt's image readers understand, with zoom actions and
// the image's size in the window's status bar.
class ImageViewerPart : public Lintra::ReadOnlyPart
{
    Q_OBJECT

public:
    ImageViewerPart(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                    const QVariantList &args = {});
    ~ImageViewerPart() override;

    bool closeUrl() override;

protected:
    bool openFile() override;

private:
    void setupActions();
    void updateStatus();
    bool fail(const QString &message);
    void rotate(int degrees);
    // Opens the image step places after this one in its folder.
    void showSibling(int step);
    QList<QUrl> siblings() const;
    void updateSiblingActions();
    void stopAnimation();
    // Full screen, the slideshow and the properties dialog.
    void setupPresentationActions();
    void setSlideshowRunning(bool run);
    void setSlideshowInterval(int seconds);
    // The next image of the folder in its order, round to the first.
    void advanceSlideshow();
    void showProperties();

    ImageView *m_view = nullptr;
    QLabel *m_size = nullptr;
    Lintra::StatusBarExtension *m_statusBar = nullptr;
    // The image's own size when it was decoded smaller to fit in memory.
    QSize m_fullSize;
    // Plays an animated image; null for a still one.
    QMovie *m_movie = nullptr;
    int m_rotation = 0;
    // The document whose image the view shows, for a reload to keep the view.
    QUrl m_shown;
    FullScreenSwitch *m_fullScreen = nullptr;
    // Single shot, started anew once each image of the slideshow is shown.
    QTimer *m_slideshowTimer = nullptr;
};

#endif
