#include "console/keys.h"
