#import "glyphlib/internal/secret.h"
