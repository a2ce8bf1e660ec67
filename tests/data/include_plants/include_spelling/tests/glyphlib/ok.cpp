#include "tests/glyphlib/fixture.h"
#include "engine/opentype/otf_font.h"
#include "ui_form.h"
#include "ok.moc"
