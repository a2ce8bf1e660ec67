#include "../../../../app/dialog.h"
