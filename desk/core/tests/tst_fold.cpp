/*
 * Tests core::fold, the Japanese text folding behind comparison, keys and LIKE. compareUtf8
 * (through cmp) and key() are checked against each other and against a reference built from ICU's
 * NFKC case fold followed by a hiragana-to-katakana shift. LikePattern is checked on its wildcard
 * rules (* ? # [set] [!set]), on folded matching, and on its running time with many stars.
 */
#include <QTest>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "core/fold.h"

using namespace core::fold;

namespace {

// compareUtf8 may return any negative or positive number; it is reduced to −1, 0 or 1 so the rows
// can give exact expectations.
int cmp(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    const int r = compareUtf8(x.constData(), x.size(), y.constData(), y.size());
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Reference folding: NFKC with case folding, then hiragana to katakana.
QString reference(const QString& s) {
    // ICU errors in status are not checked here; a failure would show as a mismatch in
    // agreesWithIcu.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFKCCasefoldInstance(status);
    icu::UnicodeString in(reinterpret_cast<const UChar*>(s.utf16()),
                          static_cast<int32_t>(s.size()));
    icu::UnicodeString out = n->normalize(in, status);
    QString r(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
    for (QChar& c : r) {
        // Hiragana U+3041–U+3096 shift by 0x60 into katakana. For example, あ U+3042 becomes ア
        // U+30A2.
        if (c.unicode() >= 0x3041 && c.unicode() <= 0x3096) {
            c = QChar(c.unicode() + 0x60);
        }
    }
    return r;
}

} // namespace

class TestFold : public QObject {
    Q_OBJECT
private slots:
    void equality_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("full-width digit") << "用件１"
                                          << "用件1" << 0;
        QTest::newRow("half-width kana") << "ｱｲ"
                                         << "あい" << 0;
        QTest::newRow("full-width latin, case") << "ABC"
                                                << "ａｂｃ" << 0;
        // Voicing is kept: か and が stay distinct, and the unvoiced kana orders first.
        QTest::newRow("voiced differs") << "か"
                                        << "が" << -1;
        QTest::newRow("half-width voiced joins") << "ｶﾞｯｺｳ"
                                                 << "がっこう" << 0;
        QTest::newRow("half-width semi-voiced joins") << "ﾊﾟﾝ"
                                                      << "パン" << 0;
        QTest::newRow("vu") << "ｳﾞｨ"
                            << "ヴィ" << 0;
        // The second character is a combining voiced mark, which must compose with か into が.
        QTest::newRow("combining mark joins") << QString::fromUtf8("か\xE3\x82\x99") << "が" << 0;
        QTest::newRow("long vowel") << "ｺｰﾋｰ"
                                    << "コーヒー" << 0;
        QTest::newRow("ideographic space") << "山田　太郎"
                                           << "山田 太郎" << 0;
        QTest::newRow("prefix orders first") << "abc"
                                             << "abcd" << -1;
        QTest::newRow("kanji plain") << "東京"
                                     << "東京" << 0;
        // The first characters decide: 東 has a higher code point than 京, so the result is 1.
        QTest::newRow("kanji differ") << "東京"
                                      << "京都" << 1;
        QTest::newRow("empty") << ""
                               << "" << 0;
        QTest::newRow("empty before text") << ""
                                           << "a" << -1;
        QTest::newRow("yen sign") << "￥"
                                  << "¥" << 0;
        QTest::newRow("emoji kept") << "😀"
                                    << "😀" << 0;
        QTest::newRow("accented case") << "Éa"
                                       << "éA" << 0;
    }
    void equality() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(cmp(a, b), expected);
        // Swapping the arguments must flip the sign; a result of 0 must stay 0.
        QCOMPARE(cmp(b, a), -expected);
        // Keys are equal exactly when the comparison is 0, so key() can stand in for the collation
        // when testing equality.
        QCOMPARE(key(a) == key(b), expected == 0);
    }

