/*
 * Keeps the registry's list of operation pointers and sets or clears each operation's owner as it
 * joins or leaves. Walks that call into operations go over a snapshot of guarded pointers, so an
 * operation freed during the walk is skipped. The sorts reorder the list in place, which changes
 * what SearchOperation finds first.
 */
#include "framework/App_Common/Operations.h"

#include "platform/rtl/SysUtils.h"

#include <QCollator>

#include <algorithm>

TOperations::~TOperations()
{
    while (!m_items.empty())
        delete m_items.back(); // the operation removes itself
}

void TOperations::AddOperation(TBaseOperation* op)
{
    m_items.push_back(op);
    // Appended at the end; the list keeps registration order until a sort.
    op->m_owner = this;
}

void TOperations::RemoveOperation(TBaseOperation* op)
{
    auto it = std::find(m_items.begin(), m_items.end(), op);
    if (it != m_items.end())
        m_items.erase(it);
    // The owner is cleared only when it is this registry, so an operation already moved elsewhere
    // keeps its new owner.
    if (op->m_owner == this)
        op->m_owner = nullptr;
}

void TOperations::SetItems(int index, TBaseOperation* op)
{
    // at() throws std::out_of_range for a bad index before anything changes.
    TBaseOperation* old = m_items.at(size_t(index));
    if (old == op)
        return;
    if (op && op->m_owner)
        op->m_owner->RemoveOperation(op);
    // Found again because removing op from this same list may have shifted old to a lower
    // position.
    index = int(std::find(m_items.begin(), m_items.end(), old) - m_items.begin());
    old->m_owner = nullptr;
    if (op) {
        m_items[size_t(index)] = op;
        op->m_owner = this;
    } else {
        // A null op removes the slot, so every later index drops by one.
        m_items.erase(m_items.begin() + index);
    }
}

TBaseOperation* TOperations::SearchOperation(const QString& OperationID) const
{
    for (TBaseOperation* op : m_items)
        if (rtl::SameText(op->GUID(), OperationID))
            return op;
    return nullptr;
}

void TOperations::SortByOrder()
{
    std::stable_sort(m_items.begin(), m_items.end(), [](TBaseOperation* a, TBaseOperation* b) {
        return rtl::CompareText(a->Order(), b->Order()) < 0;
    });
}

void TOperations::SortByCaption()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(m_items.begin(), m_items.end(), [&collator](TBaseOperation* a, TBaseOperation* b) {
        return collator.compare(a->Caption(), b->Caption()) < 0;
    });
}

void TOperations::SortByClick()
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](TBaseOperation* a, TBaseOperation* b) { return a->Clicks() > b->Clicks(); });
}

// Operations made or freed by a callee do not disturb the walk.
QList<QPointer<TBaseOperation>> TOperations::Snapshot() const
{
    QList<QPointer<TBaseOperation>> out;
    out.reserve(qsizetype(m_items.size()));
    // Each QPointer turns null once its operation is freed, which the walks below test.
    for (TBaseOperation* op : m_items)
        out.append(op);
    return out;
}

void TOperations::ForEach(const TOperationEnumProc& AEnumProc)
{
    if (!AEnumProc)
        return;
    for (const auto& op : Snapshot())
        if (op)
            AEnumProc(op);
}

void TOperations::StartOperation()
{
    for (const auto& op : Snapshot())
        if (op && (op->Flag() & iOperationFlag_Start))
            op->Execute(iOperationCommand_Start, {});
}

void TOperations::LoadOperation(rtl::TIniFile* AConfig)
{
    for (const auto& op : Snapshot())
        if (op)
            op->LoadState(AConfig);
    // Sorting after the load lets the Order values just read decide the list order.
    SortByOrder();
}

void TOperations::SaveOperation(rtl::TIniFile* AConfig)
{
    if (!AConfig)
        return;
    // One write of the file for the whole batch, also when a save fails half-way.
    struct UpdateGuard
    {
        rtl::TIniFile* ini;
        ~UpdateGuard() { ini->EndUpdate(); }
    };
    // BeginUpdate comes before the guard exists, so the guard only ends an update that was begun.
    AConfig->BeginUpdate();
    UpdateGuard guard{AConfig};
    for (const auto& op : Snapshot())
        if (op)
            op->SaveState(AConfig);
}
