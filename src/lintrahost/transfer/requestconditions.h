#ifndef LINTRAHOST_REQUESTCONDITIONS_H
#define LINTRAHOST_REQUESTCONDITIONS_H

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>

namespace Fetch {

// Conditions under which a server may replace a document. A server that
// honours them refuses the change when they do not hold (HTTP 412), and the
// job ends with ErrorPreconditionFailed; one that ignores them (or a scheme
// without them, such as file) replaces the document as without conditions.
struct RequestConditions {
    // Only when the server's document has this entity tag ("If-Match").
    QByteArray ifMatch;
    // Only when there is no document at the URL yet ("If-None-Match: *").
    bool ifNoneMatchAny = false;
    // Only when the document has not changed since then ("If-Unmodified-Since").
    QDateTime ifUnmodifiedSince;
    // The token of a WebDAV lock the client holds on the document: a server
    // lets the change through the lock only with it ("If: (<token>)").
    QByteArray lockToken;

    // Whether no condition is set.
    bool isEmpty() const
    {
        return ifMatch.isEmpty() && !ifNoneMatchAny && !ifUnmodifiedSince.isValid() && lockToken.isEmpty();
    }
};

} // namespace Fetch

#endif
