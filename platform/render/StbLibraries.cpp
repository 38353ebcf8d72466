// The one translation unit that holds the stb library's code: PNG writing for screenshots (of
// pictures the game makes itself). Pictures of the content are read by libpng and
// libjpeg-turbo, fonts by FreeType: readers made for files from anywhere.

#define STB_IMAGE_WRITE_IMPLEMENTATION

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image_write.h>
#pragma GCC diagnostic pop
