// The upload and download client's reader of server answers: any bytes give
// an answer, an error or a wish for more, never a crash; and the outcome is
// the same whether the bytes arrive at once or in pieces.
#include "httpresponseparser_p.h"

#include "fuzzcommon.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

using Fetch::Detail::HttpResponseParser;

namespace {

struct Outcome {
    QList<int> interim;
    int status = 0;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
    HttpResponseParser::Event last = HttpResponseParser::NeedMore;
    bool endsAtClose = false;

    bool operator==(const Outcome &other) const
    {
        return interim == other.interim && status == other.status && headers == other.headers && body == other.body
            && last == other.last && endsAtClose == other.endsAtClose;
    }
};

// Feeds data in pieces of at most pieceSize bytes (0: all at once).
Outcome read(const QByteArray &data, qsizetype pieceSize, bool headRequest, bool deliverBody)
{
    HttpResponseParser parser;
    parser.reset(headRequest);
    parser.setDeliverBody(deliverBody);
    Outcome outcome;
    const qsizetype step = pieceSize > 0 ? pieceSize : qMax<qsizetype>(data.size(), 1);
    bool ended = false;
    for (qsizetype offset = 0; offset < data.size() && !ended; offset += step) {
        parser.append(QByteArrayView(data.constData() + offset, qMin(step, data.size() - offset)));
        // Every event uses up input or ends the answer: a bounded number of them.
        for (int events = 0;; ++events) {
            if (events > 4 * data.size() + 16)
                Fuzz::fail("the parser reports events without using up input");
            const HttpResponseParser::Event event = parser.next();
            if (event == HttpResponseParser::NeedMore)
                break;
            if (event == HttpResponseParser::Interim) {
                outcome.interim.append(parser.status());
            } else if (event == HttpResponseParser::Head) {
                outcome.status = parser.status();
                outcome.headers = parser.headers();
            } else if (event == HttpResponseParser::Body) {
                if (!deliverBody)
                    Fuzz::fail("a body piece that was not asked for");
                outcome.body += parser.body().toByteArray();
            } else {
                outcome.last = event;
                ended = true;
                break;
            }
        }
    }
    if (outcome.last == HttpResponseParser::Complete && !parser.isComplete())
        Fuzz::fail("complete, but the parser does not say so");
    if (!ended)
        outcome.endsAtClose = parser.finishAtClose();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool headRequest = data[0] & 1;
    const bool deliverBody = data[0] & 2;
    const qsizetype pieceSize = 1 + (data[0] >> 2);
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    const Outcome whole = read(bytes, 0, headRequest, deliverBody);
    const Outcome pieces = read(bytes, pieceSize, headRequest, deliverBody);
    if (!(whole == pieces))
        Fuzz::fail("the answer reads differently when it arrives in pieces", bytes.left(200));
    return 0;
}
