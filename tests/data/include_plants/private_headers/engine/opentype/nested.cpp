#include "engine/internal/store.h"
