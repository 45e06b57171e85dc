// Sound on Linux (placeholder: plays nothing yet).
#include "platform/platform.h"

void platformPlaySound(const char*, uint32_t) {}
