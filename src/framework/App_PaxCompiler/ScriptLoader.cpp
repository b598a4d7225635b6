/*
 * Builds one script operation for each enabled row of a data object supplied from outside, and
 * later reads a single row's script text on request. Both methods need that data object set first
 * and raise when it is missing.
 */
#include "framework/App_PaxCompiler/ScriptLoader.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_PaxCompiler/PaxCompiler.h"

#include "platform/rtl/Exceptions.h"

TCustomData* TDBScriptLoader::RequireData() const
{
    if (!m_scriptData)
        throw rtl::Exception(QStringLiteral("脚本加载器没有脚本数据"));
    return m_scriptData;
}

void TDBScriptLoader::LoadScripts()
{
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(QStringLiteral("正在加载脚本..."), mtInfo, 0);
    TCustomData* data = RequireData();
    data->OpenByFieldValue(QStringLiteral("Disabled"), 0, da::TDABinaryOperator::dboEqual);
    QPointer<TDBScriptLoader> loader(this);
    for (data->First(); !data->Eof(); data->Next()) {
        auto* operation = new TPaxOperation(data->AsString(QStringLiteral("ScriptID")));
        operation->SetCategory(data->AsString(QStringLiteral("Category")));
        operation->SetCaption(data->AsString(QStringLiteral("Caption")));
        operation->SetAccess(data->AsString(QStringLiteral("Access")));
        operation->SetImageName(data->AsString(QStringLiteral("ImageName")));
        operation->SetShortKey(TextToShortCut(data->AsString(QStringLiteral("ShortKey"))));
        operation->SetFlag(data->AsInteger(QStringLiteral("Flag")));
        operation->SetOrder(data->AsString(QStringLiteral("OrderNum")));
        operation->CustomAttributes().SetText(data->AsString(QStringLiteral("CustomAttributes")));
        // The text is stored at once, so a first run needs no lookup; SetScript's clear does
        // nothing on a new, uncompiled operation.
        operation->SetScript(data->AsString(QStringLiteral("Script")));
        // The operations outlive a loader freed first at shut-down: they then keep their text.
        operation->OnLoadScript = [loader](const QString& AScriptID, QString& AScript) {
            if (loader)
                loader->LoadScript(AScriptID, AScript);
        };
    }
    data->Close();
}

void TDBScriptLoader::LoadScript(const QString& AScriptID, QString& AScript)
{
    TCustomData* data = RequireData();
    // Opens by key and reads only the first row. A key with no row yields empty text, which makes
    // that operation's run raise.
    data->OpenByKeyValue(AScriptID);
    data->First();
    AScript = data->Eof() ? QString() : data->AsString(QStringLiteral("Script"));
}
