#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Reading a user's text file into a page: which encoding its bytes are in.

// How much of a file is looked at to tell UTF-8 from other encodings.
constexpr qint64 Utf8ProbeLimit = 104857600;  // 100 MiB

// The bytes are valid UTF-8 (ending on a whole character) and hold at least
// one multi-byte sequence.
bool HasUtf8Content(QByteArrayView bytes);

// Where the probe of a file's first limit bytes ends: moved on past the
// continuation bytes that follow the limit, so that a character the limit
// cuts is looked at whole (a UTF-8 file must not pass for another encoding just because the
// limit fell inside one of its characters).
qsizetype Utf8ProbeEnd(QByteArrayView bytes, qint64 limit);

// The encoding of text with no byte-order mark that is not UTF-8, as a
// detector of encodings finds it; empty when it is unsure or finds plain
// ASCII or GB18030, which the ANSI code page reads.
QString DetectedLegacyEncoding(const QByteArray &bytes);
// Such text decoded in the detected encoding, else in the ANSI code page
// (GB18030).
QString DecodeLegacyText(const QByteArray &bytes);

// A file's text: UTF-8 when HasUtf8Content says so for its first probeLimit
// bytes (see Utf8ProbeEnd; a UTF-8 mark is dropped); otherwise by its
// byte-order mark (UTF-8, UTF-16LE, UTF-16BE), and without one by
// DecodeLegacyText. Pure ASCII takes the second way, which reads it the
// same.
QString DecodeImportedText(const QByteArray &bytes, qint64 probeLimit = Utf8ProbeLimit);

// Reads and decodes a file for loading into a page. A missing, unreadable or
// non-regular file (a folder, a device) raises EOSError with the reason and
// the path.
QString ReadImportFile(const QString &fileName, qint64 probeLimit = Utf8ProbeLimit);
