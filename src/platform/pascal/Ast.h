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

enum class ExprKind : std::uint8_t {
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
    InitList,  // (a, b, c) or (X: 1; Y: 2) of a typed constant; args are the elements
    InitField, // one "Name: value" of a record initialiser; left is the value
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
    CallPlain, // a script routine that is no method: no object, no self slot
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
    // integer operations with a constant right operand (in constValue), IntAddK to IntModK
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
    ExprKind kind;
    int line = 0, col = 0;
    Op op = Op::None;
    Type* type = nullptr;
    TokenKind operatorToken = TokenKind::Eof;
    QString name;
    Value constValue;
    ExprP left, right; // operands; the object of a member, the base of an index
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
    Expr(ExprKind k, int l, int c) : kind(k), line(l), col(c) {}
};

enum class StmtKind : std::uint8_t {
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
    StmtKind kind;
    int line = 0, col = 0;
    ExprP expr;     // assign and for: the variable; if, while, repeat, case: the condition or selector;
                    // call, raise, exit: the expression
    ExprP value;    // assign: the value; for: the first value; for-in: the collection
    ExprP limit;    // for: the last value
    StmtP body;     // then branch, loop body, try block
    StmtP elseBody; // else branch, the except block's else, the finally block
    std::vector<StmtP> list; // compound, repeat body
    std::vector<CaseBranch> branches;
    std::vector<ExceptHandler> handlers;
    std::vector<ExprP> withObjects;
    std::vector<int> withSlots;
    bool downto = false;
    bool hasElse = false;
    int slot = 0; // for ... in: index temporary; with: first slot
    int op = 0;   // resolved form
    Stmt(StmtKind k, int l, int c) : kind(k), line(l), col(c) {}
};

enum class TypeExprKind : std::uint8_t {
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
    TypeExprKind kind;
    int line = 0, col = 0;
    QString name;           // named; class parent
    QStringList members;    // enum
    QStringList interfaces; // class interfaces
    QString guid;
    TypeExprP elementType;                       // set/array element, class-of target, pointer target
    std::vector<std::pair<ExprP, ExprP>> ranges; // static array ranges; subrange
    std::vector<TypeExprP> rangeTypes;           // array [TEnum] form
    std::vector<FieldDecl> fields;
    std::vector<std::unique_ptr<RoutineHeader>> methods;
    std::vector<PropertyDecl> properties;
    std::unique_ptr<RoutineHeader> procSig;
    bool ofObject = false;
    bool forward = false; // "TFoo = class;"
    TypeExpr(TypeExprKind k, int l, int c) : kind(k), line(l), col(c) {}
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

enum class DeclKind : std::uint8_t { Const, Type, Var, Routine };

struct Decl
{
    DeclKind kind;
    int line = 0, col = 0;
    QStringList names;
    TypeExprP type;
    ExprP value;
    std::unique_ptr<RoutineHeader> header;
    std::vector<DeclP> locals; // routine: nested declarations
    StmtP body;                // routine body; nullptr for forward/external
    Decl(DeclKind k, int l, int c) : kind(k), line(l), col(c) {}
};

struct Module
{
    QStringList uses;
    std::vector<DeclP> decls;
    StmtP main; // nullptr without a main block
};

} // namespace pascal
