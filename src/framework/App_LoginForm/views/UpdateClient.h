#pragma once
// The launch of the outside updater, numbered function 1 (iFunctionID_UpdateApp). The updater
// lives beside the application folder: <parent of AppPath>/UpdateClient/bin/UpdateClient.

#include "platform/rtl/Variant.h"

#include <QString>
#include <QStringList>

#include <functional>

// Starts a program detached, with its arguments as they are (no shell); whether it started.
using TProgramStarter = std::function<bool(const QString& AProgram, const QStringList& AArguments)>;
// Replaces how the updater is started (tests); an empty starter restores QProcess::startDetached.
void SetUpdateClientStarter(TProgramStarter AStarter);

// <parent of AppPath>/UpdateClient/bin/UpdateClient
QString UpdateClientProgram();

// With no parameters: closes the active form, then starts the updater for this program.
// With four (close first, ID, path, program file): as given. Raises "未找到更新客户端." when
// the updater is missing, before anything is closed.
rtl::Variant RunUpdateClient(const rtl::VariantArray& AParam);
