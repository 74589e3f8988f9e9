#ifndef LOADFAILUREVIEW_H
#define LOADFAILUREVIEW_H

#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;

// Shown in a pane in place of a document that could not be opened: what
// failed and why, with Retry and Close.
class LoadFailureView : public QWidget
{
    Q_OBJECT

public:
    explicit LoadFailureView(QWidget *parent = nullptr);

    void setFailure(const QString &headline, const QString &reason);
    QString headline() const;
    QString reason() const;

Q_SIGNALS:
    void retryClicked();
    void closeClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void useNormalTextColour();

    QLabel *m_headline;
    QLabel *m_reason;
    bool m_restyling = false;
};

#endif
