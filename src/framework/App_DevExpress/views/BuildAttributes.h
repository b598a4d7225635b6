#pragma once
// Readers of the view builder's table and field attributes, shared by the builders of each
// view kind. A present attribute that does not read keeps the given fallback.

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"

#include "platform/dataaccess/DAAttributes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/dbeditors/EditDelegate.h"

#include <QString>

namespace buildattr {

inline void LogLine(const QString& text, TLogType type)
{
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(text, type, 0);
}

inline bool Has(const da::TDAAttributes& attributes, const QString& name)
{
    return attributes.IndexOfName(name) >= 0;
}

// A present attribute read as Boolean text; `fallback` when it is no Boolean text.
inline void ReadBoolean(const da::TDAAttributes& attributes, const QString& name, bool fallback, bool& target)
{
    if (!Has(attributes, name))
        return;
    bool value = fallback;
    if (!rtl::TryStrToBool(attributes.Values(name).trimmed(), value))
        value = fallback;
    target = value;
}

inline void ReadInteger(const da::TDAAttributes& attributes, const QString& name, int fallback, int& target)
{
    if (!Has(attributes, name))
        return;
    int value = fallback;
    if (!rtl::TryStrToInt(attributes.Values(name).trimmed(), value))
        value = fallback;
    target = value;
}

inline void ReadShowEditButtons(const da::TDAAttributes& attributes, TcxGridShowEditButtons& target)
{
    static const QString kName = QStringLiteral("OptionsView.ShowEditButtons");
    if (!Has(attributes, kName))
        return;
    const QString text = attributes.Values(kName).trimmed();
    if (text.compare(QLatin1String("gsebForFocusedRecord"), Qt::CaseInsensitive) == 0)
        target = gsebForFocusedRecord;
    else if (text.compare(QLatin1String("gsebAlways"), Qt::CaseInsensitive) == 0)
        target = gsebAlways;
    else
        target = gsebNever; // "gsebNever" and names that are no value of the enumeration
}

} // namespace buildattr
