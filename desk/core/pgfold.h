#pragma once
// The folding of text comparisons on a PostgreSQL server: jpfold(text),
// an immutable SQL function written out from the desk's own fold so that the
// two cannot drift apart, with the old engine's like() (jet_like, reading
// its patterns as regular expressions) and its '&' (jet_concat). ctioffice init and
// the tests install them; every text index of the server is an index on
// jpfold().

#include <QString>

namespace core::fold {

// CREATE OR REPLACE FUNCTION statements for these functions (and
// substr() of a date-time as its stored text), in the schema of the search
// path's first entry: public, where the data tables are (jpfold() names
// its helper there).
QString pgFunctionsSql();

} // namespace core::fold
