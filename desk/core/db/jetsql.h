#pragma once
// The dialect under the name the screens have known it by.
#include "core/db/dialect.h"
