#include "../internal/store.h"
