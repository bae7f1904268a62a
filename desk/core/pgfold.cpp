#include "pgfold.h"

#include "fold.h"

#include <QChar>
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

// jpfold(): one translate() for every code point that folds alone to
// another, then the joins of a kana and the voiced mark after it, exactly
// the two steps of the desk's fold.
QString jpfoldSql() {
    QString from, to;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const QString one = ucs4(c);
        const std::u32string f = foldText(one);
        if (f.size() == 1 && f[0] != c) {
            from += one;
            to += ucs4(f[0]);
        }
    }
    QString body = QStringLiteral("translate($1, %1, %2)").arg(literal(from), literal(to));
    for (char32_t base = 0x3000; base <= 0x30FF; ++base) {
        const std::u32string self = foldText(ucs4(base));
        if (self.size() != 1 || self[0] != base) {
            continue; // only what translate() leaves can stand before a mark
        }
        for (char32_t mark : {char32_t(0x309B), char32_t(0x309C)}) {
            const QString pair = ucs4(base) + ucs4(mark);
            const std::u32string joined = foldText(pair);
            if (joined.size() == 1) {
                body = QStringLiteral("replace(%1, %2, %3)")
                           .arg(body, literal(pair), literal(ucs4(joined[0])));
            }
        }
    }
    return QStringLiteral("CREATE OR REPLACE FUNCTION jpfold(text) RETURNS text\n"
                          "LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE\n"
                          "AS $jpfold$ SELECT %1 $jpfold$;\n")
        .arg(body);
}

} // namespace

QString pgFunctionsSql() {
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
CREATE OR REPLACE FUNCTION substr(timestamp without time zone, integer, integer) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$
    SELECT substr(to_char($1, 'YYYY-MM-DD HH24:MI:SS'), $2, $3)
$f$;
CREATE OR REPLACE FUNCTION substr(timestamp without time zone, integer) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$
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
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$
    SELECT CASE WHEN count(p) = 0 THEN NULL ELSE string_agg(coalesce(p, ''), '' ORDER BY n) END
    FROM unnest(parts) WITH ORDINALITY AS u(p, n)
$f$;
)SQL";
    // The date parts (Year … Weekday with 1 = Sunday, DateValue) as the
    // files' engine has them.
    // substr() of a date-time reads its text as the files store it,
    // "yyyy-mm-dd hh:mm:ss": the screens cut the day and the time from it.
    return jpfoldSql() + QString::fromUtf8(likeRegex);
}

} // namespace core::fold
