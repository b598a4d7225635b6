#pragma once
// Syntax tree. The checker annotates expressions and statements in place (type, operation,
// slots), so the interpreter walks the same tree without any name look-up.

#include "platform/pascal/Lexer.h"
#include "platform/pascal/Types.h"

#include <memory>
#include <vector>

namespace pascal {

struct TypeExpr;
struct Decl;
using ExprP = std::unique_ptr<Expr>;
using StmtP = std::unique_ptr<Stmt>;
using TypeExprP = std::unique_ptr<TypeExpr>;
using DeclP = std::unique_ptr<Decl>;

enum class EK : std::uint8_t {
    IntLit,
    FloatLit,
    StrLit,
    Nil,
    Name,
    Member,
    Index,
    Call,
    Unary,
    Binary,
    SetCtor,
    Range,
    Inherited,
    AddrOf,
    Deref,
};

// What the interpreter does with an expression, chosen by the checker.
enum class Op : std::uint8_t {
    None,
    Const,
    Local,
    Outer,
    Global,
    Deref,
    Field,
    RecField,
    ListIndex,
    DynIndex,
    StrIndex,
    VariantIndex,
    PropGet,
    CallScript,
    CallVirtual,
    CallHost,
    CallBuiltin,
    CallProcVar,
    Construct,
    IntAdd,
    IntSub,
    IntMul,
    IntDiv,
    IntMod,
    IntLt,
    IntLe,
    IntGt,
    IntGe,
    IntEq,
    IntNe,
    Arith, // other arithmetic and comparisons, by operator and operand kinds
    AndThen,
    OrElse,
    Not,
    Neg,
    In,
    Is,
    As,
    Conv,
    SetCtor,
    ArrayCtor,
    MethodPtr,
    ProcPtr,
    ClassConst,
    Self,
    InterfaceCast,
    HostVar,
    CallDynamic,
    // integer operations with a constant right operand (in cval)
    IntAddK,
    IntSubK,
    IntMulK,
    IntLtK,
    IntLeK,
    IntGtK,
    IntGeK,
    IntEqK,
    IntNeK,
    IntDivK,
    IntModK,
};

struct Expr
{
    EK kind;
    int line = 0, col = 0;
    Op op = Op::None;
    Type* type = nullptr;
    Tok optok = Tok::Eof;
    QString name;
    Value cval;
    ExprP a, b;
    std::vector<ExprP> args;
    bool hasArgs = false; // a call with parentheses
    // resolved
    int slot = 0, level = 0;
    Routine* routine = nullptr;
    PropertyInfo* prop = nullptr;
    ClassInfo* cls = nullptr;
    Type* castType = nullptr; // Conv: source type; other ops: operand type
    int builtin = -1;
    bool isClassRefCall = false;
    bool inheritedCall = false; // non-virtual call of the ancestor's method
    bool wrap32 = false;        // integer result wraps at 32 bits
    bool resolved = false;
    Expr(EK k, int l, int c) : kind(k), line(l), col(c) {}
};

enum class SK : std::uint8_t {
    Compound,
    Assign,
    Call,
    If,
    While,
    Repeat,
    For,
    ForIn,
    Case,
    TryExcept,
    TryFinally,
    Raise,
    With,
    Break,
    Continue,
    Exit,
    Empty,
};

struct CaseBranch
{
    std::vector<ExprP> labels; // values or ranges
    StmtP body;
};

struct ExceptHandler
{
    QString varName;
    QString className;
    ClassInfo* cls = nullptr;
    int slot = -1; // where E lives in the frame
    bool global = false;
    StmtP body;
    int line = 0, col = 0;
};

struct Stmt
{
    SK kind;
    int line = 0, col = 0;
    ExprP a, b, c;           // assign: a := b; for: var a, from b, to c; if/while: a cond
    StmtP s1, s2;            // then/else, body, try/finally blocks
    std::vector<StmtP> list; // compound, repeat body
    std::vector<CaseBranch> branches;
    std::vector<ExceptHandler> handlers;
    std::vector<ExprP> withObjects;
    std::vector<int> withSlots;
    bool downto = false;
    bool hasElse = false;
    int slot = 0; // for ... in: index temporary; with: first slot
    int op = 0;   // resolved form
    Stmt(SK k, int l, int c) : kind(k), line(l), col(c) {}
};

enum class TEK : std::uint8_t {
    Named,
    Enum,
    Set,
    Array,
    DynArray,
    Record,
    Class,
    Interface,
    ClassOf,
    Proc,
    Subrange,
    Pointer,
    String,
};

struct RoutineHeader;

struct PropertyDecl
{
    QString name;
    std::vector<Param> indexParams;
    std::vector<TypeExprP> indexTypes;
    TypeExprP type;
    QString readName, writeName;
    bool isDefault = false;
    int line = 0, col = 0;
};

struct FieldDecl
{
    QStringList names;
    TypeExprP type;
    int line = 0, col = 0;
};

struct TypeExpr
{
    TEK kind;
    int line = 0, col = 0;
    QString name;           // named; class parent
    QStringList members;    // enum
    QStringList interfaces; // class interfaces
    QString guid;
    TypeExprP elem;                              // set/array element, class-of target, pointer target
    std::vector<std::pair<ExprP, ExprP>> ranges; // static array ranges; subrange
    std::vector<TypeExprP> rangeTypes;           // array [TEnum] form
    std::vector<FieldDecl> fields;
    std::vector<std::unique_ptr<RoutineHeader>> methods;
    std::vector<PropertyDecl> properties;
    std::unique_ptr<RoutineHeader> procSig;
    bool ofObject = false;
    bool forward = false; // "TFoo = class;"
    TypeExpr(TEK k, int l, int c) : kind(k), line(l), col(c) {}
};

struct ParamDecl
{
    QStringList names;
    ParamMode mode = ParamMode::Value;
    TypeExprP type; // nullptr: untyped
    ExprP def;
    bool arrayOfConst = false;
    int line = 0, col = 0;
};

struct RoutineHeader
{
    RoutineKind kind = RoutineKind::Procedure;
    QString className; // TFoo.Bar
    QString name;
    std::vector<ParamDecl> params;
    TypeExprP result;
    bool isClassMethod = false;
    bool isVirtual = false, isOverride = false, isAbstract = false, isOverload = false;
    bool isForward = false;
    int line = 0, col = 0;
};

enum class DK : std::uint8_t { Const, Type, Var, Routine };

struct Decl
{
    DK kind;
    int line = 0, col = 0;
    QStringList names;
    TypeExprP type;
    ExprP value;
    std::unique_ptr<RoutineHeader> header;
    std::vector<DeclP> locals; // routine: nested declarations
    StmtP body;                // routine body; nullptr for forward/external
    Decl(DK k, int l, int c) : kind(k), line(l), col(c) {}
};

struct Module
{
    QStringList uses;
    std::vector<DeclP> decls;
    StmtP main; // nullptr without a main block
};

} // namespace pascal
