#include "console/render.h"
