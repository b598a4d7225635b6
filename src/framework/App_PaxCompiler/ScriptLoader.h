#pragma once
// Loaders that turn stored scripts into operations: the organizer asks one at asBeginning to
// create a TPaxOperation per enabled script, and each operation asks it again for its text
// when it has none.

#include "framework/App_DAModel/CustomData.h"

#include <QObject>
#include <QPointer>
#include <QString>

class TCustomScriptLoader : public QObject
{
    Q_OBJECT
public:
    explicit TCustomScriptLoader(QObject* AOwner = nullptr) : QObject(AOwner) {}

    virtual void LoadScripts() = 0;
    virtual void LoadScript(const QString& AScriptID, QString& AScript) = 0;
};

// Reads the table "Sys_Script" (fields ScriptID, Category, Caption, Access, ImageName,
// ShortKey, Flag, OrderNum, CustomAttributes, Script, Disabled) through a data object its
// creator supplies and keeps.
class TDBScriptLoader : public TCustomScriptLoader
{
    Q_OBJECT
public:
    explicit TDBScriptLoader(QObject* AOwner = nullptr) : TCustomScriptLoader(AOwner) {}

    // One TPaxOperation in AppCore's operations per row with "Disabled" = 0.
    void LoadScripts() override;
    // The "Script" of the row with key AScriptID; empty when there is none.
    void LoadScript(const QString& AScriptID, QString& AScript) override;

    TCustomData* ScriptData() const { return m_scriptData; }
    void SetScriptData(TCustomData* AData) { m_scriptData = AData; }

private:
    TCustomData* RequireData() const;

    QPointer<TCustomData> m_scriptData;
};
