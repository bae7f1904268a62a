#include "core/db/listener.h"
