// The one instance of stb_image_write's and stb_image's code in the tools. The reader takes
// PNG only, and only after png_read.cpp has checked the file.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
