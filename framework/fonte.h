// Placeholder font data (blank); replaced by the generated 24 x 39 font.
#ifndef FONTE_H
#define FONTE_H
static const unsigned char font24x39[29952] = {};
#endif
