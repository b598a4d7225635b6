#pragma once
// The where text grammar shared by the client and the server (docs/protocol.md, "Where
// clauses"): a whitelist of column references, literals, comparisons, like, between,
// is null, in lists and sub-selects over other logical tables, and/or/xor/not and
// arithmetic. The parser turns a text into the tree of DAWhere.h; the tree prints back as
// text and travels in a compact binary encoding. Nothing here ever becomes SQL by pasting:
// the server generates SQL from the tree (DAWhereSql.h).

#include "platform/dataaccess/DAWhere.h"

#include <QByteArray>
#include <QString>

namespace da {

// A where text or encoded tree that the grammar refuses. The message names the character
// position (1-based) and the offending token, e.g. "条件文本第 12 个字符处无法识别: union".
using RtlException = rtl::Exception;
RTL_DECLARE_EXCEPTION(EDAWhereError, RtlException)

// Bounds on outside input: the text's length in characters, how deeply a text may nest
// parentheses, not, unary minus and sub-selects, and the depth of any tree (a leaf is 1;
// a chain "a or b or c" is as deep as it is long).
inline constexpr int WhereTextMaxLength = 256 * 1024;
inline constexpr int WhereMaxNesting = 64;
inline constexpr int WhereMaxDepth = 1024;
// Bounds on an encoded tree, the same order as a text's: its size in bytes (a text's tree
// encodes in fewer than 8 bytes a character), its nodes (a node takes at least one character
// of text), and the memory its nodes may take once built: WhereTreeMemoryBase plus
// WhereTreeMemoryPerByte for each byte received.
inline constexpr int WhereTreeMaxBytes = 8 * WhereTextMaxLength;
inline constexpr int WhereMaxNodes = WhereTextMaxLength;
inline constexpr std::size_t WhereTreeMemoryBase = std::size_t(1) << 20;
inline constexpr std::size_t WhereTreeMemoryPerByte = 64;
std::size_t WhereTreeMemoryBudget(qsizetype encodedBytes);

// What a node costs a server that runs it: built, written as SQL with its bound value and
// compiled by the database, a node takes a few hundred bytes; the where trees and texts of
// one request are charged WhereNodeCost a node against the request's decoded-size budget, so
// that requests running at once cannot hold much more than their budgets between them.
inline constexpr qint64 WhereNodeCost = 1024;
// The nodes the where trees and texts of one request may hold together for that budget: at
// least WhereMinNodeBudget, at most WhereMaxNodes.
inline constexpr int WhereMinNodeBudget = 4096;
int WhereNodeBudget(qint64 maxDecodedBytes);

// Parses a where text; an empty or blank text gives a null pointer (no condition).
// Raises EDAWhereError. Names are not checked here: the server resolves them against the
// logical table when it generates SQL.
TDAWhereExpressionPtr ParseWhereText(const QString& text);
// The same for a text from outside: a text of more than maxNodes words (every node takes at
// least one word) is refused before any node is built.
TDAWhereExpressionPtr ParseWhereText(const QString& text, int maxNodes);

// The tree as where text in the grammar (keywords lower case, minimal parentheses), so
// that ParseWhereText(WhereToText(e)) is the same tree. A null pointer gives "".
QString WhereToText(const TDAWhereExpressionPtr& expression);
// The clause's text: its text as set, or its tree printed.
QString WhereClauseText(const TDAWhereClause& clause);

// A value as a literal of the grammar, for client code that builds where texts:
// text quoted with inner quotes doubled ('it''s'), numbers as plain numbers ('.' as the
// decimal separator), Boolean as 1 or 0 (Boolean columns hold 0/1), dates as quoted text
// 'yyyy-MM-dd hh:mm:ss', Null and Empty as null, bytes refused (EDAWhereError).
QString WhereLiteral(const Variant& value);

// The tree in the wire's binary encoding (docs/protocol.md); a null pointer encodes too.
QByteArray EncodeWhere(const TDAWhereExpressionPtr& expression);
// Raises EDAWhereError on truncated or malformed input, or a tree over the bounds above
// (depth, nodes, size, memory); the bounds are checked before any node is built, and
// EncodeWhere refuses a tree over them too. Names are not checked, as for a parsed text.
TDAWhereExpressionPtr DecodeWhere(const QByteArray& bytes);
// The same within a budget of nodes shared by several trees: a tree of more nodes than
// nodeBudget is refused before any node is built, else its nodes are taken from the budget.
TDAWhereExpressionPtr DecodeWhere(const QByteArray& bytes, int& nodeBudget);

// The tree's depth (a leaf is 1), counted without recursion.
int WhereDepth(const TDAWhereExpressionPtr& expression);
// The tree's nodes as its encoding counts them (a node shared by several places once for
// each), counted without recursion.
int WhereNodeCount(const TDAWhereExpressionPtr& expression);

} // namespace da
