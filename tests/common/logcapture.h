#ifndef LINTRA_TESTS_LOGCAPTURE_H
#define LINTRA_TESTS_LOGCAPTURE_H

#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstring>

// Collects the lines that one logging category writes while it is alive, so
// that a test can compare exact log texts and levels. Lines of other
// categories go on to the previous handler.
class LogCapture
{
public:
    struct Line {
        QtMsgType type;
        QString text;
    };

    explicit LogCapture(const char *category = "zel.parts")
        : m_category(category)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    QList<Line> lines() const { return m_lines; }
    QStringList texts(QtMsgType type) const
    {
        QStringList result;
        for (const Line &line : m_lines) {
            if (line.type == type)
                result.append(line.text);
        }
        return result;
    }
    QStringList warnings() const { return texts(QtWarningMsg); }
    QStringList criticals() const { return texts(QtCriticalMsg); }
    QStringList debugs() const { return texts(QtDebugMsg); }
    int count() const { return m_lines.size(); }
    void clear() { m_lines.clear(); }

    // Turns on the category's debug lines for the capture's lifetime.
    static void enableDebug(bool on, const char *category = "zel.parts")
    {
        QLoggingCategory::setFilterRules(QStringLiteral("%1.debug=%2")
                                             .arg(QString::fromLatin1(category), on ? QStringLiteral("true")
                                                                                      : QStringLiteral("false")));
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogCapture *self = s_current;
        if (self && context.category && std::strcmp(context.category, self->m_category) == 0) {
            self->m_lines.append({type, message});
            return;
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    static inline LogCapture *s_current = nullptr;
    const char *m_category;
    QtMessageHandler m_previous = nullptr;
    QList<Line> m_lines;
};

#endif
