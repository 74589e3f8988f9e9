#include "sampleparts.h"

#include <Lintra/navigationextension.h>
#include <LintraHost/actioncollection.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStatusBar>

class ImageViewerPartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void showsImageWithSizeInStatusBar();
    void zoomActions();
    void copiesImage();
    void unreadableImageIsReported();

private:
    QWidget *canvas() const { return qobject_cast<QScrollArea *>(m_part->widget())->widget(); }
    QAction *action(const char *name) const { return m_part->actionCollection()->action(QLatin1String(name)); }

    Lintra::ReadOnlyPart *m_part = nullptr;
    HostWindow *m_window = nullptr;
    const QString m_sample = QStringLiteral(LINTRA_SOURCE_DIR "/docs/samples/sunset.png");
};

void ImageViewerPartTest::initTestCase()
{
    isolateUserFolders();
}

void ImageViewerPartTest::init()
{
    m_part = createSamplePart(QStringLiteral("imageviewer"));
    QVERIFY(m_part);
    QVERIFY(qobject_cast<QScrollArea *>(m_part->widget()));
    m_window = new HostWindow;
    m_window->host(m_part);
    m_window->resize(900, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void ImageViewerPartTest::cleanup()
{
    delete m_part;
    m_part = nullptr;
    delete m_window;
    m_window = nullptr;
}

void ImageViewerPartTest::showsImageWithSizeInStatusBar()
{
    QSignalSpy completed(m_part, &Lintra::ReadOnlyPart::completed);
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(m_sample)));
    QCOMPARE(completed.count(), 1);
    auto *label = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("imageSize"));
    QVERIFY(label);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("480 × 320 pixels, 100%"));
    QCOMPARE(canvas()->size(), QSize(480, 320));
}

void ImageViewerPartTest::zoomActions()
{
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(m_sample)));
    action("view_zoom_in")->trigger();
    QCOMPARE(canvas()->size(), QSize(600, 400));
    action("view_zoom_out")->trigger();
    action("view_zoom_out")->trigger();
    QCOMPARE(canvas()->size(), QSize(384, 256));
    action("view_actual_size")->trigger();
    QCOMPARE(canvas()->size(), QSize(480, 320));

    // An image larger than the view is fitted into it when it opens, and
    // again by the fit action after a zoom.
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.png"));
    QImage image(3000, 2000, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(big));
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(big)));
    const QSize room = qobject_cast<QScrollArea *>(m_part->widget())->maximumViewportSize();
    auto fitted = [&] {
        return canvas()->width() <= room.width() && canvas()->height() <= room.height()
            && (qAbs(canvas()->width() - room.width()) <= 1 || qAbs(canvas()->height() - room.height()) <= 1);
    };
    QVERIFY2(fitted(),
             qPrintable(QStringLiteral("%1x%2 in %3x%4")
                            .arg(canvas()->width())
                            .arg(canvas()->height())
                            .arg(room.width())
                            .arg(room.height())));
    action("view_actual_size")->trigger();
    QCOMPARE(canvas()->size(), QSize(3000, 2000));
    action("view_zoom_fit")->trigger();
    QVERIFY(fitted());
    auto *label = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("imageSize"));
    QVERIFY2(label->text().startsWith(QStringLiteral("3000 × 2000 pixels, ")), qPrintable(label->text()));
    QVERIFY2(!label->text().endsWith(QLatin1String(" 100%")), qPrintable(label->text()));
}

void ImageViewerPartTest::copiesImage()
{
    Lintra::NavigationExtension *navigation = Lintra::NavigationExtension::childObject(m_part);
    QVERIFY(navigation);
    QVERIFY(!navigation->isActionEnabled("copy"));
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(m_sample)));
    QVERIFY(navigation->isActionEnabled("copy"));
    QGuiApplication::clipboard()->clear();
    QVERIFY(QMetaObject::invokeMethod(navigation, "copy"));
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(480, 320));
    QCOMPARE(copied.pixel(10, 10), QImage(m_sample).pixel(10, 10));
}

void ImageViewerPartTest::unreadableImageIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is not a PNG");
    file.close();
    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
    QVERIFY(!m_part->openUrl(QUrl::fromLocalFile(path)));
    QVERIFY(!canceled.isEmpty());
    QVERIFY(canceled.first().first().toString().contains(QLatin1String("broken.png")));
}

QTEST_MAIN(ImageViewerPartTest)
#include "tst_imageviewerpart.moc"
