// Helpers shared by the engine tests: fixture font paths and small file utilities.
#pragma once
