#pragma once
// Numbered functions: one module offers a routine under a number, another module (or a
// script) calls it without a compile-time link.

#include "platform/rtl/Variant.h"

#include <QHash>

#include <functional>

using TFunctionDefinition = std::function<rtl::Variant(const rtl::VariantArray& AParam)>;

constexpr int iFunctionID_UpdateApp = 1;
constexpr int iFunctionID_InputClinicNo = 0x101;
constexpr int iFunctionID_InputCardNo = 0x102;

class TFunctionContainer
{
public:
    TFunctionContainer() = default;
    TFunctionContainer(const TFunctionContainer&) = delete;
    TFunctionContainer& operator=(const TFunctionContainer&) = delete;

    // A number is registered once: a second registration raises EListError.
    void Register(int AFunctionID, TFunctionDefinition AFunction);
    // Raises "没有找到%d函数定义!" for a number that is not registered.
    rtl::Variant Execute(int AFunctionID, const rtl::VariantArray& AParam);
    bool Exists(int AFunctionID) const { return m_functions.contains(AFunctionID); }
    // Consulted before every call of every container; raises to refuse the call (the script
    // engine refuses the updater to script code).
    static std::function<void(int AFunctionID)>& CallGuard();

private:
    QHash<int, TFunctionDefinition> m_functions;
};
