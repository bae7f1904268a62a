/*
 * Converts between QString and the Japanese Windows code page through an ICU converter opened anew
 * for each call, and guesses whether bytes are UTF-8 or that code page. Both conversions stop at
 * each bad sequence, write one replacement, resume, and report the count through the optional bad
 * pointer.
 */
#include "exchange/textcodec.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

namespace exchange {
namespace {

// ICU's name for Microsoft's code page 932.
constexpr const char* kCp932 = "windows-31j";

// Owns one ICU converter for a single call; cnv stays null when the open fails, and both
// conversions check for that before use.
struct Converter {
    UConverter* cnv = nullptr;
    Converter() {
        UErrorCode status = U_ZERO_ERROR;
        cnv = ucnv_open(kCp932, &status);
        if (U_FAILURE(status)) {
            cnv = nullptr;
        }
    }
    ~Converter() {
        if (cnv) {
            ucnv_close(cnv);
        }
    }
};

} // namespace

QString fromCp932(const QByteArray& bytes, int* bad) {
    Converter c;
    if (bad) {
        *bad = 0;
    }
    // Empty input gives an empty non-null string, while a converter that failed to open gives a
    // null QString.
    if (!c.cnv || bytes.isEmpty()) {
        return bytes.isEmpty() ? QString(QLatin1String("")) : QString();
    }
    QString out;
    out.resize(bytes.size() * 2 + 2);
    const char* src = bytes.constData();
    const char* const end = src + bytes.size();
    auto* dst = reinterpret_cast<UChar*>(out.data());
    auto* const dstEnd = dst + out.size();
    int errors = 0;
    // Converted piece by piece so that each undecodable sequence is counted
    // and stands as one U+FFFD.
    UErrorCode status = U_ZERO_ERROR;
    // With the STOP callback, ucnv_toUnicode returns an error at the first undecodable sequence
    // instead of substituting, so the loop can count it.
    ucnv_setToUCallBack(c.cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    while (src < end) {
        status = U_ZERO_ERROR;
        const char* before = src;
        // The whole input is passed with flush true, so success means everything is converted; a
        // full buffer also ends the loop.
        ucnv_toUnicode(c.cnv, &dst, dstEnd, &src, end, nullptr, true, &status);
        if (U_SUCCESS(status) || status == U_BUFFER_OVERFLOW_ERROR) {
            break;
        }
        ++errors;
        *dst++ = 0xFFFD;
        // The reset clears the converter's error state and any partial sequence before resuming
        // after the bad bytes.
        ucnv_reset(c.cnv);
        // The converter has consumed the offending bytes; never stand still.
        if (src == before) {
            ++src;
        }
    }
    out.resize(dst - reinterpret_cast<UChar*>(out.data()));
    if (bad) {
        *bad = errors;
    }
    return out;
}

QByteArray toCp932(const QString& text, int* bad) {
    Converter c;
    if (bad) {
        *bad = 0;
    }
    if (!c.cnv) {
        return {};
    }
    QByteArray out;
    out.resize(text.size() * 2 + 4);
    const auto* src = reinterpret_cast<const UChar*>(text.constData());
    const UChar* const end = src + text.size();
    char* dst = out.data();
    char* const dstEnd = dst + out.size();
    int errors = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Uses the same stop, count and resume scheme as fromCp932, with '?' as the replacement byte.
    ucnv_setFromUCallBack(c.cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    while (src < end) {
        status = U_ZERO_ERROR;
        ucnv_fromUnicode(c.cnv, &dst, dstEnd, &src, end, nullptr, true, &status);
        if (U_SUCCESS(status)) {
            break;
        }
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            break;
        }
        ++errors;
        *dst++ = '?';
        ucnv_reset(c.cnv);
    }
    out.resize(dst - out.data());
    if (bad) {
        *bad = errors;
    }
    return out;
}

Encoding guessEncoding(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return Encoding::Utf8Bom;
    }
    // Well-formed multi-byte UTF-8 sequences against bytes that start none:
    // a UTF-8 file with a damaged line stays UTF-8 (that line is reported),
    // while Shift_JIS text breaks the UTF-8 rules at nearly every character.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype valid = 0, invalid = 0;
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        // The lead byte decides the length; continuation bytes, 0xC0, 0xC1 and 0xF5–0xFF start no
        // sequence and get length 0.
        int len = b < 0x80                   ? 1
                  : (b >= 0xC2 && b <= 0xDF) ? 2
                  : (b >= 0xE0 && b <= 0xEF) ? 3
                  : (b >= 0xF0 && b <= 0xF4) ? 4
                                             : 0;
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
        }
        if (!ok) {
            ++invalid;
            ++i;
        } else {
            // ASCII counts for neither side, so pure ASCII and empty input keep invalid at 0 and
            // are taken as UTF-8.
            valid += len > 1 ? 1 : 0;
            i += len;
        }
    }
    // For example, 12 good multi-byte sequences against 3 bad bytes give 12 >= 12, which is UTF-8,
    // while 4 bad bytes give 12 < 16, which is code page 932.
    return invalid == 0 || valid >= 4 * invalid ? Encoding::Utf8 : Encoding::Cp932;
}

QString decode(const QByteArray& bytes, Encoding encoding, int* bad) {
    if (encoding == Encoding::Cp932) {
        return fromCp932(bytes, bad);
    }
    // The mark is stripped for either UTF-8 value, so a BOM arriving under Utf8 does not become a
    // leading U+FEFF.
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QString out = QString::fromUtf8(body);
    // Counts every U+FFFD in the result, including any the bytes spelled out as valid UTF-8.
    if (bad) {
        *bad = int(out.count(QChar(0xFFFD)));
    }
    return out;
}

QString encodingName(Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Utf8Bom:
        return QStringLiteral("UTF-8 (BOM付き)");
    case Encoding::Cp932:
        return QStringLiteral("Shift_JIS");
    }
    return {};
}

} // namespace exchange
