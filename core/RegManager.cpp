#include "core/RegManager.h"
