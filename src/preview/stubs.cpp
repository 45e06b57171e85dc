// Placeholder for the preview server until it is built.
#include "preview/preview.h"

uint32_t lastTextureRevision = 0xFFFFFFFFu;

int32_t runPreview() { return -1; }
