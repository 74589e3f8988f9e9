#ifndef LINTRA_TESTS_ACTIVATIONJOURNAL_H
#define LINTRA_TESTS_ACTIVATIONJOURNAL_H

#include <Lintra/part.h>
#include <Lintra/partactivateevent.h>
#include <Lintra/partmanager.h>

#include <QtCore/QDebug>
#include <QtCore/QStringList>
#include <QtGui/QFocusEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <functional>

// Shared by the activation tests: one journal records, in order, the
// activation events that parts and widgets receive and the manager's signals,
// and separately the input events that reach each watched widget.

inline QString nameOf(const QObject *object)
{
    return object ? object->objectName() : QStringLiteral("-");
}

// An object as the debug stream prints it in log lines.
template<typename T>
QString debugText(const T *object)
{
    QString text;
    QDebug(&text).nospace() << object;
    return text;
}

class Journal : public QObject
{
public:
    QStringList lines;
    QStringList inputs;
    Lintra::PartManager *manager = nullptr;

    void add(const QString &line) { lines.append(line); }
    void clear()
    {
        lines.clear();
        inputs.clear();
    }

    // Manager signals; activePartChanged also notes reason() at that moment.
    void watch(Lintra::PartManager *m, bool withReason = false)
    {
        manager = m;
        connect(m, &Lintra::PartManager::partAdded, this, [this](Lintra::Part *p) {
            add(QStringLiteral("added(%1)").arg(nameOf(p)));
        });
        connect(m, &Lintra::PartManager::partRemoved, this, [this](Lintra::Part *p) {
            add(QStringLiteral("removed(%1)").arg(nameOf(p)));
        });
        connect(m, &Lintra::PartManager::activePartChanged, this, [this, withReason](Lintra::Part *p) {
            add(withReason ? QStringLiteral("changed(%1) reason=%2").arg(nameOf(p)).arg(manager->reason())
                           : QStringLiteral("changed(%1)").arg(nameOf(p)));
        });
    }

    // Watches a widget: its activation events go to lines, the presses,
    // double-clicks and focus gains that reach it go to inputs.
    void watch(QWidget *widget) { widget->installEventFilter(this); }

    // The activePartChanged lines only.
    QStringList changes() const
    {
        QStringList result;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("changed(")))
                result.append(line);
        }
        return result;
    }

    QStringList inputsOf(const QObject *object) const
    {
        QStringList result;
        const QString prefix = nameOf(object) + QLatin1Char(':');
        for (const QString &input : inputs) {
            if (input.startsWith(prefix))
                result.append(input.mid(prefix.size()));
        }
        return result;
    }

    static QString describe(const Lintra::PartActivateEvent *event)
    {
        return QStringLiteral("%1[%2,%3]")
            .arg(event->activated() ? QStringLiteral("on") : QStringLiteral("off"), nameOf(event->part()),
                 nameOf(event->widget()));
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            inputs.append(nameOf(object) + QStringLiteral(":press"));
            break;
        case QEvent::MouseButtonDblClick:
            inputs.append(nameOf(object) + QStringLiteral(":dblclick"));
            break;
        case QEvent::FocusIn:
            inputs.append(nameOf(object) + QStringLiteral(":focus"));
            break;
        default:
            if (Lintra::PartActivateEvent::test(event))
                add(nameOf(object) + QLatin1Char(':')
                    + describe(static_cast<Lintra::PartActivateEvent *>(event)));
            break;
        }
        return false;
    }
};

// A part that writes its activation events to a journal, with what the
// manager reports as active while a deactivation is delivered, and that can
// claim further widgets in hitTest.
class JournalPart : public Lintra::Part
{
public:
    JournalPart(const QString &name, Journal *journal, QObject *parent = nullptr)
        : Lintra::Part(parent)
        , m_journal(journal)
    {
        setObjectName(name);
    }

    QList<QWidget *> extraWidgets;
    std::function<void(Lintra::PartActivateEvent *)> onActivate;
    std::function<void(Lintra::PartActivateEvent *)> onDeactivate;

    Lintra::Part *hitTest(QWidget *widget, const QPoint &globalPos) override
    {
        if (extraWidgets.contains(widget))
            return this;
        return Lintra::Part::hitTest(widget, globalPos);
    }

protected:
    void partActivateEvent(Lintra::PartActivateEvent *event) override
    {
        QString line = nameOf(this) + QLatin1Char(':') + Journal::describe(event);
        if (!event->activated() && m_journal->manager) {
            line += QStringLiteral(" now=%1,%2")
                        .arg(nameOf(m_journal->manager->activePart()), nameOf(m_journal->manager->activeWidget()));
        }
        m_journal->add(line);
        const auto &hook = event->activated() ? onActivate : onDeactivate;
        if (hook)
            hook(event);
    }

private:
    Journal *m_journal;
};

// A widget that takes the mouse events that reach it, so that they do not
// travel on to its parent.
template<class Base = QWidget>
class Pad : public Base
{
public:
    explicit Pad(const QString &name, QWidget *parent = nullptr, Qt::WindowFlags flags = {})
        : Base(parent, flags)
    {
        this->setObjectName(name);
        this->setFocusPolicy(Qt::NoFocus);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
};

#endif
