#include "high/secret_alias.h"
