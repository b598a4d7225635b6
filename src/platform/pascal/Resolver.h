/*
 * Resolves a parsed Pascal module: it looks up names through a stack of scopes, checks types, and
 * rewrites expression nodes in place with their resolved type, operation and slot so the
 * interpreter can run them. Every type, routine, class and property it creates goes into a
 * ProgramData, and every error goes into a shared CompileError vector. After an error it returns
 * the sentinel m_err type rather than stopping, so one pass can report many errors. Ctx describes
 * the routine currently being checked, and Scope entries describe the with-objects and implicit
 * Self that a plain name can be a member of.
 */
#pragma once
// Name resolution and type checking. Annotates the tree for the interpreter and collects
// every error it finds, going on after each one.

#include "platform/pascal/Ast.h"
#include "platform/pascal/Builtins.h"
#include "platform/pascal/Diagnostics.h"
#include "platform/pascal/Registry.h"

namespace pascal {

class Interp;

// Holds, through unique_ptr, everything the resolver creates, so raw Type*, Routine* and
// ClassInfo* pointers kept in the annotated tree stay valid only while this object lives.
struct ProgramData
{
    std::vector<std::unique_ptr<Type>> types;
    std::vector<std::unique_ptr<Routine>> routines;
    std::vector<std::unique_ptr<ClassInfo>> classes;
    std::vector<std::unique_ptr<PropertyInfo>> props;
    std::vector<ExprP> keepExprs; // expressions owned outside the tree (defaults, initialisers)
    std::vector<std::pair<int, Expr*>> globalInits; // slot <- expression, in declaration order
    std::vector<std::pair<int, Type*>> globalTypes;
    SymbolTable globals;
    int globalCount = 0;
    QHash<const Type*, Value> defaults;
};

class Resolver
{
public:
    Resolver(Registry& reg, ProgramData& data, Interp& interp, std::vector<CompileError>& errors,
             QString module);

    void resolveModule(Module& m);
    // Registry mode: types of host declaration texts.
    Type* resolveType(TypeExpr* t, const QString& declName = {});
    bool fillSignature(Signature& sig, RoutineHeader& h, bool checkDefaults = true);
    // Report expressions: a bare expression checked as a Variant-valued function.
    void resolveStandaloneExpr(ExprP& e);
    Value defaultValue(const Type* t);

    bool assignable(const Type* from, const Type* to, Expr* e = nullptr) const;

private:
    // One entry of m_scopes. When lookup finds a name through a With or Self entry, designator
    // treats the name as a member of that object and passes it to memberOfType, not as a plain
    // symbol.
    struct Scope
    {
        enum Kind { Plain, With, Self } kind = Plain;
        SymbolTable syms;
        Type* withType = nullptr;
        int withSlot = 0;
        int withLevel = 0;
        bool withGlobal = false;
        ClassInfo* cls = nullptr;
    };
    // State of the routine body being resolved. designator compares a variable's level with
    // `level` to choose the Global, Local or Outer addressing. selfClass enables the implicit
    // Self, and classMethod makes unqualified method calls go through the class reference.
    struct Ctx
    {
        Routine* routine = nullptr; // nullptr: main block
        // Nesting depth, where 0 is the main block. A variable declared at level 1 and used at
        // level 3 resolves to Op::Outer with a hop count of 2.
        int level = 0;
        ClassInfo* selfClass = nullptr;
        bool classMethod = false;
        int nextSlot = 0;
        int loops = 0;
    };

    // declarations
    void declareAll(std::vector<DeclP>& decls, bool global);
    void declareConst(Decl& d, bool global);
    void declareType(Decl& d);
    void declareVar(Decl& d, bool global);
    void declareRoutine(Decl& d, bool global);
    void defineRoutineBody(Decl& d, Routine* r);
    void declareClassMembers(ClassInfo* cls, TypeExpr& t);
    Routine* findMethodImpl(ClassInfo* cls, RoutineHeader& h);
    bool sameSignature(const Signature& a, const Signature& b) const;
    Value constValue(ExprP& e, Type* expected, Type** outType = nullptr);
    void addSym(const QString& name, Symbol s, int line, int col);

