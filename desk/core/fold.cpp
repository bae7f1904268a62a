/*
 * Folds text for comparison so that letter case, full- and half-width forms and hiragana against
 * katakana make no difference, and matches like patterns with *, ?, # and [] classes over folded
 * text. foldOne maps a single code point. Folder reads code points from a Utf8Source or
 * Utf16Source and joins a following voiced or semi-voiced mark to the kana before it. foldText,
 * foldUtf8 and key build the whole folded text, while compareUtf8 walks two UTF-8 strings side by
 * side without building them. LikePattern folds and compiles its pattern once into items, and
 * matchFolded runs those items against text folded the same way.
 */
#include "core/fold.h"

#include <unicode/uchar.h>

namespace core::fold {
namespace {

// Half-width katakana U+FF61..U+FF9F to their full-width forms.
constexpr char16_t kHalfKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

// The combining marks U+3099 and U+309A fold to these same values, so Folder sees a single voiced
// and a single semi-voiced value whatever form the input used.
constexpr char32_t kVoiced = 0x309B;     // ゛ as folded from ﾞ
constexpr char32_t kSemiVoiced = 0x309C; // ゜ as folded from ﾟ

// Folds one code point, without looking at its neighbours.
inline char32_t foldOne(char32_t c) {
    // ASCII is only lower-cased; other letters go through ICU's default case folding at the end.
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    }
    if (c >= 0xFF01 && c <= 0xFF5E) { // full-width ASCII
        // Subtracting 0xFEE0 moves U+FF01..U+FF5E onto U+0021..U+007E: full-width Ａ, U+FF21,
        // becomes 0x41 'A' and then 'a'.
        c -= 0xFEE0;
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    }
    if (c >= 0xFF61 && c <= 0xFF9F) {
        return kHalfKana[c - 0xFF61];
    }
    // Each hiragana sits 0x60 below its katakana, so U+3042 becomes U+30A2.
    if (c >= 0x3041 && c <= 0x3096) { // hiragana to katakana
        return c + 0x60;
    }
    if (c == 0x309D || c == 0x309E) { // ゝゞ
        return c + 0x60;
    }
    if (c == 0x3000) {
        return ' ';
    }
    if (c == 0x3099) {
        return kVoiced;
    }
    if (c == 0x309A) {
        return kSemiVoiced;
    }
    switch (c) {
    case 0xFFE0:
        return 0xA2;
    case 0xFFE1:
        return 0xA3;
    case 0xFFE2:
        return 0xAC;
    case 0xFFE3:
        return 0xAF;
    case 0xFFE4:
        return 0xA6;
    case 0xFFE5:
        return 0xA5;
    case 0xFFE6:
        return 0x20A9;
    default:
        break;
    }
    if (c >= 0x3000 && c < 0xA000) {
        return c; // CJK and kana need no case folding
    }
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

// Katakana that take a voiced mark: the voiced form is the next code point.
inline bool takesVoiced(char32_t c) {
    // In this range the bases sit at even offsets, with each voiced form right after its base:
    // U+30AB is a base, U+30AC is its voiced form.
    if (c >= 0x30AB && c <= 0x30C2) {
        return (c - 0x30AB) % 2 == 0; // カ..ヂ: every second is a base
    }
    if (c == 0x30C4 || c == 0x30C6 || c == 0x30C8) {
        return true;
    }
    // Here bases recur every third code point, because each is followed by its voiced form (c+1)
    // and its semi-voiced form (c+2): U+30CF, then U+30D0, then U+30D1.
    if (c >= 0x30CF && c <= 0x30DD) {
        return (c - 0x30CF) % 3 == 0; // ハヒフヘホ
    }
    return c == 0x30A6 || c == 0x30FD || (c >= 0x30EF && c <= 0x30F2); // ウ ヽ ワヰヱヲ
}
// ウ and ワ..ヲ have voiced forms that are not next to them, so they get their own cases; every other
// base uses the next code point.
inline char32_t voicedOf(char32_t c) {
    if (c == 0x30A6) {
        return 0x30F4; // ヴ
    }
    if (c >= 0x30EF && c <= 0x30F2) {
        return c + 8; // ヷヸヹヺ
    }
    return c + 1;
}
inline bool takesSemiVoiced(char32_t c) {
    return c >= 0x30CF && c <= 0x30DD && (c - 0x30CF) % 3 == 0;
}

// Walks a text code point by code point, yielding folded code points and
// joining a voiced or semi-voiced mark to the kana before it (ｶﾞ = ガ).
template <typename Source> class Folder {
public:
    // The first code point is read ahead here, so atEnd is already right before the first call to
    // next, including for empty input.
    explicit Folder(Source src)
        : src_(src) {
        pending_ = src_.next();
    }
    bool atEnd() const { return pending_ == kEnd; }
    // Reads one code point past the one it returns to see whether a mark follows; a mark that does
    // not fit the kana before it, such as a voiced mark after ア, stays pending and comes back on
    // its own from the next call.
    char32_t next() {
        char32_t c = foldOne(pending_);
        pending_ = src_.next();
        if (pending_ != kEnd) {
            char32_t mark = foldOne(pending_);
            if (mark == kVoiced && takesVoiced(c)) {
                c = voicedOf(c);
                pending_ = src_.next();
            } else if (mark == kSemiVoiced && takesSemiVoiced(c)) {
                c = c + 2;
                pending_ = src_.next();
            }
        }
        return c;
    }
    // Lies above any value the two sources can decode, so no input is taken for the end.
    static constexpr char32_t kEnd = 0xFFFFFFFF;

private:
    Source src_;
    char32_t pending_;
};

struct Utf8Source {
    const unsigned char* p;
    const unsigned char* end;
    // Decodes by the lead byte alone: a stray continuation byte gives U+FFFD, and a sequence cut
    // off by end keeps the bits read so far.
    char32_t next() {
        if (p >= end) {
            return Folder<Utf8Source>::kEnd;
        }
        unsigned char b = *p++;
        if (b < 0x80) {
            return b;
        }
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t c = extra == 3 ? (b & 0x07) : extra == 2 ? (b & 0x0F) : (b & 0x1F);
        if (extra == 0) {
            return 0xFFFD;
        }
        while (extra-- > 0 && p < end) {
            c = (c << 6) | (*p++ & 0x3F);
        }
        return c;
    }
};

struct Utf16Source {
    const char16_t* p;
    const char16_t* end;
    char32_t next() {
        if (p >= end) {
            return Folder<Utf16Source>::kEnd;
        }
        char16_t u = *p++;
        // A high surrogate followed by a low one becomes one code point; a lone surrogate is
        // returned as it is.
        if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
            return QChar::surrogateToUcs4(u, *p++);
        }
        return u;
    }
};

template <typename Source> std::u32string collect(Source src) {
    std::u32string out;
    Folder<Source> f(src);
    while (!f.atEnd()) {
        out.push_back(f.next());
    }
    return out;
}

} // namespace

