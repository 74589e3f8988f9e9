#ifndef FULLSCREENSWITCH_H
#define FULLSCREENSWITCH_H

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QSplitter;
class QWidget;

// Puts the window of a widget into full screen with nothing else in it: its
// menu bar, tool bars, status bar and other panes out of the way, and back
// as they were.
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
    QList<std::pair<QPointer<QSplitter>, QList<int>>> m_splitters;
    bool m_on = false;
};

#endif
