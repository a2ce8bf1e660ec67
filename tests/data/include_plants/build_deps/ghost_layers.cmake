# The plant's layer map with a library the build has no object of.
include(${ZEN_BUILD}/layers.cmake)
list(APPEND ZEN_LAYER_LIBRARIES ghost)
set(ZEN_LAYER_DIR_ghost ghost)
set(ZEN_LAYER_ALLOWED_ghost ghost)
