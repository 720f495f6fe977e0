#include "console/textpath.h"
