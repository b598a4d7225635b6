#pragma once
// The framework's general routines, in one include.

#include "framework/App_Function/Compression.h"
#include "framework/App_Function/DataSetEnum.h"
#include "framework/App_Function/FunctionControls.h"
#include "framework/App_Function/FunctionDialogs.h"
#include "framework/App_Function/FunctionFiles.h"
#include "framework/App_Function/FunctionText.h"
#include "framework/App_Function/IniPersist.h"
#include "framework/App_Function/Pinyin.h"
#include "framework/App_Function/Workstation.h"
