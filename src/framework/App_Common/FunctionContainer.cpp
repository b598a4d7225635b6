/*
 * Maps function numbers to callables; Register refuses a second entry for a number, and Execute
 * runs a shared guard before it looks the number up.
 */
#include "framework/App_Common/FunctionContainer.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

void TFunctionContainer::Register(int AFunctionID, TFunctionDefinition AFunction)
{
    if (m_functions.contains(AFunctionID))
        throw rtl::EListError(
            rtl::Format(QStringLiteral("List does not allow duplicates ($0%x)"), {AFunctionID}));
    m_functions.insert(AFunctionID, std::move(AFunction));
}

std::function<void(int)>& TFunctionContainer::CallGuard()
{
    // One guard for every container, empty until set; an empty guard is skipped.
    static std::function<void(int)> guard;
    return guard;
}

rtl::Variant TFunctionContainer::Execute(int AFunctionID, const rtl::VariantArray& AParam)
{
    if (CallGuard())
        CallGuard()(AFunctionID);
    auto it = m_functions.constFind(AFunctionID);
    // A number registered with an empty function counts as missing too.
    if (it == m_functions.constEnd() || !*it)
        throw rtl::Exception(rtl::Format(QStringLiteral("没有找到%d函数定义!"), {AFunctionID}));
    return (*it)(AParam);
}
