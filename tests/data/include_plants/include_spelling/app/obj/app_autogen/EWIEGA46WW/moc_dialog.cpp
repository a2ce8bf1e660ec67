#include "../../../dialog.h"
