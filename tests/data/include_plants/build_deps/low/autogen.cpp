#include "ui_test.h"