    // expressions
    Type* expr(ExprP& e, Type* expected = nullptr);
    // args may be null. hasArgs marks call syntax, addressOf asks for a procedural value instead
    // of a call, and pendingIndex says an index follows, which is the only way an indexed property
    // is accepted.
    Type* designator(ExprP& e, std::vector<ExprP>* args, bool hasArgs, Type* expected, bool addressOf = false,
                     bool pendingIndex = false);
    Type* procCall(ExprP& call, Type* procType);
    Type* index(ExprP& e);
    Type* binary(ExprP& e);
    Type* binaryOp(ExprP& e);
    Type* classTestOp(ExprP& e);
    Type* setMemberOp(ExprP& e, Type* lt, Type* rt, bool variant);
    Type* logicalOp(ExprP& e, Type* lt, Type* rt, bool variant);
    Type* compareOp(ExprP& e, Type* lt, Type* rt, bool variant);
    Type* arithOp(ExprP& e, Type* lt, Type* rt, bool variant);
    Type* badOperands(const ExprP& e);
    Type* unary(ExprP& e);
    Type* setCtor(ExprP& e, Type* expected);
    Type* inherited(ExprP& e);
    Type* callRoutines(ExprP& e, const std::vector<Routine*>& cands, ExprP self, std::vector<ExprP>* args,
                       bool hasArgs, Type* expected, bool viaClassRef, bool addressOf,
                       bool inheritedCall = false);
    Type* builtin(ExprP& e, Intrinsic which, std::vector<ExprP>* args);
    Type* builtinOfTypeName(ExprP& e, Intrinsic which, Type* t);
    Type* builtinHighLow(ExprP& e, Intrinsic which, std::vector<ExprP>& args);
    Type* builtinCopy(ExprP& e, std::vector<ExprP>& args);
    Type* finishBuiltin(ExprP& e, Intrinsic which, std::vector<ExprP>& args, Type* t);
    Type* cast(ExprP& e, Type* to, std::vector<ExprP>* args);
    Type* memberOfType(ExprP& e, Type* objType, ExprP obj, const QString& name, bool hasArgs,
                       std::vector<ExprP>* args, Type* expected, bool addressOf, bool pendingIndex);
    Type* procValue(ExprP& e, Routine* r, ExprP self);
    std::vector<Routine*> overloadsOf(ClassInfo* cls, const QString& key);
    bool coerce(ExprP& e, Type* to, const QString& context = {});
    void wrapConv(ExprP& e, Type* to);
    // Cost of passing an argument of type `from` to parameter p. Lower is a better match, and -1
    // means the argument cannot be passed. callRoutines sums these costs over all arguments.
    int score(Expr* arg, const Type* from, const Param& p) const;
    // scopeOut stays null for an ordinary symbol and points at the With or Self scope when the
    // name is a member of that scope's object.
    bool lookup(const QString& name, Symbol& out, Scope** scopeOut = nullptr);
    ExprP selfExpr(int line, int col);
    ExprP withObjExpr(const Scope& s, int line, int col);
    ExprP makeConst(Value v, Type* t, int line, int col);
    // The value of an initialiser, an array or record one included, checked against t.
    Value initValue(ExprP& e, Type* t);
    // Replaces an initialiser by the constant it gives; false after an error.
    bool foldInitList(ExprP& e, Type* t);
    bool isLvalue(Expr* e) const;
    Type* typeOfName(const QString& name);
    Type* arrayOf(Type* elem, TypeKind kind);
    Type* setOf(Type* elem);
    Type* common(Type* a, Type* b);

    // statements
    void stmt(StmtP& s);
    void stmtAssign(Stmt& s);
    void stmtFor(Stmt& s);
    void stmtForIn(Stmt& s);
    void stmtCase(Stmt& s);
    void stmtTry(Stmt& s);
    void stmtWith(StmtP& s);
    void stmtCall(StmtP& s);
    int allocTemp(Type* t);

    void error(int line, int col, const QString& msg);
    void error(const Expr* e, const QString& msg) { error(e->line, e->col, msg); }
    // Sentinel type for a failed subexpression. Callers that get it back return it without adding
    // their own message, so each fault is reported only once.
    Type* errType() const { return m_err; }
    Type* newType(TypeKind k, const QString& name = {});

    Registry& m_reg;
    ProgramData& m_d;
    Interp& m_interp;
    std::vector<CompileError>& m_errors;
    QString m_module;
    // Innermost scope is searched first by lookup.
    std::vector<Scope> m_scopes;
    Ctx m_ctx;
    Type* m_err;
    std::vector<std::pair<ClassInfo*, TypeExpr*>> m_pendingClasses;
    QHash<QString, TypeExpr*> m_forwardClasses;
    int m_handlers = 0;
};

// Lowercases a name. Method and property keys are built with it, so member lookup ignores case.
QString lower(const QString& s);

} // namespace pascal
