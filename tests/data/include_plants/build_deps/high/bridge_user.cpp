#include "low/bridge.h"