std::u32string foldText(QStringView text) {
    auto* b = reinterpret_cast<const char16_t*>(text.utf16());
    return collect(Utf16Source{b, b + text.size()});
}

std::u32string foldUtf8(const char* data, int size) {
    auto* b = reinterpret_cast<const unsigned char*>(data);
    return collect(Utf8Source{b, b + size});
}

QString key(QStringView text) {
    std::u32string f = foldText(text);
    return QString::fromUcs4(f.data(), static_cast<qsizetype>(f.size()));
}

// Returns -1, 0 or 1 by folded code points without building either folded string.
int compareUtf8(const char* a, int na, const char* b, int nb) {
    auto* pa = reinterpret_cast<const unsigned char*>(a);
    auto* pb = reinterpret_cast<const unsigned char*>(b);
    // Plain ASCII prefixes compare without decoding; most keys are numbers.
    int i = 0;
    const int n = na < nb ? na : nb;
    while (i < n && pa[i] < 0x80 && pb[i] < 0x80) {
        unsigned char ca = pa[i], cb = pb[i];
        if (ca >= 'A' && ca <= 'Z') {
            ca += 32;
        }
        if (cb >= 'A' && cb <= 'Z') {
            cb += 32;
        }
        if (ca != cb) {
            break;
        }
        ++i;
    }
    // An ASCII character never joins with a following voiced mark, so the
    // folded walk can start right after the common ASCII prefix.
    Folder<Utf8Source> fa(Utf8Source{pa + i, pa + na});
    Folder<Utf8Source> fb(Utf8Source{pb + i, pb + nb});
    while (!fa.atEnd() && !fb.atEnd()) {
        char32_t ca = fa.next(), cb = fb.next();
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (fa.atEnd() && fb.atEnd()) {
        return 0;
    }
    // When one side ends first it sorts first, so "abc" comes before "abcd".
    return fa.atEnd() ? -1 : 1;
}

LikePattern::LikePattern(QStringView pattern) {
    compile(foldText(pattern));
}
LikePattern::LikePattern(const char* utf8, int size) {
    compile(foldUtf8(utf8, size));
}

// Runs of * collapse into one AnyRun item, and [..] becomes a Set of lo,hi pairs, negated when it
// starts with !. Because the pattern and the text are both folded, [a-z] also matches upper-case
// and full-width letters.
void LikePattern::compile(const std::u32string& p) {
    for (size_t i = 0; i < p.size(); ++i) {
        char32_t c = p[i];
        if (c == '*') {
            if (items_.empty() || items_.back().kind != Item::AnyRun) {
                items_.push_back({Item::AnyRun});
            }
        } else if (c == '?') {
            items_.push_back({Item::AnyOne});
        } else if (c == '#') {
            items_.push_back({Item::Digit});
        } else if (c == '[') {
            size_t close = p.find(U']', i + 1);
            if (close == std::u32string::npos) { // no class: a literal bracket
                items_.push_back({Item::Literal, c});
                continue;
            }
            Item set{Item::Set};
            size_t j = i + 1;
            if (j < close && p[j] == '!') {
                set.negated = true;
                ++j;
            }
            for (; j < close; ++j) {
                char32_t lo = p[j], hi = p[j];
                // A single character is stored as the pair c,c and "a-c" as a,c; a '-' right
                // before ']' stays literal, so [a-] holds a and -.
                if (j + 2 < close && p[j + 1] == '-') {
                    hi = p[j + 2];
                    j += 2;
                }
                set.set.push_back(lo);
                set.set.push_back(hi);
            }
            items_.push_back(std::move(set));
            i = close;
        } else {
            items_.push_back({Item::Literal, c});
        }
    }
}

bool LikePattern::matches(QStringView text) const {
    return matchFolded(foldText(text));
}
bool LikePattern::matchesUtf8(const char* utf8, int size) const {
    return matchFolded(foldUtf8(utf8, size));
}

// t must already be folded, the same way the pattern was.
bool LikePattern::matchFolded(const std::u32string& t) const {
    auto one = [](const Item& it, char32_t c) {
        switch (it.kind) {
        case Item::Literal:
            return c == it.ch;
        case Item::AnyOne:
            return true;
        case Item::Digit:
            return c >= '0' && c <= '9';
        case Item::Set: {
            bool in = false;
            for (size_t k = 0; k + 1 < it.set.size(); k += 2) {
                if (c >= it.set[k] && c <= it.set[k + 1]) {
                    in = true;
                    break;
                }
            }
            return in != it.negated;
        }
        case Item::AnyRun:
            break;
        }
        return false;
    };
    // Greedy match with one back-track point per '*': linear for the
    // patterns users type, never exponential.
    size_t ti = 0, pi = 0;
    size_t starP = SIZE_MAX, starT = 0;
    while (ti < t.size()) {
        if (pi < items_.size() && items_[pi].kind == Item::AnyRun) {
            starP = pi++;
            starT = ti;
        } else if (pi < items_.size() && one(items_[pi], t[ti])) {
            ++pi;
            ++ti;
        } else if (starP != SIZE_MAX) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    // Trailing '*' items match an empty rest, so "ab*" matches "ab".
    while (pi < items_.size() && items_[pi].kind == Item::AnyRun) {
        ++pi;
    }
    return pi == items_.size();
}

} // namespace core::fold
