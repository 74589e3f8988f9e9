#include "imageviewerpart.h"
#include "imageview.h"
#include "imageviewernavigation.h"

#include <Lintra/statusbarextension.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/pluginfactory.h>

#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QImageReader>
#include <QtWidgets/QLabel>

ImageViewerPart::ImageViewerPart(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                                 const QVariantList &args)
    : Lintra::ReadOnlyPart(parent, metaData)
{
    Q_UNUSED(args)

    m_view = new ImageView(parentWidget);
    setWidget(m_view);

    m_size = new QLabel;
    m_size->setObjectName(QStringLiteral("imageSize"));
    m_statusBar = new Lintra::StatusBarExtension(this);
    m_statusBar->addStatusBarItem(m_size, 0, true);

    auto *navigation = new ImageViewerNavigation(this, m_view);
    connect(this, &ReadOnlyPart::completed, navigation, &ImageViewerNavigation::updateActions);
    connect(m_view, &ImageView::zoomChanged, this, &ImageViewerPart::updateStatus);

    setupActions();
    setXMLFile(QStringLiteral(":/lintra/parts/imageviewer/imageviewerui.rc"));
    updateStatus();
}

ImageViewerPart::~ImageViewerPart() = default;

void ImageViewerPart::setupActions()
{
    ActionCollection *actions = actionCollection();

    QAction *zoomIn = actions->addAction(QStringLiteral("view_zoom_in"),
                                         new QAction(LocalizedString::translate("lintra6", "Zoom &In"), this));
    zoomIn->setIcon(QIcon::fromTheme(QStringLiteral("zoom-in")));
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    connect(zoomIn, &QAction::triggered, m_view, &ImageView::zoomIn);

    QAction *zoomOut = actions->addAction(QStringLiteral("view_zoom_out"),
                                          new QAction(LocalizedString::translate("lintra6", "Zoom &Out"), this));
    zoomOut->setIcon(QIcon::fromTheme(QStringLiteral("zoom-out")));
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, m_view, &ImageView::zoomOut);

    QAction *fit = actions->addAction(QStringLiteral("view_zoom_fit"),
                                      new QAction(LocalizedString::translate("lintra6", "&Fit to Window"), this));
    fit->setIcon(QIcon::fromTheme(QStringLiteral("zoom-fit-best")));
    connect(fit, &QAction::triggered, m_view, &ImageView::fitToView);

    QAction *actual = actions->addAction(QStringLiteral("view_actual_size"),
                                         new QAction(LocalizedString::translate("lintra6", "&Actual Size"), this));
    actual->setIcon(QIcon::fromTheme(QStringLiteral("zoom-original")));
    actual->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(actual, &QAction::triggered, m_view, &ImageView::actualSize);
}

void ImageViewerPart::updateStatus()
{
    const QImage image = m_view->image();
    if (image.isNull()) {
        m_size->clear();
        return;
    }
    m_size->setText(LocalizedString("lintra6", "%1 × %2 pixels, %3%")
                        .subs(image.width())
                        .subs(image.height())
                        .subs(qRound(m_view->zoom() * 100))
                        .toString());
}

bool ImageViewerPart::openFile()
{
    QImageReader reader(localFilePath());
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        m_view->setImage(QImage());
        updateStatus();
        Q_EMIT canceled(LocalizedString("lintra6", "Could not read the image %1: %2")
                            .subs(localFilePath())
                            .subs(reader.errorString())
                            .toString());
        return false;
    }
    m_view->setImage(image);
    updateStatus();
    return true;
}

LINTRA_PLUGIN_FACTORY_WITH_JSON(ImageViewerFactory, "imageviewer.json", ImageViewerPart)

#include "imageviewerpart.moc"
