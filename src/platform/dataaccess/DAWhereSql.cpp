#include "platform/dataaccess/DAWhereSql.h"
