#pragma once
// The framework's general routines, in one include.

#include "Compression.h"
#include "DataSetEnum.h"
#include "FunctionControls.h"
#include "FunctionDialogs.h"
#include "FunctionFiles.h"
#include "FunctionText.h"
#include "IniPersist.h"
#include "Pinyin.h"
#include "Workstation.h"
