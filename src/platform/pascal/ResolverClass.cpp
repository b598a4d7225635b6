// Class members: fields, methods with their virtual slots, properties.
#include "platform/pascal/Resolver.h"

namespace pascal {

// Resolves the members of a class type. declareClassMembers copies the parent's field list and
// virtual table. It then appends the new fields and creates a Routine for each method header,
// giving each virtual method either a new slot or the slot of the base method it overrides. Last,
// it binds each property's read and write names to a field or a method. sameSignature decides
// override matching and duplicate overloads. findMethodImpl later maps a method body's header back
// to a Routine declared here. Because fields, slots and base methods are read through cls->parent,
// the parent's members must be declared first.
bool Resolver::sameSignature(const Signature& a, const Signature& b) const
{
    // Differing parameter counts reject at once. Results are compared as Type pointers, so two
    // distinct result Type objects never match.
    if (a.params.size() != b.params.size() || a.result != b.result)
        return false;
    for (size_t i = 0; i < a.params.size(); ++i) {
        const Type* x = a.params[i].type;
        const Type* y = b.params[i].type;
        if (a.params[i].mode != b.params[i].mode)
            return false;
        // The same Type object, including both null, matches without further checks.
        if (x == y)
            continue;
        if (!x || !y || x->kind != y->kind)
            return false;
        // Two separately built open or dynamic array types still match when their element type is
        // the same object.
        if ((x->kind == TypeKind::OpenArray || x->kind == TypeKind::DynArray) &&
            x->elementType == y->elementType)
            continue;
        // Any two types of kind Integer, any two Float and any two String match whatever their
        // other properties, such as size.
        if (x->kind == TypeKind::Integer || x->kind == TypeKind::Float || x->kind == TypeKind::String)
            continue;
        return false;
    }
    return true;
}

void Resolver::declareClassMembers(ClassInfo* cls, TypeExpr& t)
{
    // The inherited entries come first and new ones are appended, so inherited fields keep their
    // indices and inherited virtual methods keep their slots.
    if (cls->parent) {
        cls->fields = cls->parent->fields;
        cls->vtable = cls->parent->vtable;
    }
    for (auto& f : t.fields) {
        Type* ft = resolveType(f.type.get());
        for (auto& n : f.names) {
            // Only fields added by this class are scanned, so a new field may reuse a parent's
            // field name. A duplicate is reported but still appended.
            for (size_t k = cls->parent ? cls->parent->fields.size() : 0; k < cls->fields.size(); ++k)
                if (cls->fields[k].name.compare(n, Qt::CaseInsensitive) == 0)
                    error(f.line, f.col, QStringLiteral("Duplicate identifier '%1'").arg(n));
            // A field's index is its position in the flattened list. With 3 inherited fields, the
            // first new field gets index 3.
            cls->fields.push_back({n, ft, int(cls->fields.size())});
        }
    }
    for (auto& hp : t.methods) {
        RoutineHeader& h = *hp;
        m_d.routines.push_back(std::make_unique<Routine>());
        Routine* r = m_d.routines.back().get();
        r->name = h.name;
        r->kind = h.kind;
        r->owner = cls;
        r->isClassMethod = h.isClassMethod;
        // Abstract implies virtual, so an abstract method also gets a slot.
        r->isVirtual = h.isVirtual || h.isAbstract;
        r->isOverride = h.isOverride;
        r->isAbstract = h.isAbstract;
        r->isOverload = h.isOverload;
        r->line = h.line;
        r->col = h.col;
        r->level = 1;
        fillSignature(r->signature, h);
        const QString key = lower(h.name);
        if (h.isOverride) {
            const std::vector<Routine*>* base = cls->parent ? cls->parent->findMethods(key) : nullptr;
            Routine* found = nullptr;
            // This first pass prefers a slotted base method with an identical signature. With no
            // break, the last match wins.
            if (base)
                for (Routine* b : *base)
                    if (b->vtableSlot >= 0 && sameSignature(b->signature, r->signature))
                        found = b;
            // Fallback: any slotted base method of that name, whatever its signature.
            if (!found && base)
                for (Routine* b : *base)
                    if (b->vtableSlot >= 0)
                        found = b;
            // A virtual method of a host class (or a script override of one) has no slot: the
            // interpreter finds the override by name for objects derived from the host class.
            Routine* hostVirtual = nullptr;
            // Only when no slotted base exists does this pass look for a host virtual, or for an
            // override that itself has no slot.
            if (!found && base)
                for (Routine* b : *base)
                    if (b->vtableSlot < 0 && ((b->host && (b->isVirtual || b->isOverride)) || b->isOverride))
                        hostVirtual = b;
            // A host override is marked virtual but takes no slot of its own.
            if (hostVirtual) {
                r->isVirtual = true;
            } else if (!found)
                error(h.line, h.col, QStringLiteral("Method '%1' not found in base class").arg(h.name));
            else {
                r->vtableSlot = found->vtableSlot;
                r->isVirtual = true;
                // Writing into this class's copy of the table makes the slot dispatch to the
                // override for objects of this class, while the parent's table keeps its own
                // entry.
                cls->vtable[size_t(r->vtableSlot)] = r;
            }
        } else if (r->isVirtual) {
            // A new virtual method takes the next slot. With 4 inherited entries it gets slot 4.
            r->vtableSlot = int(cls->vtable.size());
            cls->vtable.push_back(r);
        }
        // Overloads share one list keyed by the lowercase name. An exact signature repeat is
        // reported but still added.
        auto& list = cls->methods[key];
        for (Routine* o : list)
            if (sameSignature(o->signature, r->signature))
                error(h.line, h.col, QStringLiteral("Duplicate identifier '%1'").arg(h.name));
        list.push_back(r);
        // Every method declared in an interface is abstract.
        if (cls->isInterface)
            r->isAbstract = true;
    }
    for (auto& pd : t.properties) {
        m_d.props.push_back(std::make_unique<PropertyInfo>());
        PropertyInfo* p = m_d.props.back().get();
        p->name = pd.name;
        p->type = pd.type ? resolveType(pd.type.get()) : nullptr;
        // A property with no type copies the inherited PropertyInfo whole: type, index list and
        // accessors. The new declaration's index parameters and accessor names are then applied on
        // top.
        if (!p->type) {
            // redeclared property: same as inherited
            PropertyInfo* base = cls->parent ? cls->parent->findProperty(lower(pd.name)) : nullptr;
            if (!base) {
                error(pd.line, pd.col, QStringLiteral("Property type expected"));
                continue;
            }
            *p = *base;
        }
        for (size_t k = 0; k < pd.indexParams.size(); ++k) {
            Param ip = pd.indexParams[k];
            ip.type = resolveType(pd.indexTypes[k].get());
            p->index.push_back(ip);
        }
        auto bindAccessor = [&](const QString& acc, bool write) {
            if (acc.isEmpty())
                return;
            // A field can serve only as the accessor of a property without indexes. An indexed
            // property, or a name that is not a field, goes on to method lookup.
            int fi = cls->findField(acc);
            if (fi >= 0 && p->index.empty()) {
                (write ? p->writeField : p->readField) = fi;
                return;
            }
            const std::vector<Routine*>* ms = cls->findMethods(lower(acc));
            if (!ms) {
                error(pd.line, pd.col, QStringLiteral("Undeclared identifier: '%1'").arg(acc));
                return;
            }
            // Only the first overload is checked. The accessor must take the index parameters plus
            // one value parameter when writing, and a getter must return a result. For Items[i],
            // the setter needs 2 parameters and the getter needs 1 plus a result.
            Routine* r = ms->front();
            size_t want = p->index.size() + (write ? 1 : 0);
            if (r->signature.params.size() != want || (!write && !r->signature.result)) {
                error(pd.line, pd.col, QStringLiteral("Incompatible property accessor '%1'").arg(acc));
                return;
            }
            (write ? p->setter : p->getter) = r;
        };
        bindAccessor(pd.readName, false);
        bindAccessor(pd.writeName, true);
        if (pd.isDefault) {
            if (p->index.empty())
                error(pd.line, pd.col, QStringLiteral("Default property must be an array property"));
            // A later default property replaces an earlier one, and is set even after the error
            // above.
            cls->defaultProperty = p;
            p->isDefault = true;
        }
        cls->properties.insert(lower(pd.name), p);
    }
}

// Looks the name up case-insensitively among this class's own method lists.
Routine* Resolver::findMethodImpl(ClassInfo* cls, RoutineHeader& h)
{
    auto it = cls->methods.find(lower(h.name));
    if (it == cls->methods.end() || it->empty())
        return nullptr;
    // A sole declaration matches a body header that has no parameters and no result, so a body may
    // omit its parameter list.
    if (it->size() == 1 && h.params.empty() && !h.result)
        return it->front();
    Signature sig;
    fillSignature(sig, h, false);
    // Otherwise the body must repeat the signature exactly and be the same kind of routine.
    for (Routine* r : *it)
        if (sameSignature(r->signature, sig) && r->kind == h.kind)
            return r;
    // A header with a result but no parameters still falls back to the sole declaration when no
    // exact match was found.
    if (it->size() == 1 && h.params.empty())
        return it->front();
    return nullptr;
}

} // namespace pascal
