#include "core/Traza.h"
