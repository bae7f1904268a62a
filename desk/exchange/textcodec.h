#pragma once
// The Japanese Windows code page (932: Shift_JIS with the NEC and IBM
// extensions, so ①, ㈱ and ～ survive) in and out, and the guess of a text
// file's encoding. Through ICU: Qt alone has no such codec.

#include <QByteArray>
#include <QString>

namespace exchange {

enum class Encoding { Utf8, Utf8Bom, Cp932 };

// Decodes code page 932. Bytes that are no character become U+FFFD and
// are counted in *bad (when given).
QString fromCp932(const QByteArray& bytes, int* bad = nullptr);
// Encodes into code page 932; characters it lacks become '?' and are
// counted in *bad.
QByteArray toCp932(const QString& text, int* bad = nullptr);

// UTF-8 when the bytes are valid UTF-8 (with or without its mark) or
// fail as UTF-8 less often than as code page 932, otherwise code page 932.
Encoding guessEncoding(const QByteArray& bytes);
QString decode(const QByteArray& bytes, Encoding encoding, int* bad = nullptr);
QString encodingName(Encoding encoding);

} // namespace exchange
