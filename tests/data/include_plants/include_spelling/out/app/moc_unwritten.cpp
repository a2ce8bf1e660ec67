#include "../../app/dialog.h"
