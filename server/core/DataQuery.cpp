#include "core/DataQuery.h"
