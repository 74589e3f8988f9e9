#ifndef LINTRA_OPENURLEVENT_H
#define LINTRA_OPENURLEVENT_H

#include <Lintra/lintra_export.h>
#include <Lintra/openurlarguments.h>

#include <QtCore/QEvent>
#include <QtCore/QUrl>

#include <memory>

namespace Lintra {

class ReadOnlyPart;
class OpenUrlEventPrivate;

// Tells parts that a URL was opened in a given part. Shells build and send it;
// the library itself never does.
class LINTRA_EXPORT OpenUrlEvent : public QEvent
{
public:
    // An event telling that part opened url with arguments.
    OpenUrlEvent(ReadOnlyPart *part, const QUrl &url, const OpenUrlArguments &arguments = OpenUrlArguments());
    ~OpenUrlEvent() override;

    // The part that opened the URL.
    ReadOnlyPart *part() const;
    // The URL that was opened.
    QUrl url() const;
    // The arguments the URL was opened with.
    OpenUrlArguments arguments() const;

    // Whether event is an OpenUrlEvent (by its type number only).
    static bool test(const QEvent *event) { return event->type() == QEvent::Type(eventType); }

    enum { eventType = 8958 };

private:
    Q_DISABLE_COPY(OpenUrlEvent)
    std::unique_ptr<OpenUrlEventPrivate> const d;
};

} // namespace Lintra

#endif
