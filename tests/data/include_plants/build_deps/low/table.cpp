#include "low/table.def"
