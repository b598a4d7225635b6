#pragma once
// The framework's general routines without widgets, in one include. The controls and
// dialogs are in views/ (App_Function_Views).

#include "framework/App_Function/Compression.h"
#include "framework/App_Function/DataSetEnum.h"
#include "framework/App_Function/FunctionFiles.h"
#include "framework/App_Function/FunctionText.h"
#include "framework/App_Function/IniPersist.h"
#include "framework/App_Function/Pinyin.h"
#include "framework/App_Function/SingleInstance.h"
#include "framework/App_Function/Workstation.h"
