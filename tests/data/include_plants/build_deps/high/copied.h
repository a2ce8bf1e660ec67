// A header of high that low's build copies into low's folder of the build tree (configure_file).
#pragma once
int copied_from_high();