    // Our fast fold agrees with ICU's normalisation on every kana and
    // full-width character it is meant to fold.
    void agreesWithIcu() {
        // Printable ASCII, full-width forms, half-width katakana, hiragana and katakana. Each
        // character is folded alone.
        QList<QPair<uint, uint>> ranges = {
            {0x20, 0x7E}, {0xFF01, 0xFF5E}, {0xFF61, 0xFF9D}, {0x3041, 0x3096}, {0x30A1, 0x30FA}};
        for (auto [lo, hi] : ranges) {
            for (uint c = lo; c <= hi; ++c) {
                const QString s = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
                QCOMPARE(key(s), reference(s));
            }
        }
        // Every half-width kana followed by a voiced or semi-voiced mark that
        // composes must give the composed full-width kana.
        for (uint base = 0xFF66; base <= 0xFF9D; ++base) {
            for (uint mark : {0xFF9Eu, 0xFF9Fu}) {
                char32_t pair[2] = {base, mark};
                const QString s = QString::fromUcs4(pair, 2);
                const QString ref = reference(s);
                // Only pairs that ICU composes into one character are compared. Other pairs, such
                // as ｱﾞ, are left out.
                if (ref.size() == 1) {
                    QCOMPARE(key(s), ref);
                }
            }
        }
    }

    void orderingIsConsistent() {
        // Sorting by the collation and by the folded key must agree.
        QStringList words = {"ｱｲｳ",    "あいう", "アイウエ", "かき",   "ガキ",
                             "ＡＢＣ", "abd",    "用件1",    "用件２", "ｶﾞｷ"};
        for (const QString& a : words) {
            for (const QString& b : words) {
                // Only equality is cross-checked: the key and the comparison must agree on which
                // pairs are equal. The direction of unequal pairs is not compared.
                const int byKey = key(a) < key(b) ? -1 : key(a) == key(b) ? 0 : 1;
                const int byCmp = cmp(a, b);
                QVERIFY2((byKey == 0) == (byCmp == 0), qPrintable(a + " / " + b));
            }
        }
    }

    void like_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("star anywhere") << "*用件*"
                                       << "今日の用件です" << true;
        QTest::newRow("star prefix folded") << "ｱ*"
                                            << "あいうえお" << true;
        QTest::newRow("star no match") << "*xyz*"
                                       << "abc" << false;
        QTest::newRow("question one char") << "a?c"
                                           << "abc" << true;
        QTest::newRow("question needs one") << "a?c"
                                            << "ac" << false;
        QTest::newRow("hash digit") << "03-####"
                                    << "03-1234" << true;
        QTest::newRow("hash full-width digit") << "#"
                                               << "５" << true;
        QTest::newRow("hash not letter") << "#"
                                         << "a" << false;
        QTest::newRow("set") << "[abc]x"
                             << "bx" << true;
        QTest::newRow("set miss") << "[abc]x"
                                  << "dx" << false;
        QTest::newRow("range") << "[a-f]1"
                               << "E1" << true;
        QTest::newRow("negated set") << "[!0-9]*"
                                     << "x123" << true;
        QTest::newRow("negated set miss") << "[!0-9]*"
                                          << "1x" << false;
        QTest::newRow("literal star in brackets") << "a[*]b"
                                                  << "a*b" << true;
        QTest::newRow("literal star only there") << "a[*]b"
                                                 << "axb" << false;
        QTest::newRow("percent is literal") << "50%"
                                            << "50%" << true;
        QTest::newRow("percent not a wildcard") << "5%"
                                                << "55" << false;
        QTest::newRow("underscore is literal") << "a_b"
                                               << "axb" << false;
        // A "[" with no closing "]" is matched as a literal character.
        QTest::newRow("unclosed bracket literal") << "a[b"
                                                  << "a[b" << true;
        QTest::newRow("case and width") << "ＡＢ*"
                                        << "abc" << true;
        QTest::newRow("voiced stays distinct") << "か*"
                                               << "がっこう" << false;
        // Needs backtracking: the first "b" after "a" is not followed by "c" before the end, but a
        // later "b" is.
        QTest::newRow("backtracking") << "*a*b*c"
                                      << "xaxbxbxc" << true;
        QTest::newRow("empty pattern empty text") << ""
                                                  << "" << true;
        QTest::newRow("star matches empty") << "*"
                                            << "" << true;
    }
    void like() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(LikePattern(pattern).matches(text), matches);
    }

    void likeIsLinearOnHostilePatterns() {
        // A pattern of many stars over a long text must not explode.
        const QString text(5000, QLatin1Char('a'));
        // Thirty "*a" groups over 5000 letters with no "b" would take exponential time if each
        // star backtracked naively. The match must still end, and end false.
        QVERIFY(!LikePattern(QString("*a").repeated(30) + "b").matches(text));
    }
};

QTEST_GUILESS_MAIN(TestFold)
#include "tst_fold.moc"
