#include "internal/secret.h"
