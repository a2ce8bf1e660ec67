#pragma once
#include_next <h.h>
