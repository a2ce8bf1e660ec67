# A hand-written layer map: the engine may include the glyph library, the glyph library only itself.
set(ZEN_LAYER_LIBRARIES glyphlib engine)
set(ZEN_LAYER_DIR_glyphlib glyphlib)
set(ZEN_LAYER_DIR_engine engine)
set(ZEN_LAYER_ALLOWED_glyphlib glyphlib)
set(ZEN_LAYER_ALLOWED_engine engine glyphlib)
