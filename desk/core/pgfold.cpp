#include "core/pgfold.h"

#include "core/fold.h"

#include <QChar>
#include <algorithm>
#include <functional>
#include <vector>

namespace core::fold {
namespace {

QString literal(const QString& s) {
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString ucs4(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

// A bracket expression of the code points in `set` (sorted), as ranges. A
// gap between two ranges is bridged when nothing in it lies in `keepOut`:
// the guard may then say yes to a text that needs no work, never no to one
// that does, and it stays short.
QString bracket(const std::vector<char32_t>& set, const std::function<bool(char32_t)>& keepOut) {
    QString out = QStringLiteral("[");
    size_t i = 0;
    while (i < set.size()) {
        const char32_t lo = set[i];
        char32_t hi = lo;
        while (++i < set.size()) {
            bool bridge = true;
            for (char32_t c = hi + 1; c < set[i] && bridge; ++c) {
                bridge = !keepOut(c);
            }
            if (!bridge) {
                break;
            }
            hi = set[i];
        }
        out += ucs4(lo);
        if (hi != lo) {
            out += QLatin1Char('-') + ucs4(hi);
        }
    }
    return out + QLatin1Char(']');
}

// jpfold(): the two steps of the desk's fold, each code point alone and
// then the joins of a kana and the voiced mark after it. A single
// translate() over every folding code point walks that whole list for each
// character of the text, which made every index write and every sort on a
// folded text slow; so the code points go in groups, each translated only
// when the text holds one of them (a cached regular expression tells), and
// ASCII, the bulk of numbers and addresses, folds through lower() in the
// "C" collation, which touches A-Z alone. No group's translation makes a
// code point of a later group, so each guard may read the text as given.
// One SQL expression, so that the planner inlines it (a call costs more
// than the folding) and sees the same expression in a statement as in an
// index; it is inlined only while its result has the collation its
// argument gives, hence "default" after the work in "C", and only when not
// declared STRICT, as CASE is not (Null still gives Null).
QString jpfoldSql() {
    // The groups: kana and their marks; the full- and half-width forms; the
    // rest (case folding of the other scripts).
    auto kanaGroup = [](char32_t c) { return c >= 0x3000 && c <= 0x30FF; };
    auto widthGroup = [](char32_t c) { return c >= 0xFF00 && c <= 0xFFEF; };
    struct Group {
        QString from, to;
        std::vector<char32_t> points;
    } kana, width, rest;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const QString one = ucs4(c);
        const std::u32string f = foldText(one);
        if (f.size() != 1 || f[0] == c) {
            continue;
        }
        Group& g = kanaGroup(c) ? kana : widthGroup(c) ? width : rest;
        g.from += one;
        g.to += ucs4(f[0]);
        g.points.push_back(c);
    }
    // A guard must see every point of its group; bridging its ranges may
    // swallow anything but ASCII, kana, CJK and the width forms, where most
    // text is.
    auto common = [](char32_t c) {
        return c < 0x80 || (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
    };
    // Kana and width forms in line: a guard that finds none of its group
    // leaves translate() an empty list, so each list is written once.
    QString body = QStringLiteral("lower($1 COLLATE \"C\")");
    for (const Group* g : {&kana, &width}) {
        body =
            QStringLiteral("translate(%1, CASE WHEN $1 COLLATE \"C\" ~ %2 THEN %3 ELSE '' END, %4)")
                .arg(body, literal(bracket(g->points, common)), literal(g->from), literal(g->to));
    }
    // The marks to join come from ゛゜, their combining forms or ﾞﾟ.
    QString joins = QStringLiteral("%1");
    for (char32_t base = 0x3000; base <= 0x30FF; ++base) {
        const std::u32string self = foldText(ucs4(base));
        if (self.size() != 1 || self[0] != base) {
            continue; // only what the first step leaves can stand before a mark
        }
        for (char32_t mark : {char32_t(0x309B), char32_t(0x309C)}) {
            const QString pair = ucs4(base) + ucs4(mark);
            const std::u32string joined = foldText(pair);
            if (joined.size() == 1) {
                joins = QStringLiteral("replace(%1, %2, %3)")
                            .arg(joins, literal(pair), literal(ucs4(joined[0])));
            }
        }
    }
    std::vector<char32_t> marks;
    for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
        const std::u32string f = foldText(ucs4(c));
        if (f.size() == 1 && (f[0] == 0x309B || f[0] == 0x309C)) {
            marks.push_back(c);
        }
    }
    // The rare rest and the joins of marks in a function of their own,
    // called only for a text that needs them: the inlined body stays small,
    // as the server reads it again for every statement it plans. It is named
    // with its schema, as the indexes over jpfold() are also read where the
    // search path is empty: by the server's own analyze and by a restore of
    // a dump, which could not find it otherwise.
    std::vector<char32_t> tail = rest.points;
    tail.insert(tail.end(), marks.begin(), marks.end());
    std::sort(tail.begin(), tail.end());
    const QString tailSql =
        QStringLiteral("CREATE OR REPLACE FUNCTION jpfold_tail(t text) RETURNS text\n"
                       "LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $jpfold$\nBEGIN\n"
                       "    IF t ~ %1 THEN\n        t := translate(t, %2, %3);\n    END IF;\n"
                       "    IF t ~ %4 THEN\n        t := %5;\n    END IF;\n"
                       "    RETURN t;\nEND\n$jpfold$;\n")
            .arg(literal(bracket(rest.points, common)), literal(rest.from), literal(rest.to),
                 literal(bracket(marks, [](char32_t) { return true; })),
                 joins.arg(QStringLiteral("t")));
    return tailSql + QStringLiteral("CREATE OR REPLACE FUNCTION jpfold(text) RETURNS text\n"
                                    "LANGUAGE sql IMMUTABLE PARALLEL SAFE\n"
                                    "AS $jpfold$ SELECT (CASE WHEN octet_length($1) = length($1) "
                                    "THEN lower($1 COLLATE \"C\") WHEN $1 COLLATE \"C\" ~ %1 "
                                    "THEN public.jpfold_tail(%2) ELSE %2 END) COLLATE \"default\" "
                                    "$jpfold$;\n")
                         .arg(literal(bracket(tail, common)), body);
}

} // namespace

QString pgFunctionsSql() {
    // jet_like_prefix(): the same pattern's text before its first wildcard
    // as a like pattern. The server finds index ranges for a like prefix of
    // any text, for a regular expression's only while it is ASCII, so
    // jet_like() has both: the regular expression decides, the prefix finds.
    // It is inlined (not STRICT, as AND is not), so a statement names its
    // text and its pattern once and the planner still sees the two tests.
    // The like() pattern is folded before it is read, as the desk folds it:
    // '*' any run, '?' one character, '#' one digit, [..] and [!..] sets with
    // ranges; an unclosed '[' is itself. Everything else matches itself.
    static const char* const likeRegex = R"SQL(
CREATE OR REPLACE FUNCTION jet_like_regex(p text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $f$
DECLARE
    res text := '^';
    n int := length(p);
    i int := 1;
    j int;
    cl int;
    c text;
    lo text;
    hi text;
    neg boolean;
    body text;
BEGIN
    WHILE i <= n LOOP
        c := substr(p, i, 1);
        IF c = '*' THEN
            res := res || '.*';
        ELSIF c = '?' THEN
            res := res || '.';
        ELSIF c = '#' THEN
            res := res || '[0-9]';
        ELSIF c = '[' AND strpos(substr(p, i + 1), ']') > 0 THEN
            cl := i + strpos(substr(p, i + 1), ']');
            j := i + 1;
            neg := false;
            body := '';
            IF j < cl AND substr(p, j, 1) = '!' THEN
                neg := true;
                j := j + 1;
            END IF;
            WHILE j < cl LOOP
                lo := substr(p, j, 1);
                hi := lo;
                IF j + 2 < cl AND substr(p, j + 1, 1) = '-' THEN
                    hi := substr(p, j + 2, 1);
                    j := j + 2;
                END IF;
                IF ascii(lo) <= ascii(hi) THEN
                    body := body || '\U' || lpad(to_hex(ascii(lo)), 8, '0')
                                 || '-\U' || lpad(to_hex(ascii(hi)), 8, '0');
                END IF;
                j := j + 1;
            END LOOP;
            IF body = '' THEN
                res := res || CASE WHEN neg THEN '.' ELSE '[^\U00000001-\U0010ffff]' END;
            ELSE
                res := res || '[' || CASE WHEN neg THEN '^' ELSE '' END || body || ']';
            END IF;
            i := cl;
        ELSIF c ~ '^[[:alnum:]]$' OR ascii(c) > 127 THEN
            res := res || c;
        ELSE
            res := res || '\U' || lpad(to_hex(ascii(c)), 8, '0');
        END IF;
        i := i + 1;
    END LOOP;
    RETURN res || '$';
END
$f$;
CREATE OR REPLACE FUNCTION jet_like_prefix(p text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$
    SELECT replace(replace(replace(coalesce(substring(p FROM '^[^*?#[]*'), ''),
                                   E'\\', E'\\\\'), '%', E'\\%'), '_', E'\\_') || '%'
$f$;
CREATE OR REPLACE FUNCTION jet_like(t text, p text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$
    SELECT jpfold(t) COLLATE "C" ~ jet_like_regex(jpfold(p))
       AND jpfold(t) COLLATE "C" LIKE jet_like_prefix(jpfold(p))
$f$;
CREATE OR REPLACE FUNCTION substr(timestamp without time zone, integer, integer) RETURNS text
LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $f$
    SELECT substr(to_char($1, 'YYYY-MM-DD HH24:MI:SS'), $2, $3)
$f$;
CREATE OR REPLACE FUNCTION substr(timestamp without time zone, integer) RETURNS text
LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $f$
    SELECT substr(to_char($1, 'YYYY-MM-DD HH24:MI:SS'), $2)
$f$;
CREATE OR REPLACE FUNCTION year(timestamp without time zone) RETURNS integer
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT extract(year FROM $1)::integer $f$;
CREATE OR REPLACE FUNCTION month(timestamp without time zone) RETURNS integer
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT extract(month FROM $1)::integer $f$;
CREATE OR REPLACE FUNCTION day(timestamp without time zone) RETURNS integer
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT extract(day FROM $1)::integer $f$;
CREATE OR REPLACE FUNCTION hour(timestamp without time zone) RETURNS integer
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT extract(hour FROM $1)::integer $f$;
CREATE OR REPLACE FUNCTION weekday(timestamp without time zone) RETURNS integer
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT extract(dow FROM $1)::integer + 1 $f$;
CREATE OR REPLACE FUNCTION datevalue(timestamp without time zone) RETURNS timestamp without time zone
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT date_trunc('day', $1) $f$;
CREATE OR REPLACE FUNCTION jet_concat(VARIADIC parts text[]) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $f$
    SELECT CASE WHEN num_nonnulls(VARIADIC parts) = 0 THEN NULL ELSE array_to_string(parts, '') END
$f$;
)SQL";
    // jet_concat(): Null only when every part is; array_to_string() leaves
    // the Null parts out. One expression, so that the planner inlines it: a
    // query per call made the copies of the call log slow. It and substr()
    // of a date-time are STABLE, as array_to_string() and to_char() are:
    // the planner inlines no function declared steadier than its body, and
    // called one by one they cost the copy of a million calls seconds.
    // The date parts (Year … Weekday with 1 = Sunday, DateValue) as the
    // files' engine has them.
    // substr() of a date-time reads its text as the files store it,
    // "yyyy-mm-dd hh:mm:ss": the screens cut the day and the time from it.
    return jpfoldSql() + QString::fromUtf8(likeRegex);
}

} // namespace core::fold
