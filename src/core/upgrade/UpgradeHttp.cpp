/*
 * Performs one HTTP GET on the calling thread with its own QNetworkAccessManager and a nested
 * QEventLoop, streaming a 200 answer's body into the sink block by block. Four timers guard the
 * exchange: a connect timer that the first sign of the server stops, a response timer restarted by
 * every event, an optional total timer, and a cancel poll. Every failure path goes through stop,
 * which aborts the reply so that finished quits the loop. Each redirect hop is checked against the
 * URL rules before it is allowed, and it empties the sink and counters.
 */
#include "UpgradeHttp.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFileDevice>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

const QString UpgradeUserAgent = QStringLiteral("Mozilla/5.0 (compatible; Jotterly)");

namespace {

// The cancel flag is also polled on this interval, so a cancel is noticed even while the server
// sends nothing.
constexpr int CancelPollMs = 100;
// The reply holds at most this much that has not been read yet: the network
// waits while the disk is slower, whatever the size of the answer.
constexpr qint64 ReadBufferBytes = 1024 * 1024;
// Bytes taken from the reply and handed to the sink at a time.
constexpr qint64 ReadChunkBytes = 64 * 1024;

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isPlainLocal(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 && isLoopbackHost(url.host());
}

// Empties the sink: what a redirect answer carried is not the body.
void resetSink(QIODevice &sink)
{
    // Only QBuffer and QFileDevice sinks are emptied; other devices keep what was written to them.
    if (auto *buffer = qobject_cast<QBuffer *>(&sink)) {
        buffer->buffer().clear();
        buffer->seek(0);
    } else if (auto *file = qobject_cast<QFileDevice *>(&sink)) {
        file->resize(0);
        // Without the seek the file position would stay past the new end, and the next write would
        // leave a gap.
        file->seek(0);
    }
}

} // namespace

bool IsAllowedUpgradeUrl(const QUrl &url)
{
    // A URL without a host is refused even over HTTPS.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    return isPlainLocal(url);
}

bool IsAllowedUpgradeRedirect(const QUrl &from, const QUrl &to)
{
    if (!IsAllowedUpgradeUrl(to))
        return false;
    if (to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    // HTTPS to plain HTTP is refused here, because an HTTPS address is never plain local.
    return isPlainLocal(from);
}

THttpResult UpgradeHttpGet(const QUrl &url, QIODevice &sink, const THttpOptions &options,
                           const std::atomic<bool> &cancel,
                           const std::function<void(qint64, qint64)> &progress)
{
    THttpResult result;
    // A cancel before the start gives Cancelled true; a refused URL gives all defaults with Status
    // 0.
    if (!IsAllowedUpgradeUrl(url) || cancel) {
        result.Cancelled = cancel;
        return result;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UpgradeUserAgent);
    // Byte counts and the announced length stay comparable.
    request.setRawHeader("Accept-Encoding", "identity");
    // With this policy Qt follows a redirect only after redirectAllowed is emitted from the
    // redirected handler.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(options.MaxRedirects);
    // One plain HTTP/1.1 exchange, whose "request sent" moment ends the
    // connection phase of the time-outs.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Declared after manager, so the reply is destroyed before the manager that made it.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    reply->setReadBufferSize(ReadBufferBytes);

    QEventLoop loop;
    QTimer connectTimer;
    QTimer responseTimer;
    QTimer cancelPoll;
    QTimer totalTimer;
    connectTimer.setSingleShot(true);
    connectTimer.setInterval(options.ConnectTimeoutMs);
    responseTimer.setSingleShot(true);
    responseTimer.setInterval(options.ResponseTimeoutMs);
    cancelPoll.setInterval(CancelPollMs);
    totalTimer.setSingleShot(true);
    if (options.TotalTimeoutMs >= 0)
        totalTimer.setInterval(options.TotalTimeoutMs);

    QUrl current = url;
    bool failed = false;
    bool cancelled = false;
    qint64 received = 0;
    qint64 total = -1;

    // byCancel only ever turns cancelled on; abort makes the reply emit finished, which ends the
    // loop.
    auto stop = [&](bool byCancel) {
        failed = true;
        cancelled = cancelled || byCancel;
        reply->abort();
    };
    auto status = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    // Something arrived: the connection stands, and the wait for the next
    // part starts again.
    auto heardFromServer = [&] {
        connectTimer.stop();
        responseTimer.start();
    };
    QByteArray chunk(ReadChunkBytes, Qt::Uninitialized);
    auto takeBody = [&] {
        while (reply->isOpen() && reply->bytesAvailable() > 0) {
            const qint64 n = reply->read(chunk.data(), chunk.size());
            if (n <= 0)
                return;
            // Once stopped, or for a non-200 status, data is still read so that the bounded read
            // buffer never stalls.
            if (failed || status() != 200)
                continue;  // not the body: read only to make room
            received += n;
            // With MaxBytes 100, a total of exactly 100 is accepted and 101 stops.
            if (options.MaxBytes >= 0 && received > options.MaxBytes)
                return stop(false);
            if (sink.write(chunk.constData(), n) != n)
                return stop(false);
            if (progress)
                progress(received, total);
            // Every block received asks whether to go on.
            if (cancel)
                return stop(true);
        }
    };

    QObject::connect(&connectTimer, &QTimer::timeout, &loop, [&] { stop(false); });
    QObject::connect(&totalTimer, &QTimer::timeout, &loop, [&] { stop(false); });
    QObject::connect(&responseTimer, &QTimer::timeout, &loop, [&] { stop(false); });
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (cancel)
            stop(true);
    });
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &loop, heardFromServer);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        heardFromServer();
        if (status() != 200)
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Without Content-Length total is -1; a header above MaxBytes stops before any body is
        // read.
        total = length.isValid() ? length.toLongLong() : -1;
        if (options.MaxBytes >= 0 && total > options.MaxBytes)
            stop(false);
    });
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&](const QUrl &target) {
        // Resolved against the current hop, so a relative Location works and each hop is judged
        // from the one before it.
        const QUrl next = current.resolved(target);
        if (!IsAllowedUpgradeRedirect(current, next))
            return stop(false);
        current = next;
        resetSink(sink);
        received = 0;
        total = -1;
        responseTimer.stop();
        // A new connection phase starts, so the connect timer applies again.
        connectTimer.start();
        emit reply->redirectAllowed();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        heardFromServer();
        takeBody();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    connectTimer.start();
    cancelPoll.start();
    if (options.TotalTimeoutMs >= 0)
        totalTimer.start();
    if (!reply->isFinished())
        loop.exec();
    // Drains what is still buffered when finished arrived before readyRead was handled.
    takeBody();

    result.Status = status();
    // The flag is checked again, so a cancel set at the very end still counts.
    result.Cancelled = cancelled || cancel;
    result.Ok = !failed && !result.Cancelled && reply->error() == QNetworkReply::NoError && result.Status == 200;
    return result;
}
