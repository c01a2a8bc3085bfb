/*
 * Turns the channel's messages into bytes and back. The Encode functions build the "call" and
 * "reply" frames, and the two readers take those frames apart from pieces fed in as they arrive,
 * with Count and TakeLine parsing the headers. The request reader keeps its unread bytes and a
 * read position across Feed calls, so several one-word wishes arriving in one piece come out one
 * Feed at a time. A call's body is collected whole before its NUL-ended arguments are split. Any
 * framing error sets a malformed state that every later Feed returns at once.
 */
#include "RemoteChannel.h"

#include <QtDebug>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The longest header line ("reply 2 67108864 67108864" and room to spare).
constexpr qsizetype MaxHeaderBytes = 64;

// The non-negative decimal number that text is exactly, or -1.
qsizetype Count(const QByteArray &text)
{
    // At most ten digits, so the value always fits and a sign, space or plus never passes; "007"
    // gives 7.
    if (text.isEmpty() || text.size() > 10)
        return -1;
    for (const char c : text)
        if (c < '0' || c > '9')
            return -1;
    return text.toLongLong();
}

// Takes the first line (without its LF) off the buffer; false while no
// line is complete.
bool TakeLine(QByteArray &buffer, QByteArray &line)
{
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0)
        return false;
    line = buffer.left(end);
    buffer.remove(0, end + 1);
    return true;
}

} // namespace

QString InstanceServerName()
{
    // WAYLAND_DISPLAY wins over DISPLAY, and slashes become underscores so the display adds no
    // path separator to the name; uid 1000 on ":0" gives "Jotterly-1000-:0".
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    display.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("Jotterly-%1-%2").arg(::getuid()).arg(display);
}

bool PeerIsThisUser(qintptr socketDescriptor)
{
    struct ucred peer = {};
    socklen_t length = sizeof peer;
    // SO_PEERCRED reports the connected peer's credentials; a failed query counts as another user.
    return ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0
        && peer.uid == ::getuid();
}

QByteArray EncodeRemoteCall(const QStringList &args)
{
    // Each argument is ended by a NUL, so ["add", "x"] gives the body "add\0x\0" and the frame
    // "call 6\n" followed by it; the size counts UTF-8 bytes, and an empty list gives "call 0\n",
    // which the request reader refuses.
    QByteArray body;
    for (const QString &arg : args) {
        body += arg.toUtf8();
        body += '\0';
    }
    return "call " + QByteArray::number(body.size()) + '\n' + body;
}

QByteArray EncodeRemoteReply(const TRemoteReply &reply)
{
    // Sizes are UTF-8 byte counts, not characters: status 0 with Out "ok" and no Err gives "reply
    // 0 2 0\nok".
    const QByteArray out = reply.Out.toUtf8();
    const QByteArray err = reply.Err.toUtf8();
    return "reply " + QByteArray::number(reply.Status) + ' ' + QByteArray::number(out.size()) + ' '
        + QByteArray::number(err.size()) + '\n' + out + err;
}

TRemoteRequestReader::TState TRemoteRequestReader::Fail()
{
    // The held bytes are released and the state stays malformed: every later Feed returns
    // rsMalformed without looking at its bytes.
    FMalformed = true;
    FBuffer = QByteArray();
    FPos = 0;
    return rsMalformed;
}

TRemoteRequestReader::TState TRemoteRequestReader::Feed(const QByteArray &bytes)
{
    if (FMalformed)
        return rsMalformed;
    // Exactly one call per connection: anything after it is no request.
    if (FCallDone)
        return bytes.isEmpty() ? rsIncomplete : Fail();
    if (!bytes.isEmpty()) {
        // Lines already read go only when they are at least half of the
        // buffer, so each byte is moved a bounded number of times however
        // many short lines come.
        if (FPos > 0 && FPos >= FBuffer.size() / 2) {
            FBuffer.remove(0, FPos);
            FPos = 0;
        }
        FBuffer += bytes;
    }
    if (FBodySize < 0) {
        const qsizetype end = FBuffer.indexOf('\n', FPos);
        if (end < 0)
            return FBuffer.size() - FPos > MaxHeaderBytes ? Fail() : rsIncomplete;
        const QByteArrayView line(FBuffer.constData() + FPos, end - FPos);
        TState wish = rsIncomplete;
        if (line == "show")
            wish = rsShow;
        else if (line == "toggle")
            wish = rsToggle;
        else if (line == "new")
            wish = rsNewPage;
        else if (!line.startsWith("call ")
                 || (FBodySize = Count(QByteArray(line.constData() + 5, line.size() - 5))) < 0
                 || FBodySize > MaxRemoteCallBytes)
            return Fail();
        FPos = end + 1;
        // A wish leaves FPos after its line, so bytes behind it wait for the next Feed; the buffer
        // is emptied when nothing follows.
        if (wish != rsIncomplete) {
            if (FPos == FBuffer.size()) {
                FBuffer.clear();
                FPos = 0;
            }
            return wish;
        }
        // The body alone from here on, in a buffer that never grows past it.
        FBuffer.remove(0, FPos);
        FPos = 0;
        if (FBuffer.size() <= FBodySize)
            FBuffer.reserve(FBodySize);
    }
    // Example: "call 6\nab\0c" waits here with 4 body bytes; a later "d\0" makes 6 ending in NUL
    // and gives Args ["ab", "cd"].
    if (FBuffer.size() < FBodySize)
        return rsIncomplete;
    if (FBuffer.size() > FBodySize || (FBodySize > 0 && !FBuffer.endsWith('\0')))
        return Fail();
    FArgs.clear();
    qsizetype start = 0;
    while (start < FBuffer.size()) {
        const qsizetype end = FBuffer.indexOf('\0', start);
        FArgs << QString::fromUtf8(FBuffer.constData() + start, end - start);
        start = end + 1;
    }
    FBuffer = QByteArray();
    // A zero-size body yields no argument and is refused; a body of one NUL gives a single empty
    // argument.
    if (FArgs.isEmpty())
        return Fail();
    FCallDone = true;
    return rsCall;
}

bool TRemoteReplyReader::Feed(const QByteArray &bytes)
{
    if (FMalformed)
        return true;
    FBuffer += bytes;
    if (FOutSize < 0) {
        QByteArray line;
        if (!TakeLine(FBuffer, line)) {
            // No LF within MaxHeaderBytes is malformed, and true is returned so the caller stops
            // waiting.
            FMalformed = FBuffer.size() > MaxHeaderBytes;
            return FMalformed;
        }
        const QList<QByteArray> fields = line.split(' ');
        bool statusOk = false;
        // The header must be exactly four space-separated fields starting with "reply"; a failed
        // status parse leaves both sizes at -1.
        if (fields.size() == 4 && fields.at(0) == "reply")
            FReply.Status = fields.at(1).toInt(&statusOk);
        FOutSize = statusOk ? Count(fields.at(2)) : -1;
        FErrSize = statusOk ? Count(fields.at(3)) : -1;
        if (FOutSize < 0 || FErrSize < 0 || FOutSize + FErrSize > 2 * MaxRemoteCallBytes) {
            FMalformed = true;
            return true;
        }
    }
    if (FBuffer.size() < FOutSize + FErrSize)
        return false;
    // Bytes beyond the announced sizes mark the reply malformed, yet Out and Err are still filled
    // from the first ones.
    FMalformed = FBuffer.size() > FOutSize + FErrSize;
    FReply.Out = QString::fromUtf8(FBuffer.left(FOutSize));
    FReply.Err = QString::fromUtf8(FBuffer.mid(FOutSize, FErrSize));
    return true;
}
