// Cost of the part manager's application-wide event filter:
//   (a) an event of a type the filter ignores, sent to a plain object;
//   (b) a mouse press that activates a part, made on the innermost of 30
//       nested widgets whose outermost one is the part's widget, with 200
//       registered parts (the part asked last);
//   (c) the same with 2,000 registered parts.
// Each figure is compared with the same work and no manager installed,
// measured in the same run, in alternating rounds; medians are printed.
// For (a) an empty application event filter is measured as well: it is the
// floor that Qt's dispatch to any application filter costs.

#include <Lintra/part.h>
#include <Lintra/partmanager.h>

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using Lintra::Part;
using Lintra::PartManager;

namespace {

class Pad : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
};

class EmptyFilter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *) override { return false; }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// ns per event
double sendIgnored(QObject *target, int count)
{
    QEvent event(QEvent::Type(QEvent::User + 1));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        QCoreApplication::sendEvent(target, &event);
    return double(timer.nsecsElapsed()) / count;
}

void ignoredEvent()
{
    QWidget window;
    QObject plain;
    EmptyFilter empty;
    const int count = 1000000;
    sendIgnored(&plain, count); // warm up
    // 0: no filter, 1: a manager, 2: an empty filter; the order rotates.
    std::vector<double> results[3];
    for (int round = 0; round < 21; ++round) {
        for (int pass = 0; pass < 3; ++pass) {
            const int kind = (round + pass) % 3;
            std::unique_ptr<PartManager> manager(kind == 1 ? new PartManager(&window, nullptr) : nullptr);
            if (kind == 2)
                qApp->installEventFilter(&empty);
            results[kind].push_back(sendIgnored(&plain, count));
            if (kind == 2)
                qApp->removeEventFilter(&empty);
        }
    }
    const double none = median(results[0]), managed = median(results[1]), floor = median(results[2]);
    std::printf("activation.ignored_event: %.1f ns (ratio %.3f vs no manager)\n", managed, managed / none);
    std::printf("activation.ignored_event_empty_filter: %.1f ns (ratio %.3f vs no manager)\n", floor, floor / none);
}

struct DeepWindow {
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QObject> shell;
    std::vector<Part *> parts; // fillers first, then the two targets
    QWidget *innermost[2] = {nullptr, nullptr};

    DeepWindow(int partCount, int depth)
        : window(new QWidget)
        , shell(new QObject)
    {
        window->resize(400, 400);
        for (int i = 0; i < partCount - 2; ++i) {
            auto *w = new Pad(window.get());
            w->setGeometry(0, 0, 1, 1);
            auto *p = new Part(shell.get());
            p->setWidget(w);
            parts.push_back(p);
        }
        for (int t = 0; t < 2; ++t) {
            QWidget *level = new Pad(window.get());
            level->setGeometry(t * 200, 0, 200, 400);
            auto *p = new Part(shell.get());
            p->setWidget(level);
            parts.push_back(p);
            for (int d = 1; d < depth; ++d) {
                QWidget *child = new Pad(level);
                child->setGeometry(0, 0, 200, 400);
                level = child;
            }
            innermost[t] = level;
        }
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            std::fprintf(stderr, "bench_activation: the window was not exposed\n");
    }
};

// µs per press, alternating between the two deep chains so that every press
// activates a part when a manager is installed. The events are delivered
// straight through QApplication, as the platform's events are, so that the
// baseline holds no test-library overhead (QTest::mousePress adds about
// 2 µs of its own to every press, which would hide most of the filter's cost).
double presses(DeepWindow &scene, int count)
{
    const QPointF local(5, 5);
    qint64 total = 0;
    QElapsedTimer timer;
    for (int i = 0; i < count; ++i) {
        QWidget *target = scene.innermost[i % 2];
        const QPointF global = target->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        timer.start();
        QApplication::sendEvent(target, &press);
        total += timer.nsecsElapsed();
        QApplication::sendEvent(target, &release);
    }
    return double(total) / count / 1000.0;
}

void deepPress(int partCount, int count)
{
    DeepWindow scene(partCount, 30);
    presses(scene, count / 4); // warm up
    std::vector<double> without, with;
    for (int round = 0; round < 9; ++round) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool managed = (round + pass) % 2 == 1;
            std::unique_ptr<PartManager> manager;
            if (managed) {
                manager.reset(new PartManager(scene.window.get(), nullptr));
                for (Part *p : scene.parts)
                    manager->addPart(p, false);
            }
            const double us = presses(scene, count);
            const Part *active = managed ? manager->activePart() : nullptr;
            if (managed && active != scene.parts.back() && active != scene.parts[scene.parts.size() - 2]) {
                std::fprintf(stderr, "bench_activation: the press activated no target part\n");
                std::exit(1);
            }
            (managed ? with : without).push_back(us);
        }
    }
    const double a = median(without), b = median(with);
    std::printf("activation.press_deep_%d: %.1f µs (ratio %.1f vs no manager)\n", partCount, b, b / a);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ignoredEvent();
    deepPress(200, 4000);
    deepPress(2000, 600);
    return 0;
}
