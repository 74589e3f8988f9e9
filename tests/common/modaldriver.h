#ifndef LINTRA_TESTS_MODALDRIVER_H
#define LINTRA_TESTS_MODALDRIVER_H

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <functional>

// Answers a real modal dialog: as soon as a visible modal widget of type T is
// active, action runs on it from the event loop (typically inside the
// dialog's own exec()). The returned object counts how often that happened;
// delete it to stop watching.
class ModalDriver : public QObject
{
public:
    template<typename T>
    static QPointer<ModalDriver> whenShown(std::function<void(T *)> action, bool repeat = false)
    {
        auto *driver = new ModalDriver;
        driver->m_timer.setInterval(1);
        QObject::connect(&driver->m_timer, &QTimer::timeout, driver, [driver, action, repeat] {
            auto *widget = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!widget || !widget->isVisible() || widget == driver->m_last)
                return;
            driver->m_last = widget;
            ++driver->m_count;
            if (!repeat)
                driver->m_timer.stop();
            action(widget);
        });
        driver->m_timer.start();
        return driver;
    }

    int count() const { return m_count; }

    // Clicks the child button of that object name. Without such a button the
    // dialog is rejected instead, so that a test fails rather than hangs.
    static bool click(QWidget *dialog, const char *buttonName)
    {
        auto *button = dialog->findChild<QAbstractButton *>(QLatin1String(buttonName));
        if (!button) {
            if (auto *box = qobject_cast<QDialog *>(dialog))
                box->reject();
            return false;
        }
        button->click();
        return true;
    }

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
    int m_count = 0;
};

#endif
