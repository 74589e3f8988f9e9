#include "hostnamefilter_p.h"

#include <QtCore/QRegularExpression>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

namespace {

// Shared by the waiting caller and the resolver thread, which may outlive the wait.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool found = false;
};

constexpr std::chrono::milliseconds lookupTimeout(1000);

} // namespace

HostNameFilter::HostNameFilter()
    : UriFilterPlugin(QStringLiteral("hostnamefilter"))
{
}

bool HostNameFilter::resolves(const QString &host, std::chrono::milliseconds timeout)
{
    auto lookup = std::make_shared<Lookup>();
    std::string name = host.toStdString();
    // The system resolver has no time limit of its own, and a nested event
    // loop would let other work run in the middle of the caller; a thread
    // that holds only plain data can be left to finish alone.
    try {
        std::thread([lookup, name = std::move(name)] {
            struct addrinfo hints = {};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            struct addrinfo *result = nullptr;
            const bool found = ::getaddrinfo(name.c_str(), nullptr, &hints, &result) == 0 && result;
            if (result)
                ::freeaddrinfo(result);
            std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->finished = true;
            lookup->found = found;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return false; // no thread to spare: treat the name as unknown
    }

    std::unique_lock<std::mutex> lock(lookup->mutex);
    lookup->done.wait_for(lock, timeout, [&lookup] { return lookup->finished; });
    return lookup->finished && lookup->found;
}

bool HostNameFilter::filterUri(UriFilterData &data) const
{
    static const QRegularExpression word(QStringLiteral("^([A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)([/?#]\\S*)?$"));
    const QRegularExpressionMatch match = word.match(data.typedString().trimmed());
    if (!match.hasMatch())
        return false;
    const QString host = match.captured(1);
    // All digits would be read as an IPv4 number by the resolver.
    bool isNumber = false;
    host.toULongLong(&isNumber);
    if (isNumber || !resolves(host, lookupTimeout))
        return false;
    const QUrl url(QStringLiteral("http://") + match.captured(0), QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    setResult(data, UriFilterData::NetProtocol, url);
    return true;
}
