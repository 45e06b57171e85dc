// The one instance of stb_image_write's code in the tools.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
