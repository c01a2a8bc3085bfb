#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <QStringEncoder>

#include <functional>
#include <memory>

// A text command over UTF-8 bytes, as jotterly-cli applies it to its
// standard input: a leading byte order mark is dropped, malformed bytes read
// as U+FFFD, and the result is UTF-8.

// The whole input at once; every command.
QByteArray ProcessTextBytes(QByteArray input, int index, const QLocale &collationLocale = QLocale());

// Removes duplicate lines as ProcessTextBytes does, byte for byte, from
// valid UTF-8 (false, writing nothing, for other bytes): each line is read
// from the input where it lies and written as soon as it is found new, so
// that beside the input only one entry for each distinct line is held.
bool RemoveDuplicateLinesUtf8(QByteArrayView input, const QLocale &collationLocale,
                              const std::function<void(QByteArrayView)> &write);

// The commands that need no more than a block of the text at a time (case,
// conversions, URL coding, Base64, digests), run on input handed over in
// pieces of any size: the result, handed to Write as it comes, is byte for
// byte ProcessTextBytes' on the whole input, and memory stays bounded by the
// block size (and, for the Chinese and width conversions, by the longest
// line, since they convert whole lines).
class TTextCommandStream {
public:
    using TWrite = std::function<void(QByteArrayView)>;
    static constexpr qsizetype DefaultBlockBytes = 256 * 1024;

    // The command works as a stream.
    static bool Streams(int index);

    // index must be a command that Streams. Throws ETextProcessError as
    // ProcessText does (then nothing more is to be fed).
    TTextCommandStream(int index, TWrite write, qsizetype blockBytes = DefaultBlockBytes);
    ~TTextCommandStream();
    TTextCommandStream(const TTextCommandStream &) = delete;
    TTextCommandStream &operator=(const TTextCommandStream &) = delete;

    void Feed(QByteArrayView bytes);
    // The end of the input: the rest of the result is written.
    void Finish();

private:
    class TDigestSink;

    void FeedBytes(QByteArrayView bytes, bool final);
    void ConsumeUtf8(QByteArrayView utf8);
    void FeedText(QString text, bool final);
    void ProcessText(bool final);
    void WriteText(QStringView text);
    void UrlDecode(bool final);
    void Base64Decode(bool final);
    void Base64Encode(QByteArrayView bytes, bool final);

    int FIndex;
    TWrite FWrite;
    qsizetype FBlockBytes;
    bool FByteCommand;
    // Bytes not yet decoded or looked at: less than a block, the start (a
    // byte order mark may be coming) or an unfinished UTF-8 sequence.
    QByteArray FHeld;
    // The next block decoded is the text's first.
    bool FFirstBlock;
    bool FStarted = false;
    // Byte commands read the bytes as they are while they are valid UTF-8;
    // from the first block that is not, they go through UTF-16 as the
    // whole text would.
    bool FValid = true;
    QStringEncoder FEncoder{QStringConverter::Utf8};
    // Text decoded but not yet processed.
    QString FText;
    // Bytes waiting for a complete group (Base64) or run (URL decoding).
    QByteArray FPendingBytes;
    // Base64's decoded bytes not yet read as UTF-8.
    QByteArray FOutHeld;
    bool FOutFirstBlock = true;
    bool FBase64LineWritten = false;
    // Where Base64's lines are written, kept from block to block.
    QByteArray FOut;
    std::unique_ptr<TDigestSink> FDigest;
};
