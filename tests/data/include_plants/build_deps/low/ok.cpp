#include "low/l.h"
#include "low/own_alias.h"
#include "low/internal/secret.h"
#include <vector>
