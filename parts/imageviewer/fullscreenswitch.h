#ifndef FULLSCREENSWITCH_H
#define FULLSCREENSWITCH_H

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QWidget;

// Puts the window of a widget into full screen, with its menu bar, tool bars
// and status bar out of the way, and back as it was.
class FullScreenSwitch : public QObject
{
    Q_OBJECT

public:
    explicit FullScreenSwitch(QWidget *widget);
    // A window left in full screen gets its bars back.
    ~FullScreenSwitch() override;

    bool isFullScreen() const;
    void setFullScreen(bool on);

Q_SIGNALS:
    // Also when the window leaves full screen by other means.
    void fullScreenChanged(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restoreBars();

    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_hidden;
    bool m_on = false;
};

#endif
