// PNG files read into a frame and written from one, through libpng's
// simplified API.
#include <png.h>

#include <cstring>

#include "tela.h"

namespace tela {

// Either failure returns q without pixels and puts the path and libpng's message in porque.
Quadro le_png(const std::string& caminho, std::string* porque) {
    Quadro q;
    png_image im;
    // The simplified API requires a zeroed structure with its version set before the first call.
    std::memset(&im, 0, sizeof im);
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&im, caminho.c_str())) {
        if (porque) *porque = caminho + ": " + im.message;
        return q;
    }
    // Set between the two read calls, this makes libpng convert whatever the file holds to three
    // 8-bit channels per pixel.
    im.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(im));
    if (!png_image_finish_read(&im, nullptr, rgb.data(), 0, nullptr)) {
        if (porque) *porque = caminho + ": " + im.message;
        return q;
    }
    q.w = static_cast<int>(im.width);
    q.h = static_cast<int>(im.height);
    q.px.resize(static_cast<size_t>(q.w) * q.h);
    // Pixel i starts at byte 3 * i, as a row stride of 0 means rows without padding.
    for (size_t i = 0; i < q.px.size(); i++) q.px[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    return q;
}

bool grava_png(const std::string& caminho, const Quadro& q) {
    // libpng will read w * h * 3 bytes from the buffer, so the pixel count must match the size
    // exactly.
    if (q.w <= 0 || q.h <= 0 || q.px.size() != static_cast<size_t>(q.w) * q.h) return false;
    std::vector<uint8_t> rgb;
    rgb.reserve(q.px.size() * 3);
    for (const Cor& c : q.px) rgb.insert(rgb.end(), {c.r, c.g, c.b});
    png_image im;
    std::memset(&im, 0, sizeof im);
    im.version = PNG_IMAGE_VERSION;
    im.width = static_cast<png_uint_32>(q.w);
    im.height = static_cast<png_uint_32>(q.h);
    im.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&im, caminho.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace tela
