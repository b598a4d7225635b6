/*
 * Wraps a std::function as an operation: DoExecute hands the command, its parameters and the
 * operation itself to ExecuteProc.
 */
#pragma once
// An operation that calls a routine; modules assign ExecuteProc directly.

#include "framework/App_Common/BaseOperation.h"

#include <functional>

class TProcOperation;
using TOperationProc =
    std::function<rtl::Variant(TProcOperation* AOperation, int CommandID, const rtl::VariantArray& Param)>;

class TProcOperation : public TBaseOperation
{
    Q_OBJECT
public:
    explicit TProcOperation(const QString& AID, TOperations* AOwner = nullptr) : TBaseOperation(AID, AOwner)
    {
    }

    TOperationProc ExecuteProc;

protected:
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param) override
    {
        // With no ExecuteProc assigned, every command returns an empty Variant rather than calling
        // an empty std::function, which would throw.
        return ExecuteProc ? ExecuteProc(this, CommandID, Param) : rtl::Variant();
    }
};
