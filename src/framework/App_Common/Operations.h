#pragma once
// The operation registry: every operation of the client in one ordered, owned list, with
// the three subjects through which the shell follows operation events.

#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/Subject.h"

#include "platform/rtl/IniFile.h"

#include <functional>
#include <vector>

using TOperationEnumProc = std::function<void(TBaseOperation*)>;

class TOperations
{
public:
    TOperations() = default;
    virtual ~TOperations(); // frees every operation, from the last to the first
    TOperations(const TOperations&) = delete;
    TOperations& operator=(const TOperations&) = delete;

    int Count() const { return int(m_items.size()); }
    TBaseOperation* Items(int index) const { return m_items.at(size_t(index)); }
    // Puts op at index; the operation that was there leaves the registry (not freed).
    void SetItems(int index, TBaseOperation* op);

    // First in the current list order whose GUID equals the code ignoring ASCII case; nil when none.
    TBaseOperation* SearchOperation(const QString& OperationID) const;
    // The sorts are stable: operations with equal keys keep their relative order.
    void SortByOrder();   // Order as text, ignoring ASCII case
    void SortByCaption(); // Caption, locale-aware, ignoring case
    void SortByClick();   // Clicks, highest first
    void ForEach(const TOperationEnumProc& AEnumProc);
    // Execute(iOperationCommand_Start) on every start-flagged operation, in list order.
    void StartOperation();

    virtual void NotifyBeforeExecute(TBaseOperation* op) { m_beforeExecute.Notify(op); }
    virtual void NotifyAfterExecute(TBaseOperation* op) { m_afterExecute.Notify(op); }
    virtual void NotifyOperationChanged(TBaseOperation* op) { m_operationChanged.Notify(op); }
    // LoadState of every operation, then SortByOrder.
    virtual void LoadOperation(rtl::TIniFile* AConfig);
    virtual void SaveOperation(rtl::TIniFile* AConfig);

    TSubject* BeforeExecute() { return &m_beforeExecute; }
    TSubject* AfterExecute() { return &m_afterExecute; }
    TSubject* OperationChanged() { return &m_operationChanged; }

private:
    friend class TBaseOperation;
    void AddOperation(TBaseOperation* op);
    void RemoveOperation(TBaseOperation* op);
    QList<QPointer<TBaseOperation>> Snapshot() const;

    // Subjects first: operations announce their removal while the list is being freed.
    TSubject m_beforeExecute;
    TSubject m_afterExecute;
    TSubject m_operationChanged;
    std::vector<TBaseOperation*> m_items; // owned
};
